#pragma once

// Splits a statement of the old dialect into tokens.

#include <QString>
#include <vector>

namespace archive::dialect {

struct Token
{
    enum Kind
    {
        End,
        Name,       // an identifier; `upper` holds it in upper case for keyword tests
        QuotedName, // [a bracketed name]; `text` is the name without brackets
        Text,       // a text constant, 'single' or "double" quoted; `text` is its value
        Number,     // as written
        Date,       // #date#; `value` is the old engine's day number
        Parameter,  // :Name, `text` holds it with the colon
        Op,         // an operator or punctuation mark
    };
    Kind kind = End;
    QString text;
    QString upper;
    double value = 0;
    int pos = 0; // character offset in the statement, for messages
};

// Throws DbError for text it cannot read, and for a second statement after ";".
std::vector<Token> tokenize(const QString& sql);

} // namespace archive::dialect
