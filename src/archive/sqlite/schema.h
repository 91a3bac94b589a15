#pragma once

#include <QStringList>

namespace archive::sqlite {

// The statements (SQLite's own text) that build the initial archive: the fixed tables with their
// columns, rules, indexes and relations, and the fixed rows.
QStringList initialArchiveStatements();

} // namespace archive::sqlite
