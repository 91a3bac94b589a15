#pragma once

// Conversions between the stored forms of the old engine and Qt values.

#include "archive/engine.h"

#include <QDateTime>

namespace archive {

// Dates are stored as days since 30 December 1899, the fraction being the time of day.
double toDayNumber(const QDateTime& dt);
double toDayNumber(const QDate& d);
QDateTime fromDayNumber(double days);

// The data layer's kind for a declared column type (VARCHAR(n), LONG, BIT, ...); size for VARCHAR(n).
FieldType fieldTypeFromDeclared(const QString& declared, int* size = nullptr);

// A stored cell as the data layer shows it as text (see Field::asString).
QString displayText(const QVariant& cell, FieldType type);

} // namespace archive
