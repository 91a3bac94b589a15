// Real-world Word and ODF files in the host: their bookmarks and form fields filled, and a stored
// document of each format through SaveToStream and LoadFromStream with the same content.

#include "hosttest.h"

#include <QBuffer>
#include <QLoggingCategory>

using namespace hosttest;
using office::Format;

// Puts real Word and ODF files through the host, with one office shared by all tests. The filling
// tests register the answers, load the file, switch filling on and only then activate, since
// activation is what fills; the saved bytes are then reopened outside the host and inspected. The
// round trip saves from one host to a stream, loads it into a second host and compares both with
// the file read directly. A test whose file is missing is skipped.
class TestHostRealFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void bookmarksFilled_data();
    void bookmarksFilled();
    void textFormFieldsFilled();
    void roundTrip_data();
    void roundTrip();

private:
    static QString fixtureOrSkip(const QString& name);

    HostFixture f;
};

void TestHostRealFiles::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false"));
    // The README stands for the whole set of fixtures. A skip here skips every test of the class,
    // and it comes before the office is started.
    if (!QFileInfo::exists(officetest::fixture(QStringLiteral("README.md"))))
        QSKIP("the real-world fixtures are not here");
    f.start();
}

void TestHostRealFiles::cleanupTestCase()
{
    f.stop();
}

// Only warns about a missing file and returns the path all the same. The caller must check the
// path and call QSKIP itself, because QSKIP leaves just the function it stands in.
QString TestHostRealFiles::fixtureOrSkip(const QString& name)
{
    const QString path = officetest::fixture(name);
    if (!QFileInfo::exists(path))
        qWarning("%s is missing", qPrintable(name));
    return path;
}

void TestHostRealFiles::bookmarksFilled_data()
{
    QTest::addColumn<QString>("file");
    // Names that must be among the file's bookmarks; the test fills all bookmarks it finds, not
    // just these.
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Bug51890.doc") << "Bug51890.doc" << QStringList{"favo",  "Favo1", "Favo2", "Favo3",
                                                                   "Favo4", "Favo5", "Favo6"};
    QTest::newRow("bookmarks.docx") << "bookmarks.docx" << QStringList{"poi", "xwpf"};
    // In the body, a header, a footer, a footnote and an endnote.
    QTest::newRow("bmk-bookmarks.docx") << "bmk-bookmarks.docx"
                                        << QStringList{"bookmark_body", "bookmark_header", "bookmark_footer",
                                                       "bookmark_footnote", "bookmark_endnote"};
}

// Every bookmark of the file gets its value between its markers, wherever it stands.
void TestHostRealFiles::bookmarksFilled()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    const QString path = fixtureOrSkip(file);
    if (!QFileInfo::exists(path))
        QSKIP("fixture missing");
    const QByteArray original = officetest::readFile(path);
    // Read without the host, so the list shows the file before any filling.
    const QStringList names = f.reopen(original)->bookmarks();
    for (const QString& name : expected)
        QVERIFY2(names.contains(name), qPrintable(names.join(QLatin1Char(','))));
    QVERIFY(!names.isEmpty());
    const QString originalBody = f.body(original).text;

    QList<Answer> answers;
    // Each bookmark gets its own name in angle brackets, for example favo=<favo>, so a value that
    // lands in the wrong bookmark can be told apart.
    for (const QString& name : names)
        answers.append({name + QStringLiteral("=<") + name + QLatin1Char('>')});
    const auto host = f.host();
    HostFixture::answerWith(*host, answers);
    host->LoadFromFile(path);
    // Has to be set before ActivateDocument(), as the answers do, or the document would open
    // unfilled.
    host->SetFillOnActivate(true);
    host->ActivateDocument();
    const QByteArray stored = host->SaveToBytes();
    // Filling must not change the format: a .doc is stored as .doc again.
    QCOMPARE(host->storedFormat(), office::formatFromFileName(file));

    const auto back = f.reopen(stored);
    const QStringList after = back->bookmarks();
    // Headers and footers live in styles.xml, notes in content.xml.
    const QByteArray odt = back->storeToBytes(Format::Odt);
    // An entry that cannot be read counts as empty, and the search below then fails with the
    // bookmark's name.
    const QByteArray xml =
        wordhost::zip::readEntry(odt, QStringLiteral("content.xml")).value_or(QByteArray()) +
        wordhost::zip::readEntry(odt, QStringLiteral("styles.xml")).value_or(QByteArray());
    const QString body = markersInOrder(f.body(stored).text);
    for (const QString& name : names) {
        // Filling replaces the bookmark favo by the pair favo_Start and favo_End around the value;
        // the old name must be gone.
        QVERIFY2(after.contains(name + QStringLiteral("_Start")) &&
                     after.contains(name + QStringLiteral("_End")),
                 qPrintable(name + QStringLiteral(": ") + after.join(QLatin1Char(','))));
        QVERIFY2(!after.contains(name), qPrintable(name));
        // The angle brackets are escaped in XML, so <favo> is looked for as &lt;favo&gt;.
        QVERIFY2(xml.contains(QStringLiteral("&lt;%1&gt;").arg(name).toUtf8()), qPrintable(name));
        // The body text shows a bookmark as {name[ when it spans text and as {name} when it does
        // not. Those in headers, footers or notes may not appear there and are then checked
        // through the XML alone.
        const bool inBody = originalBody.contains(QLatin1Char('{') + name + QLatin1Char('[')) ||
                            originalBody.contains(QLatin1Char('{') + name + QLatin1Char('}'));
        if (inBody) {
            // For favo this is {favo_Start}<favo>{favo_End}: the value directly between its
            // markers, with nothing left of the old content.
            const QString filled = QStringLiteral("{%1_Start}<%1>{%1_End}").arg(name);
            QVERIFY2(body.contains(filled), qPrintable(filled + QStringLiteral(" in ") + body));
        }
    }
}

void TestHostRealFiles::textFormFieldsFilled()
{
    const QString path = fixtureOrSkip(QStringLiteral("Bug47286.doc"));
    if (!QFileInfo::exists(path))
        QSKIP("fixture missing");
    const auto host = f.host();
    // Text1 is also the beginning of Text12, so a match by prefix would put a value in the wrong
    // field. The %CR% at the end of the second value must not show in the field's result.
    HostFixture::answerWith(*host, {{QStringLiteral("Text1=first")}, {QStringLiteral("Text12=last%CR%")}});
    host->LoadFromFile(path);
    host->SetFillOnActivate(true);
    host->ActivateDocument();
    const auto back = f.reopen(host->SaveToBytes());
    const QList<office::FormField> fields = back->formFields();
    // The index from formFieldIndex() is used on the list from formFields(). A negative index
    // gives (missing), so a lost field fails the comparison instead of reading outside the list.
    const auto resultOf = [&](const QString& name) {
        const int i = back->formFieldIndex(name);
        return i < 0 ? QStringLiteral("(missing)") : fields[i].result;
    };
    QCOMPARE(resultOf(QStringLiteral("Text1")), QStringLiteral("first"));
    QCOMPARE(resultOf(QStringLiteral("Text12")), QStringLiteral("last"));
}

// One document and one template for each family: binary Word, Word XML and ODF.
void TestHostRealFiles::roundTrip_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("doc") << "Bug51890.doc";
    QTest::newRow("docx") << "bookmarks.docx";
    QTest::newRow("odt") << "odfdo-bookmark.odt";
    QTest::newRow("ott") << "textTestTemplate.ott";
    QTest::newRow("dotx") << "test.dotx";
    QTest::newRow("dot") << "embedded-simple-2007.dot";
}

void TestHostRealFiles::roundTrip()
{
    QFETCH(QString, file);
    const QString path = fixtureOrSkip(file);
    if (!QFileInfo::exists(path))
        QSKIP("fixture missing");
    const auto host = f.host();
    host->LoadFromFile(path);
    host->ActivateDocument();
    QCOMPARE(host->storedFormat(), office::formatFromFileName(file));
    // Text and bookmarks are taken from the running document before the save, as the reference for
    // all later comparisons.
    const QString text = host->DocumentObject()->text();
    const QStringList bookmarks = host->DocumentObject()->bookmarks();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    host->SaveToStream(out);
    QVERIFY(host->IsSaved());

    const auto again = f.host();
    // Closing and reopening the buffer changes it from writing to reading and puts the position
    // back to the start; without this the second host could not read what was written.
    out.close();
    out.open(QIODevice::ReadOnly);
    again->LoadFromStream(out);
    again->ActivateDocument();
    QCOMPARE(again->storedFormat(), office::formatFromFileName(file));
    QCOMPARE(again->Type(), host->Type());
    QCOMPARE(again->DocumentObject()->text(), text);
    QCOMPARE(again->DocumentObject()->bookmarks(), bookmarks);
    // The same as the file read directly.
    const auto direct = f.reopen(officetest::readFile(path));
    QCOMPARE(direct->text(), text);
    QCOMPARE(direct->bookmarks(), bookmarks);
}

QTEST_GUILESS_MAIN(TestHostRealFiles)
#include "test_hostrealfiles.moc"
