#pragma once

// What the registered functions share: the connection's locale and collator, the conversions of
// SQLite values as the old engine converted its values, and the way errors become SQLite's.

#include "archive/dialect/dates.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace archive::dialect::detail {

struct ConnectionContext
{
    QLocale locale;
    QCollator collator; // case-insensitive, the locale's order
};

// A function's refusal of its arguments; becomes the statement's error.
class FunctionError : public std::runtime_error
{
public:
    explicit FunctionError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class Call
{
public:
    Call(sqlite3_context* ctx, int argc, sqlite3_value** argv);

    int count() const { return m_argc; }
    bool isNull(int i) const;
    bool anyNull() const; // any argument
    int type(int i) const { return sqlite3_value_type(m_argv[i]); }
    const QLocale& locale() const { return m_context->locale; }
    ConnectionContext& context() const { return *m_context; }
    sqlite3_value* value(int i) const { return m_argv[i]; }
    sqlite3* db() const { return sqlite3_context_db_handle(m_ctx); }

    QString text(int i) const;                    // numbers as CStr writes them
    std::optional<double> tryNumber(int i) const; // numbers, and texts that hold one
    double number(int i) const;                   // throws for a text without a number
    qint64 wholeNumber(int i) const;              // rounded half to even, as the old engine did
    std::optional<double> tryDayNumber(int i) const;
    Moment moment(int i) const; // throws for what is no date
    bool integerType(int i) const { return type(i) == SQLITE_INTEGER; }

    void result(const QString& text);
    void result(double v);
    void resultInteger(qint64 v);
    void resultNull();
    void resultDate(const Moment& m);
    // Throws when a text of `chars` characters would pass the connection's length limit.
    void checkLength(qint64 chars) const;

private:
    sqlite3_context* m_ctx;
    int m_argc;
    sqlite3_value** m_argv;
    ConnectionContext* m_context;
};

using Function = void (*)(Call&);

template <Function F> void entry(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    try {
        Call call(ctx, argc, argv);
        F(call);
    } catch (const FunctionError& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (const std::length_error&) {
        sqlite3_result_error_toobig(ctx);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    }
}

[[noreturn]] void typeMismatch(const char* function, const QString& value);

// Registration lists of the function files.
struct FunctionEntry
{
    const char* name;
    int args; // -1: any number
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic = true;
};
void textFunctions(std::vector<FunctionEntry>* out);
void dateFunctions(std::vector<FunctionEntry>* out);

int vbDayOfWeek(const QDate& d); // 1 Sunday ... 7 Saturday
// First day of the week: 1 Sunday ... 7 Saturday; missing gives Sunday, 0 the locale's.
int firstDayArgument(const Call& c, int i);

} // namespace archive::dialect::detail
