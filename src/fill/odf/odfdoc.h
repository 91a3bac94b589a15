#pragma once

// One fill of an OpenDocument text: the template's parts copied for it, the bookmarks and form
// fields found once, and the edits the filling macros make through the office, made here on the
// XML: text between marker bookmarks, tables, inserted files, form field results.

#include "fill/fill.h"
#include "fill/package.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <pugixml.hpp>

#include <cstring>
#include <vector>

namespace fill::odf {

using pugi::xml_node;

inline bool named(const xml_node& node, const char* name)
{
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// Whether the element has one of the names.
template<size_t N>
bool isOneOf(const xml_node& node, const char* const (&names)[N])
{
    if (node.type() != pugi::node_element)
        return false;
    for (const char* name : names) {
        if (std::strcmp(node.name(), name) == 0)
            return true;
    }
    return false;
}

// Every element below root in document order; f answers whether to go into the element.
template<typename F>
void walkElements(xml_node root, F&& f)
{
    xml_node n = root.first_child();
    while (n) {
        const bool descend = n.type() == pugi::node_element && f(n);
        if (descend && n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && n != root && !n.next_sibling())
            n = n.parent();
        if (!n || n == root)
            break;
        n = n.next_sibling();
    }
}

inline QString attr(const xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

void setAttr(xml_node node, const char* name, const QString& value);

// An XML part of the package: content.xml, styles.xml and the like.
struct Part
{
    QString name;
    pugi::xml_document doc;
    bool changed = false;

    xml_node root() const { return doc.document_element(); }
    // office:automatic-styles, made where the part has none.
    xml_node automaticStyles();
};

// The parsed template, shared by every fill.
struct Parsed
{
    std::shared_ptr<const Package> package;
    pugi::xml_document content;
    pugi::xml_document styles;
    pugi::xml_document meta;
    pugi::xml_document settings;
    pugi::xml_document manifest;
    bool hasStyles = false;
    bool hasMeta = false;
    bool hasSettings = false;
    bool isTemplate = false;
};

// A bookmark as the office sees it: collapsed (point) or a range (start, end).
struct Mark
{
    xml_node point;
    xml_node start;
    xml_node end;
    Part* part = nullptr;

    bool isEmpty() const { return !point && !start && !end; }
};

enum class FieldKind
{
    Text,
    CheckBox,
    Date,
    DropDown,
};

struct FormField
{
    // field:fieldmark-start or field:fieldmark; null once the fill removed it.
    xml_node node;
    QString name;
    FieldKind kind = FieldKind::Text;
    bool namedByBookmark = false;
};

class Fill
{
public:
    Fill(const Parsed& parsed, const Options& options);

    QByteArray run(const Answers& answers, const DocumentInfo& info);

    // The body's bookmarks in document order (for the template's list).
    static QStringList bodyBookmarks(const pugi::xml_document& content);

private:
    // --- bookmarks (odfmarks.cpp)
    void indexMarks();
    void indexMarksIn(xml_node root, Part* part);
    bool hasMark(const QString& name) const;
    void fillBookmarkItem(const QString& name, const QString& value, bool table);
    void fillLinkItem(const QString& name, const QStringList& files);
    // The bookmark and its text replaced by the markers around text.
    bool replaceWithMarkers(const QString& name, const QString& markName, const QString& text);
    bool replaceFieldWithMarkers(int field, const QString& name, const QString& text);
    bool putTextBetweenMarkers(const QString& name, const QString& text);
    bool isLoneMarker(const QString& name) const;
    void removeBookmark(const QString& name);
    xml_node markerNode(const QString& name) const;
    xml_node newMarker(xml_node parent, xml_node before, const QString& name, Part* part);
    void keepOffNoteEnd(xml_node end);
    void setMarkersAt(xml_node at, const QString& name, const QString& text, Part* part, xml_node kept = {});
    void putFilesBetweenMarkers(const QString& name, const QStringList& files);
    bool insertFile(const QString& name, const QString& path, bool separate);
    void insertTable(const QString& name, const QList<QStringList>& rows);

    // --- text editing (odftext.cpp)
    // Writes the text in front of ref: a CR starts a new paragraph, a LF breaks the line.
    void writeTextBefore(xml_node ref, QStringView text, Part* part);
    // Removes everything between a and b (a first), joining their paragraphs. Bookmarks that only
    // begin or end there are kept in front of b; the first of them is returned, to write in front of.
    xml_node deleteBetween(xml_node a, xml_node b, Part* part);
    // ref and what follows it in its paragraph go into a new paragraph after it.
    xml_node splitParagraphBefore(xml_node ref, Part* part);
    void removeNode(xml_node node);
    void forgetInside(xml_node node, QSet<QString>* starts, QSet<QString>* ends);
    void protectLeadingBlank(xml_node after, Part* part);
    QString styleWithoutBreak(Part* part, const QString& style);
    QString uniqueStyleName(Part* part, const QString& prefix);
    // The names of the part's automatic styles, the fill's own among them.
    QSet<QString>& styleNames(Part* part);

    // --- form fields (odfforms.cpp)
    void collectFormFields();
    void addFormField(const xml_node& field, const QString& innermostBookmark);
    int findFormField(const QString& name) const;
    void fillFormField(const Answers::FormField& item);
    void convertDateFormats();
    QString fieldResult(const FormField& field) const;

    Part* partOf(xml_node node);

    const Parsed& m_parsed;
    const Options& m_options;
    Part m_content;
    Part m_styles;
    QHash<QString, Mark> m_marks;
    std::vector<FormField> m_fields;
    QHash<QString, int> m_fieldIndex;
    QHash<const void*, int> m_fieldByNode;
    bool m_fieldsKnown = false;
    QHash<QString, QString> m_unbrokenStyles;
    QHash<Part*, QSet<QString>> m_styleNames;
    // Files added to the package (Pictures/...): entry, media type, bytes.
    struct AddedEntry
    {
        QString path;
        QString mediaType;
        QByteArray bytes;
    };
    std::vector<AddedEntry> m_added;
    QSet<QString> m_entryNames;
    QHash<Part*, QStringList> m_cellParagraphStyles;
    int m_tableCount = 0;
    int m_insertedFiles = 0;
    QSet<QString> m_tableNames;
    bool m_tableNamesKnown = false;
};

// Elements that hold a text of their own (the office's XText): markers in two of them cannot
// enclose one value.
xml_node textOf(xml_node node);
xml_node paragraphOf(xml_node node);
// Whether a comes before b in the document.
bool precedes(xml_node a, xml_node b);
QString plainText(xml_node from, xml_node to);

} // namespace fill::odf
