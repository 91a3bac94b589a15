/*
 * Turns text into names fit for statement texts and refuses unsuitable ones by throwing Refused.
 * Table and field names first pass the shared checkIdentifier, which looks at characters, length
 * and reserved words, and are then compared with what the archive holds. Captions of queries,
 * folders and profiles go into no identifier, so for them emptiness and length are all that is
 * tested. A caller that gets control back from a check may go on with the name as given, since the
 * checks never alter it.
 */
#include "designer/steps/names.h"

#include "archive/catalogue.h"
#include "designer/steps/step.h"

#include <QSet>

namespace dv::design {

namespace {

bool isAsciiLetter(char16_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}

// subject: the name as the messages name it, "The table name \"X\"".
void checkIdentifier(const QString& subject, const QString& name)
{
    // A name is valid in its characters exactly when normalising leaves it unchanged, so the rule
    // is kept in one place. "2a b" is refused with "_a_b" as the suggestion.
    const QString normal = normalisedName(name);
    if (normal != name)
        throw Refused(
            QStringLiteral("%1 may hold only ASCII letters, digits and \"_\" and may not start with "
                           "a digit: \"%2\" would do.")
                .arg(subject, normal));
    // At this point the name is pure ASCII, so its size in code units is its number of characters.
    if (name.size() > kNameLength)
        throw Refused(QStringLiteral("%1 is longer than %2 characters.").arg(subject).arg(kNameLength));
    if (isReservedWord(name))
        throw Refused(QStringLiteral("%1 is a reserved word.").arg(subject));
}

} // namespace

QString normalisedName(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Every character read adds one to out, so out is empty for the first one alone: "1a"
        // becomes "_a", while "a1" stays.
        if (isAsciiLetter(c) || (isAsciiDigit(c) && !out.isEmpty()))
            out += QChar(c);
        else
            out += u'_';
        // A character beyond the first plane is one character, written as two code units.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    return out;
}

bool isNameKey(QChar c)
{
    const char16_t code = c.unicode();
    // The gaps between the ranges let through digits 48 to 57, capitals 65 to 90, small letters 97
    // to 122, and codes up to 32 or above 255. A passed key is not yet a valid name character;
    // normalisedName settles that.
    return !((code >= 33 && code <= 47) || (code >= 58 && code <= 64) || (code >= 91 && code <= 96) ||
             (code >= 123 && code <= 255));
}

bool isReservedWord(const QString& name)
{
    // The words the statements read as their own where a name stands (a field named Null reads as
    // no value, one named Column is taken for the keyword), the verbs and clauses of table
    // definitions, and the column types.
    static const QSet<QString> words = {
        "ADD",        "ALL",      "ALTER",       "AND",        "AS",     "ASC",      "BETWEEN", "BIT",
        "BY",         "CHECK",    "COLUMN",      "CONSTRAINT", "CREATE", "DATETIME", "DEFAULT", "DELETE",
        "DESC",       "DISTINCT", "DISTINCTROW", "DOUBLE",     "DROP",   "EQV",      "EXISTS",  "FALSE",
        "FOREIGN",    "FROM",     "GROUP",       "HAVING",     "IMP",    "IN",       "INDEX",   "INNER",
        "INSERT",     "INTO",     "IS",          "JOIN",       "KEY",    "LEFT",     "LIKE",    "LONG",
        "LONGBINARY", "LONGCHAR", "MOD",         "NO",         "NOT",    "NULL",     "ON",      "OR",
        "ORDER",      "OUTER",    "PRIMARY",     "REFERENCES", "RIGHT",  "SELECT",   "SET",     "TABLE",
        "TOP",        "TRUE",     "UNION",       "UNIQUE",     "UPDATE", "VALUES",   "VARCHAR", "WHERE",
        "WITH",       "XOR",      "YES",
    };
    // The name is raised to capitals before the lookup, so "Null" and "null" both match. New
    // entries in the set must be written in capitals or they will never be found.
    return words.contains(name.toUpper());
}

void checkTableName(archive::Connection& db, const QString& name)
{
    // Tested first because an empty name would pass the character test, as normalising it changes
    // nothing.
    if (name.isEmpty())
        throw Refused(QStringLiteral("A table needs a name."));
    const QString subject = QStringLiteral("The table name \"%1\"").arg(name);
    checkIdentifier(subject, name);
    // SQLite keeps names with this prefix for its internal tables and rejects them in CREATE
    // TABLE.
    if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        throw Refused(QStringLiteral("%1 is reserved for the database engine.").arg(subject));
    // Three sources are joined into one answer: the engine's tables, the reserved names and the
    // catalogue's rows. The last finds a name that is registered even where the engine has no such
    // table. Case makes no difference in the last two, so "links" is taken as well.
    bool taken = db.tableExists(name);
    // The catalogue's own rows: the two reserved ones name no table.
    for (const char* reserved : {"Query", "Links"})
        taken = taken || name.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0;
    const archive::RowSet tables = db.select(QString::fromLatin1(archive::SqlSelectUserTables));
    for (int r = 0; r < tables.rowCount(); ++r)
        taken = taken || name.compare(tables.at(r, 1).toString(), Qt::CaseInsensitive) == 0;
    if (taken)
        throw Refused(QStringLiteral("%1 is taken: the archive has a table of that name.").arg(subject));
}

void checkFieldName(archive::Connection& db, const QString& table, const QString& name)
{
    if (name.isEmpty())
        throw Refused(QStringLiteral("A field of table %1 needs a name.").arg(table));
    const QString subject = QStringLiteral("The field name \"%1\" of table %2").arg(name, table);
    checkIdentifier(subject, name);
    // Compares with the table's actual columns, not with its Fields rows. The message gives the
    // column in its own spelling, which may differ from the name entered in case.
    for (const archive::Column& c : db.tableColumns(table))
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            throw Refused(QStringLiteral("The field name \"%1\" is taken: table %2 has a column %3.")
                              .arg(name, table, c.name));
}

void checkCaption(const QString& what, const QString& name)
{
    if (name.isEmpty())
        throw Refused(QStringLiteral("A %1 needs a name.").arg(what));
    // size() counts UTF-16 code units, so a character beyond the first plane uses up two of the
    // 63.
    if (name.size() > kNameLength)
        throw Refused(QStringLiteral("The %1 name \"%2\" is longer than %3 characters.")
                          .arg(what, name)
                          .arg(kNameLength));
}

} // namespace dv::design
