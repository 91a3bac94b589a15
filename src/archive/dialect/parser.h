#pragma once

// Reads one statement of the old dialect from its tokens and writes the SQLite statement that means
// the same. Expressions follow the old engine's operator precedence, from the loosest:
// Imp, Eqv, Xor, Or, And, Not, comparisons (= <> < > <= >= Like Is In Between), &, + -, Mod, \,
// * /, unary minus, ^.

#include "archive/dialect/dialect.h"
#include "archive/dialect/tokenizer.h"

#include <QStringList>
#include <vector>

namespace archive::dialect {

enum class ValueType
{
    Unknown,
    Text,
    Number,
    Null,
};

// One rewritten expression.
struct Expr
{
    QString sql; // the SQLite text; for a condition its SQLite truth value (1, 0 or NULL)
    ValueType type = ValueType::Unknown;
    bool condition = false; // where a value is wanted it becomes -1/0, the old engine's yes/no
    QString valueSql;       // when set, the text to use where a value is wanted (bitwise Not/And/Or)
    QString name;           // a bare column reference: the column's name

    QString value() const;
    bool notText() const { return condition || type == ValueType::Number || type == ValueType::Null; }
};

// A SELECT, possibly a UNION of several.
struct Query
{
    QString sql;
    QString limit;     // the TOP count of the first SELECT, while it is read
    QStringList names; // result names of the first SELECT's columns; empty entry when unnamed
    bool star = false; // the first SELECT's list holds a *
    // The first SELECT's GROUP BY keys as SQL: the old engine returns grouped rows sorted by them,
    // SQLite only when it happens to sort for the grouping.
    QString groupKeys;
    // SELECT ... INTO: the target, and whether the form is the one the engine copies by itself
    QString into;
    QString intoSource;
    bool intoSimple = false;
};

class Parser
{
public:
    explicit Parser(const QString& text, const Schema* schema = nullptr);
    Statement statement();

private:
    // tokens
    const Token& peek(int ahead = 0) const;
    const Token& take();
    // The words and operators are literals: their lengths are known when compiled.
    template <size_t N> bool isWord(const char (&upper)[N], int ahead = 0) const
    {
        const Token& t = peek(ahead);
        return t.kind == Token::Name && t.upper == QLatin1String(upper, N - 1);
    }
    template <size_t N> bool acceptWord(const char (&upper)[N])
    {
        if (!isWord(upper))
            return false;
        take();
        return true;
    }
    template <size_t N> void expectWord(const char (&upper)[N])
    {
        if (!acceptWord(upper))
            fail(QLatin1String(upper, N - 1));
    }
    template <size_t N> bool isOp(const char (&op)[N], int ahead = 0) const
    {
        const Token& t = peek(ahead);
        return t.kind == Token::Op && t.text == QLatin1String(op, N - 1);
    }
    template <size_t N> bool acceptOp(const char (&op)[N])
    {
        if (!isOp(op))
            return false;
        take();
        return true;
    }
    template <size_t N> void expectOp(const char (&op)[N])
    {
        if (!acceptOp(op))
            fail(u'"' + QLatin1String(op, N - 1) + u'"');
    }
    bool isNameToken(int ahead = 0) const;
    [[noreturn]] void fail(const QString& expected) const;
    QString rawName(const char* what);

    // expressions
    Expr expression();
    Expr impExpr();
    Expr eqvExpr();
    Expr xorExpr();
    Expr orExpr();
    Expr andExpr();
    Expr notExpr();
    Expr comparison();
    Expr concatenation();
    Expr additive();
    Expr modulo();
    Expr intDivision();
    Expr multiplicative();
    Expr unary();
    Expr power();
    Expr primary();
    Expr columnReference();
    Expr functionCall();
    Expr parenthesized();
    QString subquery(); // after "(" SELECT ...: the rewritten query in parentheses
    Expr comparisonOf(Expr left, const QString& op, Expr right);
    Expr inList(Expr left, bool negated);
    QString expressionList(ValueType* commonType);

    // statements
    Statement selectStatement();
    Statement insertStatement();
    Statement updateStatement();
    Statement deleteStatement();
    Statement createStatement();
    Statement dropStatement();
    Statement alterStatement();
    Query query(bool topLevel);
    QString selectCore(bool topLevel, bool inCompound, Query* info);
    QString fromClause(QString* singleTable);
    QString tableReference(QString* singleTable);
    QString tablePrimary(QString* singleTable);
    QString orderBy();
    QString returning();
    QString columnDefinition(QString* column, QString* typeText);
    QString tableConstraint();
    QString foreignKeyClause();
    QString nameList();
    void ownerAccessOption();
    void expectEnd();

    struct DepthGuard
    {
        explicit DepthGuard(Parser* p);
        ~DepthGuard() { --m_p->m_depth; }
        Parser* m_p;
    };

    // The tables a statement reads, by the name its columns may be qualified with (alias or table),
    // innermost select last; for typing columns by the schema.
    struct Source
    {
        QString qualifier;
        QString table;
    };
    void addSource(const QString& qualifier, const QString& table);
    bool numericColumn(const QString& qualifier, const QString& column) const;
    struct ScopeGuard
    {
        explicit ScopeGuard(Parser* p) : m_p(p), m_size(p->m_sources.size())
        {
            p->m_scopes.push_back(m_size);
        }
        ~ScopeGuard()
        {
            m_p->m_sources.resize(m_size);
            m_p->m_scopes.pop_back();
        }
        Parser* m_p;
        size_t m_size;
    };
    const Schema* m_schema = nullptr;
    std::vector<Source> m_sources;
    std::vector<size_t> m_scopes; // where each select's own sources begin

    std::vector<Token> m_tokens;
    size_t m_i = 0;
    int m_depth = 0;
};

} // namespace archive::dialect
