/*
 * Makes one change to the archive's design, or prints it, in each call. designCommand finds the
 * subcommand in a table, checks the number of arguments, opens the archive and calls the entry's
 * function. Where existing things are named, that function reads the design, turns the names into
 * keys through pick and the helpers built on it, and hands the keys to the steps of dv::design.
 * The helpers return references into the design that was read, so it must live as long as they are
 * used. Unknown names and a step's Refused both end as InputError.
 */
#include "cli/cli.h"
#include "designer/steps/design.h"
#include "designer/steps/functions.h"
#include "designer/steps/profiles.h"
#include "designer/steps/show.h"
#include "designer/steps/step.h"
#include "designer/steps/tables.h"

#include <functional>

namespace cli {

namespace {

using namespace dv::design;

// minArgs and maxArgs count the words after the subcommand's name, options included: "--folder X"
// is two words and "--folder=X" one, which is why add-query allows three.
struct Subcommand
{
    const char* name;
    const char* arguments; // as the usage error shows them
    int minArgs;
    int maxArgs;
    std::function<void(const Context&, archive::Connection&, const QStringList&)> run;
};

// The first character must be a digit, so "12" is a key while "12a", "-5" and " 5" are names. The
// key is written even when the result is false, so callers may use it only after true.
bool isKey(const QString& named, qint64* key)
{
    bool ok = false;
    *key = named.toLongLong(&ok);
    return ok && !named.isEmpty() && named.front().isDigit();
}

// A number names by key; when nothing has that key, and for any other text, by name without
// regard to case. A name that fits two things is refused with their keys.
template <class T>
const T& pick(const QVector<const T*>& candidates, const QString& named, const char* what, const char* whats,
              const QString& where = QString())
{
    qint64 key = 0;
    QVector<const T*> found;
    if (isKey(named, &key))
        for (const T* c : candidates)
            if (c->key == key)
                found.append(c);
    if (found.isEmpty())
        for (const T* c : candidates)
            if (c->name.compare(named, Qt::CaseInsensitive) == 0)
                found.append(c);
    if (found.isEmpty())
        throw InputError(QStringLiteral("There is no %1 \"%2\"%3.").arg(QLatin1String(what), named, where));
    if (found.size() > 1) {
        // For two queries of the same name with keys 4 and 9 the message lists "4, 9", and the
        // user can repeat the command with either number.
        QStringList keys;
        for (const T* c : found)
            keys << QString::number(c->key);
        throw InputError(QStringLiteral("\"%1\" names %2 %3%4: keys %5. Name it by key.")
                             .arg(named)
                             .arg(found.size())
                             .arg(QLatin1String(whats), where, keys.join(QStringLiteral(", "))));
    }
    // Refers to the candidate itself and not to the local list, so it stays valid as long as the
    // design the candidates came from.
    return *found.front();
}

// The pointers lead into items, which must neither change nor go away while they are used.
template <class T> QVector<const T*> pointers(const QVector<T>& items)
{
    QVector<const T*> out;
    for (const T& i : items)
        out.append(&i);
    return out;
}

const TableInfo& table(const Design& d, const QString& named)
{
    return pick(pointers(d.tables), named, "table", "tables");
}

const FieldInfo& field(const Design& d, const QString& tableNamed, const QString& named)
{
    const TableInfo& t = table(d, tableNamed);
    // The table's stored name goes into the message, also when the user gave its key.
    return pick(pointers(t.fields), named, "field", "fields", QStringLiteral(" in table %1").arg(t.name));
}

// TABLE.FIELD
const FieldInfo& dottedField(const Design& d, const QString& named)
{
    // Splits at the first dot, and each half may be a name or a key: "12.34" is the field with key
    // 34 in the table with key 12.
    const int dot = named.indexOf(u'.');
    if (dot < 0)
        throw InputError(QStringLiteral("\"%1\" is not TABLE.FIELD.").arg(named));
    return field(d, named.left(dot), named.mid(dot + 1));
}

// Folders and entries come in one list, told apart by a flag. Filtering here keeps a folder from
// being taken where a query or link list is wanted, and the reverse.
QVector<const FunctionInfo*> entries(const Design& d, FunctionKind kind, bool folders)
{
    QVector<const FunctionInfo*> out;
    for (const FunctionInfo& f : d.functions(kind))
        if (f.folder == folders)
            out.append(&f);
    return out;
}

// A number that is the key of a folder of this kind wins; anything else is walked as a path from
// the root of the kind. For "A/B" the first round finds A under the root and makes its key the
// parent, and the second finds B under A.
qint64 folder(const Design& d, FunctionKind kind, const QString& path)
{
    const char* tree = kind == FunctionKind::Query ? "queries" : "link lists";
    const QVector<const FunctionInfo*> all = entries(d, kind, true);
    qint64 key = 0;
    if (isKey(path, &key))
        for (const FunctionInfo* f : all)
            if (f->key == key)
                return key;
    qint64 parent = functionRoot(kind);
    QString walked;
    for (const QString& part : path.split(u'/')) {
        // Holds only the direct subfolders with the name of this part, so a key inside a path is
        // not looked up, and equal names elsewhere in the tree do not clash.
        QVector<const FunctionInfo*> here;
        for (const FunctionInfo* f : all)
            if (f->parent == parent && f->name.compare(part, Qt::CaseInsensitive) == 0)
                here.append(f);
        const QString where = walked.isEmpty()
                                  ? QStringLiteral(" at the top of the %1").arg(QLatin1String(tree))
                                  : QStringLiteral(" in %1 of the %2").arg(walked, QLatin1String(tree));
        parent = pick(here, part, "folder", "folders", where).key;
        // Only the error message uses the path walked so far, to say in which folder the part was
        // not found.
        walked += (walked.isEmpty() ? QString() : QStringLiteral("/")) + part;
    }
    return parent;
}

// The prefixes are tested before the dot, so "query:A.B" names the query "A.B" and not a field.
// Both prefixes are 6 characters long. The result 0 stands for no link.
qint64 linkTarget(const Design& d, const QString& named)
{
    if (named == QLatin1String("none"))
        return 0;
    if (named.startsWith(QLatin1String("query:")))
        return pick(entries(d, FunctionKind::Query, false), named.mid(6), "query", "queries").key;
    if (named.startsWith(QLatin1String("links:")))
        return pick(entries(d, FunctionKind::Links, false), named.mid(6), "link list", "link lists").key;
    if (!named.contains(u'.'))
        throw InputError(
            QStringLiteral("The link target \"%1\" is none of TABLE.FIELD, query:NAME, links:NAME and none.")
                .arg(named));
    return dottedField(d, named).key;
}

FieldKind kindArgument(const QString& text)
{
    if (const std::optional<FieldKind> kind = fieldKindNamed(text))
        return *kind;
    // The list in the message comes from fieldTypes, so it follows the types the designer knows.
    QStringList names;
    for (const FieldTypeInfo& t : fieldTypes())
        names << QString::fromLatin1(t.shown);
    throw InputError(QStringLiteral("Unknown field type \"%1\": it is one of %2.")
                         .arg(text, names.join(QStringLiteral(", "))));
}

// No size gives an empty optional, which leaves the choice to the step that makes the change. Only
// the form of the number is checked here, not its range.
std::optional<int> sizeArgument(const QStringList& args, int index)
{
    if (args.size() <= index)
        return std::nullopt;
    bool ok = false;
    const int size = args[index].toInt(&ok);
    if (!ok || args[index].trimmed() != args[index])
        throw InputError(QStringLiteral("Bad size \"%1\": a whole number is expected.").arg(args[index]));
    return size;
}

void printKey(const Context& ctx, qint64 key)
{
    ctx.print(QString::number(key) + u'\n');
}

void addFunctionCommand(const Context& ctx, archive::Connection& db, const QStringList& a, FunctionKind kind)
{
    // The name at the front is cut off because Options refuses plain arguments; any other stray
    // word is refused there.
    const Options options(a.mid(1), {QStringLiteral("folder")});
    qint64 parent = functionRoot(kind);
    // The folder is looked up before standard input is read, so a wrong one is refused without
    // waiting for the text.
    if (options.has(QStringLiteral("folder")))
        parent = folder(readDesign(db), kind, options.value(QStringLiteral("folder")));
    const QString text = ctx.readInput();
    printKey(ctx, addFunction(db, kind, a[0], parent, text));
}

// The functions index their arguments without checking, relying on the counts given here, which
// designCommand has tested; the optional size goes through sizeArgument.
const Subcommand kSubcommands[] = {
    {"add-table", "NAME", 1, 1,
     [](const Context& ctx, archive::Connection& db, const QStringList& a) {
         printKey(ctx, addTable(db, a[0]));
     }},
    {"rename-table", "TABLE NAME", 2, 2,
     [](const Context&, archive::Connection& db, const QStringList& a) {
         renameTable(db, table(readDesign(db), a[0]).key, a[1]);
     }},
    {"drop-table", "TABLE", 1, 1,
     [](const Context&, archive::Connection& db, const QStringList& a) {
         dropTable(db, table(readDesign(db), a[0]).key);
     }},
    {"add-field", "TABLE NAME TYPE [SIZE]", 3, 4,
     [](const Context& ctx, archive::Connection& db, const QStringList& a) {
         // The type and size are read first, so a bad one is refused before the design is read.
         const FieldKind kind = kindArgument(a[2]);
         const std::optional<int> size = sizeArgument(a, 3);
         printKey(ctx, addField(db, table(readDesign(db), a[0]).key, a[1], kind, size));
     }},
    {"rename-field", "TABLE FIELD NAME", 3, 3,
     [](const Context&, archive::Connection& db, const QStringList& a) {
         FieldChange change;
         change.name = a[2];
         changeField(db, field(readDesign(db), a[0], a[1]).key, change);
     }},
    {"alter-field", "TABLE FIELD TYPE [SIZE]", 3, 4,
     [](const Context&, archive::Connection& db, const QStringList& a) {
         FieldChange change;
         change.type = kindArgument(a[2]);
         change.size = sizeArgument(a, 3);
         changeField(db, field(readDesign(db), a[0], a[1]).key, change);
     }},
    {"drop-field", "TABLE FIELD", 2, 2,
     [](const Context&, archive::Connection& db, const QStringList& a) {
         dropField(db, field(readDesign(db), a[0], a[1]).key);
     }},
    {"link-field", "TABLE FIELD TARGET", 3, 3,
     [](const Context&, archive::Connection& db, const QStringList& a) {
         // One reading of the design serves both the target and the field.
         const Design d = readDesign(db);
         FieldChange change;
         change.link = linkTarget(d, a[2]);
         changeField(db, field(d, a[0], a[1]).key, change);
     }},
    {"add-query", "NAME [--folder FOLDER]", 1, 3,
     [](const Context& ctx, archive::Connection& db, const QStringList& a) {
         addFunctionCommand(ctx, db, a, FunctionKind::Query);
     }},
    {"add-links", "NAME [--folder FOLDER]", 1, 3,
     [](const Context& ctx, archive::Connection& db, const QStringList& a) {
         addFunctionCommand(ctx, db, a, FunctionKind::Links);
     }},
    {"add-profile", "NAME", 1, 1,
     [](const Context& ctx, archive::Connection& db, const QStringList& a) {
         printKey(ctx, addProfile(db, a[0]));
     }},
    {"profile-field", "PROFILE TABLE.FIELD on|off", 3, 3,
     [](const Context&, archive::Connection& db, const QStringList& a) {
         // Checked here because the call below takes every word other than "on" as off.
         if (a[2] != QLatin1String("on") && a[2] != QLatin1String("off"))
             throw InputError(QStringLiteral("profile-field ends with on or off, not \"%1\".").arg(a[2]));
         const Design d = readDesign(db);
         const qint64 profile = pick(pointers(d.profiles), a[0], "profile", "profiles").key;
         setFieldInProfile(db, profile, dottedField(d, a[1]).key, a[2] == QLatin1String("on"));
     }},
    {"show", "", 0, 0,
     [](const Context& ctx, archive::Connection& db, const QStringList&) {
         ctx.print(designText(readDesign(db)));
     }},
};

} // namespace

int designCommand(const Context& ctx)
{
    if (ctx.args.isEmpty())
        throw UsageError(QStringLiteral("The design command needs a subcommand."));
    const QString name = ctx.args.front();
    const QStringList args = ctx.args.mid(1);
    for (const Subcommand& s : kSubcommands) {
        if (name != QLatin1String(s.name))
            continue;
        // Tested before the archive is opened, so a wrong count does not create a missing archive
        // file.
        if (args.size() < s.minArgs || args.size() > s.maxArgs)
            throw UsageError(
                QStringLiteral("design %1 takes %2.")
                    .arg(name, *s.arguments ? QLatin1String(s.arguments) : QLatin1String("nothing more")));
        std::unique_ptr<archive::Connection> db = ctx.openArchive();
        try {
            s.run(ctx, *db, args);
        } catch (const Refused& e) {
            // Turns a refused change into bad input with exit code 2; other errors pass on to
            // cli::run.
            throw InputError(e.message());
        }
        return kExitOk;
    }
    throw UsageError(QStringLiteral("Unknown design subcommand: %1").arg(name));
}

} // namespace cli
