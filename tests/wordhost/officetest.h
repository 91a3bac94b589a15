/*
 * Builds test documents by string assembly and supplies the steps that tests take around an
 * office: finding and reading files, storing and reloading a document, and telling whether a
 * process has ended. A test chains the element methods of the builder, whose order of calls is the
 * order of the paragraphs, and then takes the finished XML as bytes. The file and process helpers
 * keep no state and report failure through their return value, while the macro at the end turns a
 * dv::Error into a checked message, so an error with an empty message counts as none raised.
 */
#pragma once

// Small documents made in the tests themselves, as flat ODF text, and helpers shared by the office
// tests.

#include "wordhost/office/office.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

#include <csignal>

namespace officetest {

// Each element method appends one complete text:p to m_body and returns the object itself, so
// calls can be chained on a temporary. Names are not checked for duplicates.
class FlatOdt
{
public:
    FlatOdt& paragraph(const QString& text)
    {
        // Escaping keeps characters such as < and & from breaking the XML: "a<b" is stored as
        // "a&lt;b".
        m_body += QStringLiteral("<text:p>%1</text:p>\n").arg(text.toHtmlEscaped());
        return *this;
    }

    // A paragraph "before[text]after" with the bookmark around text.
    FlatOdt& bookmark(const QString& name, const QString& text, const QString& before = {},
                      const QString& after = {})
    {
        // All four values go into one arg() call, which replaces the markers in a single pass.
        // With chained calls, a "%4" inside the bookmarked text would itself be taken for a
        // marker.
        m_body += QStringLiteral("<text:p>%1<text:bookmark-start text:name=\"%2\"/>%3"
                                 "<text:bookmark-end text:name=\"%2\"/>%4</text:p>\n")
                      .arg(before.toHtmlEscaped(), name.toHtmlEscaped(), text.toHtmlEscaped(),
                           after.toHtmlEscaped());
        return *this;
    }

    FlatOdt& textField(const QString& name, const QString& result)
    {
        // The result stands between the separator and the end mark, which is where a field keeps
        // its visible text; the name is only an attribute.
        m_body += QStringLiteral(
                      "<text:p>Field: <field:fieldmark-start text:name=\"%1\" "
                      "field:type=\"vnd.oasis.opendocument.field.FORMTEXT\"/><field:fieldmark-separator/>"
                      "%2<field:fieldmark-end/></text:p>\n")
                      .arg(name.toHtmlEscaped(), result.toHtmlEscaped());
        return *this;
    }

    FlatOdt& checkBox(const QString& name, bool checked)
    {
        // A check box has no result text, so its state travels in the Checkbox_Checked parameter,
        // as the word "true" or "false".
        m_body += QStringLiteral("<text:p>Box: <field:fieldmark text:name=\"%1\" "
                                 "field:type=\"vnd.oasis.opendocument.field.FORMCHECKBOX\">"
                                 "<field:param field:name=\"Checkbox_Name\" field:value=\"%1\"/>"
                                 "<field:param field:name=\"Checkbox_Checked\" field:value=\"%2\"/>"
                                 "</field:fieldmark></text:p>\n")
                      .arg(name.toHtmlEscaped(), checked ? QStringLiteral("true") : QStringLiteral("false"));
        return *this;
    }

    // As Word's date content controls arrive: named by the bookmark around them.
    FlatOdt& dateField(const QString& name, const QString& format, const QString& isoDate,
                       const QString& shown)
    {
        // The name is written three times, since the bookmark's start and end must match. The
        // shown text is independent of isoDate and format: nothing here derives one from the
        // other, so a test must pass values that agree if it needs them to.
        m_body +=
            QStringLiteral("<text:p>Date: <text:bookmark-start text:name=\"%1\"/><field:fieldmark-start "
                           "text:name=\"%1\" "
                           "field:type=\"vnd.oasis.opendocument.field.FORMDATE\">"
                           "<field:param field:name=\"DateFormat\" field:value=\"%2\"/>"
                           "<field:param field:name=\"DateFormatLanguage\" field:value=\"de-DE\"/>"
                           "<field:param field:name=\"CurrentDate\" field:value=\"%3\"/>"
                           "</field:fieldmark-start><field:fieldmark-separator/>%4<field:fieldmark-end/>"
                           "<text:bookmark-end text:name=\"%1\"/></text:p>\n")
                .arg(name.toHtmlEscaped(), format.toHtmlEscaped(), isoDate, shown.toHtmlEscaped());
        return *this;
    }

    // Wraps the paragraphs collected so far and leaves them in place, so it can be called again
    // after adding more. With no paragraphs the result is a document with an empty body.
    QByteArray bytes() const
    {
        // Every prefix used in the fragments above has to be declared on this root element, and
        // toUtf8() has to match the encoding named in the XML declaration.
        return QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                   "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                   "xmlns:field=\"urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0\" "
                   "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
                   "<office:body><office:text>\n%1</office:text></office:body></office:document>\n")
            .arg(m_body)
            .toUtf8();
    }

private:
    QString m_body;
};

inline QString fixture(const QString& name)
{
    // The macro must expand to a string literal, because it is joined to "/" at compile time.
    return QStringLiteral(DORVALIS_FIXTURES_REAL "/") + name;
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty result as an empty file, so callers that
    // care must check for it.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The document stored in a format and read back.
inline std::unique_ptr<office::Document> roundTrip(office::Office& office, const office::Document& doc,
                                                   office::Format format,
                                                   const office::LoadOptions& options = {})
{
    return office.loadBytes(doc.storeToBytes(format), options);
}

// Whether a process has ended (a zombie waiting for a parent that does not reap counts as ended).
inline bool processGone(qint64 pid)
{
    // To kill(), zero and negative numbers mean process groups rather than one process, so they
    // must not reach the call below.
    if (pid <= 0)
        return true;
    // Signal 0 delivers nothing and only tests whether the process can be signalled. A zombie
    // still passes this test, hence the look at its state afterwards.
    if (::kill(pid_t(pid), 0) != 0)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // The process may vanish between the two checks, and its stat file with it.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The program name stands in parentheses and may itself contain ")", so the last one is
    // searched for. In "42 (a) b) Z 1" it is at index 8, and the state letter follows at index 10.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line.at(close + 2) == 'Z';
}

} // namespace officetest

// Stands outside the namespace because the macro specialises a Qt template; it lets a format be
// held in a QVariant, as the columns of data-driven tests require.
Q_DECLARE_METATYPE(office::Format)

// Runs an expression that must fail and checks that its message contains the given text.
#define DV_EXPECT_ERROR(expression, text)                                                                    \
    do {                                                                                                     \
        QString dvMessage_;                                                                                  \
        try {                                                                                                \
            expression;                                                                                      \
        } catch (const dv::Error& e) {                                                                       \
            dvMessage_ = e.message();                                                                        \
        }                                                                                                    \
        QVERIFY2(!dvMessage_.isEmpty(), "no dv::Error was raised");                                          \
        QVERIFY2(dvMessage_.contains(text, Qt::CaseInsensitive), qPrintable(dvMessage_));                    \
    } while (false)
