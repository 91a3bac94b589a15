/*
 * Reads the form fields out of flat ODF text in a single forward pass. Scanner pulls one XML token
 * after another; start() and end() track where in the document the pass is, and addText() feeds
 * the text met there to the fields that are open at that moment. A field gets its place in the
 * result list when it starts and its contents in finish(), when it ends. Nested fields work
 * because the open ones form a stack, with the innermost at the back.
 */
#include "wordhost/office/formfieldscan.h"

#include <QXmlStreamReader>

#include <vector>

namespace office::detail {

namespace {

const QLatin1String officeNs("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QLatin1String textNs("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QLatin1String drawNs("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
const QLatin1String fieldNs("urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0");

bool isGenerated(const QString& fieldmarkName)
{
    return fieldmarkName.startsWith(QLatin1String("__Fieldmark__"));
}

// What is gathered about a field between its start and its end. The type alone decides in finish()
// which of these values are used, so all of them are collected until then.
struct OpenField
{
    qsizetype index = 0; // in the result list
    QString type;
    QList<QPair<QString, QString>> params; // in document order; a name may repeat

    QString param(const QString& name) const
    {
        for (const auto& p : params) {
            if (p.first == name)
                return p.second;
        }
        return {};
    }

    // A drop-down writes one parameter of the same name for each entry, so the order here is the
    // order of its list; param() would give only the first.
    QStringList paramList(const QString& name) const
    {
        QStringList values;
        for (const auto& p : params) {
            if (p.first == name)
                values.append(p.second);
        }
        return values;
    }
    QString innermostBookmark;
    QString shown;      // text after the separator
    QString everything; // text after the start, for fields written without a separator
    bool separated = false;
    bool point = false; // a field:fieldmark (check box, drop-down) rather than start..end
};

class Scanner
{
public:
    explicit Scanner(const QByteArray& xml) : m_reader(xml) {}

    QList<FormField> run()
    {
        // The reader also reports the end after an XML error, so malformed input ends the loop and
        // yields the fields found up to there.
        while (!m_reader.atEnd()) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::StartElement:
                start();
                break;
            case QXmlStreamReader::EndElement:
                end();
                break;
            case QXmlStreamReader::Characters:
                if (m_inBody && m_skipDepth == 0)
                    addText(collapsed(m_reader.text().toString()));
                break;
            default:
                break;
            }
        }
        return m_fields;
    }

private:
    bool is(const QLatin1String& ns, const char* name) const
    {
        return m_reader.namespaceUri() == ns && m_reader.name() == QLatin1String(name);
    }

    QString attribute(const QLatin1String& ns, const char* name) const
    {
        return m_reader.attributes().value(ns, QLatin1String(name)).toString();
    }

    void start()
    {
        if (!m_inBody) {
            m_inBody = is(officeNs, "text");
            return;
        }
        if (m_skipDepth > 0) {
            // Counts nesting inside a skipped element so that end() knows when it is left: a
            // draw:frame holding a text-box holding a paragraph goes 1, 2, 3 and back to 0. Fields
            // and bookmarks in there are not seen at all.
            ++m_skipDepth;
            return;
        }
        if (m_reader.namespaceUri() == drawNs || is(textNs, "note") || is(textNs, "tracked-changes") ||
            is(officeNs, "annotation")) {
            m_skipDepth = 1;
            return;
        }
        if (is(textNs, "p") || is(textNs, "h")) {
            // The break belongs between paragraphs, so the first one adds none. A field that runs
            // over two paragraphs gets "\n" between their texts; a field that starts later in the
            // paragraph is not open yet and gets nothing.
            if (m_paragraphSeen)
                addText(QStringLiteral("\n"));
            m_paragraphSeen = true;
        } else if (is(textNs, "bookmark-start")) {
            m_openBookmarks.append(attribute(textNs, "name"));
        } else if (is(textNs, "bookmark-end")) {
            m_openBookmarks.removeOne(attribute(textNs, "name"));
        } else if (is(textNs, "s")) {
            // The count is left out for a single blank: a missing attribute converts to 0 and is
            // raised to 1, while "3" gives three blanks.
            const int count = qMax(1, attribute(textNs, "c").toInt());
            addText(QString(count, QLatin1Char(' ')));
        } else if (is(textNs, "tab")) {
            addText(QStringLiteral("\t"));
        } else if (is(textNs, "line-break")) {
            addText(QStringLiteral("\n"));
        } else if (is(fieldNs, "fieldmark-start") || is(fieldNs, "fieldmark")) {
            OpenField f;
            f.point = is(fieldNs, "fieldmark");
            f.type = attribute(fieldNs, "type");
            f.innermostBookmark = m_openBookmarks.isEmpty() ? QString() : m_openBookmarks.last();
            // The index is taken before the append, so it is the placeholder's own. Reserving the
            // place now keeps the list in order of the field starts, although an inner field
            // finishes before the outer one.
            f.index = m_fields.size();
            FormField placeholder;
            placeholder.fieldmarkName = attribute(textNs, "name");
            m_fields.append(placeholder);
            m_open.push_back(f);
        } else if (is(fieldNs, "param") && !m_open.empty()) {
            m_open.back().params.append({attribute(fieldNs, "name"), attribute(fieldNs, "value")});
        } else if (is(fieldNs, "fieldmark-separator") && !m_open.empty()) {
            m_open.back().separated = true;
        } else if (is(fieldNs, "fieldmark-end") && !m_open.empty()) {
            finish();
        }
    }

    void end()
    {
        if (!m_inBody)
            return;
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return;
        }
        if (is(officeNs, "text"))
            m_inBody = false;
        else if (is(fieldNs, "fieldmark") && !m_open.empty() && m_open.back().point)
            finish();
    }

    void addText(const QString& text)
    {
        // Every open field receives the text, not just the innermost, so an outer field's text
        // includes that of the fields inside it.
        for (OpenField& f : m_open) {
            f.everything += text;
            if (f.separated)
                f.shown += text;
        }
    }

    // Character data as a reader of the text sees it: runs of white space count as one blank.
    static QString collapsed(const QString& data)
    {
        QString out;
        out.reserve(data.size());
        bool blank = false;
        for (const QChar c : data) {
            const bool isBlank = c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\t') ||
                                 c == QLatin1Char('\r');
            if (isBlank && blank)
                continue;
            out += isBlank ? QLatin1Char(' ') : c;
            blank = isBlank;
        }
        return out;
    }

    void finish()
    {
        // Copied, because pop_back destroys the element while its values are still needed below.
        const OpenField f = m_open.back();
        m_open.pop_back();
        FormField& info = m_fields[f.index];
        const QString shown = f.separated ? f.shown : f.everything;
        const bool generated = isGenerated(info.fieldmarkName);
        if (f.type == QLatin1String("vnd.oasis.opendocument.field.FORMTEXT")) {
            info.type = FormFieldType::Text;
            info.name = info.fieldmarkName;
            info.result = shown;
        } else if (f.type == QLatin1String("vnd.oasis.opendocument.field.FORMCHECKBOX")) {
            info.type = FormFieldType::CheckBox;
            info.name = f.param(QStringLiteral("Checkbox_Name"));
            // A check box without a name of its own takes that of the bookmark opened last and
            // still open where the field began.
            if (info.name.isEmpty())
                info.name = f.innermostBookmark;
            info.checked = f.param(QStringLiteral("Checkbox_Checked")) == QLatin1String("true");
        } else if (f.type == QLatin1String("vnd.oasis.opendocument.field.FORMDATE")) {
            info.type = FormFieldType::Date;
            // A generated mark name says nothing about the field, so the enclosing bookmark's name
            // is used; any other mark name counts as the field's own.
            info.name = generated ? f.innermostBookmark : info.fieldmarkName;
            info.result = shown;
            info.dateFormat = f.param(QStringLiteral("DateFormat"));
        } else if (f.type == QLatin1String("vnd.oasis.opendocument.field.FORMDROPDOWN")) {
            info.type = FormFieldType::DropDown;
            info.name = generated ? f.innermostBookmark : info.fieldmarkName;
            const QStringList entries = f.paramList(QStringLiteral("Dropdown_ListEntry"));
            // A missing or unreadable selection converts to 0 and so picks the first entry. With
            // three entries, "1" gives the second and "3" is out of range and gives an empty
            // result.
            const int selected = f.param(QStringLiteral("Dropdown_Selected")).toInt();
            info.result = selected >= 0 && selected < entries.size() ? entries.at(selected) : QString();
        } else {
            // Other fieldmarks (cross references and the like) are no form fields.
            m_fields.removeAt(f.index);
            for (OpenField& other : m_open) {
                if (other.index > f.index)
                    --other.index;
            }
        }
    }

    QXmlStreamReader m_reader;
    QList<FormField> m_fields;
    std::vector<OpenField> m_open;
    QStringList m_openBookmarks;
    bool m_inBody = false;
    bool m_paragraphSeen = false;
    int m_skipDepth = 0;
};

} // namespace

QList<FormField> formFieldsFromFlatOdf(const QByteArray& xml)
{
    return Scanner(xml).run();
}

} // namespace office::detail
