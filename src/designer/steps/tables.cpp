/*
 * Adds, renames, changes and drops user tables and their fields, keeping the real table columns
 * and the catalogue rows in step within one transaction. Each step reads the design afresh, looks
 * up its target by key, checks the input and then runs catalogue statements filled with names and
 * keys. The type table at the centre of the file translates between the type box, the column types
 * in statements and the types reported for existing columns. Field changes use it to decide
 * whether a column has to be altered at all.
 */
#include "designer/steps/tables.h"

#include "archive/catalogue.h"
#include "archive/keys.h"
#include "designer/steps/design.h"
#include "designer/steps/names.h"
#include "designer/steps/step.h"

namespace dv::design {

namespace {

// Names become placeholders of the statement, so they must match its parameter names exactly; only
// values are passed this way, while table and column names go through fill.
archive::ParamList params(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    archive::ParamList p;
    for (const auto& [name, value] : values)
        p.set(QString::fromLatin1(name), value);
    return p;
}

QString fill(const char* statement, const QStringList& values)
{
    return archive::fillStatement(statement, values);
}

// The result points into d, so the caller must keep the design in a variable for as long as it
// uses the table.
const TableInfo& existingTable(const Design& d, qint64 key)
{
    const TableInfo* t = d.table(key);
    if (!t)
        throw Refused(QStringLiteral("There is no table with the key %1.").arg(key));
    return *t;
}

// As with existingTable, the reference is valid only while d lives.
const FieldInfo& existingField(const Design& d, qint64 key)
{
    const FieldInfo* f = d.field(key);
    if (!f)
        throw Refused(QStringLiteral("There is no field of a table with the key %1.").arg(key));
    return *f;
}

// Returning means the target is acceptable: 0 (no link), a field, or a query or link list that is
// not a folder. Folders share the lookup with the items, so they are refused explicitly.
void checkLinkTarget(const Design& d, qint64 target)
{
    if (target == 0 || d.field(target))
        return;
    for (const FunctionKind kind : {FunctionKind::Query, FunctionKind::Links}) {
        if (const FunctionInfo* f = d.function(kind, target)) {
            if (!f->folder)
                return;
            throw Refused(QStringLiteral("The key %1 names the folder %2: a field takes its choices from a "
                                         "field, a query or a link list.")
                              .arg(target)
                              .arg(f->name));
        }
    }
    throw Refused(QStringLiteral("There is no field, query or link list with the key %1.").arg(target));
}

// The new column type of a change, or none when the column keeps its type.
std::optional<QString> changedType(const FieldInfo& f, const FieldChange& change)
{
    // A chosen type decides alone, even if it equals the present one: Text without a size becomes
    // VARCHAR(250), whatever size the column had.
    if (change.type)
        return columnTypeText(*change.type, change.size);
    if (!change.size)
        return std::nullopt;
    const std::optional<FieldKind> kind = fieldKindOf(f.column.type);
    // A size without a type cannot be applied to a column outside the six types, so it is passed
    // over and the column stays as declared.
    if (!kind)
        return std::nullopt;
    if (*kind != FieldKind::Text)
        throw Refused(QStringLiteral("The field %1.%2 is of type %3, which has no size.")
                          .arg(f.tableName, f.name, QString::fromLatin1(fieldType(*kind).shown)));
    return columnTypeText(FieldKind::Text, change.size);
}

// Renames by adding a column, copying the values and dropping the old one, so the copy has to come
// before the drop. The catalogue follows once the columns are in place. f must still carry the old
// name, which the copy, the drop and the title statement all use.
void renameColumn(archive::Connection& db, const FieldInfo& f, const QString& name)
{
    // Checked before the first statement, since there would be no declared type to add and no
    // values to copy.
    if (!f.hasColumn)
        throw archive::DbError(
            QStringLiteral("The table %1 has no column %2 for its field.").arg(f.tableName, f.name));
    // The copy takes the declared type as it is, also one the type box does not know; a type change
    // comes after, where the stored values are converted or the change refused.
    db.execute(fill(archive::SqlAddColumn, {f.tableName, name, f.column.declared}));
    db.execute(fill(archive::SqlCopyColumn, {f.tableName, name, f.name}));
    db.execute(fill(archive::SqlDropColumn, {f.tableName, f.name}));
    db.execute(QString::fromLatin1(archive::SqlRenameField),
               params({{"Field_Name", name}, {"ID_Field", f.key}}));
    db.execute(QString::fromLatin1(archive::SqlRenameTitles),
               params({{"Title", name}, {"ID_Field", f.key}, {"Field_Name", f.name}}));
}

} // namespace

// The entries must stand in the order of FieldKind, because fieldType uses the enum value as
// index: Float is 3 and finds the fourth entry. A new kind needs its entry at the same position.
const QVector<FieldTypeInfo>& fieldTypes()
{
    static const QVector<FieldTypeInfo> types = {
        {FieldKind::Text, "Text", "VARCHAR", archive::FieldType::WideString},
        {FieldKind::Integer, "Integer", "LONG", archive::FieldType::Integer},
        {FieldKind::YesNo, "Yes/No", "BIT", archive::FieldType::Boolean},
        {FieldKind::Float, "Float", "DOUBLE", archive::FieldType::Float},
        {FieldKind::DateTime, "DateTime", "DATETIME", archive::FieldType::DateTime},
        {FieldKind::Memo, "Memo", "LONGCHAR", archive::FieldType::Memo},
    };
    return types;
}

const FieldTypeInfo& fieldType(FieldKind kind)
{
    return fieldTypes().at(int(kind));
}

std::optional<FieldKind> fieldKindNamed(const QString& shown)
{
    for (const FieldTypeInfo& t : fieldTypes())
        if (shown.compare(QLatin1String(t.shown), Qt::CaseInsensitive) == 0)
            return t.kind;
    return std::nullopt;
}

// The reverse lookup, by the type reported for an existing column. Callers must handle the empty
// result, which means the column cannot be described by the type box.
std::optional<FieldKind> fieldKindOf(archive::FieldType reported)
{
    for (const FieldTypeInfo& t : fieldTypes())
        if (t.reported == reported)
            return t.kind;
    return std::nullopt;
}

// Text with 30 gives VARCHAR(30), Text without a size VARCHAR(250), and Integer without a size
// LONG. Text with 0 or 256 is refused, and so is Integer with any size.
QString columnTypeText(FieldKind kind, std::optional<int> size)
{
    const QString column = QString::fromLatin1(fieldType(kind).column);
    if (kind != FieldKind::Text) {
        if (size)
            throw Refused(QStringLiteral("Only a Text field has a size; %1 has none.")
                              .arg(QLatin1String(fieldType(kind).shown)));
        return column;
    }
    const int n = size.value_or(kTextSizeNew);
    if (n < kTextSizeMin || n > kTextSizeMax)
        throw Refused(QStringLiteral("The size of a Text field is %1 to %2 characters, not %3.")
                          .arg(kTextSizeMin)
                          .arg(kTextSizeMax)
                          .arg(n));
    return column + u'(' + QString::number(n) + u')';
}

qint64 addTable(archive::Connection& db, const QString& name)
{
    qint64 key = 0;
    runStep(db, Rebuilds::No, [&] {
        checkTableName(db, name);
        // The key is needed before the table exists, because the create statement takes it as well
        // as the catalogue row.
        key = archive::NextKey(db, QStringLiteral("ID_Table"));
        db.execute(fill(archive::SqlCreateTable, {name, QString::number(key)}));
        db.execute(QString::fromLatin1(archive::SqlInsertTable),
                   params({{"ID_Table", key}, {"Table_Name", name}}));
    });
    return key;
}

// The table is copied under the new name and the old one dropped, which is why the step runs as a
// rebuild with foreign keys off.
void renameTable(archive::Connection& db, qint64 table, const QString& name)
{
    runStep(db, Rebuilds::Yes, [&] {
        const Design d = readDesign(db);
        const TableInfo& t = existingTable(d, table);
        // An unchanged name ends the step without a statement. This test must precede the one that
        // ignores case, which would refuse it.
        if (name == t.name)
            return;
        if (name.compare(t.name, Qt::CaseInsensitive) == 0)
            throw Refused(QStringLiteral("The table %1 cannot be renamed to %2: the archive does not tell "
                                         "names apart by case.")
                              .arg(t.name, name));
        checkTableName(db, name);
        const QString key = QString::number(t.key);
        db.execute(fill(archive::SqlCopyTable, {name, t.name}));
        // The constraint statements for the old and the new table are filled with the same table
        // key. Either may fail without ending the rename, but the copy, the drop and the catalogue
        // update may not.
        runIgnoringFailure(db, fill(archive::SqlDropConstraint, {t.name, key}));
        db.execute(fill(archive::SqlDropOldTable, {t.name}));
        runIgnoringFailure(db, fill(archive::SqlAddConstraint, {name, key}));
        db.execute(QString::fromLatin1(archive::SqlRenameTable),
                   params({{"Table_Name", name}, {"ID_Table", t.key}}));
    });
}

void dropTable(archive::Connection& db, qint64 table)
{
    // The catalogue rows go through the cascades, so foreign keys stay on; the one table rebuilt
    // here (for its constraint) is a user table, which no relation points at.
    runStep(db, Rebuilds::No, [&] {
        const Design d = readDesign(db);
        const TableInfo& t = existingTable(d, table);
        runIgnoringFailure(db, fill(archive::SqlDropConstraint, {t.name, QString::number(t.key)}));
        db.execute(fill(archive::SqlDropTable, {t.name}));
        db.execute(QString::fromLatin1(archive::SqlDeleteTable), params({{"ID_Table", t.key}}));
    });
}

qint64 addField(archive::Connection& db, qint64 table, const QString& name, FieldKind kind,
                std::optional<int> size)
{
    // Built ahead of the transaction, so a wrong size is refused before the archive is touched.
    const QString type = columnTypeText(kind, size);
    qint64 key = 0;
    runStep(db, Rebuilds::No, [&] {
        const Design d = readDesign(db);
        const TableInfo& t = existingTable(d, table);
        checkFieldName(db, t.name, name);
        key = archive::NextKey(db, QStringLiteral("ID_Field"));
        db.execute(fill(archive::SqlAddColumn, {t.name, name, type}));
        db.execute(QString::fromLatin1(archive::SqlInsertField),
                   params({{"ID_Field", key}, {"ID_Table", t.key}, {"Field_Name", name}}));
        // Profile 0 holds every field, so a new field is entered there at once, at the end and
        // with its name as title.
        db.execute(QString::fromLatin1(archive::SqlInsertOrder),
                   params({{"ID_Profile", 0},
                           {"ID_Field", key},
                           {"ID_Order", archive::NextOrder(db, 0)},
                           {"Title", name}}));
    });
    return key;
}

void changeField(archive::Connection& db, qint64 field, const FieldChange& change)
{
    // Decided from the request alone, before the design is read: foreign keys must be switched
    // before the transaction, so a type that turns out to be unchanged still runs as a rebuild.
    const Rebuilds rebuilds = change.type || change.size ? Rebuilds::Yes : Rebuilds::No;
    runStep(db, rebuilds, [&] {
        const Design d = readDesign(db);
        // A copy, not a reference, because the name is updated below after a rename.
        FieldInfo f = existingField(d, field);
        // The type and the link target are checked before the first write.
        const std::optional<QString> type = changedType(f, change);
        if (change.link)
            checkLinkTarget(d, *change.link);
        if (change.name && *change.name != f.name) {
            if (change.name->compare(f.name, Qt::CaseInsensitive) == 0)
                throw Refused(QStringLiteral("The field %1.%2 cannot be renamed to %3: the archive does not "
                                             "tell names apart by case.")
                                  .arg(f.tableName, f.name, *change.name));
            checkFieldName(db, f.tableName, *change.name);
            renameColumn(db, f, *change.name);
            // From here on the column has the new name, and the type change below must address it
            // by that. The declared type stays valid, as the rename took it over.
            f.name = *change.name;
        }
        // Resizing a VARCHAR(30) column to 30 yields the same text, so no alteration is run; case
        // does not count as a difference.
        if (type && type->compare(f.column.declared, Qt::CaseInsensitive) != 0) {
            try {
                db.execute(fill(archive::SqlAlterColumn, {f.tableName, f.name, *type}));
            } catch (const archive::ArchiveBusy&) {
                // Passed on unchanged, so that a busy archive is not reported as a value the type
                // cannot take.
                throw;
            } catch (const archive::DbError& e) {
                // The engine names the value the new type cannot take.
                throw Refused(e.message());
            }
        }
        if (change.link)
            db.execute(QString::fromLatin1(archive::SqlSetFieldLink),
                       params({{"ID_FieldLink", *change.link}, {"ID_Field", f.key}}));
    });
}

void dropField(archive::Connection& db, qint64 field)
{
    runStep(db, Rebuilds::No, [&] {
        const Design d = readDesign(db);
        const FieldInfo& f = existingField(d, field);
        // The column goes before the catalogue row; if either statement throws, neither change is
        // committed.
        db.execute(fill(archive::SqlDropColumn, {f.tableName, f.name}));
        db.execute(QString::fromLatin1(archive::SqlDeleteField), params({{"ID_Field", f.key}}));
    });
}

} // namespace dv::design
