// Bookmarks and their marker pairs: a bookmark's place becomes N_Start, the value and N_End; a
// later fill replaces what lies between the markers, as the filling macros do.

#include "fill/odf/odfdoc.h"
#include "fill/tabletext.h"


namespace fill::odf {

namespace {

const QString kStart = QStringLiteral("_Start");
const QString kEnd = QStringLiteral("_End");

// Deleted text of tracked changes is no text the office's bookmarks reach.
bool isOutOfText(const xml_node& n)
{
    return named(n, "text:tracked-changes");
}

} // namespace

QStringList Fill::bodyBookmarks(const pugi::xml_document& content)
{
    QStringList names;
    QSet<QString> seen;
    const xml_node body = content.document_element().child("office:body").child("office:text");
    walkElements(body, [&](const xml_node& n) {
        if (named(n, "text:bookmark") || named(n, "text:bookmark-start")) {
            const QString name = attr(n, "text:name");
            if (!seen.contains(name)) {
                seen.insert(name);
                names.append(name);
            }
        }
        return !isOutOfText(n);
    });
    return names;
}

void Fill::indexMarksIn(xml_node root, Part* part)
{
    walkElements(root, [&](const xml_node& n) {
        const char* name = n.name();
        if (std::strncmp(name, "text:bookmark", 13) != 0)
            return !isOutOfText(n);
        const char* rest = name + 13;
        // The office keeps the first of two bookmarks of one name.
        if (*rest == 0 || std::strcmp(rest, "-start") == 0) {
            Mark& m = m_marks[attr(n, "text:name")];
            if (!m.isEmpty())
                return true;
            m.part = part;
            (*rest == 0 ? m.point : m.start) = n;
        } else if (std::strcmp(rest, "-end") == 0) {
            const auto it = m_marks.find(attr(n, "text:name"));
            if (it != m_marks.end() && it->start && !it->end)
                it->end = n;
        }
        return true;
    });
}

void Fill::indexMarks()
{
    m_marks.clear();
    m_marks.reserve(256);
    // The office reads the headers and footers before the body: of two bookmarks of one name
    // there, the header's keeps it.
    if (m_styles.root())
        indexMarksIn(m_styles.root().child("office:master-styles"), &m_styles);
    indexMarksIn(m_content.root().child("office:body"), &m_content);
    // A start without its end is no bookmark the office reads.
    for (auto it = m_marks.begin(); it != m_marks.end();) {
        if (it->start && !it->end)
            it = m_marks.erase(it);
        else
            ++it;
    }
}

// A value (for a table, the paragraph break the table will stand behind) between the markers:
// the first fill replaces the bookmark by the markers, a later one what lies between them.
void Fill::fillBookmarkItem(const QString& name, const QString& value, bool table)
{
    // Form fields are written with the form field values.
    if (findFormField(name) >= 0)
        return;
    QList<QStringList> rows;
    QString text;
    if (table) {
        rows = tableRows(value);
        if (!rows.isEmpty())
            text = QStringLiteral("\r");
    } else {
        // A line break of the host (CR LF) is one paragraph break of the office.
        text = value;
        text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    }
    const bool start = hasMark(name + kStart);
    const bool end = hasMark(name + kEnd);
    bool done = false;
    if (start && end)
        done = putTextBetweenMarkers(name, text);
    else if (!start && !end && hasMark(name))
        done = replaceWithMarkers(name, name, text);
    else if (isLoneMarker(name))
        done = replaceWithMarkers(name, name + kStart, text);
    if (done && !rows.empty())
        insertTable(name, rows);
}

// Two blanks hold the place in the macros, so that no file goes in where a marker sits; here the
// files go straight between the markers. A link may take the place of a form field of its name,
// and replaces its bookmark even where markers exist: those move to the new place.
void Fill::fillLinkItem(const QString& name, const QStringList& files)
{
    m_fieldsKnown = false;
    const int k = findFormField(name);
    bool done = false;
    if (k >= 0 || hasMark(name)) {
        removeBookmark(name + kStart);
        removeBookmark(name + kEnd);
        if (k >= 0) {
            done = replaceFieldWithMarkers(k, name, QString());
            removeBookmark(name);
        } else {
            done = replaceWithMarkers(name, name, QString());
        }
    } else if (hasMark(name + kStart) && hasMark(name + kEnd)) {
        done = putTextBetweenMarkers(name, QString());
    } else if (isLoneMarker(name)) {
        done = replaceWithMarkers(name, name + kStart, QString());
    }
    if (done)
        putFilesBetweenMarkers(name, files);
}

bool Fill::hasMark(const QString& name) const
{
    return m_marks.contains(name);
}

xml_node Fill::markerNode(const QString& name) const
{
    const auto it = m_marks.constFind(name);
    if (it == m_marks.constEnd())
        return {};
    return it->point ? it->point : it->start;
}

xml_node Fill::newMarker(xml_node parent, xml_node before, const QString& name, Part* part)
{
    xml_node marker = before ? parent.insert_child_before("text:bookmark", before) : parent.append_child("text:bookmark");
    setAttr(marker, "text:name", name);
    Mark& m = m_marks[name];
    m = Mark();
    m.point = marker;
    m.part = part;
    part->changed = true;
    return marker;
}

void Fill::removeBookmark(const QString& name)
{
    const auto it = m_marks.find(name);
    if (it == m_marks.end())
        return;
    const Mark m = *it;
    m_marks.erase(it);
    for (xml_node n : {m.point, m.start, m.end}) {
        if (n) {
            n.parent().remove_child(n);
            m.part->changed = true;
        }
    }
}

// Whether nothing but blanks between paragraphs follows the node in its text.
bool nothingFollows(xml_node node)
{
    const xml_node text = textOf(node);
    const xml_node paragraph = paragraphOf(node);
    bool inParagraph = paragraph && paragraph != node;
    for (xml_node n = node; n && n != text; n = n.parent()) {
        if (n == paragraph)
            inParagraph = false;
        for (xml_node s = n.next_sibling(); s; s = s.next_sibling()) {
            if (s.type() == pugi::node_pcdata) {
                for (const char* c = s.value(); *c; ++c) {
                    if (inParagraph || !(*c == ' ' || *c == '\n' || *c == '\r' || *c == '\t'))
                        return false;
                }
            } else if (s.type() == pugi::node_element) {
                if (!inParagraph || !(named(s, "text:bookmark") || named(s, "text:bookmark-start") ||
                                      named(s, "text:bookmark-end") || named(s, "text:soft-page-break")))
                    return false;
            }
        }
    }
    return true;
}

bool Fill::isLoneMarker(const QString& name) const
{
    if (hasMark(name) || hasMark(name + kEnd))
        return false;
    const xml_node start = markerNode(name + kStart);
    return start && nothingFollows(start);
}

// The office's Word export loses a marker at the very end of a note: a value that ends one gets a
// blank behind it.
void Fill::keepOffNoteEnd(xml_node end)
{
    if (!named(textOf(end), "text:note-body") || !nothingFollows(end))
        return;
    end.parent().insert_child_after("text:s", end);
    partOf(end)->changed = true;
}

// The markers take the place of `at`, which goes; the text goes between them.
void Fill::setMarkersAt(xml_node at, const QString& name, const QString& text, Part* part, xml_node kept)
{
    if (kept && kept.parent() != at.parent())
        kept = xml_node();
    newMarker(at.parent(), kept ? kept : at, name + kStart, part);
    const xml_node endMarker = newMarker(at.parent(), at, name + kEnd, part);
    at.parent().remove_child(at);
    writeTextBefore(kept ? kept : endMarker, text, part);
    if (text.isEmpty())
        protectLeadingBlank(endMarker, part);
    keepOffNoteEnd(endMarker);
}

bool Fill::replaceWithMarkers(const QString& name, const QString& markName, const QString& text)
{
    const auto it = m_marks.constFind(markName);
    if (it == m_marks.constEnd())
        return false;
    const Mark m = *it;
    xml_node at = m.point;
    xml_node kept;
    if (!at) {
        if (textOf(m.start) != textOf(m.end))
            return false;
        xml_node first = m.start, last = m.end;
        if (!precedes(first, last))
            std::swap(first, last);
        kept = deleteBetween(first, last, m.part);
        m_marks.remove(markName);
        first.parent().remove_child(first);
        at = last;
    }
    m_marks.remove(markName);
    setMarkersAt(at, name, text, m.part, kept);
    return true;
}

bool Fill::replaceFieldWithMarkers(int field, const QString& name, const QString& text)
{
    const xml_node start = m_fields[size_t(field)].node;
    if (!start)
        return false;
    Part* part = &m_content;
    xml_node at = start;
    xml_node kept;
    if (named(start, "field:fieldmark-start")) {
        // Its end: the next end of the same depth of nesting, in the same paragraph.
        int depth = 0;
        const xml_node paragraph = paragraphOf(start);
        xml_node end;
        for (xml_node n = start.next_sibling() ? start.next_sibling() : xml_node(); n; n = n.next_sibling()) {
            if (named(n, "field:fieldmark-start")) {
                ++depth;
            } else if (named(n, "field:fieldmark-end")) {
                if (depth-- == 0) {
                    end = n;
                    break;
                }
            }
        }
        if (!end || paragraphOf(end) != paragraph)
            return false;
        kept = deleteBetween(start, end, part);
        removeNode(start);
        at = end;
    }
    forgetInside(at, nullptr, nullptr);
    m_fields[size_t(field)].node = xml_node();
    setMarkersAt(at, name, text, part, kept);
    return true;
}

bool Fill::putTextBetweenMarkers(const QString& name, const QString& text)
{
    xml_node first = markerNode(name + kStart);
    xml_node second = markerNode(name + kEnd);
    if (!first || !second || textOf(first) != textOf(second))
        return false;
    const Mark startMark = m_marks.value(name + kStart);
    const Mark endMark = m_marks.value(name + kEnd);
    Part* part = startMark.part;
    const bool inOrder = precedes(first, second);
    if (!inOrder)
        std::swap(first, second);
    const xml_node kept = deleteBetween(first, second, part);
    part->changed = true;
    if (!text.isEmpty() && inOrder && startMark.point && endMark.point) {
        writeTextBefore(kept ? kept : second, text, part);
        return true;
    }
    // Markers at one place, the wrong way round or no collapsed bookmarks are set anew around
    // the text.
    std::vector<xml_node> old;
    for (const Mark& m : {m_marks.value(name + kStart), m_marks.value(name + kEnd)}) {
        for (const xml_node& n : {m.point, m.start, m.end}) {
            if (n && n != second)
                old.push_back(n);
        }
    }
    m_marks.remove(name + kStart);
    m_marks.remove(name + kEnd);
    for (xml_node& n : old)
        n.parent().remove_child(n);
    setMarkersAt(second, name, text, part, kept);
    return true;
}

} // namespace fill::odf
