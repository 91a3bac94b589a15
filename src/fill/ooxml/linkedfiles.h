#pragma once

// Linked files put into a Word document: the body of another Word file (or of a file converted
// into one) with what it needs of its package: styles (added when missing, renamed where a style
// of the same name differs), lists (numbered anew), pictures and links (copied under new names
// and relationship ids).

#include "fill/fill.h"
#include "fill/ooxml/places.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <pugixml.hpp>
#include <vector>

namespace fill::ooxml {

struct NewEntry
{
    QString entry;
    QByteArray data;
    bool stored = false;
};

// The parts of the document that take in what linked files bring.
struct LinkTarget
{
    pugi::xml_node document;
    pugi::xml_node rels;
    pugi::xml_node styles;
    pugi::xml_node numbering;
    pugi::xml_node types;
    BookmarkIds& ids;
    std::vector<NewEntry>& added;
    const QStringList& entries;
    const Options& options;
    // The document part, which the relationships belong to.
    QString mainEntry;
};

// Appends the file's paragraphs and tables to scratch. A missing file and one that gives nothing
// are left out; a broken one is left out with a warning.
void appendLinkedFile(const QString& path, pugi::xml_node scratch, LinkTarget& target);

} // namespace fill::ooxml
