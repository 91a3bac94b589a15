#pragma once

// A template's bookmark ties read from its file, without the office: an ODF template keeps them in
// the function BookMarksList of its Basic module Standard/ThisDocument, a Word template (.dotx) in
// the user-defined document property of that name.

#include <QList>
#include <QString>
#include <optional>

namespace dv::design {

// The function keys the template ties bookmarks to; nothing when the file cannot be read this way
// (missing, damaged, or a Word 97 template, which is no zip package). A package without ties gives
// an empty list.
std::optional<QList<qint64>> tiedKeysOfFile(const QString& path);

// The ties of a template's stored function, from the Basic source of its module: the texts of the
// function's string literals joined, as "bookmark=key;" pieces. Nothing when the source has no
// such function.
std::optional<QString> basicFunctionValue(const QString& source, const QString& name);

} // namespace dv::design
