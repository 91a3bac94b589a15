// Documents through a real headless office: storing and reading back in every format, bookmarks,
// protection, properties, the modified flag, bad input.

#include "officetest.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace office;
using namespace officetest;

// One office serves all the tests, because starting it is slow compared with loading a document.
// Each test makes its own documents through sample() or from a file, and stores and loads them in
// that office. A test that brought the office down would show in the process id kept from the
// start.
class TestOfficeDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void roundTripKeepsTextAndBookmarks_data();
    void roundTripKeepsTextAndBookmarks();
    void documentFromTemplate_data();
    void documentFromTemplate();
    void bookmarkTextSurvives_data();
    void bookmarkTextSurvives();
    void protectFormSurvives_data();
    void protectFormSurvives();
    void userPropertiesSurvive_data();
    void userPropertiesSurvive();
    void attachedTemplateSurvivesOdf();
    void modifiedFlagFollowsTheDocument();
    void badBytesGiveAClearError_data();
    void badBytesGiveAClearError();
    void questionsAreAnsweredAndLogged();
    void missingFileGivesAClearError();
    void closedDocumentRefusesWork();

private:
    std::unique_ptr<Document> sample(const LoadOptions& options = {});

    // Declared before the office so that it is destroyed after it: members go in reverse order,
    // and the office keeps its profile in this folder.
    QTemporaryDir m_dir;
    std::unique_ptr<Office> m_office;
    // The id from the start, compared later to tell that the office was not replaced by a new one,
    // and at the end to tell that it is gone.
    qint64 m_officePid = 0;
};

void TestOfficeDocument::initTestCase()
{
    QVERIFY(m_dir.isValid());
    OfficeOptions options;
    options.dataDir = m_dir.path();
    m_office = std::make_unique<Office>(options);
    // The process id is read only after this call, when there is a process to have one.
    m_office->ensureRunning();
    m_officePid = m_office->processId();
    QVERIFY(m_officePid > 0);
}

void TestOfficeDocument::cleanupTestCase()
{
    // processGone() is asked once, without waiting, so destroying the Office must itself see the
    // process to its end.
    m_office.reset();
    QVERIFY(processGone(m_officePid));
    // The profile copy goes with its office; only the master stays.
    QCOMPARE(
        QDir(m_dir.filePath(QStringLiteral("office/run"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList());
}

// Bookmarks whose names are not in alphabetical order, so that document order shows.
std::unique_ptr<Document> TestOfficeDocument::sample(const LoadOptions& options)
{
    // Five paragraphs come out of this, as each bookmark gets one of its own: "First paragraph",
    // "Before Zeta text after", "Alpha text", the line with umlauts and Cyrillic, "Mid text". Only
    // zeta has text around it, which shows whether a change stays within the bookmark. The other
    // tests rely on these texts and on the three names.
    return m_office->loadBytes(FlatOdt()
                                   .paragraph(QStringLiteral("First paragraph"))
                                   .bookmark(QStringLiteral("zeta"), QStringLiteral("Zeta text"),
                                             QStringLiteral("Before "), QStringLiteral(" after"))
                                   .bookmark(QStringLiteral("alpha"), QStringLiteral("Alpha text"))
                                   .paragraph(QStringLiteral("Middle with Umlaute äöü and Кириллица"))
                                   .bookmark(QStringLiteral("mid"), QStringLiteral("Mid text"))
                                   .bytes(),
                               options);
}

void TestOfficeDocument::roundTripKeepsTextAndBookmarks_data()
{
    QTest::addColumn<Format>("format");
    // The expected type is 0 for a document and 1 for a template; the filter is the office's own
    // name for the file format.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("filter");
    QTest::newRow("odt") << Format::Odt << 0 << "writer8";
    QTest::newRow("docx") << Format::Docx << 0 << "MS Word 2007 XML";
    QTest::newRow("doc") << Format::Doc << 0 << "MS Word 97";
    QTest::newRow("ott") << Format::Ott << 1 << "writer8_template";
    QTest::newRow("dotx") << Format::Dotx << 1 << "MS Word 2007 XML Template";
    QTest::newRow("dot") << Format::Dot << 1 << "MS Word 97 Vorlage";
}

void TestOfficeDocument::roundTripKeepsTextAndBookmarks()
{
    QFETCH(Format, format);
    QFETCH(int, type);
    QFETCH(QString, filter);
    const auto doc = sample();
    // The sample is written as flat XML, yet it counts as Odt; this is where each round trip
    // starts.
    QCOMPARE(doc->format(), Format::Odt);

    const auto back = roundTrip(*m_office, *doc, format);
    QCOMPARE(back->filterName(), filter);
    QCOMPARE(back->type(), type);
    QCOMPARE(back->format(), format);
    // text() puts one "\n" between paragraphs, so splitting there gives them back one by one.
    const QStringList paragraphs = back->text().split(QLatin1Char('\n'));
    QCOMPARE(paragraphs, QStringList({"First paragraph", "Before Zeta text after", "Alpha text",
                                      "Middle with Umlaute äöü and Кириллица", "Mid text"}));
    // Document order; sorted by name it would be alpha, mid, zeta.
    QCOMPARE(back->bookmarks(), QStringList({"zeta", "alpha", "mid"}));
    QCOMPARE(back->bookmarkText(QStringLiteral("zeta")), QStringLiteral("Zeta text"));
    QCOMPARE(back->bookmarkText(QStringLiteral("mid")), QStringLiteral("Mid text"));
    // Stored again without naming a format, it keeps its own.
    QCOMPARE(m_office->loadBytes(back->storeToBytes())->filterName(), filter);
}

// Each template format is paired with the document format that a new document made from it must
// get.
void TestOfficeDocument::documentFromTemplate_data()
{
    QTest::addColumn<Format>("templateFormat");
    QTest::addColumn<Format>("documentFormat");
    QTest::addColumn<QString>("documentFilter");
    QTest::newRow("ott") << Format::Ott << Format::Odt << "writer8";
    QTest::newRow("dotx") << Format::Dotx << Format::Docx << "MS Word 2007 XML";
    QTest::newRow("dot") << Format::Dot << Format::Doc << "MS Word 97";
}

void TestOfficeDocument::documentFromTemplate()
{
    QFETCH(Format, templateFormat);
    QFETCH(Format, documentFormat);
    QFETCH(QString, documentFilter);
    // The name has a space and an umlaut, so the comparison with attachedTemplate() below holds
    // only if both come through the office unharmed. The suffix differs by row, which keeps the
    // rows from overwriting each other's file.
    const QString path = m_dir.filePath(QStringLiteral("Vorlage äb.") + suffix(templateFormat));
    sample()->storeToFile(path, templateFormat);

    LoadOptions asTemplate;
    // With this option the file is only the pattern for a new document: type 0, the document
    // format in place of the template's, and not modified although it was never stored.
    asTemplate.asTemplate = true;
    const auto doc = m_office->loadFile(path, asTemplate);
    QCOMPARE(doc->type(), 0);
    QCOMPARE(doc->format(), documentFormat);
    QCOMPARE(doc->bookmarks(), QStringList({"zeta", "alpha", "mid"}));
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link; the two spellings would differ as plain strings.
    QCOMPARE(QFileInfo(doc->attachedTemplate()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    QVERIFY(!doc->isModified());

    // No format is named, so the document's own must be used: a document made from a dotx is
    // stored as docx, not as a template again.
    const auto stored = m_office->loadBytes(doc->storeToBytes());
    QCOMPARE(stored->filterName(), documentFilter);
    QCOMPARE(stored->type(), 0);
    QCOMPARE(stored->bookmarkText(QStringLiteral("alpha")), QStringLiteral("Alpha text"));

    // The template itself opens as a template.
    const auto itself = m_office->loadFile(path);
    QCOMPARE(itself->type(), 1);
    QCOMPARE(itself->format(), templateFormat);
}

void TestOfficeDocument::bookmarkTextSurvives_data()
{
    QTest::addColumn<Format>("format");
    QTest::newRow("odt") << Format::Odt;
    QTest::newRow("docx") << Format::Docx;
    QTest::newRow("doc") << Format::Doc;
}

void TestOfficeDocument::bookmarkTextSurvives()
{
    QFETCH(Format, format);
    const auto doc = sample();
    doc->setBookmarkText(QStringLiteral("zeta"), QStringLiteral("Neuer Wert"));
    // An empty text empties the bookmark but must not remove it: "mid" is still listed after the
    // round trip, with an empty text.
    doc->setBookmarkText(QStringLiteral("mid"), QString());
    const auto back = roundTrip(*m_office, *doc, format);
    QCOMPARE(back->bookmarks(), QStringList({"zeta", "alpha", "mid"}));
    QCOMPARE(back->bookmarkText(QStringLiteral("zeta")), QStringLiteral("Neuer Wert"));
    QCOMPARE(back->bookmarkText(QStringLiteral("mid")), QString());
    // Paragraph 1 is the second one, that of zeta. The text before and after the bookmark must be
    // untouched by the replacement.
    QCOMPARE(back->text().split(QLatin1Char('\n')).at(1), QStringLiteral("Before Neuer Wert after"));

    // An unknown name is an error and not silently ignored; it is tried on the document that was
    // read back, so in each format.
    DV_EXPECT_ERROR(back->setBookmarkText(QStringLiteral("nosuch"), QStringLiteral("x")),
                    "no bookmark \"nosuch\"");
}

void TestOfficeDocument::protectFormSurvives_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<bool>("protect");
    // Two rows per format. qPrintable() points into a temporary that lives to the end of the
    // statement, which is long enough because addRow() builds the row's name at once.
    for (const Format f : {Format::Odt, Format::Docx, Format::Doc}) {
        QTest::addRow("%s on", qPrintable(suffix(f))) << f << true;
        QTest::addRow("%s off", qPrintable(suffix(f))) << f << false;
    }
}

void TestOfficeDocument::protectFormSurvives()
{
    QFETCH(Format, format);
    QFETCH(bool, protect);
    const auto doc = sample();
    QCOMPARE(doc->protectForm(), false);
    // Protection is switched on first in both cases. The "off" rows thus check that a protection
    // once set can be taken away, not just that a new document has none.
    doc->setProtectForm(true);
    doc->setProtectForm(protect);
    QCOMPARE(roundTrip(*m_office, *doc, format)->protectForm(), protect);
}

void TestOfficeDocument::userPropertiesSurvive_data()
{
    QTest::addColumn<Format>("format");
    QTest::newRow("odt") << Format::Odt;
    QTest::newRow("docx") << Format::Docx;
    QTest::newRow("doc") << Format::Doc;
}

void TestOfficeDocument::userPropertiesSurvive()
{
    QFETCH(Format, format);
    const auto doc = sample();
    // Whole seconds, without milliseconds: the value is compared exactly later, and a format need
    // not keep anything finer.
    const QDateTime when(QDate(2021, 3, 14), QTime(15, 9, 26));
    doc->setUserProperty(QStringLiteral("BookMarksList"), QStringLiteral("zeta=12;alpha=15;"));
    doc->setUserProperty(QStringLiteral("DocReadOnly"), QStringLiteral("1"));
    doc->setUserProperty(QStringLiteral("Amount"), 2.5);
    // Set as an int, but it comes back as a double, as the checks below expect: 42 is read as
    // 42.0.
    doc->setUserProperty(QStringLiteral("Count"), 42);
    doc->setUserProperty(QStringLiteral("Flag"), true);
    doc->setUserProperty(QStringLiteral("When"), when);
    doc->setUserProperty(QStringLiteral("Gone"), QStringLiteral("x"));
    doc->removeUserProperty(QStringLiteral("Gone"));
    // A new value of another type replaces the old one.
    doc->setUserProperty(QStringLiteral("Flag"), QStringLiteral("text now"));
    // Flag goes from true to a string and on to false, so the type changes twice; at the end it
    // must be a real boolean again, not the text "false".
    doc->setUserProperty(QStringLiteral("Flag"), false);

    const auto back = roundTrip(*m_office, *doc, format);
    const QStringList names = back->userPropertyNames();
    // Only the presence of these names is checked, not the whole list, which leaves room for
    // further properties that a format brings along.
    for (const char* name : {"BookMarksList", "DocReadOnly", "Amount", "Count", "Flag", "When"})
        QVERIFY2(names.contains(QLatin1String(name)), name);
    QVERIFY(!names.contains(QStringLiteral("Gone")));
    QCOMPARE(back->userProperty(QStringLiteral("BookMarksList")),
             QVariant(QStringLiteral("zeta=12;alpha=15;")));
    QCOMPARE(back->userProperty(QStringLiteral("DocReadOnly")), QVariant(QStringLiteral("1")));
    QCOMPARE(back->userProperty(QStringLiteral("Amount")).typeId(), QMetaType::Double);
    QCOMPARE(back->userProperty(QStringLiteral("Amount")).toDouble(), 2.5);
    QCOMPARE(back->userProperty(QStringLiteral("Count")).typeId(), QMetaType::Double);
    QCOMPARE(back->userProperty(QStringLiteral("Count")).toDouble(), 42.0);
    QCOMPARE(back->userProperty(QStringLiteral("Flag")), QVariant(false));
    QCOMPARE(back->userProperty(QStringLiteral("When")).toDateTime(), when);
    // Reading a property that does not exist gives an invalid QVariant and throws nothing.
    QVERIFY(!back->userProperty(QStringLiteral("Missing")).isValid());
}

void TestOfficeDocument::attachedTemplateSurvivesOdf()
{
    // No file is ever made at this path. The attached template is kept as a path, and setting or
    // reading it does not depend on the file being there.
    const QString path = m_dir.filePath(QStringLiteral("attached.ott"));
    const auto doc = sample();
    QCOMPARE(doc->attachedTemplate(), QString());
    doc->setAttachedTemplate(path);
    QCOMPARE(doc->attachedTemplate(), path);
    // The name is the file name without folder and suffix: "attached" from "attached.ott".
    QCOMPARE(doc->attachedTemplateName(), QStringLiteral("attached"));
    QCOMPARE(roundTrip(*m_office, *doc, Format::Odt)->attachedTemplate(), path);
    // An empty path detaches the template, and that has to survive storing as well.
    doc->setAttachedTemplate(QString());
    QCOMPARE(roundTrip(*m_office, *doc, Format::Odt)->attachedTemplate(), QString());
}

void TestOfficeDocument::modifiedFlagFollowsTheDocument()
{
    const auto doc = sample();
    // The spy is connected before the first change, so the counts below take in every signal from
    // here on.
    QSignalSpy changes(doc.get(), &Document::modifiedChanged);
    QVERIFY(!doc->isModified());

    doc->setBookmarkText(QStringLiteral("alpha"), QStringLiteral("changed"));
    // The listener records at once; the signal comes through the event loop.
    QVERIFY(doc->isModified());
    // QTRY_COMPARE runs the event loop until the value fits or its time is up; a plain comparison
    // would look before the signal could arrive.
    QTRY_COMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).toBool(), true);

    // Storing a copy leaves the document unsaved, as Word's SaveAs to a temporary file would not.
    doc->storeToBytes(Format::Docx);
    QVERIFY(doc->isModified());

    doc->setModified(false);
    QVERIFY(!doc->isModified());
    // The spy keeps counting: the first signal was for true, the second is for false. Had storing
    // the copy sent one too, the total would not be 2.
    QTRY_COMPARE(changes.size(), 2);
    QCOMPARE(changes.at(1).at(0).toBool(), false);
    // The office agrees when asked.
    doc->refreshModified();
    QVERIFY(!doc->isModified());
}

void TestOfficeDocument::badBytesGiveAClearError_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    // Qt Test calls the _data functions after initTestCase(), so the office is there to make real
    // files, which are then cut.
    const QByteArray docx = sample()->storeToBytes(Format::Docx);
    const QByteArray odt = sample()->storeToBytes(Format::Odt);
    const QByteArray doc = sample()->storeToBytes(Format::Doc);
    QByteArray noise(6000, '\0');
    // Noise that is the same on every run: byte 0 is 13, byte 1 is 7932 % 251 = 151. A failure can
    // thus be repeated, which random bytes would not allow.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    QTest::newRow("empty") << QByteArray() << "The stored document is empty";
    QTest::newRow("plain text") << QByteArray("Just some words, no document.")
                                << "neither a Word nor an OpenDocument";
    // Where the exact wording is left open, the row expects only the beginning that such messages
    // share.
    QTest::newRow("noise") << noise << "The stored document";
    // A docx is a ZIP package, whose directory stands at the end of the file; half of the file has
    // lost it.
    QTest::newRow("docx cut in half") << docx.left(docx.size() / 2) << "damaged";
    // The closing record of a ZIP directory is much shorter than 300 bytes, so this cut takes it
    // away while nearly all the content remains.
    QTest::newRow("odt without its end") << odt.left(odt.size() - 300) << "damaged";
    QTest::newRow("doc cut short") << doc.left(1024) << "The stored document";
}

void TestOfficeDocument::badBytesGiveAClearError()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    DV_EXPECT_ERROR(m_office->loadBytes(bytes), message);
    // The office goes on working, and it is the same office.
    QCOMPARE(m_office->processId(), m_officePid);
    QCOMPARE(sample()->bookmarks().size(), 3);
}

void TestOfficeDocument::questionsAreAnsweredAndLogged()
{
    // A damaged package makes the office ask whether to repair it; the answer comes at once.
    const QByteArray docx = sample()->storeToBytes(Format::Docx);
    // The log belongs to the office that all tests share and may hold entries of earlier ones. The
    // size is taken after the sample has been stored, so that mid(before) holds only what the
    // damaged file caused.
    const qsizetype before = m_office->interactionLog().size();
    DV_EXPECT_ERROR(m_office->loadBytes(docx.left(docx.size() / 2)), "damaged");
    const QStringList asked = m_office->interactionLog().mid(before);
    QVERIFY(!asked.isEmpty());
    // An entry reads as what was being done, the type of the office's request, and "->" with the
    // answer given.
    QVERIFY2(asked.first().startsWith(QStringLiteral("opening the stored document: "
                                                     "com.sun.star.document.BrokenPackageRequest")),
             qPrintable(asked.first()));
    QVERIFY2(asked.first().endsWith(QStringLiteral("-> refused")), qPrintable(asked.first()));
}

void TestOfficeDocument::missingFileGivesAClearError()
{
    // Nothing creates this file; the message must name the full path that was asked for.
    const QString path = m_dir.filePath(QStringLiteral("nothing-here.dot"));
    DV_EXPECT_ERROR(m_office->loadFile(path), QStringLiteral("The file \"%1\" does not exist").arg(path));
}

void TestOfficeDocument::closedDocumentRefusesWork()
{
    const auto doc = sample();
    // Closing ends the document in the office while the Document object lives on; it knows that it
    // is closed and answers further work with an error.
    doc->close();
    QVERIFY(doc->isClosed());
    DV_EXPECT_ERROR(doc->storeToBytes(), "closed");
    doc->close(); // twice is harmless
}

QTEST_GUILESS_MAIN(TestOfficeDocument)
#include "test_officedocument.moc"
