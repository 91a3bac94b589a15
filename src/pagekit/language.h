#pragma once

#include <QLocale>
#include <QString>

namespace dv {

// The user's language as the old language identifiers give it: primary language in the low ten bits,
// the country's sub-language above (de_DE 1031, de_AT 3079, ru_RU 1049, en_US 1033). 0 for a locale
// that has none.
int languageId(const QLocale& locale);

// The help file for a language identifier, compared whole: 1031 BasePath + "_DEU.html", 1049
// BasePath + "_RUS.html", any other BasePath + ".html".
QString helpFileFor(const QString& basePath, int languageId);

} // namespace dv
