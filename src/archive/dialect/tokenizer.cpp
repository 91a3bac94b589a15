/*
 * Cuts a statement of the old dialect into tokens in one pass from left to right. The first
 * character of a token picks the branch that reads it; the branch sets kind and text and moves the
 * index past what it took, and the shared end of the loop appends the token. The list is closed by
 * an End token, so a reader of the tokens can stop on its kind instead of checking bounds.
 * Whatever no branch can read throws DbError.
 */
#include "archive/dialect/tokenizer.h"

#include "archive/dialect/dates.h"
#include "archive/dialect/sqltext.h"
#include "archive/engine.h"

namespace archive::dialect {

namespace {

// The old engine knows no comments: "--" is two minus signs (5--3 is 8) and "/*" a division
// followed by a star. Reading them as comments would silently drop the rest of a stored query.

[[noreturn]] void fail(const QString& what, int pos)
{
    // Positions are 0-based in the code and 1-based in the message: pos 0 reads as character 1.
    throw DbError(QStringLiteral("Cannot read the statement: %1 at character %2.").arg(what).arg(pos + 1));
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// QChar::isDigit() would also take the digits of other scripts; here such a digit can continue a
// name but not begin a number.
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

} // namespace

std::vector<Token> tokenize(const QString& sql)
{
    // SQLite stops reading at a NUL, wherever it stands: the statement would be cut.
    if (int nul = int(sql.indexOf(QChar(0))); nul >= 0)
        fail(QStringLiteral("a NUL character"), nul);
    std::vector<Token> tokens;
    tokens.reserve(sql.size() / 4 + 4);
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        // Reached only outside quotes, brackets and dates, whose branches swallow a ";" of their
        // own. White space may follow it, and it yields no token.
        if (c == u';') {
            for (int j = i + 1; j < n; ++j) {
                if (!sql[j].isSpace())
                    throw DbError(QStringLiteral("Only one statement can be run at a time: text follows the "
                                                 "\";\" at character %1.")
                                      .arg(i + 1));
            }
            break;
        } else if (isNameStart(c)) {
            int start = i;
            while (i < n && isNamePart(sql[i]))
                ++i;
            // Left$( and the like: the old string functions' second spelling.
            if (i + 1 < n && sql[i] == u'$' && sql[i + 1] == u'(')
                ++i;
            // A taken dollar sign stays in the name: Left$(x) gives the text Left$, and the
            // parenthesis becomes the next token.
            t.kind = Token::Name;
            t.text = sql.mid(start, i - start);
            t.upper = upperCase(t.text);
        } else if (c == u'[') {
            int end = sql.indexOf(u']', i + 1);
            if (end < 0)
                fail(QStringLiteral("a name in brackets is not closed"), i);
            t.kind = Token::QuotedName;
            // Kept untrimmed: [ a ] is a name with both spaces. The trimming below only finds
            // blank names.
            t.text = sql.mid(i + 1, end - i - 1);
            if (t.text.trimmed().isEmpty())
                fail(QStringLiteral("an empty name in brackets"), i);
            // A forgotten "]" shows here: [a, [b] would otherwise pass as the single name "a, [b".
            if (t.text.contains(u'['))
                fail(QStringLiteral("a \"[\" inside a name in brackets"), i);
            i = end + 1;
        } else if (c == u'\'' || c == u'"') {
            QString value;
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    fail(QStringLiteral("a text constant is not closed"), i);
                if (sql[j] == c) {
                    // A doubled quote stands for one: 'it''s' has the value it's. The other quote
                    // character is plain text, so "it's" needs no doubling.
                    if (j + 1 < n && sql[j + 1] == c) {
                        value += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                value += sql[j];
                ++j;
            }
            t.kind = Token::Text;
            t.text = value;
            i = j + 1;
        } else if (isAsciiDigit(c) || (c == u'.' && i + 1 < n && isAsciiDigit(sql[i + 1]))) {
            int start = i;
            while (i < n && isAsciiDigit(sql[i]))
                ++i;
            if (i < n && sql[i] == u'.') {
                ++i;
                while (i < n && isAsciiDigit(sql[i]))
                    ++i;
            }
            // The exponent is taken only when a digit follows. In 1e+ the index stays on the e,
            // and the check below refuses the number.
            if (i < n && (sql[i] == u'e' || sql[i] == u'E')) {
                int j = i + 1;
                if (j < n && (sql[j] == u'+' || sql[j] == u'-'))
                    ++j;
                if (j < n && isAsciiDigit(sql[j])) {
                    i = j;
                    while (i < n && isAsciiDigit(sql[i]))
                        ++i;
                }
            }
            // Refuses 12abc and 1.2.3 instead of splitting them in two; 5. and .5 are accepted.
            if (i < n && (isNamePart(sql[i]) || sql[i] == u'.'))
                fail(QStringLiteral("a malformed number"), start);
            t.kind = Token::Number;
            t.text = sql.mid(start, i - start);
        } else if (c == u'#') {
            int end = sql.indexOf(u'#', i + 1);
            if (end < 0)
                fail(QStringLiteral("a date constant is not closed by \"#\""), i);
            QStringView inner = QStringView(sql).mid(i + 1, end - i - 1);
            auto v = dates::parseLiteral(inner);
            if (!v)
                fail(QStringLiteral("the date constant #%1# is no valid date").arg(inner.toString()), i);
            t.kind = Token::Date;
            t.text = sql.mid(i, end - i + 1);
            t.value = *v;
            i = end + 1;
        } else if (c == u':' && i + 1 < n && isNameStart(sql[i + 1])) {
            int start = i;
            ++i;
            while (i < n && isNamePart(sql[i]))
                ++i;
            t.kind = Token::Parameter;
            t.text = sql.mid(start, i - start);
        } else {
            // Shared texts: an operator token costs no allocation.
            static const QString ops[] = {"<>", "<=", ">=", "=", "<", ">", "+", "-", "*",
                                          "/",  "\\", "^",  "&", "(", ")", ",", "."};
            t.kind = Token::Op;
            // The first match wins, so the two-character operators must stay ahead of the single
            // ones: with "<" in front, a<=b would give "<" and "=".
            for (const QString& op : ops) {
                if (QStringView(sql).mid(i, op.size()) == op) {
                    t.text = op;
                    break;
                }
            }
            // A lone "$" and a ":" that no name follows end here too.
            if (t.text.isEmpty())
                fail(QStringLiteral("the unexpected character \"%1\"").arg(c), i);
            i += int(t.text.size());
        }
        tokens.push_back(std::move(t));
    }
    Token end;
    end.pos = n;
    tokens.push_back(end);
    return tokens;
}

} // namespace archive::dialect
