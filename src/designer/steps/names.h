#pragma once

// Names of tables and fields: the designer keeps them to identifiers that go into statement texts
// as they are, and refuses, with a message naming it, every name the archive would refuse.

#include "archive/engine.h"

namespace dv::design {

// The longest name the catalogue takes (tables, fields, queries, link lists, folders, profiles).
inline constexpr int kNameLength = 63;

// A table or field name as the name editors leave it: every character that is no ASCII letter or
// digit becomes "_", and so does a first character that is no letter. Pasted text goes through
// this alone; typed text first through isNameKey.
QString normalisedName(const QString& text);

// Whether a key typed into a name editor reaches it. Punctuation and the letters from code 123 to
// 255 are dropped (a typed "_" too); the space passes and becomes "_" by normalisation.
bool isNameKey(QChar c);

// A word of the statement language, which cannot name a table or field (any case).
bool isReservedWord(const QString& name);

// Refuse a name for a new table, or a table's new name.
void checkTableName(archive::Connection& db, const QString& name);
// Refuse a name for a new field of the table, or a field's new name.
void checkFieldName(archive::Connection& db, const QString& table, const QString& name);
// Names of queries, link lists, folders and profiles are free text, but not empty and not longer
// than the catalogue takes. what: "query", "profile", ...
void checkCaption(const QString& what, const QString& name);

} // namespace dv::design
