#pragma once

// What the office benchmarks share: medians, one report line per measured step, timing a step, and
// a flat ODF text document around a body.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <vector>

#include <unistd.h>

namespace bench {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Printed at once: a long run shows its figures as they come.
inline void report(const QString& what, const std::vector<double>& ms)
{
    const auto [lo, hi] = std::minmax_element(ms.begin(), ms.end());
    std::printf("%-62s median %8.1f ms   (min %.1f, max %.1f, %zu runs)\n", qPrintable(what), median(ms), *lo,
                *hi, ms.size());
    std::fflush(stdout);
}

inline double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

inline double timed(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return msSince(t);
}

// The processor time a process has used so far (user and system), in ms; -1 when unknown. Less at
// the mercy of other load on the machine than wall time; counted in steps of the clock tick (10 ms),
// so only a sum over many runs means much.
inline double cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which ends with the last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// A flat ODF text document whose body is the given paragraphs' XML.
inline QByteArray flatOdt(const QString& body)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.3\" "
               "office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
               "<office:body><office:text>\n%1</office:text></office:body></office:document>\n")
        .arg(body)
        .toUtf8();
}

// The body of the benchmarks' templates: count paragraphs "Field i: (empty)" with the bookmarks
// Mark0, Mark1, ... around "(empty)", then one such paragraph for each named place.
inline QString bookmarkParagraphs(int count, std::initializer_list<const char*> places = {})
{
    QString body;
    for (int i = 0; i < count; ++i) {
        body += QStringLiteral("<text:p>Field %1: <text:bookmark-start text:name=\"Mark%1\"/>(empty)"
                               "<text:bookmark-end text:name=\"Mark%1\"/></text:p>\n")
                    .arg(i);
    }
    for (const char* name : places) {
        body += QStringLiteral("<text:p>%1: <text:bookmark-start text:name=\"%1\"/>(empty)"
                               "<text:bookmark-end text:name=\"%1\"/></text:p>\n")
                    .arg(QLatin1String(name));
    }
    return body;
}

} // namespace bench
