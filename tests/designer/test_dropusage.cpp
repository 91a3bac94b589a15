// What goes with a table, field, query or link list that is dropped: the clients with a value in
// it, the library's templates whose ties name it (read from their files without the office: the
// Basic module of an ODF template, its meta.xml, a Word template's custom properties) and the
// data-sheet links that take their choices from it; and the sentences that say so.

#include "../common/testrun.h"
#include "archivefixture.h"
#include "designer/steps/functions.h"
#include "designer/steps/tables.h"
#include "designer/steps/tiesfile.h"
#include "designer/steps/usage.h"
#include "tiedtemplates.h"

#include <QFile>

using namespace dv::design;
using namespace tiedtemplates;

class TestDropUsage : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshArchive> a;
    QHash<QString, qint64> keys;
    TemplateFiles files;

    void writeTemplate(const QString& fileName, const QByteArray& bytes, const QString& stored)
    {
        QFile file(a->dir.filePath(fileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const qint64 id = a->addTemplate(fileName);
        a->exec("UPDATE Templates SET Template_FileName=:F WHERE ID_Template=:ID",
                {{"F", stored}, {"ID", id}});
    }
    QString key(const char* name) const { return QString::number(keys.value(QLatin1String(name))); }

private Q_SLOTS:
    // Person (Street, Age), Pet (Kind), the query Count and the link list Letters. Pet.Kind takes
    // its choices from Street, Age from Count. Anna has a Street, Bob an Age, Dan a row of NULLs.
    void init()
    {
        a = std::make_unique<FreshArchive>();
        archive::Connection& db = *a->db;
        keys.insert("Person", addTable(db, QStringLiteral("Person")));
        keys.insert("Pet", addTable(db, QStringLiteral("Pet")));
        keys.insert("Street", addField(db, keys["Person"], QStringLiteral("Street"), FieldKind::Text));
        keys.insert("Age", addField(db, keys["Person"], QStringLiteral("Age"), FieldKind::Integer));
        keys.insert("Kind", addField(db, keys["Pet"], QStringLiteral("Kind"), FieldKind::Text));
        keys.insert("Count", addFunction(db, FunctionKind::Query, QStringLiteral("Count"), kQueryRoot,
                                         QStringLiteral("SELECT Count(0) FROM Clients")));
        keys.insert("Letters",
                    addFunction(db, FunctionKind::Links, QStringLiteral("Letters"), kLinksRoot, QString()));
        FieldChange link;
        link.link = keys["Street"];
        changeField(db, keys["Kind"], link);
        link.link = keys["Count"];
        changeField(db, keys["Age"], link);
        const qint64 anna = a->addClient(QStringLiteral("Anna"));
        const qint64 bob = a->addClient(QStringLiteral("Bob"));
        const qint64 dan = a->addClient(QStringLiteral("Dan"));
        a->addClient(QStringLiteral("Carl"));
        a->exec("INSERT INTO Person (ID, Street) VALUES (:ID, 'Main St')", {{"ID", anna}});
        a->exec("INSERT INTO Person (ID, Age) VALUES (:ID, 40)", {{"ID", bob}});
        a->exec("INSERT INTO Person (ID) VALUES (:ID)", {{"ID", dan}});

        files.programFolder = a->dir.path() + u'/';
        // The generated function in pieces on continued lines; a bare name is in the program's folder.
        writeTemplate(
            QStringLiteral("Letter.ott"),
            ottWithModule(QStringLiteral("Sub AfterBookMarks\nEnd Sub\nPublic Function BookMarksList()\n"
                                         "' \"x=%1;\" no more\nBookMarksList=\"s=%1;\" + _ \n"
                                         "\"c=%2;\"\nEnd Function\n")
                              .arg(key("Street"), key("Count"))),
            QStringLiteral("Letter.ott"));
        writeTemplate(QStringLiteral("Card.ott"), ottWithProperty(QStringLiteral("s=%1;").arg(key("Street"))),
                      a->dir.filePath(QStringLiteral("Card.ott")));
        writeTemplate(QStringLiteral("Pets.dotx"), dotxWithProperty(QStringLiteral("k=%1;").arg(key("Kind"))),
                      a->dir.filePath(QStringLiteral("Pets.dotx")));
        // A template row without a file ties nothing and is no file that failed.
        a->addTemplate(QStringLiteral("Blank"));
    }
    void cleanup() { a.reset(); }

    void counts_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<QString>("said");
        QTest::newRow("table")
            << "Person" << false
            << "The values of 2 clients go with it. 2 templates tie bookmarks to it. 1 field of "
               "the data sheet takes its choices from it.";
        QTest::newRow("field with a value, ties and a link")
            << "Street" << false
            << "The values of 1 client go with it. 2 templates tie bookmarks to it. 1 field of the data "
               "sheet "
               "takes its choices from it.";
        QTest::newRow("field with a value only") << "Age" << false << "The values of 1 client go with it.";
        QTest::newRow("field tied by a Word template")
            << "Kind" << false << "1 template ties bookmarks to it.";
        QTest::newRow("table tied through its field") << "Pet" << false << "1 template ties bookmarks to it.";
        QTest::newRow("query")
            << "Count" << false
            << "1 template ties bookmarks to it. 1 field of the data sheet takes its choices "
               "from it.";
        QTest::newRow("unused link list") << "Letters" << false << "";
        QTest::newRow("a file that cannot be read")
            << "Street" << true
            << "The values of 1 client go with it. At least 2 templates tie bookmarks to it (2 template "
               "files "
               "could not be read). 1 field of the data sheet takes its choices from it.";
    }

    void counts()
    {
        QFETCH(QString, item);
        QFETCH(bool, unreadable);
        QFETCH(QString, said);
        if (unreadable) {
            // A Word 97 template (no zip package) and a file that is gone.
            writeTemplate(QStringLiteral("Old.dot"),
                          QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, 0),
                          QStringLiteral("Old.dot"));
            const qint64 id = a->addTemplate(QStringLiteral("Gone"));
            a->exec("UPDATE Templates SET Template_FileName='Gone.ott' WHERE ID_Template=:ID", {{"ID", id}});
        }
        archive::Connection& db = *a->db;
        const qint64 k = keys.value(item);
        Usage usage;
        if (item == "Person" || item == "Pet")
            usage = tableUsage(db, k, files);
        else if (item == "Count")
            usage = functionUsage(db, FunctionKind::Query, k, files);
        else if (item == "Letters")
            usage = functionUsage(db, FunctionKind::Links, k, files);
        else
            usage = fieldUsage(db, k, files);
        QCOMPARE(usageText(usage), said);
        QCOMPARE(usage.unreadFiles, unreadable ? 2 : 0);
    }

    void basicFunction_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("value");
        QTest::newRow("one line") << "Function BookMarksList()\nBookMarksList=\"a=1;\"\nEnd Function\n"
                                  << "a=1;";
        QTest::newRow("a quote doubled") << "Public Function bookmarkslist()\nbookmarkslist=\"a\"\"b=1;\"\n"
                                            "End Function\n"
                                         << "a\"b=1;";
        QTest::newRow("after another function")
            << "Public Function DocReadOnly()\nDocReadOnly=\"1\"\nEnd Function\nPublic Function "
               "BookMarksList()\nBookMarksList=\"b=2;\"\nEnd Function\n"
            << "b=2;";
        QTest::newRow("none") << "Public Function BookMarksListOld()\nEnd Function\n"
                              << "<none>";
    }

    void basicFunction()
    {
        QFETCH(QString, source);
        QFETCH(QString, value);
        QCOMPARE(
            basicFunctionValue(source, QStringLiteral("BookMarksList")).value_or(QStringLiteral("<none>")),
            value);
    }

    // Templates made by other programs: a Word template without ties is read, a Word 97 one is not.
    void realWordTemplates()
    {
        const QString folder = QStringLiteral(DORVALIS_FIXTURES_REAL);
        if (!QFile::exists(folder + QStringLiteral("/test.dotx")))
            QSKIP("the real-world documents are not there");
        QCOMPARE(tiedKeysOfFile(folder + QStringLiteral("/test.dotx")), std::optional(QList<qint64>()));
        QCOMPARE(tiedKeysOfFile(folder + QStringLiteral("/textTestTemplate.ott")),
                 std::optional(QList<qint64>()));
        QVERIFY(!tiedKeysOfFile(folder + QStringLiteral("/revuesorg_startup.dot")));
    }
};

DV_TEST_GUILESS_MAIN(TestDropUsage)
#include "test_dropusage.moc"
