/*
 * Adds, renames, edits and removes stored queries, link lists and their folders, and appends paths
 * to a link list's text. Each change to the archive runs inside runStep, where the design is read
 * afresh if the step depends on existing items, and a request that does not fit it ends in a
 * Refused before anything is written. An item consists of a Fields row, a placement row in its
 * tree and, unless it is a folder, a text row, tied together by one ID_Field. The kind picks the
 * tree, the reserved table and the statements.
 */
#include "designer/steps/functions.h"

#include "archive/catalogue.h"
#include "archive/keys.h"
#include "designer/steps/names.h"
#include "designer/steps/step.h"

namespace dv::design {

namespace {

QString kindName(FunctionKind kind)
{
    return kind == FunctionKind::Query ? QStringLiteral("query") : QStringLiteral("link list");
}

// Shared by addFunction and addFolder. The caption is checked before the step begins, since that
// needs no look at the archive.
qint64 addEntry(archive::Connection& db, FunctionKind kind, const QString& name, qint64 folder, bool dir,
                const QString& text)
{
    checkCaption(dir ? QStringLiteral("folder") : kindName(kind), name);
    qint64 key = 0;
    runStep(db, Rebuilds::No, [&] {
        // The root of the tree is no stored item, so it is accepted without a lookup. Any other
        // parent must exist in the tree of the same kind and be a folder.
        if (folder != functionRoot(kind)) {
            const FunctionInfo* f = readDesign(db).function(kind, folder);
            if (!f || !f->folder)
                throw Refused(
                    QStringLiteral("There is no %1 folder with the key %2.")
                        .arg(kind == FunctionKind::Query ? QStringLiteral("query") : QStringLiteral("link"))
                        .arg(folder));
        }
        // Drawn inside the step and after the checks, so a refused request takes no key. The
        // variable lives outside the lambda to be returned at the end.
        key = archive::NextKey(db, QStringLiteral("ID_Field"));
        archive::ParamList p;
        p.set(QStringLiteral("ID_Field"), key);
        p.set(QStringLiteral("ID_Table"), functionTable(kind));
        p.set(QStringLiteral("Field_Name"), name);
        db.execute(QString::fromLatin1(archive::SqlInsertField), p);
        // The parameter list is reused for the next statement and must not carry over names from
        // the last one.
        p.clear();
        p.set(QStringLiteral("ID_Field"), key);
        p.set(QStringLiteral("ID_Parent"), folder);
        p.set(QStringLiteral("Dir"), dir ? 1 : 0);
        db.execute(QString::fromLatin1(kind == FunctionKind::Query ? archive::SqlInsertQueryPlace
                                                                   : archive::SqlInsertLinkPlace),
                   p);
        // Leaves the lambda, not addEntry: a folder gets no text row, but its key is still
        // returned.
        if (dir)
            return;
        p.clear();
        p.set(QStringLiteral("ID_Field"), key);
        // An invalid QVariant is bound as NULL, so an empty text does not end up as an empty
        // string.
        const QVariant value = text.isEmpty() ? QVariant() : QVariant(text);
        if (kind == FunctionKind::Query) {
            p.set(QStringLiteral("Query"), value);
            db.execute(QString::fromLatin1(archive::SqlInsertQueryText), p);
        } else {
            p.set(QStringLiteral("Link"), value);
            db.execute(QString::fromLatin1(archive::SqlInsertLinkText), p);
        }
    });
    return key;
}

// The reference points into d, so callers keep their Design in a named variable for as long as
// they use the result.
const FunctionInfo& existingFunction(const Design& d, FunctionKind kind, qint64 key)
{
    const FunctionInfo* f = d.function(kind, key);
    if (!f)
        throw Refused(
            QStringLiteral("There is no %1 or folder with the key %2.").arg(kindName(kind)).arg(key));
    return *f;
}

} // namespace

void renameFunction(archive::Connection& db, FunctionKind kind, qint64 key, const QString& name)
{
    runStep(db, Rebuilds::No, [&] {
        const Design d = readDesign(db);
        const FunctionInfo& f = existingFunction(d, kind, key);
        // Checked after the lookup because the message says "folder" or the kind, which depends on
        // the item found.
        checkCaption(f.folder ? QStringLiteral("folder") : kindName(kind), name);
        archive::ParamList p;
        p.set(QStringLiteral("Field_Name"), name);
        p.set(QStringLiteral("ID_Field"), key);
        db.execute(QString::fromLatin1(archive::SqlRenameField), p);
    });
}

void setFunctionText(archive::Connection& db, FunctionKind kind, qint64 key, const QString& text)
{
    runStep(db, Rebuilds::No, [&] {
        const Design d = readDesign(db);
        const FunctionInfo& f = existingFunction(d, kind, key);
        // Refused here because addEntry makes no text row for folders.
        if (f.folder)
            throw Refused(QStringLiteral("The folder %1 holds no text.").arg(f.name));
        archive::ParamList p;
        p.set(kind == FunctionKind::Query ? QStringLiteral("Query") : QStringLiteral("Link"),
              text.isEmpty() ? QVariant() : QVariant(text));
        p.set(QStringLiteral("ID_Field"), key);
        db.execute(QString::fromLatin1(kind == FunctionKind::Query ? archive::SqlUpdateQueryText
                                                                   : archive::SqlUpdateLinkText),
                   p);
    });
}

void dropFunction(archive::Connection& db, FunctionKind kind, qint64 key)
{
    runStep(db, Rebuilds::No, [&] {
        const Design d = readDesign(db);
        const FunctionInfo& f = existingFunction(d, kind, key);
        // Looks for any item whose parent is this key. One child is enough to refuse, so no entry
        // is left pointing to a missing folder.
        for (const FunctionInfo& other : d.functions(kind))
            if (other.parent == key)
                throw Refused(QStringLiteral("The folder %1 is not empty.").arg(f.name));
        archive::ParamList p;
        p.set(QStringLiteral("ID_Field"), key);
        db.execute(QString::fromLatin1(archive::SqlDeleteField), p);
    });
}

qint64 addFunction(archive::Connection& db, FunctionKind kind, const QString& name, qint64 folder,
                   const QString& text)
{
    return addEntry(db, kind, name, folder, false, text);
}

qint64 addFolder(archive::Connection& db, FunctionKind kind, const QString& name, qint64 folder)
{
    return addEntry(db, kind, name, folder, true, QString());
}

QString appendLinkEntry(const QString& text, const QString& path)
{
    // A single CRLF anywhere in the text decides for CRLF; otherwise a plain line feed is used.
    const QString breakText =
        text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    // Splitting at the line feed and cutting a trailing carriage return lets texts with either
    // line ending, or both, be compared line by line.
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (lines.contains(path, Qt::CaseSensitive))
        return text;
    if (text.isEmpty())
        return path;
    // A break is added unless the text already ends with one: "a\r\nb" and "c" give "a\r\nb\r\nc",
    // while "a\n" and "b" give "a\nb".
    return text + (text.endsWith(u'\n') ? QString() : breakText) + path;
}

} // namespace dv::design
