// TEMPORARY stand-in (weak symbols) so the engine builds before the dialect rewrite lands.
// The lead removes this file; the real parse()/registerFunctions() override it.
#include "archive/dialect/dialect.h"
namespace archive::dialect {
__attribute__((weak)) Statement parse(const QString& oldSql)
{
    Statement s;
    s.sql = oldSql;
    const QStringList words = oldSql.simplified().split(QLatin1Char(' '));
    s.verb = words.value(0).toUpper();
    if ((s.verb == QLatin1String("CREATE")) && words.value(1).toUpper() == QLatin1String("TABLE"))
        s.table = words.value(2).section(QLatin1Char('('), 0, 0);
    return s;
}
__attribute__((weak)) void registerFunctions(sqlite3*) {}
} // namespace archive::dialect
