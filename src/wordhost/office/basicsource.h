#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Text operations on the source of a Basic module: finding, removing and adding procedures.
// A procedure runs from its Sub/Function/Property line to its End line; comments above it are not
// part of it. Names compare without regard to case, as Basic does.
namespace office::basic {

struct Span
{
    int firstLine = 0; // zero-based
    int lineCount = 0;
};

std::optional<Span> findProcedure(const QString& source, const QString& name);
QStringList procedureNames(const QString& source);
// The procedure's lines, or an empty text when the module has none of that name.
QString procedureText(const QString& source, const QString& name);
// The source without the procedure; the same source when there is none of that name.
QString removeProcedure(const QString& source, const QString& name);
// The source with the procedure text appended at its end, separated by a line break.
QString addProcedure(const QString& source, const QString& procedure);

} // namespace office::basic
