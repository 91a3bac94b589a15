/*
 * Turns the owner's answer into the argument arrays of the filling macros, and values into Basic
 * text. distribute sorts the answer's lines into the lists of FillValues; the array functions then
 * empty those lists through one shared loop, consume, to which each passes its own way of building
 * an item. mergeFormFields works in the other direction: it adds what the document reports to the
 * list that formFieldArray later empties, so it must run first to affect the fill.
 */
#include "wordhost/filling.h"

#include "common/error.h"

#include <QFileInfo>

namespace wordhost {

bool FillValues::isEmpty() const
{
    return BookMarkValues.isEmpty() && FormFieldValues.isEmpty() && TableValues.isEmpty() &&
           LinkValues.isEmpty();
}

void FillValues::clear()
{
    BookMarkValues.clear();
    FormFieldValues.clear();
    TableValues.clear();
    LinkValues.clear();
}

namespace filling {

namespace {

const QString kTab = QStringLiteral("%TAB%");
const QString kCr = QStringLiteral("%CR%");

// The item for one line; an empty QVariant leaves its place empty.
using ItemMaker = std::function<QVariant(const QString& name, const QString& value)>;

// The count is taken before lines are removed, so array size and header keep the original number.
// With a=1, a=2, b=3 the header holds 3 and places 1 to 3 are filled; with a=1, =x, b=2 it still
// holds 3, but only place 1 is filled and the last two lines stay in the list.
QVariantList consume(dv::StringList& values, int itemSize, const ItemMaker& make)
{
    const int n = values.count();
    QVariantList outer(n + 1);
    QVariantList header(itemSize);
    header[0] = n;
    outer[0] = header;
    int position = 1;
    while (!values.isEmpty() && !values.name(0).isEmpty()) {
        const QString name = values.name(0);
        outer[position++] = make(name, values.valueFromIndex(0));
        values.removeName(name);
    }
    return outer;
}

bool isExistingFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace

void distribute(const dv::StringList& answer, FillValues& values)
{
    for (int i = 0; i < answer.count(); ++i) {
        switch (answer.object(i) & 0xff) {
        case FillValue:
            values.BookMarkValues.append(answer.at(i));
            values.FormFieldValues.append(answer.at(i));
            break;
        case FillTable:
            values.TableValues.append(answer.at(i));
            break;
        case FillLinks:
            values.LinkValues.append(answer.at(i));
            break;
        default:
            break;
        }
    }
}

QString bookmarkText(const QString& value)
{
    QString text = value;
    text.replace(kTab, QStringLiteral("\t"));
    text.replace(kCr, QStringLiteral("\r\n"));
    return text;
}

QString formFieldText(const QString& value)
{
    QString text = value;
    text.remove(kTab);
    text.remove(kCr);
    return text;
}

QVariantList bookmarkArray(dv::StringList& values)
{
    return consume(values, 3, [](const QString& name, const QString& value) {
        return QVariant(QVariantList{name, bookmarkText(value), QVariant()});
    });
}

QVariantList tableArray(dv::StringList& values)
{
    return consume(values, 2, [](const QString& name, const QString& value) {
        return QVariant(QVariantList{name, bookmarkText(value)});
    });
}

QVariantList linkArray(dv::StringList& values, const std::function<bool(const QString&)>& exists)
{
    const auto fileExists = exists ? exists : isExistingFile;
    // Shared by the items through the reference capture, while QVariant(files) stores a copy for
    // each item. Place 0 is the count. For "a;b;c" with b missing the item gets [2, c, a]; a
    // following item with the single file d gets [1, d], because the resize for its first file
    // cuts off the older entries.
    QVariantList files(2);
    return consume(values, 2, [&](const QString& name, const QString& value) {
        const QStringList names = value.split(QLatin1Char(';'));
        int h = 1;
        for (qsizetype j = names.size() - 1; j >= 0; --j) {
            if (names[j].isEmpty() || !fileExists(names[j]))
                continue;
            files.resize(h + 1);
            files[h] = QFileInfo(names[j]).absoluteFilePath();
            ++h;
        }
        files[0] = h - 1;
        return QVariant(QVariantList{name, QVariant(files)});
    });
}

QVariantList formFieldArray(dv::StringList& values)
{
    return consume(values, 2, [](const QString& name, const QString& value) {
        QVariant key = name;
        if (name.contains(QLatin1String("Index"))) {
            bool ok = false;
            // "Index3" gives the integer 3 as key instead of the text; "IndexA" gives an empty
            // place, though consume still removes its line.
            const int position = name.mid(5).toInt(&ok);
            if (!ok)
                return QVariant();
            key = position;
        }
        return QVariant(QVariantList{key, formFieldText(value)});
    });
}

int mergeFormFields(const QVariant& answer, dv::StringList& formFieldValues)
{
    const auto noArray = [] {
        return dv::Error(QStringLiteral("The macro template did not report the document's form fields "
                                        "(GetFormFields gave no answer). Check the macro template."));
    };
    if (answer.typeId() != QMetaType::QVariantList)
        throw noArray();
    const QVariantList fields = answer.toList();
    if (fields.isEmpty() || fields[0].typeId() != QMetaType::QVariantList || fields[0].toList().isEmpty())
        throw noArray();
    bool ok = false;
    const int m = fields[0].toList().at(0).toInt(&ok);
    // The loop below reads places 1 to m without another range check, so m = 2 needs an array of
    // at least 3 places. m = 0 is accepted and merges nothing.
    if (!ok || m < 0 || m >= fields.size())
        throw noArray();
    for (int i = 1; i <= m; ++i) {
        // A place that holds no list turns into an empty one and fails the size check. Fields
        // merged before the throw stay in formFieldValues.
        const QVariantList field = fields[i].toList();
        if (field.size() < 2)
            throw noArray();
        const QString name = field[0].toString();
        if (!formFieldValues.value(name).isEmpty())
            continue;
        formFieldValues.setValue(name, field[1].toString());
    }
    return m;
}

QString documentFunctionCode(const QString& name, const QString& value)
{
    const auto escaped = [](QString piece) { return piece.replace(QLatin1Char('"'), QLatin1String("\"\"")); };
    // Each piece is cut before its quotes are doubled, so a doubled pair is never split over two
    // lines. 600 characters give q = 2 and pieces of 255, 255 and 90; exactly 255 give q = 1 and a
    // second, empty piece.
    const qsizetype q = value.size() / 255;
    QString literal = escaped(value.left(q == 0 ? value.size() : 255));
    for (qsizetype j = 1; j <= q; ++j)
        literal += QStringLiteral("\" + _ \n\"") + escaped(value.mid(255 * j, 255));
    return QStringLiteral("Public Function ") + name + QStringLiteral("()\n") + name + QStringLiteral("=\"") +
           literal + QStringLiteral("\"\nEnd Function\n");
}

QString joinedTies(const dv::StringList& ties)
{
    QString joined = ties.text();
    joined.replace(QLatin1String("\r\n"), QLatin1String(";"));
    return joined;
}

QString tiesText(const QString& joined)
{
    QString text = joined;
    text.replace(QLatin1Char(';'), QLatin1String("\r\n"));
    return text;
}

bool answerAsBoolean(const QVariant& answer)
{
    if (answer.typeId() == QMetaType::Bool)
        return answer.toBool();
    const QString text = answer.toString().trimmed();
    bool isNumber = false;
    // Numbers are tried first, so "-1" is true and "0" is false. An invalid or empty answer is
    // neither a number nor "true" and counts as false.
    const double number = text.toDouble(&isNumber);
    if (isNumber)
        return number != 0;
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace filling

} // namespace wordhost
