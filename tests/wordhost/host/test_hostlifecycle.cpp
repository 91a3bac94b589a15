// The host's lifecycle in a real office: made, loaded, stored, activated, closed and discarded;
// templates saved with their generated functions and read back; a stored document refilled with
// its template's current ties.

#include "hosttest.h"

#include "wordhost/filling.h"
#include "wordhost/macrotemplate/macrotemplate.h"
#include "wordhost/office/basicsource.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <QSignalSpy>

using namespace hosttest;
using macrotest::FlatDoc;
using office::Format;
using wordhost::WordHost;

// Takes a WordHost through its states in a real office and checks what each step keeps.
// NewFromTemplate, NewTemplate and the load calls leave it loaded, ActivateDocument opens the
// document in the office and makes it running, CloseDocument takes it back to loaded, and
// DestroyDocument empties it. Tests that fill a document set FillOnActivate before activating,
// because the filling happens during the activation. Results are read from the host, from the open
// document, or from the stored bytes opened afresh. The template tests save ties and functions
// through one host and read them back through another or through the office directly.
class TestHostLifecycle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void emptyHost();
    void newFromTemplateFindsTheFile();
    void documentKeepsItsTemplatesFamily_data();
    void documentKeepsItsTemplatesFamily();
    void newTemplate();
    void closeParksAndActivateReloads();
    void activatingARunningDocumentDoesNothing();
    void documentClosedByTheOffice();
    void bytesThatAreNoDocumentLeaveTheHostEmpty();
    void savedFlagFollowsTheOffice();
    void writeDocumentFunction_data();
    void writeDocumentFunction();
    void writeDocumentFunctionOnADocumentChangesNothing();
    void functionsReadBackAfterReloading_data();
    void functionsReadBackAfterReloading();
    void savedTwiceRewritesBookMarksListOnce();
    void textOutsideTheProcedureStopsTheSave();
    void storedDocumentIsRefilledWithTheNewTies_data();
    void storedDocumentIsRefilledWithTheNewTies();
    void documentWithoutItsTemplateAnswersItself();
    void dotFileNameWritesTheMacroTemplateOnce();
    void macroTemplateWithoutFormFieldsStopsTheActivation();

private:
    // One fixture serves the whole run: initTestCase starts it, cleanupTestCase stops it, and
    // between the two it hands out hosts, file paths and the office. A host taken from it starts
    // empty.
    HostFixture f;
};

void TestHostLifecycle::initTestCase()
{
    // Silences only the debug messages of these categories, so warnings still reach the test
    // output. Set before the start so that the start is covered too.
    QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false"));
    f.start();
}

void TestHostLifecycle::cleanupTestCase()
{
    f.stop();
}

void TestHostLifecycle::emptyHost()
{
    const auto host = f.host();
    QCOMPARE(host->State(), wordhost::stEmpty);
    QVERIFY(host->IsSaved());
    QVERIFY(!host->DocumentObject());
    QByteArray bytes("kept");
    QBuffer buffer(&bytes);
    // Append puts the position behind the four bytes already there, so anything the host wrote
    // would show as a longer array.
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    host->SaveToStream(buffer);
    QCOMPARE(bytes, QByteArray("kept"));
    // Saving nothing to a file would replace it by an empty one: refused, the file stays.
    const QString existing = f.path(QStringLiteral("existing.odt"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("content");
    file.close();
    DV_EXPECT_ERROR(host->SaveToFile(existing), "no document");
    QCOMPARE(officetest::readFile(existing), QByteArray("content"));
    // With nothing loaded both calls return without an error and leave the state alone, so a
    // caller need not check for a document first.
    host->ActivateDocument();
    host->CloseDocument();
    QCOMPARE(host->State(), wordhost::stEmpty);
}

void TestHostLifecycle::newFromTemplateFindsTheFile()
{
    f.makeTemplate(QStringLiteral("byname.ott"), FlatDoc().paragraph("By name"), {});
    const auto host = f.host();
    // A template that is not found raises no error; the caller learns of it only from the state,
    // which stays empty.
    host->NewFromTemplate(QStringLiteral("missing.ott"));
    QCOMPARE(host->State(), wordhost::stEmpty);
    // A name without a folder is looked for in the program's folder.
    host->NewFromTemplate(QStringLiteral("byname.ott"));
    QCOMPARE(host->State(), wordhost::stLoaded);
    // A missing file leaves the host as it was.
    host->NewFromTemplate(f.path(QStringLiteral("missing.ott")));
    QCOMPARE(host->State(), wordhost::stLoaded);
    // The state alone would not show which document is held; the text proves it is still the one
    // loaded before the failed call.
    QVERIFY(f.body(host->SaveToBytes()).text.contains(QStringLiteral("By name")));
}

// Each template suffix is paired with the document format of its family, not with the template
// format: a document made from an ott is stored as odt, one from a dotx as docx, one from a dot as
// doc.
void TestHostLifecycle::documentKeepsItsTemplatesFamily_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<Format>("stored");
    QTest::newRow("ott") << "ott" << Format::Odt;
    QTest::newRow("dotx") << "dotx" << Format::Docx;
    QTest::newRow("dot") << "dot" << Format::Doc;
}

// The stored form is the office file in the template's family, and it comes back as it went.
void TestHostLifecycle::documentKeepsItsTemplatesFamily()
{
    QFETCH(QString, suffix);
    QFETCH(Format, stored);
    const QString templatePath =
        f.makeTemplate(QStringLiteral("family.") + suffix,
                       FlatDoc().paragraph("Family").bookmark("Mark", "marked"), {"Mark=1"});
    const auto host = f.host();
    HostFixture::answerWith(*host, {{QStringLiteral("Mark=filled")}});
    host->NewFromTemplate(templatePath);
    // The format is settled as soon as the document is made from the template, before the office
    // has it open.
    QCOMPARE(host->storedFormat(), stored);
    host->SetTemplatePath(templatePath);
    host->SetFillOnActivate(true);
    host->ActivateDocument();
    // Type is 0 for a document made from a template and 1 for a template that is itself being
    // edited.
    QCOMPARE(host->Type(), 0);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    host->SaveToStream(out);
    // Asks the office which filter it used for the bytes, so the check does not lean on the host's
    // own storedFormat.
    QCOMPARE(office::formatFromFilter(f.reopen(out.data())->filterName()), stored);

    const auto again = f.host();
    // Reads straight from the array that SaveToStream filled, so the bytes go out and in again
    // with no step between that could change them.
    QBuffer in(&out.buffer());
    in.open(QIODevice::ReadOnly);
    again->LoadFromStream(in);
    QCOMPARE(again->State(), wordhost::stLoaded);
    // No template path and no filling this time: whatever the second store holds must come from
    // the bytes alone. The format is checked again after activation because it now has to be found
    // from the content, not from a template's suffix.
    again->ActivateDocument();
    QCOMPARE(again->storedFormat(), stored);
    const auto first = f.reopen(out.data());
    const auto second = f.reopen(again->SaveToBytes());
    QCOMPARE(second->text(), first->text());
    QCOMPARE(second->bookmarks(), first->bookmarks());
    QVERIFY2(first->text().contains(QStringLiteral("filled")), qPrintable(first->text()));
}

void TestHostLifecycle::newTemplate()
{
    const auto host = f.host();
    host->NewTemplate();
    QCOMPARE(host->State(), wordhost::stLoaded);
    QCOMPARE(host->storedFormat(), Format::Ott);
    host->ActivateDocument();
    QCOMPARE(host->Type(), 1);
    QVERIFY(host->IsSaved());
    // The bookmark goes into the open document and the tie into the host's list; a template needs
    // both, the place to fill and the entry the owner is asked with.
    host->DocumentObject()->appendBookmark(QStringLiteral("Greeting"), QStringLiteral("Hello"));
    HostFixture::setTies(*host, {"Greeting=7"});
    const QString path = f.path(QStringLiteral("new.ott"));
    host->SaveToFile(path);
    QVERIFY(host->IsSaved());
    // A successful save clears the flag, since the file now holds the list.
    QVERIFY(!host->BookMarksListChanged());

    const auto doc = f.host();
    dv::StringList asked;
    // No answers are given; only the list handed to the owner matters, and it is collected in
    // asked.
    HostFixture::answerWith(*doc, {}, &asked);
    doc->NewFromTemplate(path);
    doc->SetTemplatePath(path);
    doc->SetFillOnActivate(true);
    doc->ActivateDocument();
    // The tie went from the first host's list into the saved file and from there to the second
    // host, which shares nothing else with the first.
    QCOMPARE(asked.lines(), QStringList({"Greeting=7"}));
}

void TestHostLifecycle::closeParksAndActivateReloads()
{
    const QString templatePath =
        f.makeTemplate(QStringLiteral("park.ott"), FlatDoc().bookmark("Mark", "marked"), {"Mark=1"});
    const auto host = f.host();
    host->NewFromTemplate(templatePath);
    host->SetTemplatePath(templatePath);
    host->ActivateDocument();
    QCOMPARE(host->BookMarksList().lines(), QStringList({"Mark=1"}));
    host->DocumentObject()->appendParagraph(QStringLiteral("typed by the user"));
    // Closing takes the open document's content with it, the paragraph just typed included, and
    // holds it as parked data. Nothing is lost by that, so the host counts as saved although no
    // file was written.
    host->CloseDocument();
    QCOMPARE(host->State(), wordhost::stLoaded);
    QVERIFY(!host->ParkedData().isEmpty());
    QVERIFY(host->IsSaved());
    host->ActivateDocument();
    // The parked bytes are given up once the document is open again; from then on the office holds
    // the current content.
    QVERIFY(host->ParkedData().isEmpty());
    QVERIFY(host->DocumentObject()->text().contains(QStringLiteral("typed by the user")));

    host->CloseDocument();
    host->DestroyDocument();
    QCOMPARE(host->State(), wordhost::stEmpty);
    QVERIFY(host->BookMarksList().isEmpty());
    // Destroying empties the list but marks it as changed. A save leaves an unchanged list alone,
    // so without the mark a list for the next template could be skipped.
    QVERIFY(host->BookMarksListChanged());
    // Nothing is parked any more after DestroyDocument, so there is nothing to reopen and the
    // activation does nothing.
    host->ActivateDocument();
    QCOMPARE(host->State(), wordhost::stEmpty);
}

void TestHostLifecycle::activatingARunningDocumentDoesNothing()
{
    const QString templatePath =
        f.makeTemplate(QStringLiteral("twice.ott"), FlatDoc().bookmark("Mark", "marked"), {"Mark=1"});
    const auto host = f.host();
    int asked = 0;
    // Counts the questions and leaves the answer empty; one question stands for one filling.
    host->SetOnGetBookMarks([&](WordHost*, const dv::StringList&, dv::StringList&) { ++asked; });
    host->NewFromTemplate(templatePath);
    host->SetFillOnActivate(true);
    host->ActivateDocument();
    // Kept to compare the pointer later: the same object means that the second activation did not
    // reload the document.
    office::Document* doc = host->DocumentObject();
    host->SetFillOnActivate(true);
    host->ActivateDocument();
    QCOMPARE(host->DocumentObject(), doc);
    QCOMPARE(asked, 1);
    // The second activation returned before the filling, so the wish set just before it is still
    // pending. The first one had used up its own, otherwise setting it again would prove nothing.
    QVERIFY(host->FillOnActivate());
}

// What an embedding presenter reports when the office closed the shown document on its own.
void TestHostLifecycle::documentClosedByTheOffice()
{
    const auto host = f.host();
    host->NewTemplate();
    // Taken while the host is only loaded, as the known earlier state to return to further down.
    const QByteArray stored = host->SaveToBytes();
    host->ActivateDocument();
    host->DocumentObject()->appendParagraph(QStringLiteral("typed"));
    const QByteArray atLoss = host->DocumentObject()->storeToBytes();
    host->documentLost(atLoss);
    QCOMPARE(host->State(), wordhost::stLoaded);
    // A loaded host hands out the bytes it holds without passing them through the office, so an
    // exact comparison is possible here.
    QCOMPARE(host->SaveToBytes(), atLoss);
    // Nothing taken at the loss: what was stored last stays.
    host->LoadFromBytes(stored);
    host->ActivateDocument();
    // An empty array means that the content could not be taken in time; the host then falls back
    // to the bytes loaded before the activation.
    host->documentLost(QByteArray());
    QCOMPARE(host->SaveToBytes(), stored);
}

void TestHostLifecycle::bytesThatAreNoDocumentLeaveTheHostEmpty()
{
    const auto host = f.host();
    host->NewTemplate();
    // The refused load also costs the host the template it held: the state is empty afterwards,
    // not loaded as before the call.
    DV_EXPECT_ERROR(host->LoadFromBytes("just some text"), "no document of the word processor");
    QCOMPARE(host->State(), wordhost::stEmpty);
    DV_EXPECT_ERROR(host->LoadFromBytes(QByteArray()), "empty");
    // A sound package whose content the office cannot read: it says so when the document is
    // activated; the bytes stay. (A damaged package is refused at load: test_hostpackages.)
    host->LoadFromBytes(macrotemplate::zip::storedArchive(
        {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
         {QStringLiteral("content.xml"), "<office:document-content>no end"}}));
    DV_EXPECT_ERROR(host->ActivateDocument(), "could not be opened");
    QCOMPARE(host->State(), wordhost::stLoaded);
}

void TestHostLifecycle::savedFlagFollowsTheOffice()
{
    const auto host = f.host();
    host->NewTemplate();
    host->ActivateDocument();
    QVERIFY(host->IsSaved());
    // Made after the activation, so that it records only what the edit below sets off.
    QSignalSpy saved(host.get(), &WordHost::savedChanged);
    host->DocumentObject()->appendParagraph(QStringLiteral("changed"));
    // The office's notice comes through the event loop; IsSaved never asks the office.
    QTRY_VERIFY(!host->IsSaved());
    // The signal is waited for as well as the flag, and the last one is looked at because several
    // may have arrived by then.
    QTRY_VERIFY(!saved.isEmpty());
    QCOMPARE(saved.last().at(0), QVariant(false));
    host->SaveToBytes();
    // Checked without waiting: storing sets the flag at once and does not depend on a notice from
    // the office.
    QVERIFY(host->IsSaved());
}

void TestHostLifecycle::writeDocumentFunction_data()
{
    QTest::addColumn<QString>("value");
    // Three runs of different letters, so that a piece lost, repeated or put in the wrong order
    // while the value is split over lines changes the result.
    QTest::newRow("600 characters") << QString(200, u'a') + QString(200, u'b') + QString(200, u'c');
    QTest::newRow("255 characters") << QString(255, u'x');
    // A bare quote would end the Basic string literal early, and the semicolons are the same
    // separators that a list of ties uses; both must come back as plain text.
    QTest::newRow("double quote") << QStringLiteral("say \"hello\";Name=1;");
    QTest::newRow("empty") << QString();
}

// The continued lines compile in the office's Basic and give the whole value; after the template
// was saved and reloaded too.
void TestHostLifecycle::writeDocumentFunction()
{
    QFETCH(QString, value);
    const auto host = f.host();
    host->NewTemplate();
    host->ActivateDocument();
    office::Document& doc = *host->DocumentObject();
    host->WriteDocumentFunction(QStringLiteral("Probe"), value);
    // Written a second time on purpose: the function must be replaced. If it were added again, the
    // module would name Probe twice.
    host->WriteDocumentFunction(QStringLiteral("Probe"), value);
    const QString source = doc.basicModule(QStringLiteral("ThisDocument"));
    QCOMPARE(office::basic::procedureNames(source), QStringList({"Probe"}));
    // The generated code ends with a line break that procedureText does not return, so one is
    // added before comparing.
    QCOMPARE(office::basic::procedureText(source, QStringLiteral("Probe")) + QLatin1Char('\n'),
             wordhost::filling::documentFunctionCode(QStringLiteral("Probe"), value));
    QCOMPARE(doc.callMacro(QStringLiteral("ThisDocument.Probe")).toString(), value);
    // The value is kept twice, as a Basic function and as a document property; the property is
    // what remains in formats that store no macros.
    QCOMPARE(doc.userProperty(QStringLiteral("Probe")).toString(), value);

    const QString path = f.path(QStringLiteral("probe.ott"));
    host->SaveToFile(path);
    office::LoadOptions trusted;
    trusted.trusted = true;
    // Loaded by the office without a host, so the value can only come from the saved file.
    QCOMPARE(f.office->loadFile(path, trusted)->callMacro(QStringLiteral("ThisDocument.Probe")).toString(),
             value);
}

void TestHostLifecycle::writeDocumentFunctionOnADocumentChangesNothing()
{
    const QString templatePath =
        f.makeTemplate(QStringLiteral("plain.ott"), FlatDoc().paragraph("x"), {"A=1"});
    const auto host = f.host();
    host->NewFromTemplate(templatePath);
    host->ActivateDocument();
    // Taken after the activation, so that only the two calls below could make a difference.
    const QString before = host->DocumentObject()->basicModule(QStringLiteral("ThisDocument"));
    host->WriteDocumentFunction(QStringLiteral("BookMarksList"), QStringLiteral("B=2;"));
    host->StoreTemplateFunctions();
    QCOMPARE(host->DocumentObject()->basicModule(QStringLiteral("ThisDocument")), before);
    // The property may be absent or may have come along from the template as \"0\"; either is
    // fine, a newly written value is not. It is read only when it exists.
    QVERIFY(!host->DocumentObject()->userPropertyNames().contains(QStringLiteral("DocReadOnly")) ||
            host->DocumentObject()->userProperty(QStringLiteral("DocReadOnly")) ==
                QVariant(QStringLiteral("0")));
}

void TestHostLifecycle::functionsReadBackAfterReloading_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("asBasic");
    QTest::newRow("ott") << "ott" << true;
    // The Word formats keep no macros: the same values come back as document properties.
    QTest::newRow("dotx") << "dotx" << false;
    QTest::newRow("dot") << "dot" << false;
}

void TestHostLifecycle::functionsReadBackAfterReloading()
{
    QFETCH(QString, suffix);
    QFETCH(bool, asBasic);
    // The empty argument adds no hook source, and the last one asks for protection, which the host
    // must find again as DocReadOnly.
    const QString path = f.makeTemplate(QStringLiteral("functions.") + suffix, FlatDoc().textField("F", ""),
                                        {"First=12", "Second=15"}, {}, true);
    const auto host = f.host();
    host->LoadFromFile(path);
    host->ActivateDocument();
    QCOMPARE(host->Type(), 1);
    QCOMPARE(host->BookMarksList().lines(), QStringList({"First=12", "Second=15"}));
    QVERIFY(host->DocReadOnly());
    QVERIFY(host->DocumentObject()->protectForm());
    // The module is asked for only when the document has one, which matters for the Word formats
    // where it is missing.
    const bool hasFunction =
        host->DocumentObject()->basicModules().contains(QStringLiteral("ThisDocument")) &&
        office::basic::findProcedure(host->DocumentObject()->basicModule(QStringLiteral("ThisDocument")),
                                     QStringLiteral("BookMarksList"));
    QCOMPARE(hasFunction, asBasic);
    // In the property the ties stand on one line, each closed by a semicolon; BookMarksList gives
    // the same ties as separate lines. The property is there in every format, also next to the
    // Basic function.
    QCOMPARE(host->DocumentObject()->userProperty(QStringLiteral("BookMarksList")).toString(),
             QStringLiteral("First=12;Second=15;"));
}

void TestHostLifecycle::savedTwiceRewritesBookMarksListOnce()
{
    const QString path = f.path(QStringLiteral("twice.ott"));
    const auto host = f.host();
    host->NewTemplate();
    host->ActivateDocument();
    HostFixture::setTies(*host, {"A=1"});
    host->SaveToFile(path);
    QVERIFY(!host->BookMarksListChanged());
    // Changed behind the host's back: a save without a change of the list leaves it alone.
    host->DocumentObject()->setBasicModule(
        QStringLiteral("ThisDocument"),
        wordhost::filling::documentFunctionCode(QStringLiteral("BookMarksList"), QStringLiteral("Other=9;")));
    // The replaced module held nothing but the list function, so the DocReadOnly function found
    // below must have been written by this second save, while Other=9 shows that the list was not.
    host->SaveToFile(path);
    office::LoadOptions trusted;
    trusted.trusted = true;
    const auto saved = f.office->loadFile(path, trusted);
    QCOMPARE(saved->callMacro(QStringLiteral("ThisDocument.BookMarksList")).toString(),
             QStringLiteral("Other=9;"));
    // DocReadOnly is written at every save.
    QCOMPARE(saved->callMacro(QStringLiteral("ThisDocument.DocReadOnly")).toString(), QStringLiteral("0"));
}

void TestHostLifecycle::textOutsideTheProcedureStopsTheSave()
{
    const QString path = f.path(QStringLiteral("comment.ott"));
    const auto host = f.host();
    host->NewTemplate();
    host->ActivateDocument();
    host->DocumentObject()->setBasicModule(QStringLiteral("ThisDocument"),
                                           QStringLiteral("REM DocReadOnly is written by the program\n"));
    // Every save writes DocReadOnly into this module, so it meets the loose text even though no
    // tie was changed. It stops with an error instead of rewriting text that belongs to no
    // procedure.
    DV_EXPECT_ERROR(host->SaveToFile(path), "outside a procedure");
    // The error comes before the file is created, so a refused save leaves nothing half written
    // behind.
    QVERIFY(!QFileInfo::exists(path));
}

void TestHostLifecycle::storedDocumentIsRefilledWithTheNewTies_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("ott") << "ott";
    QTest::newRow("dotx") << "dotx";
}

void TestHostLifecycle::storedDocumentIsRefilledWithTheNewTies()
{
    QFETCH(QString, suffix);
    // Both bookmarks are in the text from the start, but only Old is tied at first; the later
    // change concerns the ties alone.
    const FlatDoc body = FlatDoc().bookmark("Old", "[old]").bookmark("New", "[new]");
    const QString templatePath = f.makeTemplate(QStringLiteral("ties.") + suffix, body, {"Old=1"});
    const QList<Answer> answer = {{QStringLiteral("Old=old value")}, {QStringLiteral("New=new value")}};
    const auto host = f.host();
    dv::StringList asked;
    HostFixture::answerWith(*host, answer, &asked);
    host->NewFromTemplate(templatePath);
    host->SetTemplatePath(templatePath);
    host->SetFillOnActivate(true);
    host->ActivateDocument();
    QCOMPARE(asked.lines(), QStringList({"Old=1"}));
    const QByteArray stored = host->SaveToBytes();
    host->CloseDocument();
    host->DestroyDocument();

    // The template's ties change in the workspace.
    const auto workspace = f.host();
    // Loads the template itself for editing; NewFromTemplate would make a document, on which the
    // functions are not written.
    workspace->LoadFromFile(templatePath);
    workspace->ActivateDocument();
    HostFixture::setTies(*workspace, {"Old=1", "New=2"});
    // Saved over the same path, so the refresh below finds the new ties under the name the
    // document already uses.
    workspace->SaveToFile(templatePath);
    workspace->DestroyDocument();

    // Refresh of the stored document.
    host->LoadFromBytes(stored);
    // The stored bytes were made when only Old was tied. Naming the template file lets the
    // activation take the ties from there, ahead of the copy inside the document.
    host->SetTemplatePath(templatePath);
    host->SetFillOnActivate(true);
    host->ActivateDocument();
    // The helper replaces the collected list at each question, so this is the second question
    // alone: Old=1 before, Old=1 and New=2 now.
    QCOMPARE(asked.lines(), QStringList({"Old=1", "New=2"}));
    const QString text = markersInOrder(f.body(host->SaveToBytes()).text);
    QVERIFY2(text.contains(QStringLiteral("{New_Start}new value{New_End}")), qPrintable(text));
}

// With its template gone the document's own copy of the template's functions answers.
void TestHostLifecycle::documentWithoutItsTemplateAnswersItself()
{
    const QString templatePath =
        f.makeTemplate(QStringLiteral("gone.ott"), FlatDoc().bookmark("Mark", "[mark]"), {"Mark=3"});
    const auto host = f.host();
    host->NewFromTemplate(templatePath);
    // Stored without ever being activated: the copy of the functions is in the document from the
    // moment it is made from the template.
    const QByteArray stored = host->SaveToBytes();
    QVERIFY(QFile::remove(templatePath));
    host->LoadFromBytes(stored);
    // The path now names a file that is gone; this is no error, the activation turns to the
    // document's own copy.
    host->SetTemplatePath(templatePath);
    host->ActivateDocument();
    QCOMPARE(host->BookMarksList().lines(), QStringList({"Mark=3"}));
}

void TestHostLifecycle::dotFileNameWritesTheMacroTemplateOnce()
{
    // A folder of its own, so that no macro template is there yet and the first host has to write
    // one.
    QTemporaryDir program;
    WordHost host;
    // Must come before SetDotFileName, which resolves a bare file name against this folder and
    // writes the file during the call.
    host.setProgramDir(program.path());
    const QString path = program.filePath(QStringLiteral("Folvane.ott"));
    host.SetDotFileName(QStringLiteral("Folvane.ott"));
    QCOMPARE(host.macroTemplatePath(), path);
    QCOMPARE(officetest::readFile(path), macrotemplate::macroTemplateBytes());
    QVERIFY(host.macroTemplateNotice().isEmpty());

    // A file in place is never replaced; an older one is named in the status bar.
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("an administrator's own");
    }
    WordHost second;
    second.setProgramDir(program.path());
    // Connected before the name is set, because the message is sent during that call.
    QSignalSpy status(&second, &WordHost::statusMessage);
    second.SetDotFileName(QStringLiteral("Folvane.ott"));
    QCOMPARE(officetest::readFile(path), QByteArray("an administrator's own"));
    QCOMPARE(status.size(), 1);
    QVERIFY2(status.at(0).at(0).toString().contains(QStringLiteral("older")),
             qPrintable(second.macroTemplateNotice()));
}

// A macro template that cannot report the form fields ends the activation there: the document is
// not protected, and FillOnActivate stays set for the next attempt.
void TestHostLifecycle::macroTemplateWithoutFormFieldsStopsTheActivation()
{
    // An empty document stored as a template, thus a file in the right format without any macros
    // in it. As it is already in place, the host keeps it and only reports it as older.
    f.office->newDocument()->storeToFile(f.path(QStringLiteral("Hollow.ott")), Format::Ott);
    // The last argument asks for protection, so the check at the end means something: with a
    // working macro template this document would end up protected.
    const QString templatePath =
        f.makeTemplate(QStringLiteral("guarded.ott"), FlatDoc().textField("F", "x"), {"F=1"}, {}, true);
    const auto host = f.host();
    host->SetDotFileName(QStringLiteral("Hollow.ott"));
    QVERIFY(host->macroTemplateNotice().contains(QStringLiteral("older")));
    host->NewFromTemplate(templatePath);
    host->SetTemplatePath(templatePath);
    host->SetFillOnActivate(true);
    DV_EXPECT_ERROR(host->ActivateDocument(), "GetFormFields");
    QVERIFY(host->FillOnActivate());
    // The document was already open when the macro was found missing, so the host stays running
    // and does not fall back to loaded.
    QCOMPARE(host->State(), wordhost::stRunning);
    QVERIFY(!host->DocumentObject()->protectForm());
}

// Runs on a core application without a window system, which still provides the event loop that the
// waiting checks need. The moc output is included below because the test class is declared in a
// source file.
QTEST_GUILESS_MAIN(TestHostLifecycle)
#include "test_hostlifecycle.moc"
