/*
 * Reads expressions of the old dialect and writes them as SQLite text. Each precedence level is a
 * method that takes its operands from the next tighter level, from impExpr down to primary, and
 * returns an Expr. A condition is 1 or 0 in SQLite, and value() turns that into the old -1 or 0
 * wherever a value is wanted. The types found on the way decide whether "+" can be SQLite's own
 * operator and whether a comparison needs the collation; a type that stays Unknown takes the
 * general path.
 */
#include "archive/dialect/parser.h"
#include "archive/dialect/sqltext.h"
#include "archive/engine.h"

#include <QHash>
#include <QSet>

namespace archive::dialect {

namespace {

// The archive's keys and counters are all named ID or ID_something and are integers. A comparison
// of two such names needs no collation, which keeps it able to use an index.
bool isKeyName(const QString& name)
{
    return name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 ||
           name.startsWith(QLatin1String("ID_"), Qt::CaseInsensitive);
}

// Words that cannot start a column reference.
bool isReserved(const QString& upper)
{
    static const QSet<QString> words = {
        "SELECT", "FROM", "WHERE",   "GROUP",    "ORDER",       "HAVING", "UNION", "INTO",   "AS",
        "ON",     "AND",  "OR",      "NOT",      "XOR",         "EQV",    "IMP",   "MOD",    "LIKE",
        "IS",     "IN",   "BETWEEN", "INNER",    "JOIN",        "OUTER",  "SET",   "VALUES", "BY",
        "ASC",    "DESC", "TOP",     "DISTINCT", "DISTINCTROW", "ALL",    "WITH",  "LEFT",   "RIGHT",
        "EXISTS", "NULL", "TRUE",    "FALSE",    "YES",         "NO",
    };
    return words.contains(upper);
}

// One row of the function table: the old name in upper case without "$", the SQL function that
// replaces it, the inclusive limits on the number of arguments, and the result type that later
// comparisons and "+" rely on.
struct OldFunction
{
    const char* name;
    const char* sql;
    int minArgs;
    int maxArgs;
    ValueType result;
};

constexpr ValueType T = ValueType::Text;
constexpr ValueType N = ValueType::Number;

// Date functions are typed as numbers because dates are day numbers. A wrong result type here
// would drop the collation from a text comparison or choose the wrong operator for "+". COUNT,
// SUM, AVG, MIN, MAX, IIF, NZ and ISNULL are not listed, as functionCall handles them before it
// looks here.
const OldFunction kFunctions[] = {
    {"LEFT", "dv_left", 2, 2, T},
    {"RIGHT", "dv_right", 2, 2, T},
    {"MID", "dv_mid", 2, 3, T},
    {"LEN", "dv_len", 1, 1, N},
    {"INSTR", "dv_instr", 2, 4, N},
    {"UCASE", "dv_ucase", 1, 1, T},
    {"LCASE", "dv_lcase", 1, 1, T},
    {"TRIM", "dv_trim", 1, 1, T},
    {"LTRIM", "dv_ltrim", 1, 1, T},
    {"RTRIM", "dv_rtrim", 1, 1, T},
    {"REPLACE", "dv_replace", 3, 6, T},
    {"SPACE", "dv_space", 1, 1, T},
    {"STRING", "dv_string", 2, 2, T},
    {"CHR", "dv_chr", 1, 1, T},
    {"CHRW", "dv_chr", 1, 1, T},
    {"ASC", "dv_asc", 1, 1, N},
    {"ASCW", "dv_asc", 1, 1, N},
    {"STRCOMP", "dv_strcomp", 2, 3, N},
    {"FORMAT", "dv_format", 1, 4, T},
    {"STR", "dv_str", 1, 1, T},
    {"CSTR", "dv_cstr", 1, 1, T},
    {"HEX", "dv_hex", 1, 1, T},
    {"VAL", "dv_val", 1, 1, N},
    {"CINT", "dv_cint", 1, 1, N},
    {"CLNG", "dv_clng", 1, 1, N},
    {"CBYTE", "dv_cbyte", 1, 1, N},
    {"CBOOL", "dv_cbool", 1, 1, N},
    {"CDBL", "dv_cdbl", 1, 1, N},
    {"CSNG", "dv_cdbl", 1, 1, N},
    {"CCUR", "dv_ccur", 1, 1, N},
    {"INT", "dv_int", 1, 1, N},
    {"FIX", "dv_fix", 1, 1, N},
    {"ROUND", "dv_round", 1, 2, N},
    {"ABS", "dv_abs", 1, 1, N},
    {"SGN", "dv_sgn", 1, 1, N},
    {"SQR", "dv_sqr", 1, 1, N},
    {"ISNUMERIC", "dv_isnumeric", 1, 1, N},
    {"ISDATE", "dv_isdate", 1, 1, N},
    {"DATE", "dv_date", 0, 0, N},
    {"TIME", "dv_time", 0, 0, N},
    {"NOW", "dv_now", 0, 0, N},
    {"YEAR", "dv_year", 1, 1, N},
    {"MONTH", "dv_month", 1, 1, N},
    {"DAY", "dv_day", 1, 1, N},
    {"HOUR", "dv_hour", 1, 1, N},
    {"MINUTE", "dv_minute", 1, 1, N},
    {"SECOND", "dv_second", 1, 1, N},
    {"WEEKDAY", "dv_weekday", 1, 2, N},
    {"DATEADD", "dv_dateadd", 3, 3, N},
    {"DATEDIFF", "dv_datediff", 3, 5, N},
    {"DATESERIAL", "dv_dateserial", 3, 3, N},
    {"TIMESERIAL", "dv_timeserial", 3, 3, N},
    {"DATEPART", "dv_datepart", 2, 4, N},
    {"CDATE", "dv_cdate", 1, 1, N},
    {"CVDATE", "dv_cdate", 1, 1, N},
    {"DATEVALUE", "dv_datevalue", 1, 1, N},
    {"TIMEVALUE", "dv_timevalue", 1, 1, N},
    {"MONTHNAME", "dv_monthname", 1, 2, T},
    {"WEEKDAYNAME", "dv_weekdayname", 1, 3, T},
};

// Expects the name in upper case and returns null for one that is not in the table. A final "$" is
// dropped, so LEFT$ finds LEFT. The hash is built on the first call and points into kFunctions,
// which lives as long as the program.
const OldFunction* findFunction(QString upper)
{
    static const QHash<QString, const OldFunction*> byName = [] {
        QHash<QString, const OldFunction*> h;
        for (const OldFunction& f : kFunctions)
            h.insert(QLatin1String(f.name), &f);
        return h;
    }();
    if (upper.endsWith(u'$'))
        upper.chop(1);
    return byName.value(upper);
}

// The type of a result that may come from either side. A NULL literal yields to the other type, so
// 1 and NULL give Number, while a number and a text give Unknown.
ValueType merge(ValueType a, ValueType b)
{
    if (a == ValueType::Null)
        return b;
    if (b == ValueType::Null)
        return a;
    return a == b ? a : ValueType::Unknown;
}

// condition() sets no type, but the value of a condition is -1 or 0, hence a number.
ValueType typeOf(const Expr& e)
{
    return e.condition ? ValueType::Number : e.type;
}

Expr number(const QString& sql)
{
    Expr e;
    e.sql = sql;
    e.type = ValueType::Number;
    return e;
}

// The text must come with its own parentheses, because value() puts a bare minus sign in front of
// it.
Expr condition(const QString& sql)
{
    Expr e;
    e.sql = sql;
    e.condition = true;
    return e;
}

// Operands go in through value(), so a condition reaches the function as -1 or 0 and not as
// SQLite's 1 or 0.
Expr call(const char* function, const Expr& a, const Expr& b, ValueType type)
{
    Expr e;
    e.sql = QLatin1String(function) + u'(' + a.value() + QLatin1String(", ") + b.value() + u')';
    e.type = type;
    return e;
}

// The parentheses fix the grouping the parser found, whatever precedence SQLite gives the
// operator.
Expr binary(const Expr& a, const char* op, const Expr& b, ValueType type)
{
    Expr e;
    e.sql = u'(' + a.value() + u' ' + QLatin1String(op) + u' ' + b.value() + u')';
    e.type = type;
    return e;
}

// Goes directly after the left operand: SQLite takes the collation of a comparison from there
// first.
const QString kCollate = QStringLiteral(" COLLATE ") + QLatin1String(kCollation);

// A logical operator: on conditions as SQLite's own, where a value is wanted bitwise on -1/0 as the
// old engine computed it.
Expr logical(const Expr& a, const Expr& b, const char* sqlOp, const char* bitOp)
{
    Expr e = condition(u'(' + a.sql + u' ' + QLatin1String(sqlOp) + u' ' + b.sql + u')');
    // With two plain conditions, negating SQLite's 1 or 0 gives the same as the bitwise operator
    // on -1 and 0, so no second text is needed. Other operands need one: 6 AND 3 has the value (6
    // & 3), which is 2, while SQLite's AND gives 1.
    bool pure = a.condition && a.valueSql.isEmpty() && b.condition && b.valueSql.isEmpty();
    if (!pure)
        e.valueSql = u'(' + a.value() + u' ' + QLatin1String(bitOp) + u' ' + b.value() + u')';
    return e;
}

// For operators computed on values alone: the value is kept as it is, and the condition is derived
// from it by testing for non-zero.
Expr bitwise(const QString& valueSql)
{
    Expr e = condition(u'(' + valueSql + QLatin1String(" <> 0)"));
    e.valueSql = valueSql;
    return e;
}

} // namespace

QString Expr::value() const
{
    // A text of its own for the value goes first, since such an Expr is a condition as well and
    // negating its sql would lose the bits.
    if (!valueSql.isEmpty())
        return valueSql;
    if (condition)
        return QLatin1String("(-") + sql + u')';
    return sql;
}

// Bounds the recursion so that deeply nested text ends in a DbError and not in an exhausted call
// stack. Parentheses, sub-selects, repeated NOT and repeated signs each take a guard; a new
// recursive path needs one too.
Parser::DepthGuard::DepthGuard(Parser* p) : m_p(p)
{
    if (++m_p->m_depth > 200)
        throw DbError(QStringLiteral("Cannot read the statement: it is nested too deeply."));
}

Expr Parser::expression()
{
    DepthGuard guard(this);
    return impExpr();
}

Expr Parser::impExpr()
{
    Expr a = eqvExpr();
    while (acceptWord("IMP")) {
        Expr b = eqvExpr();
        // a IMP b is (~a) | b: -1 IMP 0 gives 0 | 0, which is 0, and 0 IMP 0 gives -1.
        a = bitwise(QLatin1String("((~") + a.value() + QLatin1String(") | ") + b.value() + u')');
    }
    return a;
}

Expr Parser::eqvExpr()
{
    Expr a = xorExpr();
    while (acceptWord("EQV")) {
        Expr b = xorExpr();
        // EQV is the complement of XOR: for -1 and -1 the XOR is 0 and ~0 is -1. SQLite has no XOR
        // operator, so a function stands in for it.
        a = bitwise(QLatin1String("(~dv_xor(") + a.value() + QLatin1String(", ") + b.value() +
                    QLatin1String("))"));
    }
    return a;
}

Expr Parser::xorExpr()
{
    Expr a = orExpr();
    while (acceptWord("XOR")) {
        Expr b = orExpr();
        a = bitwise(QLatin1String("dv_xor(") + a.value() + QLatin1String(", ") + b.value() + u')');
    }
    return a;
}

Expr Parser::orExpr()
{
    Expr a = andExpr();
    while (acceptWord("OR")) {
        Expr b = andExpr();
        a = logical(a, b, "OR", "|");
    }
    return a;
}

Expr Parser::andExpr()
{
    Expr a = notExpr();
    while (acceptWord("AND")) {
        Expr b = notExpr();
        a = logical(a, b, "AND", "&");
    }
    return a;
}

Expr Parser::notExpr()
{
    // NOT binds looser than a comparison, so NOT a = b negates the whole comparison. The recursion
    // takes care of NOT NOT a.
    if (!acceptWord("NOT"))
        return comparison();
    DepthGuard guard(this);
    Expr a = notExpr();
    Expr e = condition(QLatin1String("(NOT ") + a.sql + u')');
    // The value of NOT on anything but a plain condition is the bitwise complement: NOT 5 has the
    // value ~5, which is -6.
    if (!a.condition || !a.valueSql.isEmpty())
        e.valueSql = QLatin1String("(~") + a.value() + u')';
    return e;
}

Expr Parser::comparisonOf(Expr left, const QString& op, Expr right)
{
    // One operand known not to be text is enough to leave the collation out, and the index stays
    // usable.
    bool collate = !(left.notText() || right.notText());
    return condition(u'(' + left.value() + (collate ? kCollate : QString()) + u' ' + op + u' ' +
                     right.value() + u')');
}

// Loops so that comparisons chain from left to right: in a = b = c the -1 or 0 of a = b is
// compared with c.
Expr Parser::comparison()
{
    Expr a = concatenation();
    for (;;) {
        const Token& t = peek();
        if (t.kind == Token::Op &&
            (t.text == u'=' || t.text == u'<' || t.text == u'>' || t.text == QLatin1String("<>") ||
             t.text == QLatin1String("<=") || t.text == QLatin1String(">="))) {
            QString op = take().text;
            a = comparisonOf(a, op, concatenation());
            continue;
        }
        bool negated = false;
        // NOT is taken here only with LIKE, IN or BETWEEN behind it; the look-ahead leaves any
        // other NOT unread.
        if (isWord("NOT") && (isWord("LIKE", 1) || isWord("IN", 1) || isWord("BETWEEN", 1))) {
            take();
            negated = true;
        }
        // No collation is added, because LIKE ignores collations in SQLite; its case rule comes
        // from the function registered on the connection.
        if (acceptWord("LIKE")) {
            Expr pattern = concatenation();
            a = condition(u'(' + a.value() +
                          (negated ? QLatin1String(" NOT LIKE ") : QLatin1String(" LIKE ")) +
                          pattern.value() + u')');
        } else if (acceptWord("IN")) {
            a = inList(a, negated);
        } else if (acceptWord("BETWEEN")) {
            // The bounds are read with concatenation() and not expression(), which would swallow
            // the AND between them as a logical operator.
            Expr low = concatenation();
            expectWord("AND");
            Expr high = concatenation();
            // A single bound that may be text keeps the collation; it is left out when the left
            // side or both bounds are known not to be text.
            bool collate = !(a.notText() || (low.notText() && high.notText()));
            a = condition(u'(' + a.value() + (collate ? kCollate : QString()) +
                          (negated ? QLatin1String(" NOT BETWEEN ") : QLatin1String(" BETWEEN ")) +
                          low.value() + QLatin1String(" AND ") + high.value() + u')');
        } else if (negated) {
            fail(QStringLiteral("LIKE, IN or BETWEEN"));
        } else if (acceptWord("IS")) {
            bool isNot = acceptWord("NOT");
            expectWord("NULL");
            a = condition(u'(' + a.value() +
                          (isNot ? QLatin1String(" IS NOT NULL)") : QLatin1String(" IS NULL)")));
        } else {
            return a;
        }
    }
}

Expr Parser::inList(Expr left, bool negated)
{
    expectOp("(");
    QString list;
    bool collate = !left.notText();
    // subquery() reads the closing parenthesis and returns its text in parentheses; the list
    // branch has to do both itself. The types of a sub-select's columns are not known here, so
    // only the left side can rule out the collation.
    if (isWord("SELECT")) {
        list = subquery();
    } else {
        ValueType common = ValueType::Null;
        list = u'(' + expressionList(&common) + u')';
        expectOp(")");
        if (common == ValueType::Number || common == ValueType::Null)
            collate = false;
    }
    return condition(u'(' + left.value() + (collate ? kCollate : QString()) +
                     (negated ? QLatin1String(" NOT IN ") : QLatin1String(" IN ")) + list + u')');
}

// Values separated by commas; `commonType` is Number when all are known not to be texts.
QString Parser::expressionList(ValueType* commonType)
{
    QString out;
    bool allNumbers = true;
    // At least one value is required: an empty list fails in expression().
    do {
        Expr e = expression();
        if (!e.notText())
            allNumbers = false;
        if (!out.isEmpty())
            out += QLatin1String(", ");
        out += e.value();
    } while (acceptOp(","));
    if (commonType)
        *commonType = allNumbers ? ValueType::Number : ValueType::Unknown;
    return out;
}

// "&" binds looser than "+", so 'a' & 1 + 2 becomes dv_cat('a', (1 + 2)). The result counts as
// Text whatever the operands are.
Expr Parser::concatenation()
{
    Expr a = additive();
    while (acceptOp("&")) {
        Expr b = additive();
        a = call("dv_cat", a, b, ValueType::Text);
    }
    return a;
}

Expr Parser::additive()
{
    Expr a = modulo();
    for (;;) {
        if (acceptOp("+")) {
            Expr b = modulo();
            // The old "+" adds numbers and joins texts, decided by the values; known types take
            // SQLite's own operators.
            if (a.type == ValueType::Number && b.type == ValueType::Number)
                a = binary(a, "+", b, ValueType::Number);
            else if (a.type == ValueType::Text && b.type == ValueType::Text)
                a = binary(a, "||", b, ValueType::Text);
            else
                a = call("dv_add", a, b, ValueType::Unknown);
        } else if (acceptOp("-")) {
            // Unlike "+", a minus has no text meaning, so the result is a Number even for operands
            // of unknown type.
            a = binary(a, "-", modulo(), ValueType::Number);
        } else {
            return a;
        }
    }
}

Expr Parser::modulo()
{
    Expr a = intDivision();
    while (acceptWord("MOD"))
        a = call("dv_mod", a, intDivision(), ValueType::Number);
    return a;
}

Expr Parser::intDivision()
{
    Expr a = multiplicative();
    while (acceptOp("\\"))
        a = call("dv_idiv", a, multiplicative(), ValueType::Number);
    return a;
}

Expr Parser::multiplicative()
{
    // Division goes through a function because SQLite's "/" on two integers drops the fraction: 1
    // / 2 would be 0.
    Expr a = unary();
    for (;;) {
        if (acceptOp("*"))
            a = binary(a, "*", unary(), ValueType::Number);
        else if (acceptOp("/"))
            a = call("dv_div", a, unary(), ValueType::Number);
        else
            return a;
    }
}

Expr Parser::unary()
{
    // The sign is read outside the power, so -2^2 becomes (-dv_pow(2, 2)), that is -4.
    if (acceptOp("-")) {
        DepthGuard guard(this);
        Expr a = unary();
        return number(QLatin1String("(-") + a.value() + u')');
    }
    // The plus sign is dropped and the type kept, but the name is cleared, since +x is no longer a
    // bare column.
    if (acceptOp("+")) {
        DepthGuard guard(this);
        Expr a = unary();
        a.name.clear();
        return a;
    }
    return power();
}

Expr Parser::power()
{
    // Powers group from the left: 2^3^2 is dv_pow(dv_pow(2, 3), 2), which is 64 and not 512.
    Expr a = primary();
    while (acceptOp("^")) {
        // The exponent may carry its own sign: 2^-1.
        Expr b;
        if (isOp("-") || isOp("+")) {
            DepthGuard guard(this);
            b = unary();
        } else {
            b = primary();
        }
        a = call("dv_pow", a, b, ValueType::Number);
    }
    return a;
}

Expr Parser::primary()
{
    const Token& t = peek();
    switch (t.kind) {
    case Token::Number: {
        Expr e = number(sqlNumber(t.text));
        take();
        return e;
    }
    // A date literal becomes a plain number, so it can be added to and compared without collation,
    // like the results of the date functions.
    case Token::Date: {
        Expr e = number(sqlNumber(t.value));
        take();
        return e;
    }
    case Token::Text: {
        Expr e;
        e.sql = sqlText(t.text);
        e.type = ValueType::Text;
        take();
        return e;
    }
    case Token::Parameter: {
        Expr e;
        e.sql = t.text;
        // mid(1) skips the parameter's first character, so the rest is tested as a name. Any other
        // parameter stays Unknown and is compared as possible text.
        e.type = isKeyName(t.text.mid(1)) ? ValueType::Number : ValueType::Unknown;
        take();
        return e;
    }
    case Token::QuotedName:
        return columnReference();
    case Token::Name:
        // -1 is also what value() gives for a true condition, so (a = b) = TRUE compares like with
        // like.
        if (t.upper == QLatin1String("TRUE") || t.upper == QLatin1String("YES")) {
            take();
            return number(QStringLiteral("-1"));
        }
        if (t.upper == QLatin1String("FALSE") || t.upper == QLatin1String("NO")) {
            take();
            return number(QStringLiteral("0"));
        }
        if (t.upper == QLatin1String("NULL")) {
            take();
            Expr e;
            e.sql = QStringLiteral("NULL");
            e.type = ValueType::Null;
            return e;
        }
        if (t.upper == QLatin1String("EXISTS")) {
            take();
            expectOp("(");
            if (!isWord("SELECT"))
                fail(QStringLiteral("SELECT"));
            return condition(QLatin1String("(EXISTS ") + subquery() + u')');
        }
        // Tested before the reserved words, because LEFT, RIGHT and ASC are reserved and yet are
        // functions when "(" follows.
        if (isOp("(", 1))
            return functionCall();
        if (isReserved(t.upper))
            fail(QStringLiteral("an expression"));
        return columnReference();
    case Token::Op:
        if (t.text == u'(')
            return parenthesized();
        break;
    case Token::End:
        break;
    }
    fail(QStringLiteral("an expression"));
}

Expr Parser::parenthesized()
{
    expectOp("(");
    if (isWord("SELECT")) {
        Expr e;
        e.sql = subquery();
        return e;
    }
    Expr e = expression();
    expectOp(")");
    // No parentheses are written, as operators bring their own. The condition flag and value text
    // survive, so (a = b) AND c still joins conditions; only the name goes, because the result is
    // no longer a bare column reference.
    e.name.clear();
    return e;
}

// After the opening "(" of a sub-select: reads it with its closing ")".
QString Parser::subquery()
{
    DepthGuard guard(this);
    Query q = query(false);
    expectOp(")");
    return u'(' + q.sql + u')';
}

Expr Parser::columnReference()
{
    // column or table.column
    QString last = rawName("a name");
    QString qualifier;
    QString sql = sqlName(last);
    // The first name is taken for the column until a dot shows it was the table. For "t.*" the dot
    // and star stay unread for the caller.
    if (isOp(".") && !isOp("*", 1)) {
        take();
        qualifier = last;
        last = rawName("a column name");
        sql += u'.' + sqlName(last);
    }
    Expr e;
    e.sql = sql;
    e.name = last;
    e.type = numericColumn(qualifier, last) ? ValueType::Number : ValueType::Unknown;
    return e;
}

Expr Parser::functionCall()
{
    // A copy, because reading the arguments moves the parser on while the name is still needed for
    // the lookup and the error text.
    const Token nameToken = take();
    const QString& upper = nameToken.upper;
    expectOp("(");

    auto arguments = [&](std::vector<Expr>* args) {
        if (acceptOp(")"))
            return;
        do
            args->push_back(expression());
        while (acceptOp(","));
        expectOp(")");
    };

    // The aggregates are read apart from the general argument list because of DISTINCT and
    // COUNT(*), which are not expressions.
    if (upper == QLatin1String("COUNT") || upper == QLatin1String("SUM") || upper == QLatin1String("AVG") ||
        upper == QLatin1String("MIN") || upper == QLatin1String("MAX")) {
        QString distinct = acceptWord("DISTINCT") ? QStringLiteral("DISTINCT ") : QString();
        if (upper == QLatin1String("COUNT") && distinct.isEmpty() && acceptOp("*")) {
            expectOp(")");
            return number(QStringLiteral("count(*)"));
        }
        Expr arg = expression();
        expectOp(")");
        // MIN and MAX pick by order, so an argument that may be text gets the collation and the
        // same order as the rewritten comparisons.
        bool minMax = upper == QLatin1String("MIN") || upper == QLatin1String("MAX");
        Expr e;
        e.sql = upper.toLower() + u'(' + distinct + arg.value() +
                (minMax && !arg.notText() ? kCollate : QString()) + u')';
        e.type = minMax ? arg.type : ValueType::Number;
        if (e.type == ValueType::Null)
            e.type = ValueType::Unknown;
        return e;
    }

    if (upper == QLatin1String("IIF")) {
        Expr test = expression();
        expectOp(",");
        Expr yes = expression();
        expectOp(",");
        Expr no = expression();
        expectOp(")");
        Expr e;
        // The test goes in as a condition, the two results as values: IIf(a > 1, b = 2, 0) yields
        // -1 or 0 and has the type Number.
        e.sql = QLatin1String("(CASE WHEN ") + test.sql + QLatin1String(" THEN ") + yes.value() +
                QLatin1String(" ELSE ") + no.value() + QLatin1String(" END)");
        e.type = merge(typeOf(yes), typeOf(no));
        return e;
    }

    std::vector<Expr> args;
    arguments(&args);

    if (upper == QLatin1String("NZ")) {
        if (args.empty() || args.size() > 2)
            throw DbError(QStringLiteral("Nz takes one or two arguments."));
        Expr e;
        // In a query the old engine's Nz gives a zero-length text for NULL when no default is given.
        e.sql = QLatin1String("coalesce(") + args[0].value() + QLatin1String(", ") +
                (args.size() == 2 ? args[1].value() : QStringLiteral("''")) + u')';
        // Without a default the text type is merged in: Nz of a number column is Unknown and keeps
        // the collation, while Nz(ID, 0) is a Number.
        e.type = merge(typeOf(args[0]), args.size() == 2 ? typeOf(args[1]) : ValueType::Text);
        return e;
    }
    if (upper == QLatin1String("ISNULL")) {
        if (args.size() != 1)
            throw DbError(QStringLiteral("IsNull takes one argument."));
        return condition(u'(' + args[0].value() + QLatin1String(" IS NULL)"));
    }

    QString joined;
    for (const Expr& a : args) {
        if (!joined.isEmpty())
            joined += QLatin1String(", ");
        joined += a.value();
    }

    if (const OldFunction* f = findFunction(upper)) {
        int n = int(args.size());
        // MID with one argument ends here with "takes 2 to 3 argument(s), not 1". The name is
        // shown as the user wrote it.
        if (n < f->minArgs || n > f->maxArgs) {
            QString count = f->minArgs == f->maxArgs
                                ? QString::number(f->minArgs)
                                : QStringLiteral("%1 to %2").arg(f->minArgs).arg(f->maxArgs);
            throw DbError(QStringLiteral("The function %1 takes %2 argument(s), not %3.")
                              .arg(nameToken.text, count)
                              .arg(n));
        }
        Expr e;
        e.sql = QLatin1String(f->sql) + u'(' + joined + u')';
        e.type = f->result;
        return e;
    }

    // Anything else is SQLite's business.
    Expr e;
    // The type is left unset, so a comparison with the result is not taken for a numeric one.
    e.sql = sqlName(nameToken.text) + u'(' + joined + u')';
    return e;
}

} // namespace archive::dialect
