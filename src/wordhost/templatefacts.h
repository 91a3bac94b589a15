#pragma once

// What a template file (or a document made from one) says of itself, read from its package
// without the office: the generated functions BookMarksList and DocReadOnly as the office would
// answer them (the function in ThisDocument first, else the user-defined property), the modules
// of its Standard library and the procedures of ThisDocument, where the host looks for hooks.

#include "wordhost/templateties.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace wordhost {

struct TemplateFacts
{
    TemplateFunctions functions;
    // The procedures of module ThisDocument; none for the Word formats, which keep no macros.
    QStringList ownProcedures;

    // The After… hooks among ownProcedures, as the host would call them.
    QStringList hooks() const;
};

// Throws dv::Error when the package cannot be read, and when a generated function is no plain
// text the office would give without running Basic (the office then answers for it).
TemplateFacts readTemplateFacts(const QByteArray& bytes, const QString& fileName);

// The value of a Basic function that returns text literals only ("a" + _ "b"); nothing when the
// procedure is anything else.
std::optional<QString> literalFunctionValue(const QString& procedureText, const QString& name);

} // namespace wordhost
