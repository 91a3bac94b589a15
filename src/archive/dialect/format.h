#pragma once

// Format(value, pattern) as the old engine wrote values: named formats ("Short Date", "Currency",
// ...) in the locale's manner, and patterns of dates (dd.mm.yyyy hh:nn:ss), numbers (#,##0.00)
// and texts (@, <, >).

#include <QLocale>
#include <QString>
#include <optional>

namespace archive::dialect::format {

struct Value
{
    enum Kind
    {
        Null,
        Number,
        Text,
    };
    Kind kind = Null;
    double number = 0;
    bool integer = false;
    QString text;
};

// nullopt for NULL, unless the pattern has a section for it.
std::optional<QString> format(const Value& value, const QString& pattern, int firstDay, int firstWeek,
                              const QLocale& locale);

} // namespace archive::dialect::format
