// The documents' Basic: modules written and kept, procedures edited as text, macros called with
// nested arrays, one document's macro acting on another, and macros refused where not trusted.

#include "officetest.h"
#include "../common/testrun.h"

#include "wordhost/office/basicsource.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace office;
using namespace officetest;

// Drives Basic macros through one office process that initTestCase starts and cleanupTestCase
// ends, so the tests share the process but not their documents. Most tests take a fresh document
// from trustedSample, which carries the module Filling, change it or call its macros, then store
// and reload it to see what survives. Whether a macro may run depends on the options a document
// was loaded with: m_trusted allows it, the defaults do not. Tests that run a macro after a reload
// must therefore pass m_trusted again.
class TestOfficeMacros : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void moduleIsKept_data();
    void moduleIsKept();
    void macroFillsBookmarksFromANestedArray();
    void nestedResultComesBack();
    void macroOfOneDocumentActsOnAnother();
    void templateMacrosTravelIntoNewDocuments();
    void proceduresAreEditedAsText();
    void untrustedDocumentsRunNoMacros();
    void realWordMacrosComeInAsSourceOnly();
    void unhandledBasicErrorEndsTheMacroQuietly();
    void badMacroNamesAreRefused();

private:
    std::unique_ptr<Document> trustedSample();

    // Holds the office's data and the template file that one test writes. It is declared before
    // m_office, so it is destroyed after it and the directory outlives the process using it.
    QTemporaryDir m_dir;
    std::unique_ptr<Office> m_office;
    // Shared by the tests and set once in initTestCase. A test that needs other options copies it
    // first, so that later tests still see the plain trusted setting.
    LoadOptions m_trusted;
};

namespace {

// Writes each item's value into the bookmark of its name, and answers how many it wrote and the
// names, the way the filling macros receive their arrays: element 0 holds the count.
const QString fillModule =
    QStringLiteral("Function Fill(Values)\n"
                   "  Dim i As Integer, n As Integer, names As String\n"
                   "  n = Values(0)(0)\n"
                   "  For i = 1 To n\n"
                   "    ThisComponent.Bookmarks.getByName(Values(i)(0)).Anchor.String = Values(i)(1)\n"
                   "    names = names & Values(i)(0) & \";\"\n"
                   "  Next i\n"
                   "  Fill = n & \":\" & names\n"
                   "End Function\n"
                   "\n"
                   "Function Pairs(a, b)\n"
                   "  Pairs = Array(Array(a, b), Array(b, a), Array(1.5, True))\n"
                   "End Function\n"
                   "\n"
                   "Sub SetInto(Doc, Name, Text)\n"
                   "  Doc.Bookmarks.getByName(Name).Anchor.String = Text\n"
                   "End Sub\n"
                   "\n"
                   "Function Broken()\n"
                   "  Dim zero As Integer\n"
                   "  Broken = 1 / zero\n"
                   "End Function\n");

} // namespace

void TestOfficeMacros::initTestCase()
{
    // A failure here makes Qt Test run none of the test functions, so they can use m_office
    // without checking it.
    QVERIFY(m_dir.isValid());
    OfficeOptions options;
    options.dataDir = m_dir.path();
    m_office = std::make_unique<Office>(options);
    m_office->ensureRunning();
    m_trusted.trusted = true;
}

void TestOfficeMacros::cleanupTestCase()
{
    m_office.reset();
}

// Gives each caller its own document with the lines "Dear (name)", "(city)" and "End", where the
// bracketed parts are the bookmark texts. "Dear " lies outside the bookmark Name, so filling the
// bookmark leaves it standing. The module is written after loading and is not part of the loaded
// bytes.
std::unique_ptr<Document> TestOfficeMacros::trustedSample()
{
    auto doc = m_office->loadBytes(
        FlatOdt()
            .bookmark(QStringLiteral("Name"), QStringLiteral("(name)"), QStringLiteral("Dear "))
            .bookmark(QStringLiteral("City"), QStringLiteral("(city)"))
            .paragraph(QStringLiteral("End"))
            .bytes(),
        m_trusted);
    doc->setBasicModule(QStringLiteral("Filling"), fillModule);
    return doc;
}

void TestOfficeMacros::moduleIsKept_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<bool>("kept");
    QTest::newRow("odt") << Format::Odt << true;
    QTest::newRow("ott") << Format::Ott << true;
    // The office writes no macros into Word files.
    QTest::newRow("docx") << Format::Docx << false;
    QTest::newRow("dot") << Format::Dot << false;
}

void TestOfficeMacros::moduleIsKept()
{
    QFETCH(Format, format);
    QFETCH(bool, kept);
    const auto doc = trustedSample();
    // The reload has to be trusted as well, because the last check runs a macro from the reloaded
    // document.
    const auto back = roundTrip(*m_office, *doc, format, m_trusted);
    if (!kept) {
        QVERIFY(!back->basicModules().contains(QStringLiteral("Filling")));
        return;
    }
    QCOMPARE(back->basicModules(), QStringList({"Filling"}));
    QCOMPARE(back->basicModule(QStringLiteral("Filling")), fillModule);
    // Equal text alone would not show that the module still runs, so a macro is called too; Pairs
    // returns three inner arrays whatever its arguments.
    QCOMPARE(back->callMacro(QStringLiteral("Filling.Pairs"), {1, 2}).toList().size(), 3);
}

void TestOfficeMacros::macroFillsBookmarksFromANestedArray()
{
    const auto doc = trustedSample();
    // The count sits in an array of its own because the macro reads it as Values(0)(0). Here it is
    // 2, so the loop visits elements 1 and 2 and the result is "2:" followed by "Name;" and
    // "City;".
    const QVariantList values = {
        QVariantList{2},
        QVariantList{QStringLiteral("Name"), QStringLiteral("Frau Müller")},
        QVariantList{QStringLiteral("City"), QStringLiteral("Graz")},
    };
    // The braces are the macro's argument list. Wrapping the values in a QVariant keeps them
    // together as the single parameter Values, instead of three separate arguments.
    QCOMPARE(doc->callMacro(QStringLiteral("Filling.Fill"), {QVariant(values)}).toString(),
             QStringLiteral("2:Name;City;"));

    const auto back = roundTrip(*m_office, *doc, Format::Docx);
    QCOMPARE(back->bookmarkText(QStringLiteral("Name")), QStringLiteral("Frau Müller"));
    QCOMPARE(back->bookmarkText(QStringLiteral("City")), QStringLiteral("Graz"));
    QCOMPARE(back->text().split(QLatin1Char('\n')).first(), QStringLiteral("Dear Frau Müller"));
}

void TestOfficeMacros::nestedResultComesBack()
{
    const auto doc = trustedSample();
    const QVariantList result =
        doc->callMacro(QStringLiteral("Filling.Pairs"), {QStringLiteral("x"), 7}).toList();
    QCOMPARE(result.size(), 3);
    // Pairs("x", 7) gives (("x", 7), (7, "x"), (1.5, True)), so text, whole number, fraction and
    // truth value each come back from inside an inner array.
    QCOMPARE(result.at(0).toList(), QVariantList({QStringLiteral("x"), 7}));
    QCOMPARE(result.at(1).toList(), QVariantList({7, QStringLiteral("x")}));
    QCOMPARE(result.at(2).toList().at(0).toDouble(), 1.5);
    QCOMPARE(result.at(2).toList().at(1), QVariant(true));
}

void TestOfficeMacros::macroOfOneDocumentActsOnAnother()
{
    const auto macros = trustedSample();
    // The target comes from outside and is opened with macros off; the macros act on it from the
    // trusted document.
    const auto target =
        m_office->loadBytes(FlatOdt().bookmark(QStringLiteral("Greeting"), QStringLiteral("?")).bytes());
    // The target becomes the macro's first parameter, Doc; the two listed values follow as Name
    // and Text.
    macros->callMacroFor(*target, QStringLiteral("Filling.SetInto"),
                         {QStringLiteral("Greeting"), QStringLiteral("Hallo")});
    QCOMPARE(roundTrip(*m_office, *target, Format::Doc)->bookmarkText(QStringLiteral("Greeting")),
             QStringLiteral("Hallo"));
    // The macro document itself is untouched.
    QCOMPARE(macros->bookmarkText(QStringLiteral("Name")), QStringLiteral("(name)"));
}

void TestOfficeMacros::templateMacrosTravelIntoNewDocuments()
{
    const QString path = m_dir.filePath(QStringLiteral("with-macros.ott"));
    trustedSample()->storeToFile(path, Format::Ott);
    // A copy, so that asTemplate does not leak into the shared options.
    LoadOptions fromTemplate = m_trusted;
    fromTemplate.asTemplate = true;
    const auto doc = m_office->loadFile(path, fromTemplate);
    QCOMPARE(doc->type(), 0);
    QVERIFY(doc->basicModules().contains(QStringLiteral("Filling")));
    // With a count of 1 the loop runs once, so only City is filled and the bookmark Name is left
    // alone.
    const QVariantList values = {QVariantList{1},
                                 QVariantList{QStringLiteral("City"), QStringLiteral("Linz")}};
    QCOMPARE(doc->callMacro(QStringLiteral("Filling.Fill"), {QVariant(values)}).toString(),
             QStringLiteral("1:City;"));
    QCOMPARE(roundTrip(*m_office, *doc, Format::Odt)->bookmarkText(QStringLiteral("City")),
             QStringLiteral("Linz"));
}

void TestOfficeMacros::proceduresAreEditedAsText()
{
    const auto doc = trustedSample();
    const QString module = QStringLiteral("ThisDocument");
    doc->addBasicProcedure(module,
                           QStringLiteral("Public Function DocReadOnly()\nDocReadOnly=\"1\"\nEnd Function"));
    doc->addBasicProcedure(
        module, QStringLiteral("Public Function BookMarksList()\nBookMarksList=\"Name=12;\"\nEnd Function"));
    // This call must come before the edit: it makes the office find the old macro, without which
    // the later call could not reveal a stale one.
    QCOMPARE(doc->callMacro(QStringLiteral("ThisDocument.DocReadOnly")).toString(), QStringLiteral("1"));

    QVERIFY(doc->removeBasicProcedure(module, QStringLiteral("DocReadOnly")));
    // Removing a procedure that is no longer there answers false and raises no error.
    QVERIFY(!doc->removeBasicProcedure(module, QStringLiteral("DocReadOnly")));
    // This text ends in a line break, unlike the two added above; reading the procedure back below
    // gives it without one.
    doc->addBasicProcedure(
        module, QStringLiteral("Public Function DocReadOnly()\nDocReadOnly=\"0\"\nEnd Function\n"));
    // The same document runs the new text, not the macro it found before.
    QCOMPARE(doc->callMacro(QStringLiteral("ThisDocument.DocReadOnly")).toString(), QStringLiteral("0"));

    const auto back = roundTrip(*m_office, *doc, Format::Ott, m_trusted);
    QCOMPARE(back->basicProcedure(module, QStringLiteral("DocReadOnly")),
             QStringLiteral("Public Function DocReadOnly()\nDocReadOnly=\"0\"\nEnd Function"));
    QCOMPARE(back->callMacro(QStringLiteral("ThisDocument.DocReadOnly")).toString(), QStringLiteral("0"));
    // This neighbour was never edited, so it shows that removing and adding DocReadOnly left the
    // rest of the module intact.
    QCOMPARE(back->callMacro(QStringLiteral("ThisDocument.BookMarksList")).toString(),
             QStringLiteral("Name=12;"));
    DV_EXPECT_ERROR(back->basicModule(QStringLiteral("Nowhere")), "no Basic module \"Nowhere\"");
}

void TestOfficeMacros::untrustedDocumentsRunNoMacros()
{
    const QByteArray bytes = trustedSample()->storeToBytes(Format::Odt);
    // Loaded without options, and so untrusted, although the bytes contain the same module.
    const auto doc = m_office->loadBytes(bytes);
    // Its Basic can be read (the template workspace edits it), but not run.
    QVERIFY(doc->basicModules().contains(QStringLiteral("Filling")));
    // The same call succeeds on trusted documents in other tests, so the refusal comes from the
    // missing trust and not from the name or arguments.
    DV_EXPECT_ERROR(doc->callMacro(QStringLiteral("Filling.Pairs"), {1, 2}), "may not run");
}

void TestOfficeMacros::realWordMacrosComeInAsSourceOnly()
{
    const QString path = fixture(QStringLiteral("SimpleMacro.doc"));
    if (!QFileInfo::exists(path))
        QSKIP("the real-world fixtures are not here");
    // Loaded as trusted, so the commented-out source is not a result of macros being off.
    const auto doc = m_office->loadBytes(readFile(path), m_trusted);
    QVERIFY(doc->basicLibraries().contains(QStringLiteral("Project")));
    QCOMPARE(doc->basicModules(QStringLiteral("Project")), QStringList({"Module1", "ThisDocument"}));
    // Kept to be read, commented out so that it cannot run.
    const QString source = doc->basicModule(QStringLiteral("Module1"), QStringLiteral("Project"));
    QVERIFY2(source.contains(QStringLiteral("Rem Sub TestMacro()")), qPrintable(source));
    // The name still occurs in the text, but procedureNames must not count a declaration behind
    // Rem.
    QVERIFY(!office::basic::procedureNames(source).contains(QStringLiteral("TestMacro")));
}

void TestOfficeMacros::unhandledBasicErrorEndsTheMacroQuietly()
{
    // The office reports no Basic error to the caller: the macro ends and the result is empty.
    // Nothing waits for a person, and the document goes on working.
    const auto doc = trustedSample();
    // Basic starts an Integer at 0, so Broken divides by zero. The caller gets an invalid
    // QVariant, not an exception.
    QVERIFY(!doc->callMacro(QStringLiteral("Filling.Broken")).isValid());
    QCOMPARE(doc->callMacro(QStringLiteral("Filling.Pairs"), {1, 2}).toList().size(), 3);
    // A macro that cannot be found is reported as an error, unlike one that fails while running.
    DV_EXPECT_ERROR(doc->callMacro(QStringLiteral("Filling.Missing")), "could not be found");
}

void TestOfficeMacros::badMacroNamesAreRefused()
{
    const auto doc = trustedSample();
    // A name needs a module and a procedure around a dot: this one has no dot, and the next has an
    // empty part between two.
    DV_EXPECT_ERROR(doc->callMacro(QStringLiteral("NoModule")), "no macro name");
    DV_EXPECT_ERROR(doc->callMacro(QStringLiteral("A..B")), "no macro name");
    // The name is valid here, so it is the argument that is refused: a QSize is not a type that
    // can be handed to Basic.
    DV_EXPECT_ERROR(doc->callMacro(QStringLiteral("Filling.Pairs"), {QVariant(QSize(1, 2))}),
                    "cannot be passed");
}

DV_TEST_GUILESS_MAIN(TestOfficeMacros)
#include "test_officemacros.moc"
