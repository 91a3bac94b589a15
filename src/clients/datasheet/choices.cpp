/*
 * Turns the key of a linked field into the text and key pairs of its drop-down. choicesFor looks
 * up the link's table and field name, and the table name picks the source: a stored query, a link
 * list file or the rows of a table. The first two go through queryChoices and linkListChoices,
 * which can also be called directly.
 */
#include "clients/datasheet/choices.h"

#include "archive/catalogue.h"
#include "archive/query.h"
#include "common/stringlist.h"

#include <QFile>
#include <QFileInfo>

namespace dv::datasheet {
namespace {

const QString kQueryTable = QStringLiteral("Query");
const QString kLinksTable = QStringLiteral("Links");

// Gives the first column of the first row, or an empty string without rows; choicesFor takes an
// empty table or field name as no source.
QString firstText(archive::Connection& db, const char* statement, qint64 fieldId)
{
    archive::Query q(db);
    q.setSql(QString::fromLatin1(statement));
    q.setParam(QStringLiteral("ID_Field"), fieldId);
    q.open();
    return q.eof() ? QString() : q.field(0).asString();
}

} // namespace

QList<Choice> queryChoices(archive::Connection& db, const QString& queryText)
{
    QList<Choice> out;
    archive::Query q(db);
    try {
        q.setSql(queryText);
        q.open();
    } catch (const archive::DbError&) {
        return out;
    }
    // Exactly "ID": a column spelt otherwise is shown, not taken as the key.
    int keyColumn = -1;
    for (int c = 0; c < q.fieldCount(); ++c)
        if (q.columns()[c].name == QLatin1String("ID"))
            keyColumn = c;
    for (q.first(); !q.eof(); q.next()) {
        Choice choice;
        // Each shown column adds a blank and its text: the columns ID 7, Ada, Rome give " Ada
        // Rome" with key 7, leading blank included.
        for (int c = 0; c < q.fieldCount(); ++c)
            if (c != keyColumn)
                choice.text += u' ' + q.field(c).asString();
        choice.key = keyColumn < 0 ? qint64(0) : q.field(keyColumn).asInteger();
        out.append(choice);
    }
    return out;
}

QList<Choice> linkListChoices(const QString& linkText)
{
    QList<Choice> out;
    const QString fileName = linkText.trimmed();
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return out;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    StringList lines;
    lines.setText(QString::fromUtf8(file.readAll()));
    for (int i = 0; i < lines.count(); ++i)
        out.append({lines.at(i), qint64(0)});
    return out;
}

QList<Choice> choicesFor(archive::Connection& db, qint64 linkFieldId)
{
    const QString table = firstText(db, archive::SqlSelectFieldTableName, linkFieldId);
    const QString field = firstText(db, archive::SqlSelectFieldName, linkFieldId);
    if (table.isEmpty() || field.isEmpty())
        return {};
    // Both special names are tested before the general case, which would select from a table
    // called Query or Links.
    if (table == kQueryTable)
        return queryChoices(db, firstText(db, archive::SqlSelectQueryForChoices, linkFieldId));
    if (table == kLinksTable)
        return linkListChoices(firstText(db, archive::SqlSelectLinkForChoices, linkFieldId));

    QList<Choice> out;
    archive::Query q(db);
    // SQL parameters cannot stand for identifiers, so both names are filled into the statement
    // text; it yields the key first, then the text.
    q.setSql(archive::fillStatement(archive::SqlSelectLinkRows, {field, table}));
    q.open();
    out.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next())
        out.append({q.field(1).asString(), q.field(0).asInteger()});
    return out;
}

} // namespace dv::datasheet
