#pragma once

// What a PDF file says, as poppler's pdftotext reads it: the text a reader of the file would find.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace pdftest {

inline bool canRead()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// The file's text with its lines joined by single blanks; empty when pdftotext refuses the bytes.
inline QString text(const QByteArray& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-q"), QStringLiteral("-"), QStringLiteral("-")});
    if (!p.waitForStarted())
        return {};
    p.write(pdf);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

} // namespace pdftest

#define PDFTEST_NEED_READER()                                                                                \
    do {                                                                                                     \
        if (!pdftest::canRead())                                                                             \
            QSKIP("pdftotext (poppler-utils) is not installed");                                             \
    } while (false)
