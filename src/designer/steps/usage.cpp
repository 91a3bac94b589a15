/*
 * Works out what would be affected if a table, field, query or link list were removed, and words
 * it as a warning. The public functions turn the item into a set of keys, count the templates and
 * outside fields that refer to any of them, and add the clients with stored values where there are
 * columns. Nothing is written to the database.
 */
#include "designer/steps/usage.h"

#include "archive/catalogue.h"
#include "designer/steps/tiesfile.h"

#include <QDir>
#include <QHash>
#include <QSet>

namespace dv::design {

namespace {

QString countOf(qint64 n, const char* one, const char* many)
{
    return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : many);
}

// Clients with a value in any of the columns.
qint64 clientsWithValues(archive::Connection& db, const QString& table, const QStringList& columns)
{
    // Without columns the WHERE clause would be empty and the statement invalid.
    if (columns.isEmpty())
        return 0;
    QStringList present;
    // City and Phone give "City IS NOT NULL OR Phone IS NOT NULL"; a client with several matching
    // rows counts once through DISTINCT.
    for (const QString& c : columns)
        present << c + QStringLiteral(" IS NOT NULL");
    const archive::RowSet rows = db.select(QStringLiteral("SELECT Count(DISTINCT ID) FROM %1 WHERE %2")
                                               .arg(table, present.join(QStringLiteral(" OR "))));
    return rows.rowCount() > 0 ? rows.at(0, 0).toLongLong() : 0;
}

void countTemplates(archive::Connection& db, const QSet<qint64>& keys, const TemplateFiles& files,
                    Usage& usage)
{
    const archive::RowSet rows = db.select(QString::fromLatin1(archive::SqlSelectTemplates));
    const int file = rows.columnIndex(QStringLiteral("Template_FileName"));
    const int flag = rows.columnIndex(QStringLiteral("Template"));
    // Keeps each file's result, failures included, so a file named by several rows is read once,
    // though each row still counts.
    QHash<QString, std::optional<QList<qint64>>> read;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString name = rows.at(r, file).toString();
        if (rows.at(r, flag).toLongLong() != 1 || name.isEmpty())
            continue;
        // Cleaning the path lets different spellings of it share one entry.
        const QString path = QDir::cleanPath(files.pathOf(name));
        if (!read.contains(path))
            read.insert(path, tiedKeysOfFile(path));
        const std::optional<QList<qint64>>& tied = read[path];
        if (!tied) {
            ++usage.unreadFiles;
            continue;
        }
        for (qint64 key : *tied) {
            if (keys.contains(key)) {
                ++usage.templates;
                // One matching tie is enough: a template with three bookmarks on these keys counts
                // once.
                break;
            }
        }
    }
}

Usage usageOf(archive::Connection& db, const Design& d, const QSet<qint64>& keys, const TemplateFiles& files)
{
    Usage usage;
    countTemplates(db, keys, files, usage);
    for (const TableInfo& t : d.tables)
        for (const FieldInfo& f : t.fields)
            if (keys.contains(f.link) && !keys.contains(f.key))
                ++usage.links;
    return usage;
}

} // namespace

// A name with a separator is taken as a path of its own. Otherwise the folder is put in front as
// it stands, so it must bring its own trailing separator.
QString TemplateFiles::pathOf(const QString& fileName) const
{
    if (fileName.contains(u'/') || fileName.contains(QDir::separator()))
        return fileName;
    return programFolder + fileName;
}

Usage tableUsage(archive::Connection& db, qint64 table, const TemplateFiles& files)
{
    const Design d = readDesign(db);
    const TableInfo* t = d.table(table);
    // A key that names no table gives an empty usage, not an error.
    if (!t)
        return {};
    QSet<qint64> keys;
    QStringList columns;
    for (const FieldInfo& f : t->fields) {
        keys.insert(f.key);
        // Fields without a column would make the count query fail, but their keys still matter for
        // templates and links.
        if (f.hasColumn)
            columns << f.name;
    }
    Usage usage = usageOf(db, d, keys, files);
    usage.clients = clientsWithValues(db, t->name, columns);
    return usage;
}

Usage fieldUsage(archive::Connection& db, qint64 field, const TemplateFiles& files)
{
    const Design d = readDesign(db);
    const FieldInfo* f = d.field(field);
    if (!f)
        return {};
    Usage usage = usageOf(db, d, {f->key}, files);
    if (f->hasColumn)
        usage.clients = clientsWithValues(db, f->tableName, {f->name});
    return usage;
}

// Queries and link lists have no columns of client values, so clients is not set. Only the given
// key is looked for; for a folder, its contents are not included.
Usage functionUsage(archive::Connection& db, FunctionKind kind, qint64 key, const TemplateFiles& files)
{
    const Design d = readDesign(db);
    if (!d.function(kind, key))
        return {};
    return usageOf(db, d, {key}, files);
}

// Counts of zero give no sentence, so the text may be empty. Unread files are mentioned only
// beside a template count: 2 templates and 1 unread file give "At least 2 templates tie bookmarks
// to it (1 template file could not be read)."
QString usageText(const Usage& usage)
{
    QStringList sentences;
    if (usage.clients > 0)
        sentences << QStringLiteral("The values of %1 go with it.")
                         .arg(countOf(usage.clients, "client", "clients"));
    if (usage.templates > 0) {
        const QString ties = QStringLiteral("%1 %2 bookmarks to it")
                                 .arg(countOf(usage.templates, "template", "templates"),
                                      QLatin1String(usage.templates == 1 ? "ties" : "tie"));
        sentences << (usage.unreadFiles > 0
                          ? QStringLiteral("At least %1 (%2 could not be read).")
                                .arg(ties, countOf(usage.unreadFiles, "template file", "template files"))
                          : ties + u'.');
    }
    if (usage.links > 0)
        sentences << QStringLiteral("%1 of the data sheet %2 choices from it.")
                         .arg(countOf(usage.links, "field", "fields"),
                              QLatin1String(usage.links == 1 ? "takes its" : "take their"));
    return sentences.join(u' ');
}

} // namespace dv::design
