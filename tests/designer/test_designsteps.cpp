// The design steps on real archives: the statements each step runs, read back from the archive,
// and a failing step of each kind leaving every table as it was.

#include "archivefixture.h"
#include "designer/steps/functions.h"
#include "designer/steps/names.h"
#include "designer/steps/profiles.h"
#include "designer/steps/show.h"
#include "designer/steps/step.h"
#include "designer/steps/tables.h"

#include <functional>

using namespace dv::design;
using archive::RowSet;

namespace {

// The name goes in without its colon: "t" here fills :t in the statement.
archive::ParamList one(const char* name, const QVariant& value)
{
    archive::ParamList p;
    p.set(QString::fromLatin1(name), value);
    return p;
}

// Every definition and every row of the archive, to tell that a step changed nothing.
QString dump(archive::Connection& db)
{
    QString out;
    // Triggers, indexes and views are compared too, by their SQL text. The engine's own sqlite_
    // objects are left out, and the sort by type and name makes two dumps of the same archive
    // equal as strings.
    const RowSet objects = db.query(QStringLiteral(
        "SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name"));
    for (int i = 0; i < objects.rowCount(); ++i) {
        const QString name = objects.at(i, 1).toString();
        out += objects.at(i, 0).toString() + u' ' + name + u' ' + objects.at(i, 2).toString() + u'\n';
        // Rows are read for tables alone; an index or trigger is fully told by its definition.
        if (objects.at(i, 0).toString() != QLatin1String("table"))
            continue;
        // A table name cannot be bound as a parameter, so it is put into the text, in double
        // quotes.
        const RowSet rows = db.query(QStringLiteral("SELECT * FROM \"%1\"").arg(name));
        QStringList lines;
        for (int r = 0; r < rows.rowCount(); ++r) {
            QStringList cells;
            // NULL is spelled out, so a step that turned a NULL into an empty string, or the
            // reverse, shows up as a difference.
            for (const QVariant& v : rows.row(r))
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            lines << cells.join(u'|');
        }
        // Without ORDER BY the engine promises no row order. Sorting the lines keeps a table that
        // was rebuilt with the same rows from looking changed.
        lines.sort();
        out += lines.join(u'\n') + u'\n';
    }
    return out;
}

// "ID INTEGER, Surname VARCHAR(30)": the columns and their declared types.
QString columns(archive::Connection& db, const QString& table)
{
    // Sorting by cid gives the columns in table order, which the tests rely on: fields() checks
    // that a renamed column moves to the end.
    const RowSet r = db.query(QStringLiteral("SELECT name, type FROM pragma_table_info(:t) ORDER BY cid"),
                              one("t", table));
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.at(i, 0).toString() + u' ' + r.at(i, 1).toString();
    return out.join(QStringLiteral(", "));
}

// "Smith=Miller, Jones=NULL": a column's values by client name.
QString values(FreshArchive& a, const QString& table, const QString& column)
{
    // Table and column are identifiers and go in by arg(); the two-argument form replaces both
    // markers in one pass. The join on ID leaves out clients that have no row in the table.
    const RowSet r = a.select(
        QStringLiteral(
            "SELECT Clients.Name, %1.%2 FROM Clients, %1 WHERE Clients.ID=%1.ID ORDER BY Clients.Name")
            .arg(table, column));
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.at(i, 0).toString() + u'=' +
                   (r.at(i, 1).isNull() ? QStringLiteral("NULL") : r.at(i, 1).toString());
    return out.join(QStringLiteral(", "));
}

// "C_1 CLIENTS ID ID CASCADE CASCADE": the table's foreign keys as the engine keeps them.
QString foreignKeys(archive::Connection& db, const QString& table)
{
    const RowSet def =
        db.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE name=:t"), one("t", table));
    const RowSet r = db.query(
        QStringLiteral(
            "SELECT \"table\", \"from\", \"to\", on_update, on_delete FROM pragma_foreign_key_list(:t)"),
        one("t", table));
    QStringList out;
    const QRegularExpression name(QStringLiteral("CONSTRAINT \"?(C_\\d+)\"? FOREIGN"));
    // An unknown table or a definition without such a constraint gives an empty name. One name is
    // read per table and put before each of its keys, which suits tables with a single foreign
    // key.
    const QString constraint = def.rowCount() ? name.match(def.at(0, 0).toString()).captured(1) : QString();
    for (int i = 0; i < r.rowCount(); ++i)
        out << QStringList{constraint,
                           r.at(i, 0).toString(),
                           r.at(i, 1).toString(),
                           r.at(i, 2).toString(),
                           r.at(i, 3).toString(),
                           r.at(i, 4).toString()}
                   .join(u' ');
    return out.join(QStringLiteral("; "));
}

// "1:Surname, 2:Age": a profile's entries in order, by title.
QString titles(FreshArchive& a, qint64 profile)
{
    // Columns 0 and 2 of this statement are the entry's position and its title. Positions are
    // printed as stored, so gaps stay visible, as in "2:Surname, 3:Code".
    const RowSet r =
        a.select(QString::fromLatin1(archive::SqlSelectProfileOrders), {{"ID_Profile", profile}});
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.at(i, 0).toString() + u':' + r.at(i, 2).toString();
    return out.join(QStringLiteral(", "));
}

// A table Persons with two fields and the values of two clients, a query, a link list and a profile.
struct Designed : FreshArchive
{
    // The members are initialised from top to bottom, after the base has opened the archive, and
    // the later ones use the earlier: the fields need the key in persons. Moving a member changes
    // the keys handed out, which functionsAndProfiles() expects as exact numbers.
    qint64 smith = addClient(QStringLiteral("Smith"));
    qint64 jones = addClient(QStringLiteral("Jones"));
    qint64 persons = addTable(*db, QStringLiteral("Persons"));
    qint64 surname = addField(*db, persons, QStringLiteral("Surname"), FieldKind::Text, 30);
    qint64 code = addField(*db, persons, QStringLiteral("Code"), FieldKind::Text);
    // Fields, queries and link lists draw their keys from one sequence: Surname gets 1, Code 2,
    // this query 3 and the link list 4.
    qint64 query = addFunction(*db, FunctionKind::Query, QStringLiteral("Rows"), kQueryRoot,
                               QStringLiteral("SELECT 1 FROM Dummy"));
    qint64 files =
        addFunction(*db, FunctionKind::Links, QStringLiteral("Files"), kLinksRoot, QStringLiteral("/a"));
    qint64 brief = addProfile(*db, QStringLiteral("Brief"));

    Designed()
    {
        // The values are picked for the conversion tests. Smith's "12" can become a number and
        // Jones's "x7" cannot, so a change of Code to Integer fails until "x7" is replaced.
        // "Miller" has 6 characters, too many for a size of 3.
        for (const auto& [client, name, code] :
             {std::tuple{smith, "Miller", "12"}, std::tuple{jones, "Jones", "x7"}}) {
            exec("INSERT INTO Persons (ID,Surname,Code) VALUES (:ID,:S,:C)",
                 {{"ID", client}, {"S", QString::fromLatin1(name)}, {"C", QString::fromLatin1(code)}});
        }
        // Outside the loop, code is the member again, the key of the field, and no longer the text
        // of a client. Brief thus starts with the single entry Code at position 1.
        setFieldInProfile(*db, brief, code, true);
    }
};

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name with _data first,
// to fill its rows. Tests that need an archive build their own as a local, so they do not depend
// on the order they run in.
class TestDesignSteps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalisedNames_data();
    void normalisedNames();
    void fieldTypes_data();
    void fieldTypes();
    void refusedNames_data();
    void refusedNames();
    void tables();
    void fields();
    void functionsAndProfiles();
    void functionAndProfileEdits();
    void failingStepChangesNothing_data();
    void failingStepChangesNothing();
    void linkEntriesCompareExactly_data();
    void linkEntriesCompareExactly();
};

void TestDesignSteps::normalisedNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("name");
    // Typed key by key, "-" is refused as a key and leaves nothing behind, while the space is
    // accepted and turned into "_": a, b, _, c. The next row pastes the same text whole, where
    // both characters are replaced.
    QTest::newRow("typed: hyphen dropped, space becomes _") << "a-b c" << true << "ab_c";
    QTest::newRow("pasted: both become _") << "a-b c" << false << "a_b_c";
    // An underscore typed as such is not a name key; a typed space is the way to get one.
    QTest::newRow("typed underscore dropped") << "a_b" << true << "ab";
    QTest::newRow("pasted underscore kept, also first") << "_a_b" << false << "_a_b";
    // Just the leading digit is replaced; the 2 at the end is allowed there.
    QTest::newRow("pasted leading digit") << "1st2" << false << "_st2";
    // Two replaced characters in a row give two underscores; they are not merged into one.
    QTest::newRow("pasted umlauts and sharp s") << "Müßig" << false << "M__ig";
    QTest::newRow("typed umlauts dropped") << "Müßig" << true << "Mig";
    // Three cases in one text: ë is dropped, the space becomes "_" and Ω becomes "_" as well, so
    // "Zo" and "mega" end up with two underscores between them.
    QTest::newRow("typed letters beyond 255 become _") << "Zoë Ωmega" << true << "Zo__mega";
    // This character takes two QChars in a QString, a surrogate pair. Replacing each QChar on its
    // own would give "a__b".
    QTest::newRow("a character beyond the first plane is one _") << "a\U0001F600b" << false << "a_b";
    QTest::newRow("a name stays") << "Table1" << false << "Table1";
}

void TestDesignSteps::normalisedNames()
{
    QFETCH(QString, text);
    QFETCH(bool, typed);
    QFETCH(QString, name);
    // Imitates an edit field: each accepted key is appended and the whole text normalised again,
    // so what was normalised before must come through unchanged.
    if (typed) {
        QString kept;
        for (QChar c : text)
            if (isNameKey(c))
                kept = normalisedName(kept + c);
        text = kept;
    }
    // For the typed rows this is one more pass over a finished name, which checks that normalising
    // twice gives the same as once.
    QCOMPARE(normalisedName(text), name);
}

void TestDesignSteps::fieldTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("size"); // 0: none given
    // An empty declaration marks a row whose type must be refused; the last column then holds the
    // message.
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QString>("shown"); // the type as read back, or the refusal
    QTest::newRow("Text default") << "Text" << 0 << "VARCHAR(250)"
                                  << "Text(250)";
    // The lower-case "text" also checks that fieldKindNamed() finds this type whatever its case.
    QTest::newRow("Text 30") << "text" << 30 << "VARCHAR(30)"
                             << "Text(30)";
    QTest::newRow("Text 1") << "Text" << 1 << "VARCHAR(1)"
                            << "Text(1)";
    // 255 is the last size allowed and the next row's 256 the first one refused; the row with size
    // 1 covers the lower end.
    QTest::newRow("Text 255") << "Text" << 255 << "VARCHAR(255)"
                              << "Text(255)";
    QTest::newRow("Text 256") << "Text" << 256 << ""
                              << "The size of a Text field is 1 to 255 characters, not 256.";
    // Since 0 stands for no size in this table, -1 is the value that tests the range from below.
    QTest::newRow("Text -1") << "Text" << -1 << ""
                             << "The size of a Text field is 1 to 255 characters, not -1.";
    QTest::newRow("Integer") << "Integer" << 0 << "LONG"
                             << "Integer";
    QTest::newRow("Integer with a size") << "Integer" << 5 << ""
                                         << "Only a Text field has a size; Integer has none.";
    QTest::newRow("Yes/No") << "Yes/No" << 0 << "BIT"
                            << "Yes/No";
    QTest::newRow("Float") << "Float" << 0 << "DOUBLE"
                           << "Float";
    QTest::newRow("DateTime") << "DateTime" << 0 << "DATETIME"
                              << "DateTime";
    QTest::newRow("Memo") << "Memo" << 0 << "LONGCHAR"
                          << "Memo";
}

void TestDesignSteps::fieldTypes()
{
    QFETCH(QString, type);
    QFETCH(int, size);
    QFETCH(QString, declared);
    QFETCH(QString, shown);
    FreshArchive a;
    const qint64 table = addTable(*a.db, QStringLiteral("T"));
    const std::optional<FieldKind> kind = fieldKindNamed(type);
    // A failed QVERIFY returns from the test, so *kind below is not read from an empty optional.
    QVERIFY(kind);
    // With 0 no size is passed on, and a Text field then gets the default of 250.
    const std::optional<int> given = size ? std::optional<int>(size) : std::nullopt;
    if (declared.isEmpty()) {
        const QString before = dump(*a.db);
        try {
            addField(*a.db, table, QStringLiteral("F"), *kind, given);
            QFAIL("refused type accepted");
        } catch (const Refused& e) {
            // The message must match in full, and the dump must show that no column or catalogue
            // row was left behind by the refused field.
            QCOMPARE(e.message(), shown);
        }
        QCOMPARE(dump(*a.db), before);
        return;
    }
    const qint64 f = addField(*a.db, table, QStringLiteral("F"), *kind, given);
    // addTable() gives the table its ID column, so the new field comes second.
    QCOMPARE(columns(*a.db, QStringLiteral("T")), QStringLiteral("ID INTEGER, F ") + declared);
    // The type is read back from the archive, not taken from the arguments, so this checks the way
    // from declaration to shown text as well: VARCHAR(30) comes back as Text(30).
    QCOMPARE(shownType(*readDesign(*a.db).field(f)), shown);
    // A resize without a type: only Text has a size.
    FieldChange resize;
    resize.size = 20;
    if (*kind == FieldKind::Text) {
        changeField(*a.db, f, resize);
        // The table has no rows, so even going from 255 down to 20 meets no value that is too
        // long.
        QCOMPARE(columns(*a.db, QStringLiteral("T")), QStringLiteral("ID INTEGER, F VARCHAR(20)"));
    } else {
        QVERIFY_THROWS_EXCEPTION(Refused, changeField(*a.db, f, resize));
    }
}

void TestDesignSteps::refusedNames_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // One character over the limit of 63.
    const QString long64(64, u'x');
    // The table is called Persons; a name that differs in case alone counts as taken.
    QTest::newRow("table taken")
        << "add-table"
        << "persons"
        << "The table name \"persons\" is taken: the archive has a table of that name.";
    QTest::newRow("the archive's own table")
        << "add-table"
        << "ORDERS"
        << "The table name \"ORDERS\" is taken: the archive has a table of "
           "that name.";
    QTest::newRow("the reserved catalogue row")
        << "add-table"
        << "query"
        << "The table name \"query\" is taken: the archive has a table "
           "of that name.";
    QTest::newRow("the engine's names")
        << "add-table"
        << "sqlite_stat1"
        << "The table name \"sqlite_stat1\" is reserved for the database engine.";
    QTest::newRow("reserved word") << "add-table"
                                   << "Select"
                                   << "The table name \"Select\" is a reserved word.";
    QTest::newRow("empty table") << "add-table"
                                 << ""
                                 << "A table needs a name.";
    QTest::newRow("table too long") << "add-table" << long64
                                    << "The table name \"" + long64 + "\" is longer than 63 characters.";
    // The suggested name is what normalisation makes of the whole text, here with "_" for the
    // space.
    QTest::newRow("table not normalised") << "add-table"
                                          << "My table"
                                          << "The table name \"My table\" may hold only ASCII letters, "
                                             "digits and \"_\" and may not start with a "
                                             "digit: \"My_table\" would do.";
    QTest::newRow("rename to taken")
        << "rename-table"
        << "Clients"
        << "The table name \"Clients\" is taken: the archive has a table of that "
           "name.";
    // The table would collide with itself, so this gets a message of its own instead of "is
    // taken".
    QTest::newRow("rename by case only")
        << "rename-table"
        << "PERSONS"
        << "The table Persons cannot be renamed to PERSONS: the archive does not "
           "tell names apart by case.";
    QTest::newRow("field taken")
        << "add-field"
        << "SURNAME"
        << "The field name \"SURNAME\" is taken: table Persons has a column Surname.";
    // ID is a column of the table but not a field of the design, so a check against the listed
    // fields alone would let this name through.
    QTest::newRow("the client key column")
        << "add-field"
        << "id"
        << "The field name \"id\" is taken: table Persons has a column ID.";
    QTest::newRow("a field named Null") << "add-field"
                                        << "Null"
                                        << "The field name \"Null\" of table Persons is a reserved word.";
    QTest::newRow("a field named Column") << "add-field"
                                          << "column"
                                          << "The field name \"column\" of table Persons is a reserved word.";
    QTest::newRow("empty field") << "add-field"
                                 << ""
                                 << "A field of table Persons needs a name.";
    QTest::newRow("field leading digit")
        << "add-field"
        << "2nd"
        << "The field name \"2nd\" of table Persons may hold only ASCII letters, "
           "digits and \"_\" and may not start with a digit: \"_nd\" would do.";
    QTest::newRow("rename field to taken")
        << "rename-field"
        << "Code"
        << "The field name \"Code\" is taken: table Persons has a column Code.";
    QTest::newRow("query too long") << "add-query" << long64
                                    << "The query name \"" + long64 + "\" is longer than 63 characters.";
    QTest::newRow("empty profile") << "add-profile"
                                   << ""
                                   << "A profile needs a name.";
}

void TestDesignSteps::refusedNames()
{
    QFETCH(QString, step);
    QFETCH(QString, name);
    QFETCH(QString, message);
    Designed a;
    const QString before = dump(*a.db);
    const QHash<QString, std::function<void()>> steps = {
        {"add-table", [&] { addTable(*a.db, name); }},
        {"rename-table", [&] { renameTable(*a.db, a.persons, name); }},
        {"add-field", [&] { addField(*a.db, a.persons, name, FieldKind::Integer); }},
        {"rename-field",
         [&] {
             // The members of FieldChange are name, type, size and link, in this order; an empty
             // one leaves that property as it is.
             changeField(*a.db, a.surname, FieldChange{name, {}, {}, {}});
         }},
        {"add-query", [&] { addFunction(*a.db, FunctionKind::Query, name, kQueryRoot, QString()); }},
        {"add-profile", [&] { addProfile(*a.db, name); }},
    };
    // value() with an unknown key returns an empty function, and calling that would throw
    // std::bad_function_call. A misspelt step in the data fails here with a clear message instead.
    QVERIFY(steps.contains(step));
    try {
        steps.value(step)();
        QFAIL("name accepted");
    } catch (const Refused& e) {
        QCOMPARE(e.message(), message);
    }
    // The refusal must come before the step writes, or its writes must be undone; either way the
    // archive reads as before.
    QCOMPARE(dump(*a.db), before);
}

void TestDesignSteps::tables()
{
    Designed a;
    const QString key = QString::number(a.persons);
    QCOMPARE(columns(*a.db, "Persons"), QStringLiteral("ID INTEGER, Surname VARCHAR(30), Code VARCHAR(250)"));
    // The constraint is named after the table's key in Tables, not after its name. It therefore
    // stays the same over the rename below.
    QCOMPARE(foreignKeys(*a.db, "Persons"), "C_" + key + " CLIENTS ID ID CASCADE CASCADE");
    QCOMPARE(a.scalar("SELECT Table_Name FROM Tables WHERE ID_Table=" + key), QVariant("Persons"));

    renameTable(*a.db, a.persons, QStringLiteral("People"));
    QVERIFY(!a.db->tableExists("Persons"));
    QCOMPARE(columns(*a.db, "People"), QStringLiteral("ID INTEGER, Surname VARCHAR(30), Code VARCHAR(250)"));
    QCOMPARE(values(a, "People", "Surname"), QStringLiteral("Jones=Jones, Smith=Miller"));
    QCOMPARE(foreignKeys(*a.db, "People"), "C_" + key + " CLIENTS ID ID CASCADE CASCADE");
    QCOMPARE(a.scalar("SELECT Table_Name FROM Tables WHERE ID_Table=" + key), QVariant("People"));
    // Whether foreign keys are enforced is a setting of the connection, which no table or
    // definition shows. It must still be on after the rename, or the cascade tested next would not
    // run.
    QCOMPARE(a.db->query("PRAGMA foreign_keys").at(0, 0).toInt(), 1);

    // The relation cascades: a deleted client's row goes.
    a.exec(archive::SqlDeleteClient, {{"ID", a.jones}});
    QCOMPARE(values(a, "People", "Surname"), QStringLiteral("Smith=Miller"));

    dropTable(*a.db, a.persons);
    QVERIFY(!a.db->tableExists("People"));
    QCOMPARE(a.count("Tables", "ID_Table=" + key), 0);
    // Queries and link lists have rows in Fields too, so two of the four rows stay when Surname
    // and Code go with their table.
    QCOMPARE(a.count("Fields"), 2); // the query and the link list
    // The entries of the dropped fields are gone from All and from Brief, which leaves the
    // profiles themselves empty.
    QCOMPARE(a.count("Orders"), 0);
}

void TestDesignSteps::fields()
{
    Designed a;
    const qint64 age = addField(*a.db, a.persons, QStringLiteral("Age"), FieldKind::Integer);
    // A new field enters the profile All by itself, at the end; Brief has to be given its fields
    // one by one.
    QCOMPARE(titles(a, kProfileAll), QStringLiteral("1:Surname, 2:Code, 3:Age"));

    // A rename moves the column to the end and keeps its values; titles follow only where they
    // were the old name.
    setFieldInProfile(*a.db, a.brief, a.surname, true);
    // Profile 0 is All. Its title for Surname now differs from the field name, while the title in
    // Brief is still "Surname".
    a.exec(archive::SqlUpdateTitle, {{"Title", "Family name"}, {"ID_Profile", 0}, {"ID_Field", a.surname}});
    changeField(*a.db, a.surname, FieldChange{QStringLiteral("LastName"), {}, {}, {}});
    QCOMPARE(columns(*a.db, "Persons"),
             QStringLiteral("ID INTEGER, Code VARCHAR(250), Age LONG, LastName VARCHAR(30)"));
    QCOMPARE(values(a, "Persons", "LastName"), QStringLiteral("Jones=Jones, Smith=Miller"));
    // The entry keeps position 1 although the column moved to the end of the table: a profile's
    // order does not depend on the column order.
    QCOMPARE(titles(a, kProfileAll), QStringLiteral("1:Family name, 2:Code, 3:Age"));
    QCOMPARE(titles(a, a.brief), QStringLiteral("1:Code, 2:LastName"));
    QCOMPARE(a.scalar("SELECT Field_Name FROM Fields WHERE ID_Field=" + QString::number(a.surname)),
             QVariant("LastName"));

    // A type change converts the stored values.
    a.exec("UPDATE Persons SET Code='7' WHERE ID=:ID", {{"ID", a.jones}});
    // Jones's "x7" was replaced by "7" just above, as a single value that is not a number refuses
    // the whole change.
    FieldChange toInteger;
    toInteger.type = FieldKind::Integer;
    changeField(*a.db, a.code, toInteger);
    // Unlike a rename, a change of type leaves the column at its place.
    QCOMPARE(columns(*a.db, "Persons"),
             QStringLiteral("ID INTEGER, Code LONG, Age LONG, LastName VARCHAR(30)"));
    // Smith's text "12" must come back as the number 12, so the value is converted along with the
    // declaration.
    QCOMPARE(a.select("SELECT Code FROM Persons WHERE ID=" + QString::number(a.smith)).at(0, 0),
             QVariant(qint64(12)));
    QCOMPARE(foreignKeys(*a.db, "Persons"),
             "C_" + QString::number(a.persons) + " CLIENTS ID ID CASCADE CASCADE");

    // A column of a type outside the six keeps it over a rename and a resize.
    a.exec("ALTER TABLE Persons ADD Photo LONGBINARY");
    // FieldKind has no entry for this type, so the column and its row in Fields are made by hand,
    // as if the archive had come with them.
    const qint64 photo = archive::NextKey(*a.db, "ID_Field");
    a.exec(archive::SqlInsertField, {{"ID_Field", photo}, {"ID_Table", a.persons}, {"Field_Name", "Photo"}});
    a.exec("UPDATE Persons SET Photo=:P WHERE ID=:ID", {{"P", QByteArray("\x01\x02")}, {"ID", a.smith}});
    // The size of 40 has no effect on such a column and raises no refusal, whereas a size for an
    // Integer field is refused.
    changeField(*a.db, photo, FieldChange{QStringLiteral("Picture"), {}, 40, {}});
    QVERIFY(columns(*a.db, "Persons").endsWith(QLatin1String("Picture LONGBINARY")));
    QCOMPARE(a.select("SELECT Picture FROM Persons WHERE ID=" + QString::number(a.smith)).at(0, 0),
             QVariant(QByteArray("\x01\x02")));
    // The brackets mark a declared type that is shown as it stands, being none of the six kinds.
    QCOMPARE(shownType(*readDesign(*a.db).field(photo)), QStringLiteral("(LONGBINARY)"));

    // Links: a field, a query or a link list; a folder takes none.
    const qint64 folder = addFolder(*a.db, FunctionKind::Query, QStringLiteral("Reports"), kQueryRoot);
    // The 0 comes last on purpose: by then the field has a link, so the step has to take one away
    // and not merely leave it unset.
    for (const qint64 target : {a.query, a.files, a.code, qint64(0)}) {
        changeField(*a.db, age, FieldChange{{}, {}, {}, target});
        QCOMPARE(readDesign(*a.db).field(age)->link, target);
    }
    try {
        changeField(*a.db, age, FieldChange{{}, {}, {}, folder});
        QFAIL("a folder taken as link");
    } catch (const Refused& e) {
        QCOMPARE(e.message(),
                 QStringLiteral("The key %1 names the folder Reports: a field takes its choices from a "
                                "field, a query or a link list.")
                     .arg(folder));
    }

    // Dropping a field takes its column and its profile entries.
    dropField(*a.db, a.code);
    QCOMPARE(columns(*a.db, "Persons"),
             QStringLiteral("ID INTEGER, Age LONG, LastName VARCHAR(30), Picture LONGBINARY"));
    // LastName stays at position 2; the entries that remain are not numbered anew.
    QCOMPARE(titles(a, a.brief), QStringLiteral("2:LastName"));
    QCOMPARE(a.count("Fields", "ID_Field=" + QString::number(a.code)), 0);
}

void TestDesignSteps::functionsAndProfiles()
{
    Designed a;
    const qint64 reports = addFolder(*a.db, FunctionKind::Query, QStringLiteral("Reports"), kQueryRoot);
    const qint64 empty = addFunction(*a.db, FunctionKind::Query, QStringLiteral("Empty"), reports, QString());
    // Dir is 0 for a function, and the parent is the folder's key.
    QCOMPARE(a.select("SELECT ID_Parent, Dir FROM Queries WHERE ID_Field=" + QString::number(empty)).row(0),
             (QVector<QVariant>{reports, qint64(0)}));
    // An empty text is stored as a row holding NULL, not as a missing row. A folder has no text
    // row at all, as the count below checks.
    const RowSet text = a.select(archive::SqlSelectQueryText, {{"ID_Field", empty}});
    QCOMPARE(text.rowCount(), 1);
    QVERIFY(text.at(0, 0).isNull());
    QCOMPARE(a.count("Queries_SQL", "ID_Field=" + QString::number(reports)), 0);
    QCOMPARE(a.select(archive::SqlSelectLinkText, {{"ID_Field", a.files}}).at(0, 0), QVariant("/a"));
    // Queries and link lists have separate folder trees, so the key of a query folder is unknown
    // among the link folders.
    try {
        addFunction(*a.db, FunctionKind::Links, QStringLiteral("L"), reports, QString());
        QFAIL("a query folder taken for link lists");
    } catch (const Refused& e) {
        QCOMPARE(e.message(), QStringLiteral("There is no link folder with the key %1.").arg(reports));
    }

    setFieldInProfile(*a.db, a.brief, a.surname, true);
    setFieldInProfile(*a.db, a.brief, a.code, false);
    setFieldInProfile(*a.db, a.brief, a.code, true);
    // Brief begins with Code at 1. Surname is added at 2, Code is taken out, and when it returns
    // it goes after the last entry, at 3; the freed position 1 is not used again.
    QCOMPARE(titles(a, a.brief), QStringLiteral("2:Surname, 3:Code"));
    // A field cannot be taken out of All, and one that is already in a profile cannot be added to
    // it again.
    QVERIFY_THROWS_EXCEPTION(Refused, setFieldInProfile(*a.db, kProfileAll, a.code, false));
    QVERIFY_THROWS_EXCEPTION(Refused, setFieldInProfile(*a.db, a.brief, a.code, true));

    // The brackets hold keys, also in the profiles: Brief has Surname at position 2 and still
    // prints [1], the field's key. The folder Reports takes 5 and Empty 6 from the same sequence
    // as the fields, while tables and profiles count separately.
    QCOMPARE(designText(readDesign(*a.db)), QStringLiteral("tables\n"
                                                           "  Persons [1]\n"
                                                           "    Surname [1] Text(30)\n"
                                                           "    Code [2] Text(250)\n"
                                                           "queries\n"
                                                           "  Rows [3]\n"
                                                           "  Reports/ [5]\n"
                                                           "    Empty [6]\n"
                                                           "links\n"
                                                           "  Files [4]\n"
                                                           "profiles\n"
                                                           "  All [0]\n"
                                                           "    Persons.Surname [1] \"Surname\"\n"
                                                           "    Persons.Code [2] \"Code\"\n"
                                                           "  Brief [1]\n"
                                                           "    Persons.Surname [1] \"Surname\"\n"
                                                           "    Persons.Code [2] \"Code\"\n"));
}

void TestDesignSteps::functionAndProfileEdits()
{
    Designed a;
    const qint64 reports = addFolder(*a.db, FunctionKind::Query, QStringLiteral("Reports"), kQueryRoot);
    const qint64 count = addFunction(*a.db, FunctionKind::Query, QStringLiteral("Count"), reports, QString());
    renameFunction(*a.db, FunctionKind::Query, count, QStringLiteral("Counted"));
    setFunctionText(*a.db, FunctionKind::Query, count, QStringLiteral("SELECT 1"));
    QCOMPARE(a.select(archive::SqlSelectQueryText, {{"ID_Field", count}}).at(0, 0), QVariant("SELECT 1"));
    setFunctionText(*a.db, FunctionKind::Query, count, QString());
    // Clearing the text sets it to NULL and keeps the row; without a row, at(0, 0) would have
    // nothing to read.
    QVERIFY(a.select(archive::SqlSelectQueryText, {{"ID_Field", count}}).at(0, 0).isNull());
    setFunctionText(*a.db, FunctionKind::Links, a.files, QStringLiteral("/b"));
    QCOMPARE(a.select(archive::SqlSelectLinkText, {{"ID_Field", a.files}}).at(0, 0), QVariant("/b"));
    QVERIFY_THROWS_EXCEPTION(Refused, renameFunction(*a.db, FunctionKind::Query, count, QString()));
    // The key belongs to a query, so under the kind Links it is not found.
    QVERIFY_THROWS_EXCEPTION(Refused, renameFunction(*a.db, FunctionKind::Links, count, QStringLiteral("x")));
    // A folder has no text to set.
    QVERIFY_THROWS_EXCEPTION(Refused,
                             setFunctionText(*a.db, FunctionKind::Query, reports, QStringLiteral("x")));
    // A folder goes only once it is empty; the text row goes with its query.
    QVERIFY_THROWS_EXCEPTION(Refused, dropFunction(*a.db, FunctionKind::Query, reports));
    dropFunction(*a.db, FunctionKind::Query, count);
    QCOMPARE(a.count("Queries_SQL", "ID_Field=" + QString::number(count)), 0);
    dropFunction(*a.db, FunctionKind::Query, reports);
    QCOMPARE(a.count("Queries", "ID_Field=" + QString::number(reports)), 0);

    renameProfile(*a.db, a.brief, QStringLiteral("Short"));
    QCOMPARE(readDesign(*a.db).profile(a.brief)->name, QStringLiteral("Short"));
    // All can be neither renamed nor dropped.
    QVERIFY_THROWS_EXCEPTION(Refused, renameProfile(*a.db, kProfileAll, QStringLiteral("Every")));
    QVERIFY_THROWS_EXCEPTION(Refused, dropProfile(*a.db, kProfileAll));
    dropProfile(*a.db, a.brief);
    // A profile that does not exist is returned as null, which makes this the check for its
    // removal.
    QVERIFY(!readDesign(*a.db).profile(a.brief));
    QCOMPARE(a.count("Orders", "ID_Profile=" + QString::number(a.brief)), 0);
}

void TestDesignSteps::failingStepChangesNothing_data()
{
    QTest::addColumn<QString>("step");
    // Failing the last statement is the hard case: the earlier ones have already run, and the step
    // must take them back.
    QTest::addColumn<QString>("trigger"); // makes the step's last statement fail
    QTest::addColumn<QString>("message"); // empty: the trigger's
    QTest::newRow("add table") << "add-table"
                               << "BEFORE INSERT ON Tables"
                               << "";
    QTest::newRow("rename table") << "rename-table"
                                  << "BEFORE UPDATE ON Tables"
                                  << "";
    QTest::newRow("drop table") << "drop-table"
                                << "BEFORE DELETE ON Tables"
                                << "";
    QTest::newRow("add field") << "add-field"
                               << "BEFORE INSERT ON Orders"
                               << "";
    QTest::newRow("rename field") << "rename-field"
                                  << "BEFORE UPDATE ON Orders"
                                  << "";
    QTest::newRow("drop field") << "drop-field"
                                << "BEFORE DELETE ON Fields"
                                << "";
    // Naming the column limits the trigger to updates that set the link.
    QTest::newRow("link field") << "link-field"
                                << "BEFORE UPDATE OF ID_FieldLink ON Fields"
                                << "";
    QTest::newRow("add query") << "add-query"
                               << "BEFORE INSERT ON Queries_SQL"
                               << "";
    QTest::newRow("add profile") << "add-profile"
                                 << "BEFORE INSERT ON Profiles"
                                 << "";
    QTest::newRow("field into profile") << "profile-field"
                                        << "BEFORE INSERT ON Orders"
                                        << "";
    // No trigger is needed here: Jones's "x7" makes the conversion itself fail.
    QTest::newRow("type the values cannot take") << "alter-field"
                                                 << ""
                                                 << "The column Code of table Persons cannot be changed to "
                                                    "LONG: the value \"x7\" is not a number. The "
                                                    "table was left as it was.";
    // The message gives the column its new name, Number, though the archive must still call it
    // Code afterwards: the rename has to be undone together with the type.
    QTest::newRow("a rename with a type the values cannot take")
        << "rename-and-alter"
        << ""
        << "The column Number of table Persons cannot be changed to LONG: the value \"x7\" is not a number. "
           "The "
           "table was left as it was.";
    // "Miller" with 6 characters and "Jones" with 5 are both too long for 3; the message names one
    // of them.
    QTest::newRow("a size the values do not fit") << "resize"
                                                  << ""
                                                  << "The column Surname of table Persons cannot be changed "
                                                     "to VARCHAR(3): the value \"Miller\" is longer "
                                                     "than 3 characters. The table was left as it was.";
}

void TestDesignSteps::failingStepChangesNothing()
{
    QFETCH(QString, step);
    QFETCH(QString, trigger);
    QFETCH(QString, message);
    Designed a;
    // The trigger is created after the fixture has filled its tables, so it hits the step alone.
    // RAISE(ABORT) undoes the failing statement but leaves an open transaction open, so rolling
    // back the rest is up to the step.
    if (!trigger.isEmpty())
        a.db->query("CREATE TRIGGER refuse " + trigger +
                    " BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    // Taken after the trigger was created, since its definition is part of the dump.
    const QString before = dump(*a.db);
    const QHash<QString, std::function<void()>> steps = {
        {"add-table", [&] { addTable(*a.db, "Extra"); }},
        {"rename-table", [&] { renameTable(*a.db, a.persons, "People"); }},
        {"drop-table", [&] { dropTable(*a.db, a.persons); }},
        {"add-field", [&] { addField(*a.db, a.persons, "Age", FieldKind::Integer); }},
        {"rename-field",
         [&] {
             changeField(*a.db, a.surname, FieldChange{"LastName", {}, {}, {}});
         }},
        {"drop-field", [&] { dropField(*a.db, a.code); }},
        {"link-field",
         [&] {
             changeField(*a.db, a.code, FieldChange{{}, {}, {}, a.query});
         }},
        {"add-query",
         [&] { addFunction(*a.db, FunctionKind::Query, "Q", kQueryRoot, "SELECT 2 FROM Dummy"); }},
        {"add-profile", [&] { addProfile(*a.db, "Long"); }},
        {"profile-field", [&] { setFieldInProfile(*a.db, a.brief, a.surname, true); }},
        {"alter-field",
         [&] {
             changeField(*a.db, a.code, FieldChange{{}, FieldKind::Integer, {}, {}});
         }},
        {"rename-and-alter",
         [&] {
             changeField(*a.db, a.code, FieldChange{"Number", FieldKind::Integer, {}, {}});
         }},
        {"resize",
         [&] {
             changeField(*a.db, a.surname, FieldChange{{}, {}, 3, {}});
         }},
    };
    QVERIFY(steps.contains(step));
    // Two kinds of failure are told apart: Refused carries the step's own message and must match
    // the row exactly, while a DbError is accepted only from the test's trigger and in a row
    // without a message.
    try {
        steps.value(step)();
        QFAIL("the step did not fail");
    } catch (const Refused& e) {
        QCOMPARE(e.message(), message);
    } catch (const archive::DbError& e) {
        QVERIFY2(message.isEmpty() && e.message().contains(QLatin1String("refused by test")),
                 qPrintable(e.message()));
    }
    QCOMPARE(dump(*a.db), before);
    // A dump cannot show this setting, so it is checked apart: a step that switches enforcement
    // off must restore it on failure too.
    QCOMPARE(a.db->query("PRAGMA foreign_keys").at(0, 0).toInt(), 1);
}

void TestDesignSteps::linkEntriesCompareExactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result");
    // The first entry gets no line break before it.
    QTest::newRow("into an empty list") << ""
                                        << "/a/B.odt"
                                        << "/a/B.odt";
    QTest::newRow("another case is another file") << "/a/B.odt"
                                                  << "/a/b.odt"
                                                  << "/a/B.odt\n/a/b.odt";
    // A path already in the list returns the text untouched, including its last line break.
    QTest::newRow("the same file once") << "/x\r\n/a/B.odt\r\n"
                                        << "/a/B.odt"
                                        << "/x\r\n/a/B.odt\r\n";
    // The new entry is joined with the line break the list already uses, here \r\n.
    QTest::newRow("the list's line breaks") << "/x\r\n/y"
                                            << "/z"
                                            << "/x\r\n/y\r\n/z";
    // The list already ends in a line break, so no second one is added, and none is put after the
    // new entry.
    QTest::newRow("after a last line break") << "/x\n"
                                             << "/z"
                                             << "/x\n/z";
}

void TestDesignSteps::linkEntriesCompareExactly()
{
    QFETCH(QString, text);
    QFETCH(QString, path);
    QFETCH(QString, result);
    QCOMPARE(appendLinkEntry(text, path), result);
}

// The steps need no window, so the test runs on a QCoreApplication. The class is declared in this
// source file, which is why its moc output is included below.
QTEST_GUILESS_MAIN(TestDesignSteps)
#include "test_designsteps.moc"
