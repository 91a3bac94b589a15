#pragma once

// Reading the rows of SqlSelectTemplates into template records, as the template tree, the documents
// tree and the template picker all do.

#include "trees/treerecords.h"

#include <QString>
#include <functional>

namespace archive {
class Query;
}

namespace dv {

// The statement's columns, looked up once for the rows to come.
class TemplateRowColumns
{
public:
    explicit TemplateRowColumns(const archive::Query& rows);
    // ID_Template, ID_Parent, Template_Name, Template_FileName, Template_ReadOnly and Template are all there.
    bool complete() const;
    // The current row's template or folder.
    TTreeData read(const archive::Query& row) const;

private:
    int m_id;
    int m_parent;
    int m_name;
    int m_file;
    int m_readOnly;
    int m_flag;
};

// Where the office host looks for a template file stored under that name (a bare name is looked for
// in the program's folder): the host's own rule, handed in by the page that owns the host.
using TemplatePathResolver = std::function<QString(const QString& fileName)>;

// The template's file is there where the host will look for it. False for an empty name.
bool templateFileExists(const QString& fileName, const TemplatePathResolver& resolvePath);

} // namespace dv
