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

// The link list text with path as a new last line, unless a line is already exactly path: the
// entries are file paths, and file names differ by case.
QString appendLinkEntry(const QString& text, const QString& path);

} // namespace dv::design
