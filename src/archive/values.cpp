/*
 * Maps the column types written in table definitions to the data layer's field kinds, and turns
 * stored cells into text for the user. The two meet in the field kind: the type worked out from a
 * declaration decides how a cell is read later, so a number in a date column comes out as a date
 * and in a yes/no column as True or False. Neither function keeps any state.
 */
#include "archive/values.h"

#include "common/dateformats.h"

#include <QLocale>
#include <cmath>

namespace archive {

FieldType fieldTypeFromDeclared(const QString& declared, int* size)
{
    // Case and outer blanks don't count. Apart from the three text prefixes below, the whole word
    // must match, so any other type with a length or suffix ends as Unknown.
    const QString t = declared.trimmed().toUpper();
    if (size)
        *size = 0;
    if (t.startsWith(QLatin1String("VARCHAR")) || t.startsWith(QLatin1String("TEXT")) ||
        t.startsWith(QLatin1String("CHAR"))) {
        const int open = t.indexOf(QLatin1Char('('));
        const int close = t.indexOf(QLatin1Char(')'));
        if (size && open > 0 && close > open)
            *size = t.mid(open + 1, close - open - 1).trimmed().toInt();
        // Text without a usable length counts as 255: VARCHAR(40) gives 40, while VARCHAR and
        // VARCHAR(x) give 255. Other kinds leave size at 0.
        if (size && *size == 0)
            *size = 255;
        return FieldType::WideString;
    }
    if (t == QLatin1String("LONG") || t == QLatin1String("INTEGER") || t == QLatin1String("INT") ||
        t == QLatin1String("BYTE") || t == QLatin1String("SHORT") || t == QLatin1String("SMALLINT") ||
        t == QLatin1String("COUNTER"))
        return FieldType::Integer;
    if (t == QLatin1String("BIT") || t == QLatin1String("YESNO") || t == QLatin1String("LOGICAL"))
        return FieldType::Boolean;
    if (t == QLatin1String("DOUBLE") || t == QLatin1String("FLOAT") || t == QLatin1String("REAL") ||
        t == QLatin1String("SINGLE") || t == QLatin1String("CURRENCY"))
        return FieldType::Float;
    if (t == QLatin1String("DATETIME") || t == QLatin1String("DATE") || t == QLatin1String("TIME"))
        return FieldType::DateTime;
    if (t == QLatin1String("LONGCHAR") || t == QLatin1String("MEMO") || t == QLatin1String("LONGTEXT"))
        return FieldType::Memo;
    if (t == QLatin1String("LONGBINARY") || t == QLatin1String("BLOB") || t == QLatin1String("IMAGE"))
        return FieldType::Binary;
    return FieldType::Unknown;
}

static QString numberText(double v)
{
    QLocale loc = QLocale::system();
    // Fifteen digits hide binary rounding, so 0.1 + 0.2 reads as 0.3 with the system's decimal
    // sign.
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc.toString(v, 'g', 15);
}

QString displayText(const QVariant& cell, FieldType type)
{
    if (cell.isNull())
        return QString();
    switch (type) {
    case FieldType::Boolean: {
        bool ok = false;
        const double v = cell.toDouble(&ok);
        // Only text that is no number is shown as it stands; any number but 0 is True, so -1 and 1
        // read alike.
        if (ok || cell.typeId() != QMetaType::QString)
            return v != 0 ? QStringLiteral("True") : QStringLiteral("False");
        return cell.toString();
    }
    case FieldType::DateTime: {
        bool ok = false;
        const double v = cell.toDouble(&ok);
        if (!ok)
            return cell.toString();
        const std::optional<Moment> m = toMoment(v);
        if (!m) // no date: the number is shown as it is stored
            return numberText(v);
        // Whole days are tested before the time of day, so a stored 0 shows as a date and 0.5 as a
        // time alone.
        if (m->msecs == 0)
            return dv::dateformats::shortDateText(m->date);
        if (std::trunc(v) == 0) // a time of day alone
            return dv::dateformats::shortTimeText(m->time());
        return dv::dateformats::shortDateTimeText(QDateTime(m->date, m->time()));
    }
    case FieldType::Binary:
        return QString::fromUtf8(cell.toByteArray());
    default:
        break;
    }
    switch (cell.typeId()) {
    case QMetaType::Double:
        return numberText(cell.toDouble());
    case QMetaType::QByteArray:
        return QString::fromUtf8(cell.toByteArray());
    default:
        return cell.toString();
    }
}

} // namespace archive
