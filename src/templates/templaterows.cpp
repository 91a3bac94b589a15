/*
 * Turns the rows of a template query into tree records. The constructor resolves the column names
 * to indexes once, and read() then takes the values of whatever row the query stands on by those
 * indexes. read() makes no check of its own, so complete() must have answered true before it is
 * called.
 */
#include "templates/templaterows.h"

#include "archive/query.h"

#include <QFileInfo>

namespace dv {

TemplateRowColumns::TemplateRowColumns(const archive::Query& rows)
    : m_id(rows.fieldIndex(QStringLiteral("ID_Template"))),
      m_parent(rows.fieldIndex(QStringLiteral("ID_Parent"))),
      m_name(rows.fieldIndex(QStringLiteral("Template_Name"))),
      m_file(rows.fieldIndex(QStringLiteral("Template_FileName"))),
      m_readOnly(rows.fieldIndex(QStringLiteral("Template_ReadOnly"))),
      m_flag(rows.fieldIndex(QStringLiteral("Template")))
{
}

bool TemplateRowColumns::complete() const
{
    return m_id >= 0 && m_parent >= 0 && m_name >= 0 && m_file >= 0 && m_readOnly >= 0 && m_flag >= 0;
}

TTreeData TemplateRowColumns::read(const archive::Query& row) const
{
    TTreeData d;
    d.ID = qint32(row.field(m_id).asInteger());
    d.ID_Parent = qint32(row.field(m_parent).asInteger());
    d.Name = row.field(m_name).asString();
    d.FileName = row.field(m_file).asString();
    d.Template = qint32(row.field(m_flag).asInteger());
    d.ReadOnly = qint32(row.field(m_readOnly).asInteger());
    return d;
}

bool templateFileExists(const QString& fileName, const TemplatePathResolver& resolvePath)
{
    // Settled before the resolver is asked, so a resolver is not called with an empty name.
    if (fileName.isEmpty())
        return false;
    // A folder of that name is no template file.
    return QFileInfo(resolvePath ? resolvePath(fileName) : fileName).isFile();
}

} // namespace dv
