#pragma once

// Conversions between the stored forms of the old engine and Qt values.

#include "archive/daynumber.h"
#include "archive/engine.h"

namespace archive {

// The data layer's kind for a declared column type (VARCHAR(n), LONG, BIT, ...); size for VARCHAR(n).
FieldType fieldTypeFromDeclared(const QString& declared, int* size = nullptr);

// A stored cell as the data layer shows it as text (see Field::asString).
QString displayText(const QVariant& cell, FieldType type);

} // namespace archive
