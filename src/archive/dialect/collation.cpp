// Case-insensitive comparison as the old engine did it: the collation for =, <, ORDER BY and
// GROUP BY, and LIKE with % and _, both Unicode-aware. Also the registration of everything.

#include "archive/dialect/call.h"
#include "archive/dialect/dialect.h"
#include "archive/engine.h"

#include <QVarLengthArray>

namespace archive::dialect {

namespace detail {
namespace {

// UTF-8 to UTF-16 on the stack for the usual short names; a malformed byte becomes U+FFFD, the
// same for the same bytes, so the order stays consistent.
using Utf16 = QVarLengthArray<char16_t, 128>;

// The result points into out, which must outlive it. n units are enough, because no sequence gives
// more UTF-16 units than it has bytes: four bytes make two units.
QStringView toUtf16(const void* text, int n, Utf16* out)
{
    const auto* s = static_cast<const unsigned char*>(text);
    out->resize(n);
    char16_t* d = out->data();
    int o = 0;
    for (int i = 0; i < n;) {
        unsigned c = s[i];
        if (c < 0x80) {
            d[o++] = char16_t(c);
            ++i;
            continue;
        }
        // The lead byte gives the length; a continuation byte standing alone gets 0 and counts as
        // malformed.
        int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        char32_t cp = len == 4 ? c & 0x07 : len == 3 ? c & 0x0F : c & 0x1F;
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (!ok || cp > 0x10FFFF) {
            // One byte is consumed, so reading resumes right behind it: E2 82 41 gives U+FFFD,
            // U+FFFD, A.
            d[o++] = 0xFFFD;
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            d[o++] = QChar::highSurrogate(cp);
            d[o++] = QChar::lowSurrogate(cp);
        } else {
            d[o++] = char16_t(cp);
        }
        i += len;
    }
    return QStringView(d, o);
}

int collate(void* user, int n1, const void* s1, int n2, const void* s2)
{
    // Identical bytes need no conversion and no collator. Different bytes can still compare as 0,
    // for instance names that differ in case alone.
    if (n1 == n2 && memcmp(s1, s2, size_t(n1)) == 0)
        return 0;
    auto* context = static_cast<ConnectionContext*>(user);
    Utf16 a, b;
    return context->collator.compare(toUtf16(s1, n1, &a), toUtf16(s2, n2, &b));
}

void destroyContext(void* user)
{
    delete static_cast<ConnectionContext*>(user);
}

// Characters after case folding, with surrogate pairs as one character.
QVarLengthArray<char32_t, 64> folded(const QString& s)
{
    QVarLengthArray<char32_t, 64> out;
    QString f = s.toCaseFolded();
    for (int i = 0; i < f.size(); ++i) {
        QChar c = f[i];
        if (c.isHighSurrogate() && i + 1 < f.size() && f[i + 1].isLowSurrogate()) {
            out.append(QChar::surrogateToUcs4(c, f[i + 1]));
            ++i;
        } else {
            out.append(c.unicode());
        }
    }
    return out;
}

// Both values lie above U+10FFFF, so no character of a pattern can equal them. This is what
// separates a wildcard from an escaped % or _, which stays an ordinary character.
enum : char32_t
{
    kAny = 0xFFFFFFFF, // %
    kOne = 0xFFFFFFFE, // _
};

// Matches with the usual two-pointer walk: no recursion, at most |pattern| * |text| steps.
bool likeMatch(const QVarLengthArray<char32_t, 64>& p, const QVarLengthArray<char32_t, 64>& t)
{
    // starP is the last % passed and starT the text position where its match ends for now; -1
    // means there was none to fall back on.
    qsizetype pi = 0, ti = 0, starP = -1, starT = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == kAny) {
            starP = pi++;
            starT = ti;
        } else if (pi < p.size() && (p[pi] == kOne || p[pi] == t[ti])) {
            ++pi;
            ++ti;
        } else if (starP >= 0) {
            // On a mismatch the last % takes one more character and the rest is tried again. With
            // %ab and "aab", b fails against the second a, so % takes the first a and "ab" then
            // matches. Earlier % signs need no second try, since the earliest match of what lies
            // between leaves the most text.
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    // The text is used up; a remaining % matches nothing, while any other rest means no match.
    while (pi < p.size() && p[pi] == kAny)
        ++pi;
    return pi == p.size();
}

void like(Call& c)
{
    // like(pattern, text[, escape]), as SQLite calls it for "text LIKE pattern".
    if (c.isNull(0) || c.isNull(1) || (c.count() == 3 && c.isNull(2)))
        return c.resultNull();
    // Passing -1 reads the limit without changing it; the limit counts bytes, not characters.
    if (sqlite3_value_bytes(c.value(0)) > sqlite3_limit(c.db(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1))
        throw FunctionError(QStringLiteral("LIKE or GLOB pattern too complex"));
    QString pattern = c.text(0);
    char32_t escape = 0;
    bool hasEscape = false;
    if (c.count() == 3) {
        // The pattern is folded before it is scanned, so the escape must be folded too, or ESCAPE
        // 'X' would never be recognised.
        auto e = folded(c.text(2));
        if (e.size() != 1)
            throw FunctionError(QStringLiteral("ESCAPE expression must be a single character"));
        escape = e[0];
        hasEscape = true;
    }
    auto raw = folded(pattern);
    QVarLengthArray<char32_t, 64> p;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        char32_t ch = raw[i];
        // Tested before the wildcards, so % or _ can itself serve as the escape character.
        if (hasEscape && ch == escape) {
            if (i + 1 >= raw.size())
                throw FunctionError(QStringLiteral("LIKE pattern ends with its escape character"));
            p.append(raw[++i]);
        } else if (ch == u'%') {
            // A run such as %% means the same as one %, so it is stored once.
            if (p.isEmpty() || p.back() != kAny)
                p.append(kAny);
        } else if (ch == u'_') {
            p.append(kOne);
        } else {
            p.append(ch);
        }
    }
    c.resultInteger(likeMatch(p, folded(c.text(1))) ? 1 : 0);
}

} // namespace
} // namespace detail

void registerFunctions(sqlite3* db)
{
    using namespace detail;
    auto* context = new ConnectionContext;
    context->locale = QLocale();
    context->collator = QCollator(context->locale);
    context->collator.setCaseSensitivity(Qt::CaseInsensitive);
    context->collator.setNumericMode(false);
    context->collator.setIgnorePunctuation(false);

    // The collation owns the context; SQLite frees it with the connection.
    int rc = sqlite3_create_collation_v2(db, kCollation, SQLITE_UTF8, context, collate, destroyContext);
    // SQLite does not call the destructor when this registration fails, so the context is deleted
    // here. After success it must not be deleted, even if a function below cannot be registered.
    if (rc != SQLITE_OK) {
        delete context;
        throw DbError(QStringLiteral("Cannot register the collation %1: %2")
                          .arg(QLatin1String(kCollation), QString::fromUtf8(sqlite3_errmsg(db))));
    }

    std::vector<FunctionEntry> functions;
    textFunctions(&functions);
    dateFunctions(&functions);
    // These replace SQLite's built-in LIKE; the form with three arguments serves LIKE with ESCAPE.
    functions.push_back({"like", 2, entry<like>});
    functions.push_back({"like", 3, entry<like>});
    for (const FunctionEntry& f : functions) {
        // The deterministic flag lets SQLite reuse a result for the same arguments, so functions
        // that read the clock must go without it.
        int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        // The functions borrow the context; a destructor passed here would free it a second time.
        rc = sqlite3_create_function_v2(db, f.name, f.args, flags, context, f.fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw DbError(QStringLiteral("Cannot register the function %1: %2")
                              .arg(QLatin1String(f.name), QString::fromUtf8(sqlite3_errmsg(db))));
    }
}

} // namespace archive::dialect
