// The documents tab with the fill engine: New from a template the engine takes is filled before the
// office sees it, then shown, stored and asked about as before; Refresh bookmarks of a stored
// document that is not open fills its stored bytes again. Templates with hooks, read-only documents
// and what the engine gives up on go the office's way. The engine is a test double here.

#include "documentsfixture.h"
#include "enginedouble.h"

using macrotest::FlatDoc;

// Tells who filled a document, the engine or the office, from the calls a recorder counts and from
// the text that ends up stored. The double writes a paragraph beginning with "Engine: ", while a
// fill with markers leaves Name_Start and Name_End around the value. init makes a new recorder
// before each test and each data row; a test that wants the double installs it itself with
// useDouble. Documents is not emptied between tests, so a document looked up by name needs a name
// of its own or has to be deleted afterwards.
class TestDocumentEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void newByTheEngine();
    void newByTheBuiltInEngine();
    void newByTheOffice_data();
    void newByTheOffice();
    void refreshStoredDocument_data();
    void refreshStoredDocument();

private:
    DocumentsFixture f;
    // Kept as a member so that a test can set its answer before the run and read its calls after
    // it.
    std::shared_ptr<enginetest::Recorder> m_recorder;
};

void TestDocumentEngine::initTestCase()
{
    f.start();
    // Ties name a field by its key, so the number of Surname is turned into text for "Name=<key>".
    const QString name = QString::number(f.keys.value(QStringLiteral("Surname")));
    const FlatDoc body = FlatDoc().bookmark("Name", "[name]", "Dear ", ",").paragraph("Body text");
    const QStringList ties = {QStringLiteral("Name=") + name};
    const QString brief = f.makeTemplate(QStringLiteral("Brief.ott"), body, ties);
    // Same body and ties as Brief with an empty AfterBookMarks added: the hook's presence alone
    // makes the difference, not what it does.
    const QString hooked = f.makeTemplate(QStringLiteral("Hooked.ott"), body, ties,
                                          QStringLiteral("Public Sub AfterBookMarks\nEnd Sub\n"));
    const qint64 letters = f.templateRow(QStringLiteral("Letters"), 0, 0);
    f.templateRow(QStringLiteral("Brief"), letters, 1, brief);
    f.templateRow(QStringLiteral("Hooked"), letters, 1, hooked);
    // Shares Brief's file and differs only in the read-only flag of its row, so a different
    // outcome can come only from the row.
    f.templateRow(QStringLiteral("Locked"), letters, 1, brief, 1);
}

void TestDocumentEngine::init()
{
    dv::Ui::reset();
    m_recorder = std::make_shared<enginetest::Recorder>();
    // The double's document is a single paragraph listing the answers it was given, so for the
    // surname Ashcombe the stored text contains "Engine: bookmark Name=Ashcombe".
    m_recorder->result = [this](const fill::Answers& answers) {
        return f.documentBytes({QStringLiteral("Engine: ") + enginetest::dump(answers)}, office::Format::Odt);
    };
}

void TestDocumentEngine::newByTheEngine()
{
    // The guard needs a name: a temporary would be destroyed at the end of this statement, before
    // New runs.
    const auto guard = enginetest::useDouble(m_recorder);
    const qint64 id = f.addPerson(QStringLiteral("Engine New"), QStringLiteral("Ashcombe"));
    f.openClient(QStringLiteral("Engine New"));
    QVERIFY(f.newDocument(QStringLiteral("Brief"), QStringLiteral("By the engine")));
    QCOMPARE(m_recorder->callCount(), 1);
    QVERIFY(enginetest::dump(m_recorder->calls.first().answers)
                .startsWith(QStringLiteral("bookmark Name=Ashcombe")));
    // Shown in place, its node selected, its row made; what the engine wrote waits for Save.
    QVERIFY(f.word()->State() >= wordhost::stRunning);
    QCOMPARE(f.selected(), QStringLiteral("By the engine"));
    // New inserts the row at once but leaves its blob null; the bytes are written by DokSaveCmd
    // below.
    QVERIFY(!f.word()->IsSaved());
    const qint64 fresh = f.documentKey(QStringLiteral("By the engine"));
    QCOMPARE(f.count(QStringLiteral("Documents"), QStringLiteral("ID=%1").arg(id)), 1);
    QVERIFY(f.stored("Document_Blob", fresh).isNull());

    QVERIFY(f.run("DokSaveCmd"));
    QVERIFY(f.run("DokCloseCmd"));
    // Saved before it is closed, the document gives no reason for a question, so no box may have
    // appeared.
    QCOMPARE(f.takeBoxTexts(), QStringList{});
    const QString text = f.body(f.stored("Document_Blob", fresh).toByteArray()).text;
    QVERIFY2(text.contains(QStringLiteral("Engine: bookmark Name=Ashcombe")), qPrintable(text));
    // The macros did not fill it once more.
    QVERIFY2(!text.contains(QStringLiteral("Name_Start")), qPrintable(text));
}

// Once the engine fills templates, New is its work, filled as the macros would have filled it.
void TestDocumentEngine::newByTheBuiltInEngine()
{
    const QString brief = f.path(QStringLiteral("Brief.ott"));
    // No double is installed in this test. The real engine is tried on the template's bytes first,
    // and the test is skipped if it cannot fill them.
    if (!enginetest::realEngineFills(officetest::readFile(brief), brief))
        QSKIP("The built-in fill engine does not fill OpenDocument templates yet.");
    f.addPerson(QStringLiteral("Built-in"), QStringLiteral("Dunmore"));
    f.openClient(QStringLiteral("Built-in"));
    // Announced before New, because Qt fails the test when an expected message does not arrive;
    // this is the proof that the engine and not the office did the work.
    QTest::ignoreMessage(QtInfoMsg,
                         qPrintable(QStringLiteral("the engine made the new document of ") + brief));
    QVERIFY(f.newDocument(QStringLiteral("Brief"), QStringLiteral("Built-in")));
    QVERIFY(f.word()->State() >= wordhost::stRunning);
    QVERIFY(!f.word()->IsSaved());
    const qint64 fresh = f.documentKey(QStringLiteral("Built-in"));
    QVERIFY(f.run("DokSaveCmd"));
    QVERIFY(f.run("DokCloseCmd"));
    // Unlike the double's text, the real engine's must carry the same markers around the surname
    // as an office fill.
    const QString text =
        hosttest::markersInOrder(f.body(f.stored("Document_Blob", fresh).toByteArray()).text);
    QVERIFY2(text.contains(QStringLiteral("Dear {Name_Start}Dunmore{Name_End}")), qPrintable(text));
}

void TestDocumentEngine::newByTheOffice_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<bool>("unsupported");
    QTest::addColumn<int>("engineCalls");
    // With a hook the engine is not asked at all, hence 0 calls. In the next row it is asked once
    // and declines, and the office takes over.
    QTest::newRow("hook") << "Hooked" << false << 0;
    QTest::newRow("Unsupported") << "Brief" << true << 1;
}

void TestDocumentEngine::newByTheOffice()
{
    QFETCH(QString, templ);
    QFETCH(bool, unsupported);
    QFETCH(int, engineCalls);
    // Set on the recorder init has just made, so it does not carry over to the next row.
    m_recorder->unsupported = unsupported;
    const auto guard = enginetest::useDouble(m_recorder);
    // The data tag gives each row a client of its own, such as "Office New hook".
    const QString client = QStringLiteral("Office New ") + QTest::currentDataTag();
    f.addPerson(client, QStringLiteral("Brackley"));
    f.openClient(client);
    QVERIFY(f.newDocument(templ, QStringLiteral("By the office")));
    QCOMPARE(m_recorder->callCount(), engineCalls);
    QVERIFY(f.word()->State() >= wordhost::stRunning);
    QVERIFY(!f.word()->IsSaved());
    const qint64 fresh = f.documentKey(QStringLiteral("By the office"));
    QVERIFY(f.run("DokSaveCmd"));
    QVERIFY(f.run("DokCloseCmd"));
    const QString text =
        hosttest::markersInOrder(f.body(f.stored("Document_Blob", fresh).toByteArray()).text);
    QVERIFY2(text.contains(QStringLiteral("Dear {Name_Start}Brackley{Name_End}")), qPrintable(text));
    // Both rows call their document "By the office" and documentKey searches by name alone, so the
    // first must be gone before the second looks up its key.
    f.exec("DELETE FROM Documents WHERE ID_Document=:D", {{"D", fresh}});
}

void TestDocumentEngine::refreshStoredDocument_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<bool>("refilled");
    // Only the editable template without a hook leads to a refill; each of the other two rows
    // changes one of those conditions.
    QTest::newRow("editable") << "Brief" << true;
    QTest::newRow("read-only") << "Locked" << false;
    QTest::newRow("hook") << "Hooked" << false;
}

void TestDocumentEngine::refreshStoredDocument()
{
    QFETCH(QString, templ);
    QFETCH(bool, refilled);
    const auto guard = enginetest::useDouble(m_recorder);
    const QString client = QStringLiteral("Refresh ") + QTest::currentDataTag();
    const qint64 id = f.addPerson(client, QStringLiteral("Carrow"));
    const QByteArray old = f.documentBytes({QStringLiteral("Old text")}, office::Format::Odt);
    // The key is kept from the insert, so the three rows can all use the name "Stored" without
    // being confused.
    const qint64 doc = f.addStoredDocument(id, f.templates.value(templ), QStringLiteral("Stored"), old);
    f.openClient(client);
    // The document has to be the selected node, as DokAktualCmd acts on what is picked in the
    // tree.
    f.pick(QStringLiteral("Stored"));
    QVERIFY(f.run("DokAktualCmd"));
    // Not opened for it.
    QCOMPARE(f.word()->State(), wordhost::stEmpty);
    // In the rows without a refill the command still succeeds, but the engine is not called and
    // the blob keeps "Old text".
    QCOMPARE(m_recorder->callCount(), refilled ? 1 : 0);
    const QString text = f.body(f.stored("Document_Blob", doc).toByteArray()).text;
    QVERIFY2(
        text.contains(refilled ? QStringLiteral("Engine: bookmark Name=Carrow") : QStringLiteral("Old text")),
        qPrintable(text));
    // The refill passes no valid creation time to the engine. calls.first() exists here because
    // one call was checked above.
    if (refilled)
        QVERIFY(!m_recorder->calls.first().info.created.isValid());
    // The refresh must leave the document in the tree under its old caption.
    QVERIFY(f.node(QStringLiteral("Stored")));
}

// Expands to main, which builds the application before the test object and its fixture, and
// destroys it after them.
DV_DOCUMENTS_TEST_MAIN(TestDocumentEngine)
#include "test_documentengine.moc"
