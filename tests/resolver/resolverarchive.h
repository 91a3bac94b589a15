/*
 * Seeds a new archive in the constructor, so that a test only adds its own query or link list and
 * asks for it by key. The Person table gets a row for Smith and none for Jones, which gives the
 * tests a client without an answer, while Items has rows for both. The field keys collected here
 * and the keys that addQuery and addLinkList return are all ID_Field values, so a request names
 * each of the three in the same form. setValue changes a row that must already exist, so a new
 * Person row has to be inserted first.
 */
#pragma once

// An archive with two clients in a folder, user tables with values, and helpers that store
// queries and link lists as the designer does.

#include "../archive/archivefixture.h"

struct ResolverArchive : FreshArchive
{
    qint64 folder = 0;
    qint64 smith = 0;
    qint64 jones = 0;
    QHash<QString, qint64> keys; // field name -> ID_Field

    ResolverArchive()
    {
        folder = addClient(QStringLiteral("Folder"), 0, 0);
        // The folder has to exist first, because its key is handed to both clients as their
        // parent.
        smith = addClient(QStringLiteral("Smith"), folder);
        jones = addClient(QStringLiteral("Jones"), folder);

        const QStringList person = {QStringLiteral("Surname"),  QStringLiteral("Born"),
                                    QStringLiteral("Married"),  QStringLiteral("Amount"),
                                    QStringLiteral("Children"), QStringLiteral("Notes")};
        QList<qint64> personKeys;
        addUserTable(QStringLiteral("Person"),
                     {{person[0], QStringLiteral("VARCHAR(50)")},
                      {person[1], QStringLiteral("DATETIME")},
                      {person[2], QStringLiteral("BIT")},
                      {person[3], QStringLiteral("DOUBLE")},
                      {person[4], QStringLiteral("LONG")},
                      {person[5], QStringLiteral("LONGCHAR")}},
                     &personKeys);
        // Pairs names and keys by position, so person must list the fields in the order of the
        // column definitions above.
        for (int i = 0; i < person.size(); ++i)
            keys.insert(person[i], personKeys[i]);

        // Creates Smith's only row in Person through its first column; the setValue calls below
        // then fill the other columns of that row.
        db->execute(archive::fillStatement(archive::SqlInsertValue,
                                           {QStringLiteral("Person"), QStringLiteral("Surname")}),
                    list({{"ID", smith}, {"FieldValue", QStringLiteral("Smith")}}));
        setValue(QStringLiteral("Born"), smith, QDate(1980, 5, 17));
        setValue(QStringLiteral("Married"), smith, true);
        // The fraction makes the decimal sign of the answer visible.
        setValue(QStringLiteral("Amount"), smith, 2.5);
        setValue(QStringLiteral("Children"), smith, 3);
        setValue(QStringLiteral("Notes"), smith, QStringLiteral("first\r\nsecond"));

        // Several rows per client, for queries that return tables.
        QList<qint64> itemKeys;
        addUserTable(QStringLiteral("Items"),
                     {{QStringLiteral("Pos"), QStringLiteral("LONG")},
                      {QStringLiteral("Col1"), QStringLiteral("VARCHAR(20)")},
                      {QStringLiteral("Col2"), QStringLiteral("VARCHAR(20)")},
                      {QStringLiteral("Price"), QStringLiteral("DOUBLE")}},
                     &itemKeys);
        // The prices add up to 1.5 + 2 + 10 + 4 = 17.5, which the summing query in the resolver
        // test expects.
        addItem(smith, 1, QStringLiteral("a"), QStringLiteral("b"), 1.5);
        addItem(smith, 2, QStringLiteral("c"), QStringLiteral("d"), 2);
        addItem(smith, 3, QStringLiteral("e"), QStringLiteral("f"), 10);
        // This value looks like a macro itself, so a query that returns it shows what happens to
        // percent signs in results.
        addItem(jones, 1, QStringLiteral("x"), QStringLiteral("p%X%q"), 4);
    }

    void setValue(const QString& column, qint64 client, const QVariant& value)
    {
        db->execute(archive::fillStatement(archive::SqlUpdateValue, {QStringLiteral("Person"), column}),
                    list({{"FieldValue", value}, {"ID", client}}));
    }

    void addItem(qint64 client, int pos, const QString& c1, const QString& c2, double price)
    {
        exec("INSERT INTO Items (ID,Pos,Col1,Col2,Price) VALUES (:ID,:Pos,:Col1,:Col2,:Price)",
             {{"ID", client}, {"Pos", pos}, {"Col1", c1}, {"Col2", c2}, {"Price", price}});
    }

    // A query (text given) or a query folder (no text) under the top of the query tree.
    qint64 addQuery(const QString& name, const std::optional<QString>& text, bool folder = false)
    {
        const qint64 f = archive::NextKey(*db, QStringLiteral("ID_Field"));
        // The field row goes in before the place row: a place whose ID_Field has no field is
        // refused by the foreign key.
        exec(archive::SqlInsertField, {{"ID_Field", f}, {"ID_Table", 1000000}, {"Field_Name", name}});
        exec(archive::SqlInsertQueryPlace, {{"ID_Field", f}, {"ID_Parent", 0}, {"Dir", folder ? 1 : 0}});
        // No value writes no text row at all. A null QString still counts as a given text and
        // writes a row, which makes a query without text different from a query folder.
        if (text)
            exec(archive::SqlInsertQueryText, {{"ID_Field", f}, {"Query", *text}});
        return f;
    }

    // Works like addQuery with the statements for links, but has no folder form, so Dir is always
    // 0.
    qint64 addLinkList(const QString& name, const std::optional<QString>& text)
    {
        const qint64 f = archive::NextKey(*db, QStringLiteral("ID_Field"));
        exec(archive::SqlInsertField, {{"ID_Field", f}, {"ID_Table", 2000000}, {"Field_Name", name}});
        exec(archive::SqlInsertLinkPlace, {{"ID_Field", f}, {"ID_Parent", 0}, {"Dir", 0}});
        if (text)
            exec(archive::SqlInsertLinkText, {{"ID_Field", f}, {"Link", *text}});
        return f;
    }
};
