#pragma once

// Pieces of SQLite text the rewrite writes.

#include <QString>

namespace archive::dialect {

// A name as SQLite must read it: plain when it is a plain ASCII word that is no SQLite keyword,
// else in double quotes.
QString sqlName(const QString& name);

// A text constant in single quotes; double quotes would be read as a name with DQS off.
QString sqlText(const QString& value);

// A number written so that SQLite reads the same value (".5" becomes "0.5").
QString sqlNumber(const QString& written);
QString sqlNumber(double value);

bool isSqliteKeyword(const QString& name); // in any case

// Upper case, quick for ASCII names.
QString upperCase(const QString& s);

} // namespace archive::dialect
