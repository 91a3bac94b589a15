#pragma once

// Small pieces of WordprocessingML and of the package around it: element names, relationships,
// content types, the order of the settings, and the text of values as runs.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstring>
#include <pugixml.hpp>

namespace fill::ooxml {

constexpr const char* kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kRelTypeBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

inline bool is(const pugi::xml_node& node, const char* name)
{
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// Throws Unsupported when the part does not name the WordprocessingML namespace w: (and the
// relationships r:, where it uses that prefix): the engine reads elements by those names.
void requirePrefixes(const pugi::xml_node& root, const QString& part, const QString& package);

// The relationships part of a part: word/document.xml has word/_rels/document.xml.rels.
QString relsEntryOf(const QString& entry);
// A relationship's target resolved against the folder of the part it belongs to.
QString resolveTarget(const QString& partEntry, const QString& target);

struct Relationship
{
    QString id;
    QString type;
    QString target;
    bool external = false;
};

// The relationships of a part, read from its .rels document.
QList<Relationship> relationships(const pugi::xml_node& relsRoot);
// The short type of a relationship ("image", "header", ...) when it is one of the package's own.
QString shortType(const QString& type);

// Adds a relationship with an id the part has not used yet and returns that id.
QString addRelationship(pugi::xml_node relsRoot, const QString& type, const QString& target, bool external);

// Content types: the part's overridden type, or its extension's default.
void setOverride(pugi::xml_node typesRoot, const QString& partName, const QString& type);
void ensureDefault(pugi::xml_node typesRoot, const QString& extension, const QString& type);
QString contentTypeOf(const pugi::xml_node& typesRoot, const QString& partName);

// Inserts a child of w:settings at its place in the schema's order (Word refuses others).
pugi::xml_node insertSetting(pugi::xml_node settings, const char* name);

// A value's text as runs of the given formatting: tabs w:tab, line feeds w:br, characters XML
// cannot carry dropped. rPr may be empty.
void appendTextRuns(pugi::xml_node parent, pugi::xml_node before, const QString& text,
                    const pugi::xml_node& rPr);

// Characters XML 1.0 cannot carry, left out.
QString xmlSafe(const QString& text);

} // namespace fill::ooxml
