#pragma once

// The records that tree nodes carry: plain objects with public fields, one kind per family of trees.

#include "archive/engine.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <variant>

namespace dv {

// Client trees (TreeClients, TreeUtilsClients).
struct TTreeClientData
{
    qint32 ID = 0;
    qint32 ID_Parent = 0;
    QString Name; // as read when the node was made; renaming changes the caption only
    qint32 Client = 0;
};

// Template tree, documents tree, template picker.
struct TTreeData
{
    qint32 ID_Document = 0;
    qint32 ID = 0;
    qint32 ID_Parent = 0;
    QString Name;
    QString FileName;
    qint32 Template = 0;
    qint32 ReadOnly = 0;
};

// Database tree and functions tree.
struct TTreeDBData
{
    QString TableName;
    QString Name;
    archive::FieldType FieldType = archive::FieldType::Unknown;
    int FieldSize = 0;
    qint32 ID = 0;
    qint32 ID_Table = 0;
    qint32 ID_FieldLink = 0;
    qint32 ID_Parent = 0;
    qint32 Dir = 0;
    QString QueryText;
    QString LinkText;
    bool Loaded = false;
};

using TreeRecord = std::variant<TTreeClientData, TTreeData, TTreeDBData>;

// Nodes hold their record through a shared pointer: a copied node (a moved subtree, the Utils
// destination tree) carries the very same record object, and the record lives while any node does.
using TreeRecordPtr = std::shared_ptr<TreeRecord>;

template <class R> TreeRecordPtr makeRecord(R record)
{
    return std::make_shared<TreeRecord>(std::move(record));
}

// The key that lookups match: ID of every kind of record.
inline qint32 recordKey(const TreeRecord& r)
{
    return std::visit([](const auto& d) { return d.ID; }, r);
}

inline qint32 recordParentKey(const TreeRecord& r)
{
    return std::visit([](const auto& d) { return d.ID_Parent; }, r);
}

inline const QString& recordName(const TreeRecord& r)
{
    return std::visit([](const auto& d) -> const QString& { return d.Name; }, r);
}

} // namespace dv
