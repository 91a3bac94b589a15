#pragma once

// Steps on user tables and their fields. Each checks its input (Refused names what is wrong) and
// runs its statements as one transaction.

#include "archive/engine.h"

#include <optional>

namespace dv::design {

// The six field types of the type box, in its order.
enum class FieldKind
{
    Text,
    Integer,
    YesNo,
    Float,
    DateTime,
    Memo,
};

struct FieldTypeInfo
{
    FieldKind kind;
    const char* shown;           // as the type box shows it
    const char* column;          // the column type in statements (Text adds its size)
    archive::FieldType reported; // the kind the data layer reports for such a column
};

inline constexpr int kTextSizeMin = 1;
inline constexpr int kTextSizeMax = 255;
inline constexpr int kTextSizeNew = 250;

const QVector<FieldTypeInfo>& fieldTypes();
const FieldTypeInfo& fieldType(FieldKind kind);
// As the type box shows it, without regard to case.
std::optional<FieldKind> fieldKindNamed(const QString& shown);
// The type box's entry for a column; none for a column of a type outside the six.
std::optional<FieldKind> fieldKindOf(archive::FieldType reported);
// The column type of a statement, VARCHAR(30) or LONG. A Text field without a size gets the size
// of a new field; a size out of range, or a size for another type, is refused.
QString columnTypeText(FieldKind kind, std::optional<int> size = std::nullopt);

// Returns the new table's key.
qint64 addTable(archive::Connection& db, const QString& name);
void renameTable(archive::Connection& db, qint64 table, const QString& name);
// The table's fields, their profile entries and choices go with it.
void dropTable(archive::Connection& db, qint64 table);

// Returns the new field's key; the field is appended to the profile All.
qint64 addField(archive::Connection& db, qint64 table, const QString& name, FieldKind kind,
                std::optional<int> size = std::nullopt);

// What the field editor changes in one Save; what is not set stays.
struct FieldChange
{
    std::optional<QString> name;
    // The type box's choice. Without it, a size resizes a Text column; a column of a type outside
    // the six keeps its declared type.
    std::optional<FieldKind> type;
    std::optional<int> size;
    std::optional<qint64> link; // a field, query or link list to take choices from; 0 for none
};
void changeField(archive::Connection& db, qint64 field, const FieldChange& change);
// The field's values, profile entries and choices go with it.
void dropField(archive::Connection& db, qint64 field);

} // namespace dv::design
