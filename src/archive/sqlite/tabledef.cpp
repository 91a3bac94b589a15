/*
 * Changes tables by rebuilding them: the stored CREATE text is split into column and constraint
 * definitions, one of these is changed, added or removed, and a new table made from the result
 * takes over the rows and the name of the old one. alterColumn, addConstraint and dropConstraint
 * take that path through rebuild(); copyTable shares the reading and copying but leaves its source
 * alone. For a new column type, converterFor supplies the conversion and SQLite calls it during
 * the copy, so registerConversion must have run on the connection first. A value that does not fit
 * throws before the commit.
 */
#include "archive/sqlite/tabledef.h"

#include "archive/sqlite/handles.h"
#include "archive/sqlite/sqliteconnection.h"
#include "archive/values.h"
#include "common/dateformats.h"

#include <QLocale>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <sqlite3.h>

namespace archive::sqlite {

namespace {

// Names go into SQL text only through here. A quote inside the name is doubled, so a"b becomes
// "a""b" and cannot end the identifier early.
QString quoted(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

ParamList one(const QString& name, const QVariant& v)
{
    ParamList p;
    p.set(name, v);
    return p;
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`') || c == QLatin1Char('[');
}

QChar closing(QChar open)
{
    return open == QLatin1Char('[') ? QLatin1Char(']') : open;
}

// Index past a quoted run that starts at i.
int skipQuoted(const QString& s, int i)
{
    const QChar end = closing(s[i]);
    for (++i; i < s.size(); ++i) {
        if (s[i] == end) {
            // A doubled quote is a literal one and does not end the run: from index 0, 'it''s' is
            // passed whole and gives 7. Square brackets have no such escape, so the first ] ends
            // them. An unterminated run gives the length of the text.
            if (end != QLatin1Char(']') && i + 1 < s.size() && s[i + 1] == end) {
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    return i;
}

// Gives the first word or quoted name without its quotes, and in after the index just past it, so
// that a caller can go on to the next token. Text that starts with any other sign gives an empty
// token.
QString firstToken(const QString& part, int* after = nullptr)
{
    int i = 0;
    while (i < part.size() && part[i].isSpace())
        ++i;
    int start = i;
    QString tok;
    if (i < part.size() && isQuote(part[i])) {
        const int end = skipQuoted(part, i);
        tok = part.mid(start + 1, end - start - 2);
        i = end;
    } else {
        while (i < part.size() && (part[i].isLetterOrNumber() || part[i] == QLatin1Char('_')))
            ++i;
        tok = part.mid(start, i - start);
    }
    if (after)
        *after = i;
    return tok;
}

// A table's CREATE text in pieces. columnNames and columnDefs run in parallel: the same index
// means the same column, and copyRows and namedElsewhere rely on it.
struct TableDef
{
    QString name;
    QStringList columnNames;
    QStringList columnDefs;
    QStringList constraintDefs;

    int column(const QString& c) const
    {
        for (int i = 0; i < columnNames.size(); ++i)
            if (columnNames[i].compare(c, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    int constraint(const QString& n) const
    {
        // Only table constraints that begin with CONSTRAINT and a name can be found. Unnamed ones
        // are passed over, and so are rules written inside a column's definition.
        for (int i = 0; i < constraintDefs.size(); ++i) {
            int after = 0;
            if (firstToken(constraintDefs[i], &after)
                    .compare(QLatin1String("CONSTRAINT"), Qt::CaseInsensitive))
                continue;
            if (firstToken(constraintDefs[i].mid(after)).compare(n, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    QString createText(const QString& as) const
    {
        // The columns must come before the table constraints, as SQL's grammar wants it. Each
        // piece goes back word for word, so what was not edited keeps its exact meaning.
        return QStringLiteral("CREATE TABLE ") + quoted(as) + QStringLiteral(" (") +
               (columnDefs + constraintDefs).join(QStringLiteral(", ")) + QLatin1Char(')');
    }
};

// Splits the text SQLite keeps in sqlite_master. The name is matched without regard to case, but
// def.name takes the stored spelling, which the rebuilt table then keeps.
TableDef readDefinition(SqliteConnection& db, const QString& table)
{
    const RowSet r = db.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='table' AND "
                                             "name=:t COLLATE NOCASE"),
                              one(QStringLiteral("t"), table));
    if (r.rowCount() == 0)
        throw DbError(QStringLiteral("The table %1 does not exist.").arg(table));
    TableDef def;
    def.name = r.at(0, 0).toString();
    const QString sql = r.at(0, 1).toString();
    // The column list starts at the first parenthesis outside quotes; a table named "a(b" would
    // otherwise be cut inside its name.
    int open = -1;
    for (int i = 0; i < sql.size(); ++i) {
        if (isQuote(sql[i])) {
            // One less than the index past the run, because the loop adds one.
            i = skipQuoted(sql, i) - 1;
        } else if (sql[i] == QLatin1Char('(')) {
            open = i;
            break;
        }
    }
    const int close = sql.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        throw DbError(QStringLiteral("The definition of table %1 cannot be read.").arg(table));
    const QString body = sql.mid(open + 1, close - open - 1);
    // Only a comma at depth 0 separates definitions: in "A DECIMAL(10,2), B TEXT" the first comma
    // sits at depth 1, so the parts are "A DECIMAL(10,2)" and "B TEXT".
    int depth = 0, start = 0;
    QStringList parts;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (isQuote(c)) {
            i = skipQuoted(body, i) - 1;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts << body.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    parts << body.mid(start).trimmed();
    static const QStringList constraintWords = {QStringLiteral("CONSTRAINT"), QStringLiteral("FOREIGN"),
                                                QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"),
                                                QStringLiteral("CHECK")};
    for (const QString& p : parts) {
        if (p.isEmpty())
            continue;
        const QString first = firstToken(p);
        // A quoted first word is always a column: "Check" in quotes is a name, while a bare CHECK
        // opens a constraint.
        if (!isQuote(p[0]) && constraintWords.contains(first.toUpper())) {
            def.constraintDefs << p;
        } else {
            def.columnNames << first;
            def.columnDefs << p;
        }
    }
    return def;
}

// A connection setting changed for a while, set back however the rebuild ends.
struct Switched
{
    SqliteConnection& db;
    QString pragma;
    QString after;
    Switched(SqliteConnection& d, const QString& name, const QString& during, const QString& then)
        : db(d), pragma(QStringLiteral("PRAGMA ") + name + QLatin1Char('=')), after(then)
    {
        db.exec(pragma + during);
    }
    ~Switched()
    {
        // This may run while another exception is on its way out, and a second one leaving a
        // destructor would end the program.
        try {
            db.exec(pragma + after);
        } catch (...) {
        }
    }
};

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Whether a column's name occurs in the definition of another column or in a table constraint: only
// then can a check or a relation depend on its values. Errs towards yes.
bool namedElsewhere(const TableDef& def, int column)
{
    const QString& name = def.columnNames[column];
    // A name with such a character may be written escaped in the SQL, where a plain search would
    // miss it, so the answer is yes without looking.
    for (QChar c : name)
        if (isQuote(c) || c == QLatin1Char(']'))
            return true;
    for (int i = 0; i < def.columnDefs.size() + def.constraintDefs.size(); ++i) {
        // The column's own definition does not count: its check is the one the conversion already
        // stands in for.
        if (i == column)
            continue;
        const QString& text =
            i < def.columnDefs.size() ? def.columnDefs[i] : def.constraintDefs[i - def.columnDefs.size()];
        for (qsizetype at = text.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(name, at + 1, Qt::CaseInsensitive)) {
            const qsizetype end = at + name.size();
            // Only whole names count. For the column ID, "ClientID INTEGER" is no match because a
            // letter stands before it, but "CHECK(ID>0)" is one.
            if ((at == 0 || !isNamePart(text[at - 1])) && (end == text.size() || !isNamePart(text[end])))
                return true;
        }
    }
    return false;
}

using Converter = std::function<QVariant(const QVariant&)>;

// What the conversion function shares with the copy it runs in: the pointer is bound to the
// statement, so that no other SQL can reach it.
struct Conversion
{
    const Converter& convert;
    // An exception must not pass through SQLite's C code, so convertValue parks it here and
    // copyRows throws it again once the step has returned.
    std::exception_ptr refusal;
};

// SQLite hands the pointer out only when the type text given at binding equals the one asked for,
// so both sides use this constant. It must stay valid as long as the binding, hence static
// storage.
constexpr char kConversionPointer[] = "dv_conversion";
constexpr char kConvertFunction[] = "dv_convert_column";

void convertValue(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Null for anything but a pointer bound under this type, so a call with an ordinary second
    // argument ends in the error below.
    auto* c = static_cast<Conversion*>(sqlite3_value_pointer(argv[1], kConversionPointer));
    if (!c) {
        sqlite3_result_error(ctx, "dv_convert_column serves the rebuild of a table only", -1);
        return;
    }
    try {
        resultValue(ctx, c->convert(valueOf(argv[0])));
    } catch (...) {
        // The refusal names the value; SQLite's error only stops the copy.
        c->refusal = std::current_exception();
        sqlite3_result_error(ctx, "conversion refused", -1);
    }
}

// Copies every row of from into to (same column list), converting one column when asked. The rows
// stay inside SQLite: only the converted column's values pass through the conversion.
void copyRows(SqliteConnection& db, const QString& from, const QString& to, const QStringList& cols,
              int convertColumn, const Converter& convert)
{
    QStringList names, values;
    // With columns A and B and convertColumn 1, the statement reads INSERT INTO "to" ("A","B")
    // SELECT "A",dv_convert_column("B", ?1) FROM "from". With -1 no column is converted and no
    // parameter is left to bind.
    for (int i = 0; i < cols.size(); ++i) {
        names << quoted(cols[i]);
        values << (i == convertColumn ? QLatin1String(kConvertFunction) + QLatin1Char('(') + names.last() +
                                            QStringLiteral(", ?1)")
                                      : names.last());
    }
    const QString insert = QStringLiteral("INSERT INTO ") + quoted(to) + QStringLiteral(" (") +
                           names.join(QLatin1Char(',')) + QStringLiteral(") SELECT ") +
                           values.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + quoted(from);
    if (convertColumn < 0) {
        db.exec(insert);
        return;
    }
    const QByteArray text = insert.toUtf8();
    sqlite3_stmt* raw = nullptr;
    // Prepared on the handle directly, because run() binds values by name from a ParamList and
    // this statement needs a pointer.
    if (sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db.handle())));
    const StatementHandle stmt(raw);
    Conversion conversion{convert, {}};
    // No destructor is passed: conversion lives on this stack frame and has to outlast the step.
    sqlite3_bind_pointer(raw, 1, &conversion, kConversionPointer, nullptr);
    // An INSERT returns no rows, so a single step does the whole copy.
    if (sqlite3_step(raw) != SQLITE_DONE) {
        // The kept refusal comes first, since it names the table, column and value, where SQLite
        // knows only "conversion refused".
        if (conversion.refusal)
            std::rethrow_exception(conversion.refusal);
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db.handle())));
    }
}

// Replaces the table def.name by one built from def, which must list the same columns in the same
// order as the stored table. With convertColumn at -1 the values are copied unchanged.
void rebuild(SqliteConnection& db, const TableDef& def, int convertColumn = -1, const Converter& convert = {})
{
    // Read before the drop, which takes the table's indexes and triggers with it. Indexes SQLite
    // made itself for UNIQUE or PRIMARY KEY have no SQL text; they come back with the new table.
    const RowSet extras =
        db.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name=:t COLLATE NOCASE "
                                "AND type IN ('index','trigger') AND sql IS NOT NULL"),
                 one(QStringLiteral("t"), def.name));
    const QString temp = QStringLiteral("dv_rebuild_") + def.name;
    // Where one column is converted and nothing else names it, the other values are copied as they
    // are under the checks and relations they met before, and the conversion refuses what the new
    // column's own check would: no check or relation can fail, and checking them would cost a third
    // of the copy.
    const bool cannotFail = convertColumn >= 0 && !namedElsewhere(def, convertColumn);
    // SQLite ignores this setting inside a transaction, so it is switched before sp begins and,
    // being declared first, is set back after sp is gone. With relations enforced, dropping a
    // parent table would first delete its rows and act on their children.
    Switched fkOff(db, QStringLiteral("foreign_keys"), QStringLiteral("OFF"), QStringLiteral("ON"));
    Transaction sp(db);
    db.exec(def.createText(temp));
    {
        // Lives for the copy alone, so checks are enforced again from the end of this block.
        std::optional<Switched> unchecked;
        if (cannotFail)
            unchecked.emplace(db, QStringLiteral("ignore_check_constraints"), QStringLiteral("ON"),
                              QStringLiteral("OFF"));
        copyRows(db, def.name, temp, def.columnNames, convertColumn, convert);
    }
    // The old table has to go before the new one can take its name. Other tables refer to it by
    // name, so their relations then point at the new table.
    db.exec(QStringLiteral("DROP TABLE ") + quoted(def.name));
    db.exec(QStringLiteral("ALTER TABLE ") + quoted(temp) + QStringLiteral(" RENAME TO ") + quoted(def.name));
    for (int r = 0; r < extras.rowCount(); ++r)
        db.exec(extras.at(r, 0).toString());
    // The copy ran without relations being enforced, so they are tested now, while throwing still
    // comes before the commit.
    if (!cannotFail) {
        const RowSet broken =
            db.query(QStringLiteral("PRAGMA foreign_key_check(") + quoted(def.name) + QLatin1Char(')'));
        if (broken.rowCount() > 0)
            throw DbError(
                QStringLiteral("The change of table %1 would break a relation: %2 row(s) have no parent row.")
                    .arg(def.name)
                    .arg(broken.rowCount()));
    }
    sp.commit();
}

[[noreturn]] void refuse(const QString& table, const QString& column, const QString& type, const QVariant& v,
                         const QString& why)
{
    throw DbError(QStringLiteral("The column %1 of table %2 cannot be changed to %3: the value \"%4\" %5. "
                                 "The table was left as it was.")
                      .arg(column, table, type, v.toString(), why));
}

// Text is read in the C format first and in the system's format second. With a comma as the
// system's decimal sign, "1.5" and "1,5" therefore both give 1.5.
bool parseNumber(const QVariant& v, double* out)
{
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double) {
        *out = v.toDouble();
        return true;
    }
    const QString s = v.toString().trimmed();
    bool ok = false;
    *out = s.toDouble(&ok);
    if (!ok)
        *out = QLocale::system().toDouble(s, &ok);
    return ok;
}

QString plainText(const QVariant& v)
{
    // Fifteen digits hide the noise of binary fractions: 0.1+0.2 becomes "0.3", not
    // "0.30000000000000004", and 2.0 becomes "2".
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// Makes the function that turns one old value into the new type or throws through refuse(). It
// must be at least as strict as the CHECK that columnDefinition writes, because rebuild() may
// switch checks off during the copy.
Converter converterFor(const QString& table, const QString& column, const QString& typeText)
{
    int size = 0;
    const FieldType type = fieldTypeFromDeclared(typeText, &size);
    const bool isByte = typeText.trimmed().compare(QLatin1String("BYTE"), Qt::CaseInsensitive) == 0;
    // Captures copies, so the converter does not depend on the caller's strings.
    return [=](const QVariant& v) -> QVariant {
        // A yes/no column is declared NOT NULL, so a missing value becomes 0; the other types keep
        // the null.
        if (v.isNull())
            return type == FieldType::Boolean ? QVariant(qint64(0)) : QVariant();
        // Blank text becomes null for numbers and dates and 0 for yes/no, but stays as it is in
        // text columns.
        const bool emptyText = v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty();
        switch (type) {
        case FieldType::WideString: {
            const QString s = plainText(v);
            // QString counts UTF-16 units, SQLite's length() counts characters. The first is never
            // the smaller, so text accepted here also meets the column's check.
            if (s.size() > size)
                refuse(table, column, typeText, v, QStringLiteral("is longer than %1 characters").arg(size));
            return s;
        }
        case FieldType::Memo:
            return plainText(v);
        case FieldType::Integer: {
            if (emptyText)
                return QVariant();
            double d = 0;
            if (!parseNumber(v, &d))
                refuse(table, column, typeText, v, QStringLiteral("is not a number"));
            const double r = std::nearbyint(d); // to even, as the old engine rounds
            // The limits apply to the rounded value: for BYTE, 255.4 becomes 255 and passes, 255.5
            // becomes 256 and is refused.
            const double lo = isByte ? 0 : -2147483648.0, hi = isByte ? 255 : 2147483647.0;
            if (r < lo || r > hi)
                refuse(table, column, typeText, v, QStringLiteral("is out of range"));
            return qint64(r);
        }
        case FieldType::Float: {
            if (emptyText)
                return QVariant();
            double d = 0;
            if (!parseNumber(v, &d))
                refuse(table, column, typeText, v, QStringLiteral("is not a number"));
            return d;
        }
        case FieldType::DateTime: {
            if (emptyText)
                return QVariant();
            double d = 0;
            // A stored number is taken as a day number already. Text is not tried as a number, so
            // "12" has to pass as a date or is refused.
            if (v.typeId() != QMetaType::QString && parseNumber(v, &d))
                return d;
            const QString s = v.toString().trimmed();
            // The first format that fits wins, as each later one is tried only while dt is
            // invalid. ISO text leads because its day and month order depends on no setting.
            QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
            // As the program writes dates (the DATE of a query), then as the system does.
            const QLocale digits = QLocale::c();
            if (!dt.isValid())
                dt = digits.toDateTime(s, dv::dateformats::shortDateFormat() + u' ' +
                                              dv::dateformats::shortTimeFormat());
            // A date alone does not match a pattern with a time in it, so it needs its own try and
            // gets midnight.
            if (!dt.isValid())
                dt = QDateTime(digits.toDate(s, dv::dateformats::shortDateFormat()), QTime(0, 0));
            const QLocale loc = QLocale::system();
            if (!dt.isValid())
                dt = loc.toDateTime(s, QLocale::ShortFormat);
            if (!dt.isValid())
                dt = QDateTime(loc.toDate(s, QLocale::ShortFormat), QTime(0, 0));
            if (!dt.isValid())
                refuse(table, column, typeText, v, QStringLiteral("is not a date"));
            return toDayNumber(dt);
        }
        case FieldType::Boolean: {
            const QString s = v.toString().trimmed();
            // True is stored as -1, not 1. Numbers match none of the words and are judged below,
            // where anything but zero becomes -1.
            for (const char* yes : {"True", "Yes", "On"})
                if (s.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
                    return qint64(-1);
            for (const char* no : {"False", "No", "Off", ""})
                if (s.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
                    return qint64(0);
            double d = 0;
            if (!parseNumber(v, &d))
                refuse(table, column, typeText, v, QStringLiteral("is not a yes/no value"));
            return qint64(d != 0 ? -1 : 0);
        }
        case FieldType::Binary:
            return v.typeId() == QMetaType::QByteArray ? v : QVariant(plainText(v).toUtf8());
        // alterColumn turns unknown types away before it asks for a converter.
        case FieldType::Unknown:
            break;
        }
        return v;
    };
}

} // namespace

void registerConversion(sqlite3* db)
{
    // Direct only: neither a trigger nor a view may call it.
    if (sqlite3_create_function_v2(db, kConvertFunction, 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                   convertValue, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(QStringLiteral("Cannot register the function %1: %2")
                          .arg(QLatin1String(kConvertFunction), QString::fromUtf8(sqlite3_errmsg(db))));
}

// SQLite does not enforce declared sizes or ranges, so they are written out as checks. A text
// column Name of size 40 gets CHECK(length("Name")<=40).
QString columnDefinition(const QString& column, const QString& typeText)
{
    const QString type = typeText.trimmed();
    int size = 0;
    const FieldType kind = fieldTypeFromDeclared(type, &size);
    QString def = quoted(column) + QLatin1Char(' ') + type;
    if (kind == FieldType::WideString)
        def += QStringLiteral(" CHECK(length(%1)<=%2)").arg(quoted(column)).arg(size);
    else if (kind == FieldType::Boolean)
        def += QStringLiteral(" NOT NULL DEFAULT 0");
    else if (type.compare(QLatin1String("BYTE"), Qt::CaseInsensitive) == 0)
        def += QStringLiteral(" CHECK(%1 BETWEEN 0 AND 255)").arg(quoted(column));
    return def;
}

// The copy has the source's columns and constraints but not its other indexes or triggers; only
// the ID index is added. Returns the number of rows, counted in the new table because exec()
// reports none.
qint64 copyTable(SqliteConnection& db, const QString& source, const QString& target)
{
    const TableDef def = readDefinition(db, source);
    if (db.tableExists(target))
        throw DbError(QStringLiteral("Table %1 already exists.").arg(target));
    Transaction sp(db);
    db.exec(def.createText(target));
    copyRows(db, def.name, target, def.columnNames, -1, {});
    const RowSet n = db.query(QStringLiteral("SELECT count(*) FROM ") + quoted(target));
    ensureIdIndex(db, target);
    sp.commit();
    return n.at(0, 0).toLongLong();
}

void alterColumn(SqliteConnection& db, const QString& table, const QString& column, const QString& typeText)
{
    TableDef def = readDefinition(db, table);
    const int c = def.column(column);
    if (c < 0)
        throw DbError(QStringLiteral("The table %1 has no column %2.").arg(table, column));
    int size = 0;
    if (fieldTypeFromDeclared(typeText, &size) == FieldType::Unknown)
        throw DbError(QStringLiteral("%1 is not a column type.").arg(typeText));
    // The whole text is replaced, so the column's own rules are afterwards just those
    // columnDefinition writes. The stored spelling of the name is kept.
    def.columnDefs[c] = columnDefinition(def.columnNames[c], typeText);
    rebuild(db, def, c, converterFor(def.name, def.columnNames[c], typeText.trimmed()));
}

// The definition goes into the CREATE text as given. Existing rows must meet it: the copy tests
// checks and uniqueness, and rebuild() looks for missing parent rows afterwards.
void addConstraint(SqliteConnection& db, const QString& table, const QString& name, const QString& definition)
{
    TableDef def = readDefinition(db, table);
    if (def.constraint(name) >= 0)
        throw DbError(QStringLiteral("The table %1 already has a constraint %2.").arg(def.name, name));
    def.constraintDefs << QStringLiteral("CONSTRAINT ") + quoted(name) + QLatin1Char(' ') + definition;
    rebuild(db, def);
}

void dropConstraint(SqliteConnection& db, const QString& table, const QString& name)
{
    TableDef def = readDefinition(db, table);
    const int i = def.constraint(name);
    if (i < 0)
        throw DbError(QStringLiteral("The table %1 has no constraint %2.").arg(def.name, name));
    // The remaining constraints are tested again on every row, since no column is converted and
    // rebuild() then leaves checks on.
    def.constraintDefs.removeAt(i);
    rebuild(db, def);
}

// Does nothing for a table without an ID column or with a fitting index, so it can be called
// repeatedly, as happens after CREATE statements.
void ensureIdIndex(SqliteConnection& db, const QString& table)
{
    bool hasId = false;
    for (const Column& c : db.tableColumns(table))
        hasId = hasId || c.name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;
    if (!hasId)
        return;
    // ID must be the first column of the index (seqno 0): one on (Name, ID) is no help in finding
    // rows by ID alone.
    const RowSet indexes =
        db.query(QStringLiteral("SELECT 1 FROM pragma_index_list(:t) AS l, pragma_index_info(l.name) AS i "
                                "WHERE i.name='ID' COLLATE NOCASE AND i.seqno=0"),
                 one(QStringLiteral("t"), table));
    if (indexes.rowCount() > 0)
        return;
    db.exec(QStringLiteral("CREATE INDEX ") + quoted(QStringLiteral("ix_") + table + QStringLiteral("_ID")) +
            QStringLiteral(" ON ") + quoted(table) + QStringLiteral(" (ID)"));
}

} // namespace archive::sqlite
