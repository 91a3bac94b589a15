#include "designer/steps/tiesfile.h"

#include "wordhost/zipreader.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace dv::design {

namespace {

const QString kFunction = QStringLiteral("BookMarksList");
// A template larger than this is read no further; its ties are not counted.
constexpr qint64 kMaxTemplateSize = 64 << 20;

// The text of the first element of that name (with that attribute value, when one is given).
std::optional<QString> elementText(const QByteArray& xml, const QString& element,
                                   const QString& attribute = {}, const QString& value = {})
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != element)
            continue;
        if (!attribute.isEmpty() && reader.attributes().value(attribute) != value)
            continue;
        return reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return std::nullopt;
}

QList<qint64> keysOfTies(const QString& joined)
{
    QList<qint64> keys;
    for (const QString& tie :
         joined.split(QRegularExpression(QStringLiteral("[;\r\n]")), Qt::SkipEmptyParts)) {
        const qsizetype eq = tie.indexOf(u'=');
        if (eq <= 0)
            continue;
        bool ok = false;
        const qint64 key = tie.mid(eq + 1).trimmed().toLongLong(&ok);
        if (ok)
            keys.append(key);
    }
    return keys;
}

// The function in the Basic module when there is one, else the document property, as the host
// reads a template's ties.
QString tiesOfPackage(const QByteArray& bytes)
{
    if (const auto module =
            wordhost::zip::readEntry(bytes, QStringLiteral("Basic/Standard/ThisDocument.xml"))) {
        if (const auto source = elementText(*module, QStringLiteral("module")))
            if (const auto value = basicFunctionValue(*source, kFunction))
                return *value;
    }
    if (const auto meta = wordhost::zip::readEntry(bytes, QStringLiteral("meta.xml")))
        if (const auto value =
                elementText(*meta, QStringLiteral("user-defined"), QStringLiteral("meta:name"), kFunction))
            return *value;
    if (const auto custom = wordhost::zip::readEntry(bytes, QStringLiteral("docProps/custom.xml")))
        if (const auto value =
                elementText(*custom, QStringLiteral("property"), QStringLiteral("name"), kFunction))
            return *value;
    return QString();
}

} // namespace

std::optional<QString> basicFunctionValue(const QString& source, const QString& name)
{
    const QRegularExpression start(QStringLiteral("^\\s*(?:(?:Public|Private)\\s+)?Function\\s+%1\\b")
                                       .arg(QRegularExpression::escape(name)),
                                   QRegularExpression::CaseInsensitiveOption |
                                       QRegularExpression::MultilineOption);
    const QRegularExpressionMatch found = start.match(source);
    if (!found.hasMatch())
        return std::nullopt;
    const QRegularExpression end(QStringLiteral("^\\s*End\\s+Function\\b"),
                                 QRegularExpression::CaseInsensitiveOption |
                                     QRegularExpression::MultilineOption);
    const QRegularExpressionMatch ending = end.match(source, found.capturedEnd());
    const QString body =
        source.mid(found.capturedEnd(),
                   (ending.hasMatch() ? ending.capturedStart() : source.size()) - found.capturedEnd());
    // Literals are "..." with a doubled quote for a quote; Basic has no other escapes.
    QString value;
    bool inside = false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == u'"') {
            if (inside && i + 1 < body.size() && body.at(i + 1) == u'"') {
                value += u'"';
                ++i;
            } else {
                inside = !inside;
            }
        } else if (inside) {
            value += c;
        } else if (c == u'\'') {
            // A comment runs to the end of its line.
            while (i + 1 < body.size() && body.at(i + 1) != u'\n')
                ++i;
        }
    }
    return value;
}

std::optional<QList<qint64>> tiedKeysOfFile(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxTemplateSize)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // A package that has no manifest of either kind is no template this can read.
    if (!wordhost::zip::readEntry(bytes, QStringLiteral("META-INF/manifest.xml")) &&
        !wordhost::zip::readEntry(bytes, QStringLiteral("[Content_Types].xml")))
        return std::nullopt;
    return keysOfTies(tiesOfPackage(bytes));
}

} // namespace dv::design
