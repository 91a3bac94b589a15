/*
 * Renders a loaded design as indented text, without touching the database. Tables come first, then
 * the query and link list folders, then the profiles, in the order the design holds them. Folders
 * are walked recursively from a root key, and a set of keys already printed is shared through the
 * recursion. References that lead nowhere are printed as missing, so a damaged catalogue still
 * gives a full listing.
 */
#include "designer/steps/show.h"

#include "designer/steps/tables.h"

#include <QSet>

namespace dv::design {

namespace {

// The name City with key 12 gives "City [12]".
QString keyed(const QString& name, qint64 key)
{
    return name + QStringLiteral(" [") + QString::number(key) + u']';
}

// A link is a bare key that may name a field, a query or a link list, so the three are tried in
// that order and the first hit wins. A field shows as "Client.City [12]", a query as "query Cities
// [40]".
QString linkText(const Design& d, qint64 link)
{
    if (const FieldInfo* f = d.field(link))
        return keyed(f->tableName + u'.' + f->name, link);
    if (const FunctionInfo* q = d.function(FunctionKind::Query, link))
        return QStringLiteral("query ") + keyed(q->name, link);
    if (const FunctionInfo* l = d.function(FunctionKind::Links, link))
        return QStringLiteral("links ") + keyed(l->name, link);
    return QStringLiteral("[%1] (missing)").arg(link);
}

void addTree(QString& out, const QVector<FunctionInfo>& entries, qint64 parent, int depth,
             QSet<qint64>& shown)
{
    // The statement's order: within a folder the items, then the folders, each by name.
    for (const FunctionInfo& e : entries) {
        // Keys already printed are skipped, which ends the recursion even when folders contain
        // each other in a circle.
        if (e.parent != parent || shown.contains(e.key))
            continue;
        shown.insert(e.key);
        // Depth 1 indents by two spaces, depth 2 by four; a slash after the name marks a folder.
        out += QString(depth * 2, u' ') +
               keyed(e.name + (e.folder ? QStringLiteral("/") : QString()), e.key) + u'\n';
        if (e.folder)
            addTree(out, entries, e.key, depth + 1, shown);
    }
}

void addFunctions(QString& out, const char* title, const QVector<FunctionInfo>& entries, qint64 root)
{
    out += QLatin1String(title) + u'\n';
    QSet<qint64> shown;
    addTree(out, entries, root, 1, shown);
    // What the walk did not reach from the root is listed flat with its parent's key, including
    // the contents of a folder that was itself not reached.
    for (const FunctionInfo& e : entries)
        if (!shown.contains(e.key))
            out +=
                QStringLiteral("  %1 (in the missing folder %2)\n").arg(keyed(e.name, e.key)).arg(e.parent);
}

} // namespace

QString shownType(const FieldInfo& field)
{
    if (!field.hasColumn)
        return QStringLiteral("(no column)");
    const std::optional<FieldKind> kind = fieldKindOf(field.column.type);
    if (!kind)
        return u'(' + field.column.declared + u')';
    const QString shown = QString::fromLatin1(fieldType(*kind).shown);
    if (*kind == FieldKind::Text)
        return shown + u'(' + QString::number(field.column.size) + u')';
    return shown;
}

QString designText(const Design& d)
{
    QString out = QStringLiteral("tables\n");
    for (const TableInfo& t : d.tables) {
        out += QStringLiteral("  ") + keyed(t.name, t.key) + u'\n';
        for (const FieldInfo& f : t.fields) {
            out += QStringLiteral("    ") + keyed(f.name, f.key) + u' ' + shownType(f);
            // Link 0 stands for no link, so no arrow is printed.
            if (f.link != 0)
                out += QStringLiteral(" -> ") + linkText(d, f.link);
            out += u'\n';
        }
    }
    addFunctions(out, "queries", d.queries, kQueryRoot);
    addFunctions(out, "links", d.links, kLinksRoot);
    out += QStringLiteral("profiles\n");
    for (const ProfileInfo& p : d.profiles) {
        out += QStringLiteral("  ") + keyed(p.name, p.key) + u'\n';
        for (const ProfileEntry& e : p.entries) {
            const FieldInfo* f = d.field(e.field);
            out += QStringLiteral("    ") +
                   (f ? keyed(f->tableName + u'.' + f->name, e.field)
                      : QStringLiteral("[%1] (missing)").arg(e.field)) +
                   QStringLiteral(" \"") + e.title + QStringLiteral("\"\n");
        }
    }
    return out;
}

} // namespace dv::design
