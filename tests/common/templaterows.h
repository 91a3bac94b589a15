#pragma once

// A Templates row with every column given (a NULL file name too), as the library and documents
// tests lay out their templates.

#include "../archive/archivefixture.h"

inline qint64 addTemplateRow(FreshArchive& fixture, const QString& name, qint64 parent, int flag,
                             const QVariant& fileName = QVariant(), int readOnly = 0)
{
    const qint64 id = archive::NextKey(*fixture.db, QStringLiteral("ID_Template"));
    fixture.exec(archive::SqlInsertTemplate, {{"ID_Template", id},
                                              {"ID_Parent", parent},
                                              {"Template_Name", name},
                                              {"Template_FileName", fileName},
                                              {"Template_ReadOnly", readOnly},
                                              {"Template", flag}});
    return id;
}
