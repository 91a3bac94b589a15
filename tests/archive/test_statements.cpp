// The fixed statements and the designer's table definitions on a real archive.

#include "archivefixture.h"

#include <QRegularExpression>

using namespace archive;

namespace {

// An archive with a folder and two clients, a template with a document, a user table of two fields,
// a query and a link list, and a second profile.
struct Seeded : FreshArchive
{
    // The table's ID as addUserTable returned it. The data rows below count on it being 1, as in
    // ID_Table=1 and the constraint name C_1.
    qint64 table = 0;
    Seeded()
    {
        // The order of these three calls fixes the IDs the tests spell out: Folder is 1, Smith is
        // 2 and Jones is 3, both under parent 1.
        const qint64 folder = addClient("Folder", 0, 0);
        addClient("Smith", folder);
        addClient("Jones", folder);
        const qint64 t = addTemplate("Letter");
        // The document belongs to client 2, so the "documents" row asks for ID=2.
        addDocument(2, t, "Letter - 1");
        table = addUserTable("Persons", {{"Surname", "VARCHAR(30)"}, {"Age", "LONG"}}); // fields 1, 2
        // The ID of a row in Persons is the ID of a client. The relation C_1 refuses a row without
        // one, so the clients have to be added first.
        db->execute("INSERT INTO Persons (ID,Surname,Age) VALUES (2,'Smith',40)");
        db->execute("INSERT INTO Persons (ID,Surname,Age) VALUES (3,'Jones',35)");
        // Field 3 has 1000000 as its table ID and gets a place and a text in the query tree; field
        // 4 has 2000000 and gets the same in the link tree. Neither counts as a column of Persons,
        // so "table fields" expects fields 1 and 2 alone.
        exec(SqlInsertField, {{"ID_Field", 3}, {"ID_Table", 1000000}, {"Field_Name", "$Adults"}});
        exec(SqlInsertQueryPlace, {{"ID_Field", 3}, {"ID_Parent", 0}, {"Dir", 0}});
        exec(SqlInsertQueryText, {{"ID_Field", 3}, {"Query", "SELECT ID FROM Persons WHERE Age>18"}});
        exec(SqlInsertField, {{"ID_Field", 4}, {"ID_Table", 2000000}, {"Field_Name", "Annexes"}});
        exec(SqlInsertLinkPlace, {{"ID_Field", 4}, {"ID_Parent", 0}, {"Dir", 0}});
        exec(SqlInsertLinkText, {{"ID_Field", 4}, {"Link", "a.odt\r\nb.odt"}});
        // Client 2 has link 3 chosen for field 1, which is the 3 that the "choice" row reads back.
        exec(SqlInsertChoice, {{"ID", 2}, {"ID_Field", 1}, {"ID_Link", 3}});
        exec(SqlInsertProfile, {{"ID_Profile", 1}, {"Profile_Name", "Short"}});
        // Profile 1 holds field 2 alone. Surname stands in profile 0 but not here, so a query on
        // Orders for field 1 finds a single title.
        exec(SqlInsertOrder, {{"ID_Profile", 1}, {"ID_Field", 2}, {"ID_Order", 1}, {"Title", "Age"}});
        // The counters stand where the rows above put them.
        exec("UPDATE Sequence SET ID_Field=4, ID_Profile=1");
    }

    // Gives the CREATE TABLE text that SQLite keeps for the table, in which the tests look for
    // constraint names or which they compare whole before and after a change. The name is put into
    // the SQL unescaped, so it must be a plain one without quotes.
    QString definition(const QString& t)
    {
        return scalar("SELECT sql FROM sqlite_master WHERE type='table' AND name='" + t + "'").toString();
    }
    // Lists the columns in table order, so a comparison also notices a column that moved.
    QStringList columnNames(const QString& t)
    {
        QStringList n;
        for (const Column& c : db->tableColumns(t))
            n << c.name;
        return n;
    }
};

// A plausible value for every parameter name the catalogue uses.
QVariant sampleValue(const QString& name)
{
    // The values point at seeded rows where they can: ID 2 is Smith, table 1 is Persons, field 1
    // is Surname. The statements thus meet real keys rather than missing ones.
    static const QMap<QString, QVariant> values = {{"ID", 2},
                                                   {"ID_Parent", 1},
                                                   {"Name", "New"},
                                                   {"Client", 1},
                                                   {"ID_Template", 1},
                                                   {"Template_Name", "T"},
                                                   {"Template_FileName", ""},
                                                   {"Template_ReadOnly", 0},
                                                   {"Template", 1},
                                                   {"ID_Document", 1},
                                                   {"Document_Name", "D"},
                                                   {"Document_Date", QDate(2026, 1, 2)},
                                                   {"ID_Table", 1},
                                                   {"Table_Name", "Persons"},
                                                   {"ID_Field", 1},
                                                   {"Field_Name", "Surname"},
                                                   {"ID_Profile", 1},
                                                   {"Profile_Name", "P"},
                                                   {"ID_Order", 1},
                                                   {"Title", "Surname"},
                                                   {"Dir", 0},
                                                   {"Query", "SELECT 1"},
                                                   {"Link", "x.odt"},
                                                   {"ID_FieldLink", 0},
                                                   {"FieldValue", "v"},
                                                   {"ID_Link", 1}};
    // The map's own lookup is case-sensitive, so the keys are walked and compared without case;
    // "id_field" finds the entry for "ID_Field".
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    // A name the map lacks gets an invalid QVariant. A new parameter in the catalogue needs an
    // entry above to be tried with a real value.
    return {};
}

} // namespace

// Each test builds its own archive, so the tests can run alone or in another order. The functions
// ending in _data fill the table from which Qt Test runs the function of the same name once per
// row.
class TestStatements : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyFixedStatementRuns();
    void readingStatementsGiveTheirRows_data();
    void readingStatementsGiveTheirRows();
    void renameTableTheDesignersWay();
    void renameColumnByAddCopyDrop();
    void changeColumnType_data();
    void changeColumnType();
    void typeChangeKeepsWhatNamesTheColumn_data();
    void typeChangeKeepsWhatNamesTheColumn();
    void conversionServesOnlyTheTypeChange();
    void constraintsDropAndAdd();
    void copyClientRowMapsByName();
};

// Walks the catalogue and checks that SQLite accepts each statement with its parameters bound;
// what the statements return is left to the next test.
void TestStatements::everyFixedStatementRuns()
{
    // Each statement without "%" holes, on its own fresh archive, with a value for each parameter.
    for (int i = 0; i < kCatalogueSize; ++i) {
        const QString text = QString::fromLatin1(kCatalogue[i].text);
        // A statement with holes is no valid SQL until fillStatement has put names or numbers into
        // it. Several of these run in the tests further down.
        if (text.contains("%s") || text.contains("%d"))
            continue;
        // Built anew on each pass, because a statement that deletes or renames would otherwise
        // change what the next one finds.
        Seeded a;
        ParamList p;
        // Captures the name without its colon, so ":ID_Field" gives "ID_Field". A parameter that
        // occurs twice is simply set twice to the same value.
        const QRegularExpression param(":(\\w+)");
        for (auto m = param.globalMatch(text); m.hasNext();) {
            const QString name = m.next().captured(1);
            p.set(name, sampleValue(name));
        }
        try {
            // Statements that write go through select() as well. The result is dropped, since the
            // test asks only whether an error is thrown.
            a.db->select(text, p);
        } catch (const DbError& e) {
            // The sample keys are mostly taken already, so an insert may collide. A UNIQUE or
            // FOREIGN KEY error counts as a pass because SQLite had to compile the statement and
            // bind its values before it could meet the constraint.
            const bool expected =
                QString(kCatalogue[i].name).startsWith("SqlInsert") &&
                (e.message().contains("UNIQUE") || e.message().contains("FOREIGN KEY")); // seeded keys
            QVERIFY2(expected, qPrintable(QString(kCatalogue[i].name) + ": " + e.message()));
        }
    }
}

void TestStatements::readingStatementsGiveTheirRows_data()
{
    QTest::addColumn<QString>("sql");
    // Written as "name=number" pairs joined by ";", for example "ID=2;ID_Field=1"; empty for a
    // statement without parameters.
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("expected"); // rows joined by "|", columns by ","
    // The last cell is 0 for the folder, which was added with a third argument of 0, and 1 for the
    // two clients added without it.
    QTest::newRow("clients") << SqlSelectClients << ""
                             << "1,0,Folder,0|2,1,Smith,1|3,1,Jones,1";
    // 46375 is a day number counted from 1899-12-30, here 2026-12-19. The two commas at the end
    // stand for two more columns whose cells are empty.
    QTest::newRow("documents") << SqlSelectClientDocuments << "ID=2"
                               << "1,2,1,Letter - 1,46375,,";
    QTest::newRow("count templates") << SqlCountTemplates << ""
                                     << "1";
    // The fixture inserts only "Short"; profile 0, "All", is there beforehand.
    QTest::newRow("profiles") << SqlSelectProfiles << ""
                              << "0,All|1,Short";
    QTest::newRow("user tables") << SqlSelectUserTables << ""
                                 << "1,Persons";
    QTest::newRow("table fields") << SqlSelectTableFields << "ID_Table=1"
                                  << "1,Surname|2,Age";
    QTest::newRow("field table") << SqlSelectFieldTableName << "ID_Field=2"
                                 << "Persons";
    // Age is expected before Surname although its field ID is the higher one, so the sequence of
    // the rows is tested too.
    QTest::newRow("profile fields") << SqlSelectProfileFields << "ID_Profile=0"
                                    << "Persons,Age,2,0,Age,2|Persons,Surname,1,0,Surname,1";
    QTest::newRow("query tree") << SqlSelectQueryTree << ""
                                << "3,0,0,$Adults";
    QTest::newRow("link tree") << SqlSelectLinkTree << ""
                               << "4,0,0,Annexes";
    QTest::newRow("filter queries") << SqlSelectFilterQueries << ""
                                    << "$Adults,3";
    // The text comes back as one cell with its CR LF intact; the statement does not split it into
    // links.
    QTest::newRow("link text") << SqlSelectLinkText << "ID_Field=4"
                               << "a.odt\r\nb.odt";
    // This row and the next ask for the neighbours of a place in profile 0: before order 2 stands
    // Surname with 1, after order 1 stands Age with 2.
    QTest::newRow("order before") << SqlSelectOrderBefore << "ID_Order=2;ID_Profile=0"
                                  << "1,1";
    QTest::newRow("order after") << SqlSelectOrderAfter << "ID_Order=1;ID_Profile=0"
                                 << "2,2";
    QTest::newRow("choice") << SqlSelectChoice << "ID=2;ID_Field=1"
                            << "3";
    // The values fill the holes from left to right: column, table and client ID. No parameter is
    // left to bind, so params is empty.
    QTest::newRow("value") << fillStatement(SqlSelectValue, {"Surname", "Persons", "3"}) << ""
                           << "3,Jones";
    QTest::newRow("link rows") << fillStatement(SqlSelectLinkRows, {"Age", "Persons"}) << ""
                               << "2,40|3,35";
}

void TestStatements::readingStatementsGiveTheirRows()
{
    QFETCH(QString, sql);
    QFETCH(QString, params);
    QFETCH(QString, expected);
    Seeded a;
    ParamList p;
    // "ID=2;ID_Field=1" sets two numbers. An empty text sets nothing, because empty parts are
    // skipped. Values go through toLongLong, so a text value in a data row would arrive as 0.
    for (const QString& kv : params.split(';', Qt::SkipEmptyParts))
        p.set(kv.section('=', 0, 0), kv.section('=', 1).toLongLong());
    const RowSet r = a.db->select(sql, p);
    QStringList rows;
    for (int i = 0; i < r.rowCount(); ++i) {
        QStringList cells;
        // Each column goes into the text, so an extra, missing or reordered column fails the
        // comparison. A NULL reads as an empty cell.
        for (int c = 0; c < r.columns.size(); ++c)
            cells << r.at(i, c).toString();
        rows << cells.join(',');
    }
    QCOMPARE(rows.join('|'), expected);
}

// Renames Persons to Clients2 in the designer's steps: copy the table, drop the old relation, drop
// the old table, add the relation to the copy, then correct the entry in Tables.
void TestStatements::renameTableTheDesignersWay()
{
    Seeded a;
    // Relations are named C_ and the table's ID. The ID stays the same through the rename, so the
    // same key serves the old table and the new one.
    const QString key = QString::number(a.table);
    // The new name comes first and the source second. This has to run before the old table is
    // dropped, as the copy is then the only place that holds the rows.
    a.db->execute(fillStatement(SqlCopyTable, {"Clients2", "Persons"}));
    // An error here is passed over: the old table goes away in the next step in any case.
    try {
        a.db->execute(fillStatement(SqlDropConstraint, {"Persons", key}));
    } catch (const DbError&) {
    }
    a.db->execute(fillStatement(SqlDropOldTable, {"Persons"}));
    try {
        a.db->execute(fillStatement(SqlAddConstraint, {"Clients2", key}));
    } catch (const DbError&) {
        // the copy carries the relation already
    }
    // Until this runs, the archive's own list still gives the table its old name. The entry is
    // found by ID.
    a.exec(SqlRenameTable, {{"Table_Name", "Clients2"}, {"ID_Table", a.table}});

    QVERIFY(!a.db->tableExists("Persons"));
    QCOMPARE(a.columnNames("Clients2"), QStringList({"ID", "Surname", "Age"}));
    const auto cols = a.db->tableColumns("Clients2");
    // VARCHAR(30) and LONG must survive the copy as types and size, not merely as column names.
    QCOMPARE(cols[1].type, FieldType::WideString);
    QCOMPARE(cols[1].size, 30);
    QCOMPARE(cols[2].type, FieldType::Integer);
    QCOMPARE(a.select("SELECT ID,Surname,Age FROM Clients2 ORDER BY ID").rowCount(), 2);
    // The name may stand in quotes or bare. The space after the bare form keeps C_1 from matching
    // a longer name such as C_10.
    QVERIFY2(a.definition("Clients2").contains("CONSTRAINT \"C_" + key + "\"") ||
                 a.definition("Clients2").contains("CONSTRAINT C_" + key + " "),
             qPrintable(a.definition("Clients2")));
    // The relation still cascades and is still enforced; the length rule is kept.
    a.exec(SqlDeleteClient, {{"ID", 2}});
    // Deleting client 2 took Smith's row along, which leaves Jones.
    QCOMPARE(a.count("Clients2"), 1);
    // There is no client 77, so the relation has to refuse the row.
    QVERIFY_THROWS_EXCEPTION(DbError, a.db->execute("INSERT INTO Clients2 (ID) VALUES (77)"));
    // 31 characters are one more than VARCHAR(30) allows.
    QVERIFY_THROWS_EXCEPTION(
        DbError, a.db->execute(QString("UPDATE Clients2 SET Surname='%1'").arg(QString(31, 'x'))));
    QCOMPARE(a.scalar("SELECT Table_Name FROM Tables WHERE ID_Table=1").toString(), QString("Clients2"));
}

// Renames Surname to Family by way of a second column, then brings the field's name and its titles
// in line.
void TestStatements::renameColumnByAddCopyDrop()
{
    Seeded a;
    a.db->execute(fillStatement(SqlAddColumn, {"Persons", "Family", "VARCHAR(30)"}));
    // The target column comes before the source. The copy must precede the drop below, or the
    // names would be lost.
    a.db->execute(fillStatement(SqlCopyColumn, {"Persons", "Family", "Surname"}));
    a.db->execute(fillStatement(SqlDropColumn, {"Persons", "Surname"}));
    a.exec(SqlRenameField, {{"Field_Name", "Family"}, {"ID_Field", 1}});
    // Takes the new title, the field and the field's old name. The seeded title "Surname" must
    // become "Family", while the title of field 2 stays "Age".
    a.exec(SqlRenameTitles, {{"Title", "Family"}, {"ID_Field", 1}, {"Field_Name", "Surname"}});
    QCOMPARE(a.columnNames("Persons"), QStringList({"ID", "Age", "Family"})); // moved to the end
    QCOMPARE(a.scalar("SELECT Family FROM Persons WHERE ID=3").toString(), QString("Jones"));
    QCOMPARE(a.scalar("SELECT Title FROM Orders WHERE ID_Field=1").toString(), QString("Family"));
    QCOMPARE(a.scalar("SELECT Title FROM Orders WHERE ID_Field=2 AND ID_Profile=1").toString(),
             QString("Age"));
}

void TestStatements::changeColumnType_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("stored"); // values put in rows 2 and 3 first (SQL literals)
    QTest::addColumn<QString>("expected");   // the values after the change, or "!" and part of the error
    // Blanks around a number are accepted, so ' 7 ' becomes 7.
    QTest::newRow("text to long") << "Surname"
                                  << "LONG" << QStringList{"'42'", "' 7 '"} << "42|7";
    // Row 2 could be converted and row 3 could not; a single bad value refuses the whole change.
    QTest::newRow("text no number") << "Surname"
                                    << "LONG" << QStringList{"'42'", "'abc'"} << "!is not a number";
    // 'abc' has exactly 3 characters and fits; 'abcd' is what raises the error.
    QTest::newRow("text too long") << "Surname"
                                   << "VARCHAR(3)" << QStringList{"'abc'", "'abcd'"} << "!longer than 3";
    // The NULL stays empty and does not turn into a text such as "0", hence nothing after the "|".
    QTest::newRow("long to text") << "Age"
                                  << "VARCHAR(10)" << QStringList{"40", "NULL"} << "40|";
    QTest::newRow("long to double") << "Age"
                                    << "DOUBLE" << QStringList{"40", "-3"} << "40|-3";
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Rounding halves up would give
    // 3 and 4.
    QTest::newRow("double to long rounds to even") << "Age"
                                                   << "LONG" << QStringList{"2.5", "3.5"} << "2|4";
    // 3000000000 is above 2147483647, the largest signed 32-bit number.
    QTest::newRow("long out of range") << "Age"
                                       << "LONG" << QStringList{"1", "3000000000"} << "!out of range";
    // The date becomes its day number, and an empty text becomes an empty cell instead of an
    // error.
    QTest::newRow("text to date") << "Surname"
                                  << "DATETIME" << QStringList{"'2026-12-19'", "''"} << "46375|";
    QTest::newRow("text no date") << "Surname"
                                  << "DATETIME" << QStringList{"'2026-12-19'", "'soon'"} << "!not a date";
    // Yes is stored as -1. A NULL becomes 0, unlike in the other types, where it stays empty.
    QTest::newRow("text to yes/no") << "Surname"
                                    << "BIT" << QStringList{"'True'", "NULL"} << "-1|0";
    // Any number other than 0 counts as yes, so 5 is stored as -1 and not as 5.
    QTest::newRow("long to yes/no") << "Age"
                                    << "BIT" << QStringList{"5", "0"} << "-1|0";
    QTest::newRow("to memo") << "Age"
                             << "LONGCHAR" << QStringList{"40", "35"} << "40|35";
}

void TestStatements::changeColumnType()
{
    QFETCH(QString, column);
    QFETCH(QString, type);
    QFETCH(QStringList, stored);
    QFETCH(QString, expected);
    Seeded a;
    // The stored values are SQL literals put straight into the statement, which is why the data
    // rows carry their own quotes.
    a.db->execute(QString("UPDATE Persons SET %1=%2 WHERE ID=2").arg(column, stored[0]));
    a.db->execute(QString("UPDATE Persons SET %1=%2 WHERE ID=3").arg(column, stored[1]));
    // Taken after the two updates and before the change, so that a refused change can be compared
    // with exactly this state.
    const QString before = a.definition("Persons");
    const RowSet rowsBefore = a.select("SELECT * FROM Persons ORDER BY ID");
    try {
        a.db->execute(fillStatement(SqlAlterColumn, {"Persons", column, type}));
    } catch (const DbError& e) {
        // Also catches an error in a row that expected values: its text has no "!" in front, so
        // the check fails and shows the message.
        QVERIFY2(expected.startsWith('!') && e.message().contains(expected.mid(1)), qPrintable(e.message()));
        // A refused change must leave no trace, neither in the definition nor in a row that was
        // already convertible.
        QCOMPARE(a.definition("Persons"), before);
        QCOMPARE(a.select("SELECT * FROM Persons ORDER BY ID").cells, rowsBefore.cells);
        return;
    }
    // Reached when nothing was thrown, which is wrong for a row that expects an error.
    QVERIFY2(!expected.startsWith('!'), "the change went through");
    const RowSet r = a.select(QString("SELECT %1 FROM Persons ORDER BY ID").arg(column));
    QCOMPARE(r.at(0, 0).toString() + '|' + r.at(1, 0).toString(), expected);
    // The column must be declared with the very text that was asked for, such as VARCHAR(10), and
    // not just with a related type.
    QCOMPARE(r.columns[0].declared, type);
    // The table keeps its relation, its index and its other values.
    QVERIFY(a.definition("Persons").contains("C_1"));
    QCOMPARE(a.count("Persons"), 2);
    // The lookup by ID must still go through an index, which a rebuilt table would not have unless
    // it was created again.
    QVERIFY(a.plan("SELECT * FROM Persons WHERE ID=2").contains("INDEX"));
    // Deleting Jones as a client must still remove the row in Persons, which shows that the
    // relation works and is not just written in the definition.
    a.exec(SqlDeleteClient, {{"ID", 3}});
    QCOMPARE(a.count("Persons"), 1);
}

void TestStatements::typeChangeKeepsWhatNamesTheColumn_data()
{
    // Marks in SQLite's own words; Score's type after its change to DOUBLE, or "!" and part of the error.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("expected");
    // The check holds while Score is text. As DOUBLE its typeof is 'real', so the converted row
    // breaks it.
    QTest::newRow("a table check") << "CREATE TABLE Marks (ID integer, Score VARCHAR(10), Note VARCHAR(10), "
                                      "CHECK(typeof(Score)='text'))"
                                   << "!CHECK constraint failed";
    // The check belongs to Note and names Score in quotes and in lower case. SQLite still takes it
    // for the same column, so the change has to fail here too.
    QTest::newRow("another column's check") << "CREATE TABLE Marks (ID integer, Score VARCHAR(10), "
                                               "Note VARCHAR(10) CHECK(typeof(\"score\")='text'))"
                                            << "!CHECK constraint failed";
    // '2.50' has its match in Codes. As a number it is 2.5, which reads as '2.5' and has none.
    QTest::newRow("a relation") << "CREATE TABLE Marks (ID integer, Score VARCHAR(10), Note VARCHAR(10), "
                                   "FOREIGN KEY (Score) REFERENCES Codes(Code))"
                                << "!would break a relation";
    // Scores merely begins with the name Score, and the other check concerns Note. Neither may
    // stand in the way, so this change goes through.
    QTest::newRow("checks on other columns only") << "CREATE TABLE Marks (ID integer, Score VARCHAR(10), "
                                                     "Scores VARCHAR(10) CHECK(typeof(Scores)<>'real'), "
                                                     "Note VARCHAR(10) CHECK(length(Note)<=10))"
                                                  << "real";
}

void TestStatements::typeChangeKeepsWhatNamesTheColumn()
{
    QFETCH(QString, table);
    QFETCH(QString, expected);
    FreshArchive a;
    // A text key that reads as another text once it was a number.
    a.execRaw("CREATE TABLE Codes (Code VARCHAR(10) UNIQUE)");
    a.execRaw("INSERT INTO Codes VALUES ('2.50')");
    a.execRaw(table);
    // The row satisfies the checks and the relation of each data row, so a later error comes from
    // the type change.
    a.execRaw("INSERT INTO Marks (ID, Score, Note) VALUES (1, '2.50', 'x')");
    // Gives the first cell of the first row as text, so the statement passed in must return a row.
    const auto raw = [&](const char* sql) {
        return a.db->query(QString::fromLatin1(sql)).at(0, 0).toString();
    };
    const QString before = raw("SELECT sql FROM sqlite_master WHERE name='Marks'");
    try {
        a.db->execute(fillStatement(SqlAlterColumn, {"Marks", "Score", "DOUBLE"}));
    } catch (const DbError& e) {
        QVERIFY2(expected.startsWith('!') && e.message().contains(expected.mid(1)), qPrintable(e.message()));
        QCOMPARE(raw("SELECT sql FROM sqlite_master WHERE name='Marks'"), before);
        // The text is still '2.50' with its last zero, so the value was not turned into a number
        // and back.
        QCOMPARE(raw("SELECT typeof(Score) || Score || Note FROM Marks"), QString("text2.50x"));
        return;
    }
    // For the row that goes through this is "real2.5x": the lost zero shows that a number is
    // stored now.
    QCOMPARE(raw("SELECT typeof(Score) || Score || Note FROM Marks"), expected + "2.5x");
}

void TestStatements::conversionServesOnlyTheTypeChange()
{
    Seeded a;
    // The conversion reaches its state only through the rebuild's own statement.
    try {
        // Called directly, outside a type change, the function must raise an error of its own.
        a.execRaw("SELECT dv_convert_column(Age, 1) FROM Persons");
        QFAIL("the conversion ran outside a type change");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("rebuild of a table"), qPrintable(e.message()));
    }
    a.execRaw(
        "CREATE TRIGGER Converts AFTER INSERT ON Persons BEGIN SELECT dv_convert_column(NEW.Age, 1); END");
    try {
        // SQLite let the trigger be created and refuses the function once an insert would fire it.
        // Client 2 exists, so the relation is not what stops this insert.
        a.db->execute("INSERT INTO Persons (ID, Age) VALUES (2, 1)");
        QFAIL("a trigger ran the conversion");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("unsafe use"), qPrintable(e.message()));
    }
}

// Takes the relation C_1 off Persons and puts it back, with a row in between that breaks it.
void TestStatements::constraintsDropAndAdd()
{
    Seeded a;
    a.db->execute(fillStatement(SqlDropConstraint, {"Persons", "1"}));
    QVERIFY(!a.definition("Persons").contains("C_1"));
    a.db->execute("INSERT INTO Persons (ID) VALUES (99)"); // no relation now
    try {
        // Dropping a constraint twice is an error and does not pass silently; callers that can
        // meet this case have to catch it, as the rename above does.
        a.db->execute(fillStatement(SqlDropConstraint, {"Persons", "1"}));
        QFAIL("dropped a constraint that is not there");
    } catch (const DbError& e) {
        QVERIFY(e.message().contains("no constraint C_1"));
    }
    // Adding it back is refused while a row has no client, and the table stays as it was.
    QVERIFY_THROWS_EXCEPTION(DbError, a.db->execute(fillStatement(SqlAddConstraint, {"Persons", "1"})));
    QVERIFY(!a.definition("Persons").contains("C_1"));
    // With the row for the missing client 99 gone, the same statement succeeds.
    a.db->execute("DELETE FROM Persons WHERE ID=99");
    a.db->execute(fillStatement(SqlAddConstraint, {"Persons", "1"}));
    QVERIFY(a.definition("Persons").contains("C_1"));
    // The relation that was added back must cascade like the first one: Smith's row goes with the
    // client.
    a.exec(SqlDeleteClient, {{"ID", 2}});
    QCOMPARE(a.count("Persons"), 1);
    // A table whose constraint is missing is still dropped.
    a.db->execute(fillStatement(SqlDropConstraint, {"Persons", "1"}));
    a.db->execute(fillStatement(SqlDropTable, {"Persons"}));
    QVERIFY(!a.db->tableExists("Persons"));
}

void TestStatements::copyClientRowMapsByName()
{
    Seeded a;
    // The copied row needs a client of its own first, because its ID has to satisfy the relation.
    const qint64 copy = a.addClient("Smith copy", 1);
    // The select list names the columns in another order than the table has them.
    a.db->execute(fillStatement(SqlCopyClientRow,
                                {"Persons", QString::number(copy) + " AS ID,Age,Surname", "Persons", "2"}));
    // Matched by position, the list ID, Age, Surname would put 40 into Surname and Smith into Age.
    const RowSet r = a.select("SELECT Surname, Age FROM Persons WHERE ID=" + QString::number(copy));
    QCOMPARE(r.rowCount(), 1);
    QCOMPARE(r.at(0, 0).toString(), QString("Smith"));
    QCOMPARE(r.at(0, 1).toLongLong(), 40);
}

// Makes a main without a GUI application. The moc file is included because the class with Q_OBJECT
// is defined in this source file.
QTEST_GUILESS_MAIN(TestStatements)
#include "test_statements.moc"
