/*
 * Reads one statement of the old SQL dialect by recursive descent and writes SQLite text while it
 * reads, with no syntax tree in between. parse() builds a Parser, and statement() picks a method
 * by the first word; the methods move one shared token position forward. The resulting Statement
 * holds SQL, or for SELECT INTO and some ALTER forms the names and pieces. Tables go into
 * m_sources before the WHERE that follows them is read, because numericColumn looks columns up
 * there and in the optional Schema. Input that does not fit ends in a DbError, not in a partial
 * result.
 */
#include "archive/dialect/parser.h"
#include "archive/dialect/sqltext.h"
#include "archive/engine.h"

#include <QSet>
#include <optional>

namespace archive::dialect {

namespace {

// Words after a table that end it rather than name it.
bool endsTableReference(const QString& upper)
{
    // A word missing here would be taken as an alias: in INSERT INTO a SELECT x FROM b RETURNING
    // x, RETURNING would become the name of b. Lookups expect upper case.
    static const QSet<QString> words = {"WHERE", "GROUP", "ORDER", "HAVING", "UNION",    "INNER", "LEFT",
                                        "RIGHT", "JOIN",  "ON",    "WITH",   "OUTER",    "CROSS", "FULL",
                                        "SET",   "INTO",  "IN",    "AS",     "RETURNING"};
    return words.contains(upper);
}

// The types whose size columnDefinition turns into a length check. MEMO, LONGTEXT and NTEXT are
// known types but absent here, so a size on them is only copied with the type.
bool isTextType(const QString& upper)
{
    return upper == QLatin1String("VARCHAR") || upper == QLatin1String("TEXT") ||
           upper == QLatin1String("CHAR") || upper == QLatin1String("NVARCHAR") ||
           upper == QLatin1String("NCHAR") || upper == QLatin1String("CHARACTER") ||
           upper == QLatin1String("ALPHANUMERIC") || upper == QLatin1String("STRING");
}

// The old engine's type names; SQLite takes them as written.
bool isKnownType(const QString& upper)
{
    // A type is one word: in DOUBLE PRECISION the second word is left over, and the caller then
    // fails on it.
    static const QSet<QString> types = {
        "TEXT",    "VARCHAR",  "CHAR",       "NVARCHAR", "NCHAR",         "CHARACTER",  "ALPHANUMERIC",
        "STRING",  "MEMO",     "LONGCHAR",   "LONGTEXT", "NOTE",          "NTEXT",      "BYTE",
        "TINYINT", "INTEGER1", "SHORT",      "SMALLINT", "INTEGER2",      "LONG",       "INT",
        "INTEGER", "INTEGER4", "SINGLE",     "REAL",     "FLOAT4",        "IEEESINGLE", "DOUBLE",
        "FLOAT",   "FLOAT8",   "IEEEDOUBLE", "NUMBER",   "NUMERIC",       "CURRENCY",   "MONEY",
        "DECIMAL", "DEC",      "DATETIME",   "DATE",     "TIME",          "TIMESTAMP",  "BIT",
        "YESNO",   "LOGICAL",  "LOGICAL1",   "BOOLEAN",  "LONGBINARY",    "GENERAL",    "OLEOBJECT",
        "IMAGE",   "BINARY",   "VARBINARY",  "COUNTER",  "AUTOINCREMENT", "GUID",       "UNIQUEIDENTIFIER",
    };
    return types.contains(upper);
}

bool isYesNoType(const QString& upper)
{
    return upper == QLatin1String("BIT") || upper == QLatin1String("YESNO") ||
           upper == QLatin1String("LOGICAL") || upper == QLatin1String("LOGICAL1") ||
           upper == QLatin1String("BOOLEAN");
}

} // namespace

// The schema is kept by pointer and must live as long as the parser. Null is allowed and makes
// numericColumn judge by the column's name alone.
Parser::Parser(const QString& text, const Schema* schema) : m_schema(schema), m_tokens(tokenize(text)) {}

void Schema::addColumn(const QString& table, const QString& column, bool text)
{
    // Keys are lower-cased here and in the lookups, so case does not matter. Adding a column again
    // replaces its text flag.
    m_tables[table.toLower()].insert(column.toLower(), text);
}

bool Schema::hasColumn(const QString& table, const QString& column) const
{
    const auto t = m_tables.constFind(table.toLower());
    return t != m_tables.cend() && t->contains(column.toLower());
}

// False covers a text column as well as an unknown table or column, so only true is a firm answer.
bool Schema::isNumeric(const QString& table, const QString& column) const
{
    const auto t = m_tables.constFind(table.toLower());
    if (t == m_tables.cend())
        return false;
    const auto c = t->constFind(column.toLower());
    return c != t->cend() && !*c;
}

void Parser::addSource(const QString& qualifier, const QString& table)
{
    m_sources.push_back({qualifier, table});
}

// Tells whether a column is sure to hold no text; doubt gives false. Each entry of m_scopes is the
// index in m_sources where a select's tables begin. With tables at 0 and 1 and scopes starting at
// 0 and 1, an unqualified name is sought at index 1 first; then end drops to 1 and the next pass
// sees index 0 alone.
bool Parser::numericColumn(const QString& qualifier, const QString& column) const
{
    // Without a schema the name decides: ID and ID_Customer count as numeric, CustomerID does not.
    if (!m_schema)
        return column.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 ||
               column.startsWith(QLatin1String("ID_"), Qt::CaseInsensitive);
    // Innermost select first: a name is found where SQLite would find it.
    size_t end = m_sources.size();
    for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope) {
        bool found = false, numeric = true;
        for (size_t i = *scope; i < end; ++i) {
            const Source& s = m_sources[i];
            if (!qualifier.isEmpty() && s.qualifier.compare(qualifier, Qt::CaseInsensitive) != 0)
                continue;
            if (!m_schema->hasTable(s.table)) {
                if (!qualifier.isEmpty())
                    return false;
                numeric = false; // a derived table or one the schema does not know: maybe text
                continue;
            }
            if (m_schema->hasColumn(s.table, column)) {
                found = true;
                // An unqualified name may fit several tables of one select; a single text column
                // among them is enough to make the answer false.
                numeric = numeric && m_schema->isNumeric(s.table, column);
            }
        }
        if (found || !qualifier.isEmpty())
            return found && numeric;
        end = *scope;
    }
    return false;
}

const Token& Parser::peek(int ahead) const
{
    // Looking past the end gives the last token again, so callers can look ahead without a bounds
    // check. The token list must not be empty, since back() needs an element.
    size_t i = m_i + size_t(ahead);
    return i < m_tokens.size() ? m_tokens[i] : m_tokens.back();
}

const Token& Parser::take()
{
    const Token& t = peek();
    // The last token is returned but never passed, so reading on at the end keeps giving it
    // instead of running off the list.
    if (m_i + 1 < m_tokens.size())
        ++m_i;
    return t;
}

bool Parser::isNameToken(int ahead) const
{
    const Token& t = peek(ahead);
    return t.kind == Token::Name || t.kind == Token::QuotedName;
}

// Throws on both paths, and callers rely on that: the code after a call goes on as if the token
// had fitted. It reports the token at the current position, so it has to be called before the
// offending token is taken.
void Parser::fail(const QString& expected) const
{
    const Token& t = peek();
    if (t.kind == Token::End)
        throw DbError(
            QStringLiteral("Cannot read the statement: expected %1, but the statement ends.").arg(expected));
    // A text constant is shown in quotes again. More than 40 characters are cut to 40 and three
    // dots. Positions count from 0, so pos 6 is reported as character 7.
    QString found = t.kind == Token::Text ? sqlText(t.text) : t.text;
    if (found.size() > 40)
        found = found.left(40) + QStringLiteral("...");
    throw DbError(QStringLiteral("Cannot read the statement: expected %1 but found \"%2\" at character %3.")
                      .arg(expected, found)
                      .arg(t.pos + 1));
}

// Takes any bare word or quoted name, keywords included. A caller that gives some words a special
// meaning must test for them first, or they end up as names.
QString Parser::rawName(const char* what)
{
    if (!isNameToken())
        fail(QLatin1String(what));
    return take().text;
}

// ---------------------------------------------------------------------------------------------
// Statements

Statement Parser::statement()
{
    // The verb is only looked at here, because each statement method expects it again as its own
    // first word.
    const Token& first = peek();
    if (first.kind != Token::Name)
        fail(QStringLiteral("a statement"));
    Statement st;
    const QString verb = first.upper;
    if (verb == QLatin1String("SELECT"))
        st = selectStatement();
    else if (verb == QLatin1String("INSERT"))
        st = insertStatement();
    else if (verb == QLatin1String("UPDATE"))
        st = updateStatement();
    else if (verb == QLatin1String("DELETE"))
        st = deleteStatement();
    else if (verb == QLatin1String("CREATE"))
        st = createStatement();
    else if (verb == QLatin1String("DROP"))
        st = dropStatement();
    else if (verb == QLatin1String("ALTER"))
        st = alterStatement();
    else
        fail(QStringLiteral("SELECT, INSERT, UPDATE, DELETE, CREATE, DROP or ALTER"));
    // Set after the branches, since assigning their result to st replaces the whole object.
    st.verb = verb;
    ownerAccessOption();
    expectEnd();
    return st;
}

void Parser::expectEnd()
{
    if (peek().kind != Token::End)
        fail(QStringLiteral("the end of the statement"));
}

// Reads WITH OWNERACCESS OPTION and writes nothing for it. WITH is among the words that end a
// table reference, so after FROM t the phrase is still there to be read and is not an alias.
void Parser::ownerAccessOption()
{
    if (acceptWord("WITH")) {
        expectWord("OWNERACCESS");
        expectWord("OPTION");
    }
}

Statement Parser::selectStatement()
{
    // The argument true allows INTO. SELECT INTO comes back without SQL: the caller gets the new
    // table in table and the old one in source.
    Query q = query(true);
    Statement st;
    if (!q.into.isEmpty()) {
        // A WHERE, a join, an alias or an ORDER BY all make intoSimple false, and the statement is
        // refused rather than copied without them.
        if (!q.intoSimple)
            throw DbError(QStringLiteral(
                "SELECT ... INTO is supported only in the form \"SELECT * INTO new_table FROM old_table\"."));
        st.kind = Statement::SelectInto;
        st.table = q.into;
        st.source = q.intoSource;
        return st;
    }
    st.sql = q.sql;
    return st;
}

// Reads a SELECT with its UNION parts and then puts the text together. SQL and TOP count are held
// apart until ORDER BY has been read, because SQLite wants LIMIT last: SELECT TOP 3 ID FROM t
// ORDER BY ID becomes SELECT ID FROM t ORDER BY ID LIMIT 3, apart from a collation on the sort
// key.
Query Parser::query(bool topLevel)
{
    ScopeGuard scope(this);
    Query q;
    struct Core
    {
        QString sql;
        QString limit;
    };
    std::vector<Core> cores;
    std::vector<QString> unions;
    Core first;
    first.sql = selectCore(topLevel, false, &q);
    first.limit = q.limit;
    cores.push_back(first);
    while (acceptWord("UNION")) {
        unions.push_back(acceptWord("ALL") ? QStringLiteral(" UNION ALL ") : QStringLiteral(" UNION "));
        // A later part fills a Query of its own, of which only the limit is used. The names, star
        // and INTO in q stay those of the first select, which also names the columns of a union in
        // SQLite.
        Query other;
        Core c;
        c.sql = selectCore(false, true, &other);
        c.limit = other.limit;
        cores.push_back(c);
    }
    QString order;
    // A single grouped select without ORDER BY is sorted by its group keys, as SQLite promises no
    // row order without one. With TOP this also settles which groups are kept.
    if (isWord("ORDER"))
        order = orderBy();
    else if (cores.size() == 1 && !q.groupKeys.isEmpty())
        order = QLatin1String(" ORDER BY ") + q.groupKeys;

    if (cores.size() == 1) {
        q.sql = cores[0].sql + order;
        if (!cores[0].limit.isEmpty())
            q.sql += QLatin1String(" LIMIT ") + cores[0].limit;
    } else {
        if (!q.into.isEmpty())
            q.intoSimple = false;
        // unions[i - 1] stands between parts i - 1 and i. SELECT TOP 2 a FROM t UNION SELECT b
        // FROM u becomes SELECT * FROM (SELECT a FROM t LIMIT 2) UNION SELECT b FROM u.
        for (size_t i = 0; i < cores.size(); ++i) {
            if (i > 0)
                q.sql += unions[i - 1];
            // TOP belongs to its own SELECT; SQLite's LIMIT would cut the whole union.
            if (cores[i].limit.isEmpty())
                q.sql += cores[i].sql;
            else
                q.sql += QLatin1String("SELECT * FROM (") + cores[i].sql + QLatin1String(" LIMIT ") +
                         cores[i].limit + u')';
        }
        q.sql += order;
    }
    if (!order.isEmpty())
        q.intoSimple = false;
    return q;
}

// One SELECT without ORDER BY; its TOP count goes to info->limit.
QString Parser::selectCore(bool topLevel, bool inCompound, Query* info)
{
    // The first select's tables stay known for the ORDER BY after the whole query.
    std::optional<ScopeGuard> scope;
    if (inCompound)
        scope.emplace(this);
    expectWord("SELECT");
    QString sql = QStringLiteral("SELECT ");
    // Stays true only while nothing is met that a plain copy of a table would lose. Together with
    // onlyStar and singleTable it decides intoSimple at the end.
    bool simple = true;
    if (acceptWord("DISTINCT")) {
        sql += QLatin1String("DISTINCT ");
        simple = false;
    } else if (acceptWord("DISTINCTROW")) {
        // Whole rows of the tables read are distinct already; SQLite has no such word.
        simple = false;
    } else {
        acceptWord("ALL");
    }
    QString limit;
    if (acceptWord("TOP")) {
        // The test looks at the number as written: TOP 5 passes, TOP 5.0 and TOP 1e3 fail. The
        // count does not go into this text; query() places it.
        if (peek().kind != Token::Number || peek().text.contains(u'.') ||
            peek().text.contains(u'e', Qt::CaseInsensitive))
            fail(QStringLiteral("a whole number after TOP"));
        limit = take().text;
        if (isWord("PERCENT"))
            throw DbError(QStringLiteral("SELECT TOP ... PERCENT is not supported."));
        simple = false;
    }

    QStringList names;
    bool star = false;
    bool onlyStar = false;
    int items = 0;
    int unnamed = 0;
    // In a do loop, continue jumps to the comma test and not to the top, so a star item goes on to
    // the next column too. names gets one entry for each item, empty where the item has no name an
    // INSERT could match.
    do {
        if (items > 0)
            sql += QLatin1String(", ");
        ++items;
        if (acceptOp("*")) {
            sql += u'*';
            star = true;
            onlyStar = items == 1;
            names << QString();
            continue;
        }
        // Two tokens of lookahead tell t.* from t.x; the latter has to reach expression() with no
        // token taken.
        if (isNameToken() && isOp(".", 1) && isOp("*", 2)) {
            sql += sqlName(take().text) + QLatin1String(".*");
            take();
            take();
            star = true;
            names << QString();
            continue;
        }
        Expr e = expression();
        sql += e.value();
        if (acceptWord("AS")) {
            QString alias = rawName("a column name after AS");
            sql += QLatin1String(" AS ") + sqlName(alias);
            names << alias;
        } else if (e.name.isEmpty()) {
            // The old engine's name for a computed column, rather than the rewritten text.
            sql += QLatin1String(" AS Expr") + QString::number(1000 + unnamed++);
            names << QString();
        } else {
            names << e.name;
        }
    } while (acceptOp(","));
    // The star set this flag when it was the first item, so a later item has to clear it: SELECT
    // *, a is no plain copy.
    if (items > 1)
        onlyStar = false;

    QString into;
    if (acceptWord("INTO")) {
        // INTO is accepted only in the first select of a top-level query. Elsewhere the error
        // names FROM, the word that could have stood here.
        if (!topLevel || inCompound)
            fail(QStringLiteral("FROM"));
        into = rawName("the name of the new table");
    }

    QString singleTable;
    if (acceptWord("FROM"))
        sql += QLatin1String(" FROM ") + fromClause(&singleTable);
    else
        simple = false;

    if (acceptWord("WHERE")) {
        sql += QLatin1String(" WHERE ") + expression().sql;
        simple = false;
    }
    if (acceptWord("GROUP")) {
        expectWord("BY");
        QString keys;
        int n = 0;
        do {
            Expr e = expression();
            if (n++ > 0)
                keys += QLatin1String(", ");
            keys += e.value();
            // A key not known to be free of text gets the collation, so that texts it holds equal
            // fall into one group. The same key text goes to query() for the default order, which
            // keeps grouping and sorting in step.
            if (!e.notText())
                keys += QStringLiteral(" COLLATE ") + QLatin1String(kCollation);
        } while (acceptOp(","));
        sql += QLatin1String(" GROUP BY ") + keys;
        if (info)
            info->groupKeys = keys;
        simple = false;
    }
    if (acceptWord("HAVING")) {
        sql += QLatin1String(" HAVING ") + expression().sql;
        simple = false;
    }

    if (info) {
        info->limit = limit;
        if (!inCompound) {
            info->names = names;
            info->star = star;
            info->into = into;
            info->intoSource = singleTable;
            info->intoSimple = simple && onlyStar && !singleTable.isEmpty();
        }
    }
    return sql;
}

QString Parser::orderBy()
{
    expectWord("ORDER");
    expectWord("BY");
    QString sql = QStringLiteral(" ORDER BY ");
    int n = 0;
    do {
        Expr e = expression();
        if (n++ > 0)
            sql += QLatin1String(", ");
        sql += e.value();
        // SQLite's grammar wants COLLATE directly after the expression, ahead of DESC or ASC.
        if (!e.notText())
            sql += QStringLiteral(" COLLATE ") + QLatin1String(kCollation);
        if (acceptWord("DESC"))
            sql += QLatin1String(" DESC");
        else if (acceptWord("ASC"))
            sql += QLatin1String(" ASC");
    } while (acceptOp(","));
    return sql;
}

QString Parser::fromClause(QString* singleTable)
{
    QString sql;
    int n = 0;
    do {
        QString single;
        QString ref = tableReference(&single);
        // n is 1 after the first item, which may report its table. A second item makes it 2 and
        // empties singleTable, so FROM a, b never counts as one table.
        if (n++ > 0)
            sql += QLatin1String(", ");
        sql += ref;
        *singleTable = n == 1 ? single : QString();
    } while (acceptOp(","));
    return sql;
}

QString Parser::tableReference(QString* singleTable)
{
    QString sql = tablePrimary(singleTable);
    // Each turn adds one join to the right of the text so far, so a JOIN b ON x JOIN c ON y keeps
    // its order. A lone JOIN means INNER and is only looked at, because the expectWord after the
    // branches takes that word for all the forms.
    for (;;) {
        QString join;
        if (acceptWord("INNER")) {
            join = QStringLiteral(" INNER JOIN ");
        } else if (acceptWord("LEFT")) {
            acceptWord("OUTER");
            join = QStringLiteral(" LEFT JOIN ");
        } else if (acceptWord("RIGHT")) {
            acceptWord("OUTER");
            join = QStringLiteral(" RIGHT JOIN ");
        } else if (isWord("JOIN")) {
            join = QStringLiteral(" INNER JOIN ");
        } else {
            return sql;
        }
        expectWord("JOIN");
        QString unused;
        // Reading the right-hand table also records it, so the ON condition can look up columns of
        // both sides.
        QString right = tablePrimary(&unused);
        expectWord("ON");
        sql += join + right + QLatin1String(" ON ") + expression().sql;
        singleTable->clear();
    }
}

QString Parser::tablePrimary(QString* singleTable)
{
    singleTable->clear();
    QString sql;
    if (acceptOp("(")) {
        DepthGuard guard(this);
        if (isWord("SELECT")) {
            sql = subquery();
        } else {
            // A join in parentheses returns at once and takes no alias. singleTable stays empty
            // even for a single name inside, so SELECT * INTO n FROM (t) is not the supported
            // copy.
            QString unused;
            sql = u'(' + tableReference(&unused) + u')';
            expectOp(")");
            return sql;
        }
    } else {
        QString table = rawName("a table name");
        sql = sqlName(table);
        *singleTable = table;
    }
    const QString table = *singleTable; // empty for a sub-select
    bool as = acceptWord("AS");
    // Without AS, a bare word is an alias unless endsTableReference knows it. A quoted name, or
    // any word after AS, is taken as it stands.
    if (as || (isNameToken() && !(peek().kind == Token::Name && endsTableReference(peek().upper)))) {
        QString alias = rawName("an alias name");
        sql += QLatin1String(" AS ") + sqlName(alias);
        singleTable->clear();
        // The table is recorded under its alias alone, so FROM t AS x is found as x and not as t.
        // A sub-select passes an empty table name, which stands for columns of unknown type.
        addSource(alias, table);
    } else if (!table.isEmpty()) {
        addSource(table, table);
    }
    return sql;
}

Statement Parser::insertStatement()
{
    expectWord("INSERT");
    expectWord("INTO");
    QString table = rawName("a table name");
    QString sql = QLatin1String("INSERT INTO ") + sqlName(table);
    QString columns;
    // Without a list columns stays empty, and that is the sign by which the SELECT branch may fill
    // it in.
    if (acceptOp("(")) {
        columns = nameList();
        expectOp(")");
    }
    if (acceptWord("VALUES")) {
        expectOp("(");
        QString values = expressionList(nullptr);
        expectOp(")");
        if (!columns.isEmpty())
            sql += QLatin1String(" (") + columns + u')';
        sql += QLatin1String(" VALUES (") + values + u')';
    } else if (isWord("SELECT")) {
        Query q = query(false);
        if (columns.isEmpty() && !q.star) {
            // The old engine puts each selected value into the column of its name, SQLite by
            // position: name the columns when every selected value has a name.
            bool named = !q.names.isEmpty();
            QStringList seen;
            for (const QString& n : q.names) {
                // One unnamed or repeated column, compared without case, leaves the whole insert
                // by position: SELECT a, b+1 or SELECT a, A. Otherwise INSERT INTO x SELECT b, a
                // FROM t becomes INSERT INTO x (b, a) SELECT b, a FROM t.
                if (n.isEmpty() || seen.contains(n, Qt::CaseInsensitive)) {
                    named = false;
                    break;
                }
                seen << n;
            }
            if (named) {
                for (const QString& n : q.names) {
                    if (!columns.isEmpty())
                        columns += QLatin1String(", ");
                    columns += sqlName(n);
                }
            }
        }
        if (!columns.isEmpty())
            sql += QLatin1String(" (") + columns + u')';
        sql += u' ' + q.sql;
    } else {
        fail(QStringLiteral("VALUES or SELECT"));
    }
    sql += returning();
    Statement st;
    st.sql = sql;
    return st;
}

// Reads at least one name and leaves the closing parenthesis to the caller.
QString Parser::nameList()
{
    QString out;
    do {
        if (!out.isEmpty())
            out += QLatin1String(", ");
        out += sqlName(rawName("a column name"));
    } while (acceptOp(","));
    return out;
}

// Gives an empty text when the clause is absent, so callers can append the result without a test.
// They do so last, as SQLite wants RETURNING after WHERE.
QString Parser::returning()
{
    if (!acceptWord("RETURNING"))
        return {};
    QString sql = QStringLiteral(" RETURNING ");
    int n = 0;
    do {
        if (n++ > 0)
            sql += QLatin1String(", ");
        if (acceptOp("*")) {
            sql += u'*';
            continue;
        }
        sql += expression().value();
        if (acceptWord("AS"))
            sql += QLatin1String(" AS ") + sqlName(rawName("a column name after AS"));
    } while (acceptOp(","));
    return sql;
}

Statement Parser::updateStatement()
{
    expectWord("UPDATE");
    QString table = rawName("a table name");
    // The scope has to be opened before the table is added: numericColumn searches from each
    // scope's start index, so a table added earlier would lie outside this one.
    ScopeGuard scope(this);
    addSource(table, table);
    if (isWord("INNER") || isWord("LEFT") || isWord("RIGHT"))
        throw DbError(QStringLiteral("UPDATE over a join of tables is not supported."));
    expectWord("SET");
    QString sql = QLatin1String("UPDATE ") + sqlName(table) + QLatin1String(" SET ");
    int n = 0;
    do {
        // SQLite takes the column without its table in front.
        QString column = rawName("a column name");
        // Each dot throws away the name before it, so t.price = 5 is written as price = 5.
        while (acceptOp("."))
            column = rawName("a column name");
        expectOp("=");
        if (n++ > 0)
            sql += QLatin1String(", ");
        sql += sqlName(column) + QLatin1String(" = ") + expression().value();
    } while (acceptOp(","));
    if (acceptWord("WHERE"))
        sql += QLatin1String(" WHERE ") + expression().sql;
    sql += returning();
    Statement st;
    st.sql = sql;
    return st;
}

Statement Parser::deleteStatement()
{
    expectWord("DELETE");
    // FROM is only looked at here, because the expectWord below takes it for every form. The table
    // named before FROM is read and dropped; the one after FROM is the one that counts.
    if (!acceptOp("*") && !isWord("FROM")) {
        // DELETE t.* FROM t, or DELETE t FROM t
        rawName("FROM");
        if (acceptOp("."))
            expectOp("*");
    }
    expectWord("FROM");
    QString table = rawName("a table name");
    ScopeGuard scope(this);
    addSource(table, table);
    if (isWord("INNER") || isWord("LEFT") || isWord("RIGHT") || isOp(","))
        throw DbError(QStringLiteral("DELETE over a join of tables is not supported."));
    QString sql = QLatin1String("DELETE FROM ") + sqlName(table);
    if (acceptWord("WHERE"))
        sql += QLatin1String(" WHERE ") + expression().sql;
    sql += returning();
    Statement st;
    st.sql = sql;
    return st;
}

Statement Parser::createStatement()
{
    expectWord("CREATE");
    if (!acceptWord("TABLE"))
        fail(QStringLiteral("TABLE (only tables can be created)"));
    QString table = rawName("a table name");
    expectOp("(");
    QString body;
    int columns = 0;
    // Set by the first table constraint, after which no column may follow. SQLite has the same
    // rule, so the check reports it here and not when the SQL runs.
    bool constraints = false;
    do {
        if (!body.isEmpty())
            body += QLatin1String(", ");
        // At the start of an item CONSTRAINT names a constraint of the table. After a column's
        // type, with no comma before it, the same word is read by columnDefinition and belongs to
        // that column.
        if (acceptWord("CONSTRAINT")) {
            QString name = sqlName(rawName("a constraint name"));
            body += QLatin1String("CONSTRAINT ") + name + u' ' + tableConstraint();
            constraints = true;
        } else if (isWord("PRIMARY") || isWord("UNIQUE") || isWord("FOREIGN") || isWord("CHECK")) {
            body += tableConstraint();
            constraints = true;
        } else {
            if (constraints)
                throw DbError(QStringLiteral("In CREATE TABLE the columns come before the constraints."));
            QString column, type;
            body += columnDefinition(&column, &type);
            ++columns;
        }
    } while (acceptOp(","));
    if (columns == 0)
        throw DbError(QStringLiteral("CREATE TABLE needs at least one column."));
    expectOp(")");
    Statement st;
    st.sql = QLatin1String("CREATE TABLE ") + sqlName(table) + QLatin1String(" (") + body + u')';
    st.table = table;
    return st;
}

// A column's name, type and constraints; the column's type brings the constraints the old engine's
// type implied: a text's size limit, a byte's range, and a yes/no that never holds NULL.
QString Parser::columnDefinition(QString* column, QString* typeText)
{
    *column = rawName("a column name");
    const Token& typeToken = peek();
    if (typeToken.kind != Token::Name || !isKnownType(typeToken.upper))
        fail(QStringLiteral("a column type"));
    QString typeUpper = typeToken.upper;
    *typeText = take().text;
    QString size;
    if (acceptOp("(")) {
        if (peek().kind != Token::Number)
            fail(QStringLiteral("a size"));
        size = take().text;
        *typeText += u'(' + size;
        // DECIMAL(10,2) keeps both numbers in the type text, but size is emptied, so only a lone
        // number can become a length limit.
        if (acceptOp(",")) {
            if (peek().kind != Token::Number)
                fail(QStringLiteral("a number"));
            *typeText += u',' + take().text;
            size.clear();
        }
        expectOp(")");
        *typeText += u')';
    }
    const QString name = sqlName(*column);
    QString sql = name + u' ' + *typeText;
    bool notNull = false;
    bool hasDefault = false;
    // The constraints may come in any order. A plain NULL is read and writes nothing. The loop
    // ends at the first word it does not know and leaves it to the caller, which expects a comma,
    // a closing parenthesis or the end.
    for (;;) {
        if (acceptWord("NOT")) {
            expectWord("NULL");
            sql += QLatin1String(" NOT NULL");
            notNull = true;
        } else if (acceptWord("NULL")) {
        } else if (acceptWord("PRIMARY")) {
            expectWord("KEY");
            sql += QLatin1String(" PRIMARY KEY");
        } else if (acceptWord("UNIQUE")) {
            sql += QLatin1String(" UNIQUE");
        } else if (acceptWord("DEFAULT")) {
            // The sign is taken ahead of the constant, so the branches must say where it may
            // stand: -'a' and -NULL fail. TRUE is written as -1, hence -TRUE as 1.
            bool minus = acceptOp("-");
            const QString sign = minus ? QStringLiteral("-") : QString();
            const Token& v = peek();
            QString literal;
            if (v.kind == Token::Number)
                literal = sign + sqlNumber(v.text);
            else if (v.kind == Token::Date)
                literal = sign + sqlNumber(v.value);
            else if (v.kind == Token::Text && !minus)
                literal = sqlText(v.text);
            else if (isWord("TRUE") || isWord("YES"))
                literal = minus ? QStringLiteral("1") : QStringLiteral("-1");
            else if (isWord("FALSE") || isWord("NO"))
                literal = QStringLiteral("0");
            else if (isWord("NULL") && !minus)
                literal = QStringLiteral("NULL");
            else
                fail(QStringLiteral("a constant after DEFAULT"));
            // The constant was only looked at until now, so that fail() could point at it.
            take();
            sql += QLatin1String(" DEFAULT ") + literal;
            hasDefault = true;
        } else if (acceptWord("CONSTRAINT")) {
            sql += QLatin1String(" CONSTRAINT ") + sqlName(rawName("a constraint name"));
            // Only the name is written here; the next turn of the loop writes the constraint
            // itself. The word that follows is therefore checked now, and CONSTRAINT c DEFAULT 1
            // fails.
            if (!(isWord("PRIMARY") || isWord("UNIQUE") || isWord("NOT") || isWord("REFERENCES")))
                fail(QStringLiteral("PRIMARY KEY, UNIQUE, NOT NULL or REFERENCES"));
        } else if (acceptWord("REFERENCES")) {
            sql += QLatin1String(" REFERENCES ") + sqlName(rawName("a table name"));
            if (acceptOp("(")) {
                sql += QLatin1String(" (") + nameList() + u')';
                expectOp(")");
            }
            sql += foreignKeyClause();
        } else if (acceptWord("WITH")) {
            // Unicode compression is storage detail of the old engine.
            if (!acceptWord("COMPRESSION"))
                expectWord("COMP");
        } else if (isWord("CHECK")) {
            throw DbError(QStringLiteral("CHECK constraints are not supported in table definitions."));
        } else {
            break;
        }
    }
    // SQLite accepts the size in a type but does not enforce it, so Title TEXT(50) gets
    // CHECK(length(Title)<=50). NULL still passes, because a check fails only when its result is
    // false.
    if (isTextType(typeUpper) && !size.isEmpty())
        sql += QLatin1String(" CHECK(length(") + name + QLatin1String(")<=") + size + u')';
    // SQLite would store 300 or -1 in a BYTE column without complaint.
    if (typeUpper == QLatin1String("BYTE") || typeUpper == QLatin1String("TINYINT") ||
        typeUpper == QLatin1String("INTEGER1"))
        sql += QLatin1String(" CHECK(") + name + QLatin1String(" BETWEEN 0 AND 255)");
    // Each part is added only if the definition did not give it, so nothing is written twice: Flag
    // YESNO becomes Flag YESNO NOT NULL DEFAULT 0. The default matters for ADD COLUMN too, where
    // SQLite refuses a NOT NULL column that has none.
    if (isYesNoType(typeUpper)) {
        if (!notNull)
            sql += QLatin1String(" NOT NULL");
        if (!hasDefault)
            sql += QLatin1String(" DEFAULT 0");
    }
    return sql;
}

// PRIMARY KEY (...), UNIQUE (...) or FOREIGN KEY (...) REFERENCES ... after a constraint's name.
QString Parser::tableConstraint()
{
    QString sql;
    if (acceptWord("PRIMARY")) {
        expectWord("KEY");
        sql = QStringLiteral("PRIMARY KEY");
    } else if (acceptWord("UNIQUE")) {
        sql = QStringLiteral("UNIQUE");
    } else if (acceptWord("FOREIGN")) {
        expectWord("KEY");
        sql = QStringLiteral("FOREIGN KEY");
    } else if (isWord("CHECK")) {
        throw DbError(QStringLiteral("CHECK constraints are not supported in table definitions."));
    } else {
        fail(QStringLiteral("PRIMARY KEY, UNIQUE or FOREIGN KEY"));
    }
    expectOp("(");
    sql += QLatin1String(" (") + nameList() + u')';
    expectOp(")");
    // The keyword stands first in the text built so far, so it tells the form without a flag and
    // column names cannot disturb the test.
    if (sql.startsWith(QLatin1String("FOREIGN"))) {
        expectWord("REFERENCES");
        sql += QLatin1String(" REFERENCES ") + sqlName(rawName("a table name"));
        // The parent's columns may be left out; SQLite then refers to its primary key.
        if (acceptOp("(")) {
            sql += QLatin1String(" (") + nameList() + u')';
            expectOp(")");
        }
        sql += foreignKeyClause();
    }
    return sql;
}

QString Parser::foreignKeyClause()
{
    QString sql;
    // Both words are checked before either is taken, so an ON that begins something else stays
    // unread. Each turn adds one rule, so ON UPDATE CASCADE ON DELETE SET NULL takes two. Without
    // a rule the text is empty.
    while (isWord("ON") && (isWord("UPDATE", 1) || isWord("DELETE", 1))) {
        take();
        QString event = take().upper;
        QString action;
        if (acceptWord("CASCADE")) {
            action = QStringLiteral("CASCADE");
        } else if (acceptWord("SET")) {
            if (acceptWord("NULL"))
                action = QStringLiteral("SET NULL");
            else if (acceptWord("DEFAULT"))
                action = QStringLiteral("SET DEFAULT");
            else
                fail(QStringLiteral("NULL or DEFAULT"));
        } else if (acceptWord("NO")) {
            expectWord("ACTION");
            action = QStringLiteral("NO ACTION");
        } else if (acceptWord("RESTRICT")) {
            action = QStringLiteral("RESTRICT");
        } else {
            fail(QStringLiteral("CASCADE, SET NULL or NO ACTION"));
        }
        sql += QLatin1String(" ON ") + event + u' ' + action;
    }
    return sql;
}

Statement Parser::dropStatement()
{
    expectWord("DROP");
    if (!acceptWord("TABLE"))
        fail(QStringLiteral("TABLE (only tables can be dropped)"));
    // One table only: in DROP TABLE a, b the comma is left over, and expectEnd refuses it.
    QString table = rawName("a table name");
    Statement st;
    st.sql = QLatin1String("DROP TABLE ") + sqlName(table);
    st.table = table;
    return st;
}

Statement Parser::alterStatement()
{
    expectWord("ALTER");
    expectWord("TABLE");
    // Adding or dropping a constraint and altering a column leave sql empty. kind then tells the
    // caller which change is meant, and the other fields hold its names and definition.
    Statement st;
    st.table = rawName("a table name");
    const QString prefix = QLatin1String("ALTER TABLE ") + sqlName(st.table);
    if (acceptWord("ADD")) {
        if (acceptWord("CONSTRAINT")) {
            st.kind = Statement::AddConstraint;
            st.constraint = rawName("a constraint name");
            st.definition = tableConstraint();
            return st;
        }
        // This test has to come before the column is read, or PRIMARY would be taken as the
        // column's name.
        if (isWord("PRIMARY") || isWord("UNIQUE") || isWord("FOREIGN"))
            throw DbError(QStringLiteral("A constraint needs a name: ADD CONSTRAINT name ..."));
        acceptWord("COLUMN");
        QString column, type;
        st.sql = prefix + QLatin1String(" ADD COLUMN ") + columnDefinition(&column, &type);
        st.column = column;
        if (acceptOp(","))
            throw DbError(QStringLiteral("Add one column at a time."));
        return st;
    }
    if (acceptWord("DROP")) {
        if (acceptWord("CONSTRAINT")) {
            st.kind = Statement::DropConstraint;
            st.constraint = rawName("a constraint name");
            return st;
        }
        acceptWord("COLUMN");
        st.column = rawName("a column name");
        st.sql = prefix + QLatin1String(" DROP COLUMN ") + sqlName(st.column);
        return st;
    }
    if (acceptWord("ALTER")) {
        acceptWord("COLUMN");
        st.kind = Statement::AlterColumn;
        QString definition = columnDefinition(&st.column, &st.typeText);
        // Cuts off the name and the space after it, measured as written, quotes included. For a
        // column Order of type TEXT(50) the definition starts with "Order" in quotes, 7
        // characters, so 8 are dropped and TEXT(50) CHECK(length("Order")<=50) remains.
        st.columnDefinition = definition.mid(sqlName(st.column).size() + 1);
        return st;
    }
    fail(QStringLiteral("ADD, DROP or ALTER"));
}

// ---------------------------------------------------------------------------------------------

Statement parse(const QString& oldSql, const Schema* schema)
{
    // Each call gets a fresh parser, so nothing carries over between statements. A DbError passes
    // through to the caller.
    Parser parser(oldSql, schema);
    return parser.statement();
}

} // namespace archive::dialect
