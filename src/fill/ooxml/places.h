#pragma once

// The places the filling macros write to in one part with text (the document, a header, a footer,
// the notes): a bookmark N becomes the markers N_Start and N_End around the value, and a later fill
// replaces what lies between the markers. Content goes in as paragraphs and tables; the first and
// the last paragraph join the paragraph of the place, as text typed there would.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <pugixml.hpp>

namespace fill::ooxml {

// Bookmark ids shared by all parts of one document.
struct BookmarkIds
{
    long long next = 0;
};

class Story
{
public:
    // root: the part's document element. part and package name the file in messages.
    Story(pugi::xml_node root, QString part, QString package, BookmarkIds& ids);

    bool hasBookmark(const QByteArray& name) const { return m_starts.contains(name); }

    // Whether a fill of name finds a place here, as the macros look for one.
    bool hasPlace(const QByteArray& name) const;

    // The formatting of the run the place sits in, copied into scratch; empty when it has none.
    pugi::xml_node formatAt(const QByteArray& name, pugi::xml_node scratch) const;

    // A container in the part's document for content to go in; cleared again by fill().
    pugi::xml_node scratch();

    // Puts the children of scratch (w:p and w:tbl) in the place of name between new markers, and
    // empties scratch. copyParagraphs: paragraphs without properties of their own take those of
    // the place's paragraph (they are lines of a value). Returns false when name has no place.
    bool fill(const QByteArray& name, bool copyParagraphs);

    // Removes the markers of name, leaving what lies between them (a link moves them to its bookmark).
    void dropMarkers(const QByteArray& name);

    bool changed() const { return m_changed; }

private:
    struct Place;
    bool locate(const QByteArray& name, Place& place) const;
    void index(pugi::xml_node node);
    void unindex(pugi::xml_node node);
    void remove(pugi::xml_node node);
    // inlineOnly: the content is one paragraph's runs at most.
    void normalize(Place& place, bool inlineOnly);
    pugi::xml_node clearRange(Place& place);
    pugi::xml_node insertMarker(pugi::xml_node before, const QByteArray& name);
    pugi::xml_node splitAt(pugi::xml_node placeholder);
    [[noreturn]] void unsupported(const QString& what) const;

    pugi::xml_node m_root;
    QString m_part;
    QString m_package;
    BookmarkIds& m_ids;
    QHash<QByteArray, pugi::xml_node> m_starts;
    QHash<QByteArray, pugi::xml_node> m_ends;
    // Earlier bookmarks of a name met again.
    QMultiHash<QByteArray, pugi::xml_node> m_twins;
    pugi::xml_node m_scratch;
    bool m_changed = false;
};

// The largest bookmark id in a part.
long long largestBookmarkId(const pugi::xml_node& root);

} // namespace fill::ooxml
