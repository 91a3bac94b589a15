// What the host takes as a stored document or a template before the office sees it: bytes that
// only start like a zip package or a compound file are refused at load with one clear sentence, and
// so are packages that unpack beyond any real document (here a small limit and a small package);
// documents the office makes and real-world documents pass.

#include "deflatedzip.h"
#include "../../common/testrun.h"
#include "hosttest.h"
#include "wordhost/packagecheck.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QLoggingCategory>

using namespace hosttest;
using macrotest::FlatDoc;
using office::Format;

namespace {

// The message of the dv::Error the call raised; empty when it raised none.
template <class F> QString errorOf(F&& call)
{
    // Only dv::Error is caught; an exception of another type passes through and fails the test. An
    // empty result therefore means the call returned normally.
    try {
        call();
    } catch (const dv::Error& e) {
        return e.message();
    }
    return {};
}

// Holds when the message ends in a full stop, has no line break, and no ".", "!" or "?" is
// followed by white space. A dot inside a file name such as bomb.ott does not count, because a
// letter follows it.
bool oneSentence(const QString& message)
{
    static const QRegularExpression sentenceEnd(QStringLiteral("[.!?]\\s"));
    return message.endsWith(u'.') && !message.contains(u'\n') && !message.contains(sentenceEnd);
}

QByteArray loadThrough(wordhost::WordHost& host, const QByteArray& bytes)
{
    // The bytes go in before open(), since QBuffer ignores setData() on an open buffer.
    QBuffer stream;
    stream.setData(bytes);
    stream.open(QIODevice::ReadOnly);
    host.LoadFromStream(stream);
    return bytes;
}

// 1 << 20 is 1048576 bytes, the "1 MB" in the expected refusal text; another value here needs
// another text there.
constexpr qint64 testLimit = 1 << 20;

} // namespace

// Each _data slot fills the rows for the slot of the same name. Several of them ask the office for
// bytes while building rows, so they depend on initTestCase() having started the fixture, which
// all tests share.
class TestHostPackages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void damagedBytesLeaveTheHostEmpty_data();
    void damagedBytesLeaveTheHostEmpty();
    void documentsTheOfficeMakesLoad_data();
    void documentsTheOfficeMakesLoad();
    void realDocumentsLoad_data();
    void realDocumentsLoad();
    void unpackingBeyondTheLimit_data();
    void unpackingBeyondTheLimit();
    void templateBeyondTheLimitChangesNothing();

private:
    QByteArray officeBytes(const QString& paragraph, Format format) const;

    HostFixture f;
};

void TestHostPackages::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false\ndorvalis.*.warning=false"));
    f.start();
}

void TestHostPackages::cleanupTestCase()
{
    f.stop();
}

// Qt Test runs this after each test function and each data row, also when a failed check has
// returned early. Without it, testLimit would stay in force for later tests such as
// realDocumentsLoad(), which set no limit themselves.
void TestHostPackages::cleanup()
{
    wordhost::setMaxUnpackedBytesForTests(0);
}

// Makes a new one-paragraph document in the running office and stores it in the given format, so
// the rows start from genuine office output.
QByteArray TestHostPackages::officeBytes(const QString& paragraph, Format format) const
{
    const auto doc = f.office->newDocument();
    doc->appendParagraph(paragraph);
    return doc->storeToBytes(format);
}

void TestHostPackages::damagedBytesLeaveTheHostEmpty_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    const QByteArray odt = officeBytes(QStringLiteral("sound"), Format::Odt);
    const QByteArray doc = officeBytes(QStringLiteral("sound"), Format::Doc);
    QByteArray junk;
    // The same junk in every run: i = 1 gives 7919 % 251 = 138, i = 2 gives 25. The largest
    // product, 4095 * 7919, still fits an int.
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 7919) % 251));
    const QString damaged = QStringLiteral("The stored document is damaged and cannot be opened.");

    QTest::newRow("empty") << QByteArray() << QStringLiteral("The stored document is empty.");
    // A zip keeps its central directory at the end, so the first half has entries but no
    // directory.
    QTest::newRow("truncated zip") << odt.left(odt.size() / 2) << damaged;
    QTest::newRow("zip magic and junk") << QByteArray("PK\x03\x04") + junk << damaged;
    // The first match is the name in the local header; the directory at the end keeps the old
    // spelling. Both names are 11 bytes long, so no offset moves and only the names disagree.
    QByteArray renamed = odt;
    renamed.replace(renamed.indexOf("content.xml"), 11, "CONTENT.xml");
    QTest::newRow("local header names another entry") << renamed << damaged;
    QByteArray changed = odt;
    // Points just past the 11 bytes of the name. The loop inverts 30 bytes from 10 further on,
    // which leaves the name and the length of the package as they were.
    const qsizetype content = changed.indexOf("content.xml") + 11;
    for (qsizetype i = content + 10; i < content + 40; ++i)
        changed[i] = char(~changed[i]);
    QTest::newRow("packed data changed") << changed << damaged;
    QTest::newRow("compound magic and junk") << doc.left(8) + junk << damaged;
    // The header of a compound file takes 512 bytes, so 600 leaves only 88 bytes of what follows.
    QTest::newRow("compound file cut after its header") << doc.left(600) << damaged;
    // The byte at offset 30 is the sector size as a power of two. The format knows 9 (512 bytes)
    // and 12 (4096 bytes); the rest of the file stays intact.
    QByteArray badSector = doc;
    badSector[30] = 14; // sectors of 16 KiB
    QTest::newRow("compound file with a strange sector size") << badSector << damaged;
}

// The host held a document before; the damaged bytes leave it empty, with one sentence.
void TestHostPackages::damagedBytesLeaveTheHostEmpty()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const auto host = f.host();
    host->LoadFromBytes(officeBytes(QStringLiteral("held before"), Format::Odt));
    QCOMPARE(host->State(), wordhost::stLoaded);
    // The whole text is compared, so a load that raises nothing fails here too, with an empty
    // string.
    QCOMPARE(errorOf([&] { loadThrough(*host, bytes); }), error);
    QCOMPARE(host->State(), wordhost::stEmpty);
    QVERIFY(host->SaveToBytes().isEmpty());
}

void TestHostPackages::documentsTheOfficeMakesLoad_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    for (const auto& [name, format] :
         {std::pair{"odt", Format::Odt}, std::pair{"docx", Format::Docx}, std::pair{"doc", Format::Doc}}) {
        // The text differs for each format, so finding it later shows that this very document came
        // up.
        const QString text = QStringLiteral("made as .") + QLatin1String(name);
        QTest::newRow(name) << officeBytes(text, format) << text;
    }
    // Packs far tighter than most documents, and is one all the same.
    QString rows;
    for (int i = 0; i < 200; ++i)
        rows += QStringLiteral("<table:table-row><table:table-cell><text:p/></table:table-cell>"
                               "<table:table-cell><text:p/></table:table-cell></table:table-row>");
    const auto table =
        f.office->loadBytes(FlatDoc()
                                .paragraph("above the table")
                                .raw(QStringLiteral("<table:table table:name=\"Rows\"><table:table-column "
                                                    "table:number-columns-repeated=\"2\"/>%1</table:table>")
                                         .arg(rows))
                                .bytes());
    QTest::newRow("200 empty table rows")
        << table->storeToBytes(Format::Docx) << QStringLiteral("above the table");
}

void TestHostPackages::documentsTheOfficeMakesLoad()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // Under the small limit too: none of them is near it.
    wordhost::setMaxUnpackedBytesForTests(testLimit);
    const auto host = f.host();
    loadThrough(*host, bytes);
    QCOMPARE(host->State(), wordhost::stLoaded);
    host->ActivateDocument();
    // Compares by order, so a state after stRunning passes as well.
    QVERIFY(host->State() >= wordhost::stRunning);
    QVERIFY2(host->DocumentObject()->text().contains(text), qPrintable(host->DocumentObject()->text()));
}

void TestHostPackages::realDocumentsLoad_data()
{
    QTest::addColumn<QString>("file");
    const QDir real(QStringLiteral(DORVALIS_FIXTURES_REAL));
    // A missing folder skips the test, while a folder with fewer than ten documents fails it
    // below.
    if (!real.exists())
        QSKIP("the real-world documents are not there");
    const QStringList files =
        real.entryList({"*.doc", "*.dot", "*.docx", "*.dotx", "*.odt", "*.ott"}, QDir::Files, QDir::Name);
    QVERIFY(files.size() >= 10);
    for (const QString& name : files)
        QTest::newRow(qPrintable(name)) << real.filePath(name);
}

// Real documents pass the check and come up in the office.
void TestHostPackages::realDocumentsLoad()
{
    QFETCH(QString, file);
    const auto host = f.host();
    host->LoadFromFile(file);
    QCOMPARE(host->State(), wordhost::stLoaded);
    host->ActivateDocument();
    QVERIFY(host->State() >= wordhost::stRunning);
    host->CloseDocument();
    host->DestroyDocument();
}

void TestHostPackages::unpackingBeyondTheLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    QTest::newRow("zeros beyond the limit") << deflatedzip::odtOfZeros(4 * testLimit) << true;
    // Each entry is 262144 bytes, a quarter of the limit; five make 1310720, over 1048576. Only a
    // count across all entries refuses this one.
    QTest::newRow("many entries beyond it together") << deflatedzip::odtOfZeros(testLimit / 4, 5) << true;
    // Counted in what comes out, not in what the headers say.
    QTest::newRow("headers that claim little")
        << deflatedzip::archive({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text", {}},
                                 {QStringLiteral("content.xml"), QByteArray(4 * testLimit, '\0'), 100}})
        << true;
    // Packed a thousand to one, and under the limit.
    QTest::newRow("packed tight under the limit") << deflatedzip::odtOfZeros(testLimit - 4096) << false;
}

void TestHostPackages::unpackingBeyondTheLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    wordhost::setMaxUnpackedBytesForTests(testLimit);
    const auto host = f.host();
    QElapsedTimer timer;
    timer.start();
    // Only the load is timed: a refusal has to come quickly, not after unpacking everything.
    const QString error = errorOf([&] { loadThrough(*host, bytes); });
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    // The row under the limit ends here, with the document loaded but not activated.
    if (!refused) {
        QCOMPARE(error, QString());
        QCOMPARE(host->State(), wordhost::stLoaded);
        return;
    }
    QCOMPARE(error, QStringLiteral("The stored document is refused: its content unpacks to more than 1 MB, "
                                   "which no real document holds."));
    QCOMPARE(host->State(), wordhost::stEmpty);
}

// The template is refused before the office makes anything of it; the host keeps what it held.
void TestHostPackages::templateBeyondTheLimitChangesNothing()
{
    wordhost::setMaxUnpackedBytesForTests(testLimit);
    const QString bomb = f.path(QStringLiteral("bomb.ott"));
    QFile file(bomb);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(deflatedzip::odtOfZeros(4 * testLimit));
    // Closing writes out what is still buffered, so the host reads the complete template.
    file.close();
    const auto host = f.host();
    const QByteArray held = officeBytes(QStringLiteral("held before"), Format::Odt);
    host->LoadFromBytes(held);
    const QString error = errorOf([&] { host->NewFromTemplate(bomb); });
    QVERIFY2(error.startsWith(QStringLiteral("The template \"%1\" is refused: ").arg(bomb)),
             qPrintable(error));
    QVERIFY(oneSentence(error));
    QCOMPARE(host->State(), wordhost::stLoaded);
    // Compared byte for byte with what was loaded, so the refused template has not replaced or
    // altered it.
    QCOMPARE(host->SaveToBytes(), held);
}

DV_TEST_GUILESS_MAIN(TestHostPackages)
#include "test_hostpackages.moc"
