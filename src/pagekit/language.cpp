/*
 * Turns a locale into a Windows language number and that number into the name of a help file. The
 * two functions share no state; the result of the first fits the second, and a locale missing from
 * the table travels as 0 to the plain ".html" file.
 */
#include "pagekit/language.h"

namespace dv {
namespace {

struct LanguageEntry
{
    QLocale::Language language;
    QLocale::Territory territory;
    int id;
};

// The identifiers of the languages the program's users are likely to have.
constexpr LanguageEntry languageTable[] = {
    {QLocale::German, QLocale::Germany, 0x0407},        {QLocale::German, QLocale::Switzerland, 0x0807},
    {QLocale::German, QLocale::Austria, 0x0C07},        {QLocale::German, QLocale::Luxembourg, 0x1007},
    {QLocale::German, QLocale::Liechtenstein, 0x1407},  {QLocale::Russian, QLocale::Russia, 0x0419},
    {QLocale::Russian, QLocale::Moldova, 0x0819},       {QLocale::English, QLocale::UnitedStates, 0x0409},
    {QLocale::English, QLocale::UnitedKingdom, 0x0809}, {QLocale::English, QLocale::Australia, 0x0C09},
    {QLocale::English, QLocale::Canada, 0x1009},        {QLocale::English, QLocale::NewZealand, 0x1409},
    {QLocale::English, QLocale::Ireland, 0x1809},       {QLocale::French, QLocale::France, 0x040C},
    {QLocale::French, QLocale::Belgium, 0x080C},        {QLocale::French, QLocale::Canada, 0x0C0C},
    {QLocale::French, QLocale::Switzerland, 0x100C},    {QLocale::Italian, QLocale::Italy, 0x0410},
    {QLocale::Spanish, QLocale::Spain, 0x0C0A},         {QLocale::Dutch, QLocale::Netherlands, 0x0413},
    {QLocale::Polish, QLocale::Poland, 0x0415},         {QLocale::Czech, QLocale::CzechRepublic, 0x0405},
    {QLocale::Ukrainian, QLocale::Ukraine, 0x0422},     {QLocale::Belarusian, QLocale::Belarus, 0x0423},
    {QLocale::Kazakh, QLocale::Kazakhstan, 0x043F},
};

} // namespace

// Language and territory must both match; there is no fallback to the language alone. German in
// Belgium, for example, runs through the whole table and gives 0.
int languageId(const QLocale& locale)
{
    for (const LanguageEntry& e : languageTable) {
        if (e.language == locale.language() && e.territory == locale.territory())
            return e.id;
    }
    return 0;
}

QString helpFileFor(const QString& basePath, int languageId)
{
    // The two cases are the table's 0x0407 and 0x0419 in decimal. Swiss German, 0x0807 or 2055,
    // therefore takes the default branch.
    switch (languageId) {
    case 1031:
        return basePath + QStringLiteral("_DEU.html");
    case 1049:
        return basePath + QStringLiteral("_RUS.html");
    default:
        return basePath + QStringLiteral(".html");
    }
}

} // namespace dv
