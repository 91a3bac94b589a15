#pragma once

// Steps on stored queries and link lists, and their folders.

#include "archive/engine.h"
#include "designer/steps/design.h"

namespace dv::design {

// A new query or link list in folder (its key, or the root of its tree: kQueryRoot, kLinksRoot),
// with its text; an empty text is stored as NULL. Returns the new key.
qint64 addFunction(archive::Connection& db, FunctionKind kind, const QString& name, qint64 folder,
                   const QString& text);
qint64 addFolder(archive::Connection& db, FunctionKind kind, const QString& name, qint64 folder);

// A query, link list or folder of that kind gets a new name; a query or link list a new text (an
// empty text is stored as NULL; one without a text row keeps having none). Drop takes an item,
// or a folder without children; the archive's relations take its placement, text and profile rows.
void renameFunction(archive::Connection& db, FunctionKind kind, qint64 key, const QString& name);
void setFunctionText(archive::Connection& db, FunctionKind kind, qint64 key, const QString& text);
void dropFunction(archive::Connection& db, FunctionKind kind, qint64 key);

// The link list text with path as a new last line, unless a line is already exactly path: the
// entries are file paths, and file names differ by case.
QString appendLinkEntry(const QString& text, const QString& path);

} // namespace dv::design
