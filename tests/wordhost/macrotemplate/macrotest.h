/*
 * Builds the input of the macro template tests and reads back their output. FlatDoc collects body
 * XML, styles and settings as strings and joins them into one flat ODF document when bytes() is
 * called; valueArray() and its wrappers shape the arguments of the Set macros. On the way back
 * bodyOf() and docxBodyText() take the main XML entry out of a stored package and turn it into
 * plain text with bookmark markers, so that a test can compare strings. The methods of BodyReader
 * share one XML cursor: each is entered on an opening tag and leaves the cursor on the matching
 * closing tag, or its caller would lose its place.
 */
#pragma once

// Helpers of the macro template tests: small documents written as flat ODF, the argument arrays
// the host passes, and the stored document read back from its content.xml.

#include "wordhost/macrotemplate/odfzip.h"
#include "wordhost/zipreader.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QXmlStreamReader>

#include <optional>
#include <utility>

namespace macrotest {

// A flat ODF text document built paragraph by paragraph.
class FlatDoc
{
public:
    // Takes the XML as it stands, without escaping: the caller keeps it well formed and uses only
    // the prefixes that bytes() declares. The other body builders end here too, so the order of
    // the calls is the order in the document.
    FlatDoc& raw(const QString& xml)
    {
        m_body += xml + QLatin1Char('\n');
        return *this;
    }

    FlatDoc& paragraph(const QString& text)
    {
        // Escaped, so that a text such as a<b stays text and opens no element.
        return raw(QStringLiteral("<text:p>%1</text:p>").arg(esc(text)));
    }

    // "before[text]after" with the bookmark around text.
    FlatDoc& bookmark(const QString& name, const QString& text, const QString& before = {},
                      const QString& after = {})
    {
        // One arg() call with four strings fills all places in a single pass, so a text that
        // itself holds "%2" stays as it is. The name goes in twice because ODF pairs the start and
        // end of a bookmark by name.
        return raw(QStringLiteral("<text:p>%1<text:bookmark-start text:name=\"%2\"/>%3"
                                  "<text:bookmark-end text:name=\"%2\"/>%4</text:p>")
                       .arg(esc(before), esc(name), esc(text), esc(after)));
    }

    FlatDoc& textField(const QString& name, const QString& result)
    {
        // The fixed "Field: " puts text before the field, so a test also sees that a macro which
        // writes the result leaves its surroundings alone.
        return raw(QStringLiteral("<text:p>Field: %1</text:p>").arg(textFieldXml(name, result)));
    }

    // name empty: a check box with no name at all, as a copied field in Word.
    FlatDoc& checkBox(const QString& name, bool checked)
    {
        // With an empty name the whole parameter is left out, which is not the same as a parameter
        // with an empty value.
        const QString param =
            name.isEmpty() ? QString()
                           : QStringLiteral("<field:param field:name=\"Checkbox_Name\" field:value=\"%1\"/>")
                                 .arg(esc(name));
        // The first arg() fills the lowest place, %1, with the count; the second fills %2 and %3
        // together. The parameter XML thus goes in last and is not searched for places again.
        return raw(QStringLiteral("<text:p>Box: <field:fieldmark text:name=\"__Fieldmark__x%1\" "
                                  "field:type=\"vnd.oasis.opendocument.field.FORMCHECKBOX\">%2"
                                  "<field:param field:name=\"Checkbox_Checked\" field:value=\"%3\"/>"
                                  "</field:fieldmark></text:p>")
                       .arg(++m_count)
                       .arg(param, checked ? QStringLiteral("true") : QStringLiteral("false")));
    }

    // A check box from a Word file: named only by the ordinary bookmark around it.
    FlatDoc& checkBoxInBookmark(const QString& name, bool checked)
    {
        // Shares the counter with checkBox(), so one check box of each kind gives the marks
        // __Fieldmark__x1 and __Fieldmark__y2, and no two in a document are alike.
        return raw(QStringLiteral("<text:p>Box: <text:bookmark-start text:name=\"%1\"/>"
                                  "<field:fieldmark text:name=\"__Fieldmark__y%2\" "
                                  "field:type=\"vnd.oasis.opendocument.field.FORMCHECKBOX\">"
                                  "<field:param field:name=\"Checkbox_Checked\" field:value=\"%3\"/>"
                                  "</field:fieldmark><text:bookmark-end text:name=\"%1\"/></text:p>")
                       .arg(esc(name))
                       .arg(++m_count)
                       .arg(checked ? QStringLiteral("true") : QStringLiteral("false")));
    }

    // A date field named by the bookmark around it.
    FlatDoc& dateField(const QString& name, const QString& format, const QString& shown)
    {
        // The bookmark and the field mark carry the same name. The shown text is independent of
        // the format: nothing here checks that it is a date or fits the pattern.
        return raw(
            QStringLiteral("<text:p>Date: <text:bookmark-start text:name=\"%1\"/>"
                           "<field:fieldmark-start text:name=\"%1\" "
                           "field:type=\"vnd.oasis.opendocument.field.FORMDATE\">"
                           "<field:param field:name=\"DateFormat\" field:value=\"%2\"/>"
                           "<field:param field:name=\"DateFormatLanguage\" field:value=\"de-DE\"/>"
                           "</field:fieldmark-start><field:fieldmark-separator/>%3<field:fieldmark-end/>"
                           "<text:bookmark-end text:name=\"%1\"/></text:p>")
                .arg(esc(name), esc(format), esc(shown)));
    }

    // A header on every page holding the paragraph's content (XML).
    FlatDoc& header(const QString& xml)
    {
        // Assigned, not appended: a second call replaces the first header. The layout pm1 is tied
        // to the master page Standard, which Writer uses by default, so the body paragraphs need
        // not ask for it.
        m_styles =
            QStringLiteral("<office:automatic-styles><style:page-layout style:name=\"pm1\">"
                           "<style:page-layout-properties fo:page-width=\"21cm\" fo:page-height=\"29.7cm\"/>"
                           "<style:header-style/></style:page-layout></office:automatic-styles>"
                           "<office:master-styles><style:master-page style:name=\"Standard\" "
                           "style:page-layout-name=\"pm1\"><style:header><text:p>%1</text:p></style:header>"
                           "</style:master-page></office:master-styles>")
                .arg(xml);
        return *this;
    }

    // The XML of a text field, for raw().
    static QString textFieldXml(const QString& name, const QString& result)
    {
        // Inline content only, so it has to stand inside a paragraph. The result is the text
        // between the separator and the end mark, and both arguments are escaped here.
        return QStringLiteral(
                   "<field:fieldmark-start text:name=\"%1\" "
                   "field:type=\"vnd.oasis.opendocument.field.FORMTEXT\"/><field:fieldmark-separator/>"
                   "%2<field:fieldmark-end/>")
            .arg(esc(name), esc(result));
    }

    // Writes the protection into the document's own settings, so it is in force as soon as the
    // document is loaded.
    FlatDoc& protectForm()
    {
        m_settings = QStringLiteral(
            "<office:settings><config:config-item-set config:name=\"ooo:configuration-settings\">"
            "<config:config-item config:name=\"ProtectForm\" config:type=\"boolean\">true"
            "</config:config-item></config:config-item-set></office:settings>");
        return *this;
    }

    // Leaves the builder unchanged, so it can be called again after more content was added.
    // Settings, styles and body stand in the order ODF prescribes; without protectForm() and
    // header() the first two are simply empty.
    QByteArray bytes() const
    {
        return QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                   "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                   "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                   "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" "
                   "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                   "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
                   "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                   "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
                   "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                   "xmlns:field=\"urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0\" "
                   "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
                   "%1%2<office:body><office:text>\n%3</office:text></office:body></office:document>\n")
            .arg(m_settings, m_styles, m_body)
            .toUtf8();
    }

private:
    // Replaces the double quote as well as <, > and &, so the result fits both into text and into
    // the double-quoted attributes used above.
    static QString esc(const QString& s) { return s.toHtmlEscaped(); }

    QString m_body;
    QString m_settings;
    QString m_styles;
    // Check boxes written so far, raised before use, so the first gets number 1.
    int m_count = 0;
};

// The argument array of a Set macro: the header [n] and one item [name, value] per entry (with an
// empty third element for bookmarks, as the host builds them).
inline QVariant valueArray(const QList<QVariantList>& items)
{
    // Two items a=1 and b=2 become [[2], [a, 1], [b, 2]]; no items give [[0]].
    QVariantList array;
    // The wrapping in a QVariant keeps the inner list as one element. A bare QVariantList would
    // pick the append() overload for lists and add its elements one by one.
    array.append(QVariant(QVariantList{int(items.size())}));
    for (const QVariantList& item : items)
        array.append(QVariant(item));
    // A QVariant, so that a braced argument list takes it as one argument.
    return QVariant(array);
}

inline QVariant bookmarkArray(const QList<std::pair<QString, QString>>& values)
{
    // Order and duplicates are kept: {{"name", "new"}} becomes [[1], ["name", "new", empty]].
    QList<QVariantList> items;
    for (const auto& [name, value] : values)
        items.append({name, value, QVariant()});
    return valueArray(items);
}

// The keys are variants, so that a test can also pass a numbered item: {2, "by number"} becomes
// [2, "by number"] with the number still a number.
inline QVariant pairArray(const QList<std::pair<QVariant, QVariant>>& values)
{
    QList<QVariantList> items;
    for (const auto& [name, value] : values)
        items.append({name, value});
    return valueArray(items);
}

// A file array: [k, file 1, ..., file k].
inline QVariant fileArray(const QStringList& files)
{
    // Flat, unlike valueArray(): the count is itself the first element, so two files give [2,
    // "a.odt", "b.odt"]. The result is meant as the value of one item.
    QVariantList f{int(files.size())};
    for (const QString& file : files)
        f.append(file);
    return f;
}

// What readTable() keeps of one table. Lengths are in millimetres whatever unit the file used, and
// 0 means that no usable width was found.
struct Table
{
    QString style;    // table:template-name
    // Several paragraphs of one cell are joined by "/": a cell with a and b beside a cell with c
    // gives "a/b|c".
    QStringList rows; // cells joined by "|"
    double widthMm = 0;
    // One entry per column, with repeated columns written out.
    QList<double> columnWidthsMm;
};

// The body of a stored ODF document as text: paragraphs on lines of their own, bookmarks written
// {name} (collapsed), {name[} and {]name}, a tab \t, a line break ↵, each table as the line
// <table>.
struct Body
{
    QString text;
    // In the order of their <table> lines in the text. A table inside a cell has neither a line
    // nor an entry.
    QList<Table> tables;
};

namespace detail {

// Converts an ODF length: "17cm" gives 170, "6.5in" 165.1 and "72pt" 25.4. An empty text, as from
// a missing attribute, and an unlisted unit such as "%" give 0.
inline double lengthMm(QStringView s)
{
    struct Unit
    {
        const char* name;
        double mm;
    };
    for (const Unit u : {Unit{"mm", 1}, Unit{"cm", 10}, Unit{"in", 25.4}, Unit{"pt", 25.4 / 72}}) {
        if (s.endsWith(QLatin1String(u.name)))
            return s.chopped(qsizetype(qstrlen(u.name))).toDouble() * u.mm;
    }
    return 0;
}

// Good for one read(): the cursor only moves forward.
class BodyReader
{
public:
    explicit BodyReader(const QByteArray& contentXml) : m_xml(contentXml) {}

    Body read()
    {
        // Styles stand before the body in content.xml, so the widths are known by the time a table
        // looks them up. On malformed XML atEnd() turns true and the part read so far is returned.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (!m_xml.isStartElement())
                continue;
            if (m_xml.name() == QLatin1String("style") && m_xml.namespaceUri() == styleNs)
                readStyle();
            else if (m_xml.name() == QLatin1String("text") && m_xml.namespaceUri() == officeNs)
                readBlocks();
        }
        return m_body;
    }

private:
    // Elements are told apart by namespace address, because name() gives the local name only:
    // office:text is the body here, while other namespaces may use the same word.
    static constexpr QLatin1String officeNs{"urn:oasis:names:tc:opendocument:xmlns:office:1.0"};
    static constexpr QLatin1String textNs{"urn:oasis:names:tc:opendocument:xmlns:text:1.0"};
    static constexpr QLatin1String tableNs{"urn:oasis:names:tc:opendocument:xmlns:table:1.0"};
    static constexpr QLatin1String styleNs{"urn:oasis:names:tc:opendocument:xmlns:style:1.0"};

    void readStyle()
    {
        // Taken before the loop, because attributes() speaks of the current element and the loop
        // moves on to the children.
        const QString name = m_xml.attributes().value(styleNs, QLatin1String("name")).toString();
        while (m_xml.readNextStartElement()) {
            const auto a = m_xml.attributes();
            // Tables and columns share one map, keyed by style name.
            if (m_xml.name() == QLatin1String("table-properties"))
                m_widths.insert(name, lengthMm(a.value(styleNs, QLatin1String("width"))));
            else if (m_xml.name() == QLatin1String("table-column-properties"))
                m_widths.insert(name, lengthMm(a.value(styleNs, QLatin1String("column-width"))));
            // Closes the child, so that the next turn finds its sibling and not something inside
            // it.
            m_xml.skipCurrentElement();
        }
    }

    // Reads the children of the current element as paragraphs and tables.
    void readBlocks()
    {
        while (m_xml.readNextStartElement()) {
            if (m_xml.namespaceUri() == textNs &&
                (m_xml.name() == QLatin1String("p") || m_xml.name() == QLatin1String("h"))) {
                // Headings count as paragraphs and leave no sign of being headings.
                m_body.text += readParagraph() + QLatin1Char('\n');
            } else if (m_xml.namespaceUri() == tableNs && m_xml.name() == QLatin1String("table")) {
                readTable();
                m_body.text += QStringLiteral("<table>\n");
            } else if (m_xml.namespaceUri() == textNs && m_xml.name() == QLatin1String("section")) {
                // A section adds no line of its own: its paragraphs and tables join the text as if
                // it were not there.
                readBlocks();
            } else {
                // Whatever else stands at block level, lists among them, is left out together with
                // its text.
                m_xml.skipCurrentElement();
            }
        }
    }

    // Walks token by token, since text and elements are mixed here. Characters count at any depth,
    // so the text of a span is kept though the span itself is not written.
    QString readParagraph()
    {
        QString text;
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isEndElement() && m_xml.namespaceUri() == textNs &&
                (m_xml.name() == QLatin1String("p") || m_xml.name() == QLatin1String("h")))
                break;
            if (m_xml.isCharacters()) {
                text += m_xml.text();
                continue;
            }
            // Field marks belong to another namespace and so leave no trace; of a text field only
            // its result remains, as in "Field: old".
            if (!m_xml.isStartElement() || m_xml.namespaceUri() != textNs)
                continue;
            const QString name = m_xml.attributes().value(textNs, QLatin1String("name")).toString();
            // ODF writes runs of spaces as an element with a count. Without the count toInt()
            // gives 0, which qMax() raises to the single space it means.
            if (m_xml.name() == QLatin1String("s"))
                text += QString(qMax(1, m_xml.attributes().value(textNs, QLatin1String("c")).toInt()),
                                QLatin1Char(' '));
            else if (m_xml.name() == QLatin1String("tab"))
                text += QLatin1Char('\t');
            else if (m_xml.name() == QLatin1String("line-break"))
                text += QChar(0x21b5);
            else if (m_xml.name() == QLatin1String("bookmark"))
                text += QStringLiteral("{%1}").arg(name);
            else if (m_xml.name() == QLatin1String("bookmark-start"))
                text += QStringLiteral("{%1[}").arg(name);
            else if (m_xml.name() == QLatin1String("bookmark-end"))
                text += QStringLiteral("{]%1}").arg(name);
        }
        return text;
    }

    void readTable()
    {
        Table table;
        table.style = m_xml.attributes().value(tableNs, QLatin1String("template-name")).toString();
        // A style that is not in the map gives 0. Both attributes must be read before the loop
        // leaves the table's opening tag.
        table.widthMm =
            m_widths.value(m_xml.attributes().value(tableNs, QLatin1String("style-name")).toString());
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("table-column")) {
                const double w =
                    m_widths.value(m_xml.attributes().value(tableNs, QLatin1String("style-name")).toString());
                // A missing attribute reads as 0 and means one column; a style 40 mm wide with a
                // repeat of 3 gives 40, 40, 40.
                const int repeated = qMax(
                    1, m_xml.attributes().value(tableNs, QLatin1String("number-columns-repeated")).toInt());
                for (int i = 0; i < repeated; ++i)
                    table.columnWidthsMm.append(w);
                m_xml.skipCurrentElement();
            } else if (m_xml.name() == QLatin1String("table-row")) {
                QStringList cells;
                while (m_xml.readNextStartElement()) {
                    // Covered cells of a merged range are passed over, so such a row has fewer
                    // entries than the table has columns.
                    if (m_xml.name() != QLatin1String("table-cell")) {
                        m_xml.skipCurrentElement();
                        continue;
                    }
                    QStringList paragraphs;
                    // Reads only the cell's own paragraphs; lists and inner tables are skipped.
                    while (m_xml.readNextStartElement()) {
                        if (m_xml.name() == QLatin1String("p"))
                            paragraphs.append(readParagraph());
                        else
                            m_xml.skipCurrentElement();
                    }
                    cells.append(paragraphs.join(QLatin1Char('/')));
                }
                table.rows.append(cells.join(QLatin1Char('|')));
            } else {
                // Rows inside a group, such as table-header-rows, go with the group and do not
                // appear.
                m_xml.skipCurrentElement();
            }
        }
        m_body.tables.append(table);
    }

    QXmlStreamReader m_xml;
    Body m_body;
    QHash<QString, double> m_widths;
};

} // namespace detail

// The body of a document stored as ODF text (.odt bytes).
inline Body bodyOf(const QByteArray& odt)
{
    // A package in which the entry is not found gives an empty Body, not an error, so a test sees
    // empty text.
    const std::optional<QByteArray> content = wordhost::zip::readEntry(odt, QStringLiteral("content.xml"));
    if (!content)
        return {};
    return detail::BodyReader(*content).read();
}

// The body of a document stored as Office Open XML (.docx bytes), written as bodyOf() writes it:
// paragraphs on lines, bookmarks {name} (collapsed), {name[} and {]name}, each table as <table>.
inline QString docxBodyText(const QByteArray& docx)
{
    const std::optional<QByteArray> xml = wordhost::zip::readEntry(docx, QStringLiteral("word/document.xml"));
    if (!xml)
        return {};
    static constexpr QLatin1String w{"http://schemas.openxmlformats.org/wordprocessingml/2006/main"};
    QXmlStreamReader r(*xml);
    struct Open
    {
        QString name;
        qsizetype at = 0; // characters of text before its start
    };
    // The end tag of a bookmark in this format carries only the id, so the name has to be
    // remembered from the start tag.
    QHash<QString, Open> open; // by bookmark id
    QString text;
    QString paragraph;
    // Counts text, paragraph ends and tables but not the markers, so an unchanged count between
    // start and end means that the bookmark encloses nothing.
    qsizetype characters = 0;
    int tableDepth = 0;
    const auto startTag = [](const QString& name) { return QStringLiteral("{%1[}").arg(name); };
    while (!r.atEnd()) {
        r.readNext();
        if (r.namespaceUri() != w)
            continue;
        const QStringView name = r.name();
        if (r.isEndElement()) {
            // Paragraphs inside a table are dropped. Elsewhere the paragraph end counts as a
            // character, so a bookmark across two empty paragraphs is not taken for collapsed.
            if (name == QLatin1String("p") && tableDepth == 0) {
                text += std::exchange(paragraph, {}) + QLatin1Char('\n');
                ++characters;
            } else if (name == QLatin1String("tbl") && --tableDepth == 0) {
                // Written once, for the outermost table: closing an inner one only brings the
                // depth from 2 to 1.
                text += QStringLiteral("<table>\n");
                ++characters;
            }
            continue;
        }
        if (!r.isStartElement())
            continue;
        const QString id = r.attributes().value(w, QLatin1String("id")).toString();
        QString added;
        if (name == QLatin1String("tbl")) {
            ++tableDepth;
        } else if (tableDepth > 0) {
            // Nothing inside a table is read, its bookmarks included.
            continue;
        } else if (name == QLatin1String("t")) {
            // Text comes from w:t alone, so field codes, which stand in w:instrText, do not show.
            added = r.readElementText();
        } else if (name == QLatin1String("tab")) {
            added = QLatin1Char('\t');
        } else if (name == QLatin1String("br")) {
            added = QChar(0x21b5);
        } else if (name == QLatin1String("bookmarkStart")) {
            const QString bookmark = r.attributes().value(w, QLatin1String("name")).toString();
            // The office's export may start a bookmark twice and end it once (after a table); it
            // reads that back as one bookmark, at the later start.
            for (auto it = open.begin(); it != open.end(); ++it) {
                if (it->name == bookmark) {
                    paragraph.remove(paragraph.lastIndexOf(startTag(bookmark)), startTag(bookmark).size());
                    // The iterator is invalid after this, hence the break. One match is enough, as
                    // each start clears an earlier open one of its name.
                    open.erase(it);
                    break;
                }
            }
            open.insert(id, {bookmark, characters});
            paragraph += startTag(bookmark);
        } else if (name == QLatin1String("bookmarkEnd") && open.contains(id)) {
            const Open o = open.take(id);
            const qsizetype start = paragraph.lastIndexOf(startTag(o.name));
            // With start and end both at 2 the marker {n[} becomes {n}. With an x between them the
            // end is at 3 and the result is {n[}x{]n}. The start must still be in this paragraph,
            // since finished ones are not changed.
            if (o.at == characters && start >= 0) {
                paragraph.replace(start, startTag(o.name).size(), QStringLiteral("{%1}").arg(o.name));
            } else {
                paragraph += QStringLiteral("{]%1}").arg(o.name);
            }
        }
        paragraph += added;
        characters += added.size();
    }
    return text;
}

} // namespace macrotest
