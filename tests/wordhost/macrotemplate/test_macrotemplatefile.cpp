// The macro template file as the program carries and writes it, without an office: the package
// layout the office expects, writing only where nothing is, and the version read from a file.

#include "common/error.h"
#include "wordhost/macrotemplate/macrotemplate.h"
#include "wordhost/macrotemplate/odfzip.h"
#include "wordhost/zipreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace macrotemplate;

// Checks the bytes that macroTemplateBytes() yields, how writeMacroTemplateIfMissing() puts them
// on disk, and how a version is read back from a file and compared. Module name, version and
// property name are asked of the program, so a new version number needs no edit here. Parts of a
// package are read with wordhost::zip::readEntry, and the odd packages for the version rows are
// built with zip::storedArchive. The tests that write share one temporary folder and keep apart in
// it by file name.
class TestMacroTemplateFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void packageLayout();
    void moduleCarriesTheMacros();
    void writesOnlyWhereNothingIs_data();
    void writesOnlyWhereNothingIs();
    void failedWriteIsAnError();
    void versionOfAFile_data();
    void versionOfAFile();
    void compareVersions_data();
    void compareVersions();

private:
    // Removed with the test object. Names must not clash between tests: the data rows put their
    // tag into theirs, and missing.ott must never be created.
    QTemporaryDir m_dir;
};

namespace {

// Reads two bytes, low byte first, as zip headers store numbers: 08 00 gives 8. The caller makes
// sure that at + 1 is still inside the array.
quint16 le16(const QByteArray& b, int at)
{
    // Without the cast to uchar a byte of 0x80 or more could be sign-extended and overwrite the
    // high byte with ones.
    return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8));
}

// A file that cannot be opened reads as empty bytes, so a comparison with expected content fails
// instead of stopping here.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces what the file held, as WriteOnly alone truncates. The folder must exist; the bytes are
// flushed when f goes out of scope.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The entry "Other" with the value 7 stands before the wanted one, so a reader that takes the
// first user-defined entry would give 7 and fail the rows below. Both arguments go in unescaped
// and must be plain XML text.
QByteArray metaNaming(const QString& property, const QString& version)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\"><office:meta>"
               "<meta:user-defined meta:name=\"Other\">7</meta:user-defined>"
               "<meta:user-defined meta:name=\"%1\">%2</meta:user-defined>"
               "</office:meta></office:document-meta>")
        .arg(property, version)
        .toUtf8();
}

} // namespace

// What the office needs to take the file for an ODF template: "mimetype" first, stored, without
// an extra field, so that its text stands at byte 30; and the Basic library's three parts.
void TestMacroTemplateFile::packageLayout()
{
    const QByteArray bytes = macroTemplateBytes();
    // The signature of a zip local file header; the offsets below count from its first byte.
    QVERIFY(bytes.startsWith("PK\x03\x04"));
    QCOMPARE(le16(bytes, 8), quint16(0));  // stored
    QCOMPARE(le16(bytes, 26), quint16(8)); // name length
    QCOMPARE(le16(bytes, 28), quint16(0)); // extra field length
    const QByteArray mime = "application/vnd.oasis.opendocument.text-template";
    // The fixed part of the header is 30 bytes long and the name follows it; with no extra field
    // the content starts at 30 + 8 = 38.
    QCOMPARE(bytes.mid(30, 8), QByteArray("mimetype"));
    QCOMPARE(bytes.mid(38, mime.size()), mime);

    for (const char* part : {"META-INF/manifest.xml", "content.xml", "styles.xml", "meta.xml",
                             "Basic/script-lc.xml", "Basic/Standard/script-lb.xml"}) {
        QVERIFY2(wordhost::zip::readEntry(bytes, QString::fromLatin1(part)), part);
    }
    // value() throws on an absent entry; the loop above has already shown that this one is there.
    const QByteArray manifest =
        wordhost::zip::readEntry(bytes, QStringLiteral("META-INF/manifest.xml")).value();
    // The attributes are compared as one run of text, so their order and spacing count as well as
    // their values.
    QVERIFY(manifest.contains(
        QByteArray("manifest:full-path=\"/\" manifest:version=\"1.3\" manifest:media-type=\"" + mime)));
    QVERIFY(manifest.contains(QByteArray("Basic/Standard/" + macroTemplateModule().toUtf8() + ".xml")));
    // Every module the library names is in the package and in its manifest.
    const QByteArray library =
        wordhost::zip::readEntry(bytes, QStringLiteral("Basic/Standard/script-lb.xml")).value();
    static const QRegularExpression element(QStringLiteral("library:element library:name=\"(\\w+)\""));
    QStringList modules;
    for (const QRegularExpressionMatch& m : element.globalMatch(QString::fromUtf8(library)))
        modules.append(m.captured(1));
    // Also guards the loop below: if the expression matched nothing, an empty list would pass
    // without a single check.
    QVERIFY(modules.contains(macroTemplateModule()));
    for (const QString& module : modules) {
        const QString path = QStringLiteral("Basic/Standard/%1.xml").arg(module);
        QVERIFY2(wordhost::zip::readEntry(bytes, path), qPrintable(path));
        // The closing quote belongs to the search, so a longer path that begins the same way does
        // not count.
        QVERIFY2(manifest.contains(QByteArray("manifest:full-path=\"" + path.toUtf8() + "\"")),
                 qPrintable(path));
    }
    QCOMPARE(macroTemplateFileName(), QStringLiteral("Folvane.ott"));
}

void TestMacroTemplateFile::moduleCarriesTheMacros()
{
    const std::optional<QByteArray> module = wordhost::zip::readEntry(
        macroTemplateBytes(), QStringLiteral("Basic/Standard/%1.xml").arg(macroTemplateModule()));
    QVERIFY(module);
    for (const char* name : {"SetBookMarks", "SetTables", "SetLinks", "GetFormFields", "CheckFormFields",
                             "SetFormFields", "IsFormField", "BeginFill", "EndFill"}) {
        // The bracket ends the name, so a function whose name merely begins with SetTables cannot
        // pass for it.
        QVERIFY2(module->contains(QByteArray(QByteArray("Public Function ") + name + "(")), name);
    }
    // XML-escaped Basic: string literals keep their quotes as entities.
    QVERIFY(module->contains("&quot;_Start&quot;"));
    // The placeholder must be gone from the bytes handed out, and the next check finds the version
    // in its place.
    QVERIFY(!module->contains("@MACRO_TEMPLATE_VERSION@"));
    QVERIFY(module->contains(
        QByteArray("MacroTemplateVersion = &quot;" + macroTemplateVersion().toUtf8() + "&quot;")));
    QVERIFY(!module->contains('\r'));
}

void TestMacroTemplateFile::writesOnlyWhereNothingIs_data()
{
    QTest::addColumn<QString>("existing"); // "", "file", "link"
    QTest::newRow("nothing there, folder made") << QString();
    QTest::newRow("a file of the administrator") << QStringLiteral("file");
    QTest::newRow("a dangling link") << QStringLiteral("link");
}

void TestMacroTemplateFile::writesOnlyWhereNothingIs()
{
    QFETCH(QString, existing);
    // Neither w-... nor sub exists yet, so the first row also shows that two missing folder levels
    // are made.
    const QString folder = m_dir.filePath(QStringLiteral("w-%1/sub").arg(QTest::currentDataTag()));
    const QString path = folder + QStringLiteral("/Folvane.ott");
    if (!existing.isEmpty())
        QVERIFY(QDir().mkpath(folder));
    const QByteArray theirs = "an edited template";
    if (existing == QLatin1String("file"))
        writeAll(path, theirs);
    // The target is never made. An existence check that follows the link reports nothing here, yet
    // the place is taken.
    if (existing == QLatin1String("link"))
        QVERIFY(QFile::link(folder + QStringLiteral("/nowhere.ott"), path));

    const bool wrote = writeMacroTemplateIfMissing(path);
    QCOMPARE(wrote, existing.isEmpty());
    if (existing.isEmpty()) {
        QCOMPARE(readAll(path), macroTemplateBytes());
        QCOMPARE(macroTemplateFileVersion(path), macroTemplateVersion());
        QVERIFY(!isOlderThanOurs(path));
        // Written once; the next start leaves it alone.
        QVERIFY(!writeMacroTemplateIfMissing(path));
    } else if (existing == QLatin1String("file")) {
        QCOMPARE(readAll(path), theirs);
    } else {
        // The link is still a link, and nothing was written through it to its target.
        QVERIFY(QFileInfo(path).isSymLink());
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/nowhere.ott")));
    }
}

void TestMacroTemplateFile::failedWriteIsAnError()
{
    // A file where the folder should be: no folder can be made, whoever runs the test.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    writeAll(blocker, "x");
    // Stays empty when nothing is thrown, so the last check fails then too.
    QString message;
    try {
        writeMacroTemplateIfMissing(blocker + QStringLiteral("/Folvane.ott"));
    } catch (const dv::Error& e) {
        message = e.message();
    }
    QVERIFY2(message.contains(QLatin1String("blocker")), qPrintable(message));
}

void TestMacroTemplateFile::versionOfAFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("older");

    const QString ours = macroTemplateVersion();
    const QString property = versionPropertyName();
    auto package = [](const QByteArray& meta) {
        return zip::storedArchive(
            {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text-template"},
             {QStringLiteral("meta.xml"), meta}});
    };
    QTest::newRow("ours") << macroTemplateBytes() << ours << false;
    QTest::newRow("older") << package(metaNaming(property, QStringLiteral("0.9"))) << QStringLiteral("0.9")
                           << true;
    // One more part makes it newer: if ours were 2, this would be 2.1.
    QTest::newRow("newer") << package(metaNaming(property, ours + QStringLiteral(".1")))
                           << ours + QStringLiteral(".1") << false;
    QTest::newRow("names no version")
        << package(metaNaming(QStringLiteral("Else"), QStringLiteral("5"))) << QString() << true;
    QTest::newRow("no meta.xml") << zip::storedArchive({{QStringLiteral("mimetype"), "x"}}) << QString()
                                 << true;
    QTest::newRow("no package") << QByteArray("plain text, not a zip archive") << QString() << true;
    // A zip archive keeps its directory at the end, so the first half has entries but no
    // directory.
    QTest::newRow("cut short") << macroTemplateBytes().left(macroTemplateBytes().size() / 2) << QString()
                               << true;
}

void TestMacroTemplateFile::versionOfAFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, version);
    QFETCH(bool, older);
    const QString path = m_dir.filePath(QStringLiteral("v-%1.ott").arg(QTest::currentDataTag()));
    writeAll(path, bytes);
    QCOMPARE(macroTemplateFileVersion(path), version);
    QCOMPARE(isOlderThanOurs(path), older);

    // A missing file has the same empty version as one that names none, but it does not count as
    // older. The version alone therefore cannot tell the two apart.
    const QString missing = m_dir.filePath(QStringLiteral("missing.ott"));
    QCOMPARE(macroTemplateFileVersion(missing), QString());
    QVERIFY(!isOlderThanOurs(missing));
}

void TestMacroTemplateFile::compareVersions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    QTest::newRow("equal") << "1"
                           << "1" << 0;
    QTest::newRow("missing part is 0") << "1.0"
                                       << "1" << 0;
    QTest::newRow("numbers, not text") << "10"
                                       << "9" << 1;
    // Compared part by part, 2 is less than 10; read as decimal fractions, 1.2 would be the
    // larger.
    QTest::newRow("second part") << "1.2"
                                 << "1.10" << -1;
    QTest::newRow("empty is 0") << ""
                                << "1" << -1;
}

void TestMacroTemplateFile::compareVersions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    const int c = macrotemplate::compareVersions(a, b);
    // Only the sign is fixed, not the size: a result of 5 becomes 1 - 0 = 1, and -5 becomes 0 - 1
    // = -1.
    QCOMPARE((c > 0) - (c < 0), sign);
    // Swapping the arguments must turn the sign around. For 1.2 and 1.10 the swapped call is
    // positive, its negation negative, and the sign is -1 again.
    QCOMPARE((-macrotemplate::compareVersions(b, a) > 0) - (-macrotemplate::compareVersions(b, a) < 0), sign);
}

QTEST_GUILESS_MAIN(TestMacroTemplateFile)
#include "test_macrotemplatefile.moc"
