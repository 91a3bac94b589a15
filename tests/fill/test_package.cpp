// The zip package in memory: what is written reads back entry by entry, a copied entry keeps its
// packed bytes, and broken packages are refused with the file's name.

#include "fill/package.h"

#include <QTest>

using fill::Package;
using fill::PackageError;
using fill::PackageWriter;

class TestPackage : public QObject
{
    Q_OBJECT

private:
    // Three entries for three cases: one stored without packing, one that packs very well, and
    // binary data under a name outside ASCII. The length 7 is given because the data holds a zero
    // byte, at which a plain C string would end.
    static QByteArray sample()
    {
        PackageWriter writer;
        writer.add(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text",
                   PackageWriter::Method::Store);
        writer.add(QStringLiteral("content.xml"), QByteArray(20000, 'x') + "<end/>");
        writer.add(QStringLiteral("Pictures/ä.png"), QByteArray("\x89PNG\0\1\2", 7));
        return writer.finish();
    }

private slots:
    void writtenEntriesReadBackInOrder()
    {
        const QByteArray bytes = sample();
        // The first entry of an ODF package is stored, its name right after the local header.
        QCOMPARE(bytes.mid(30, 8), QByteArray("mimetype"));
        // A local header has 30 fixed bytes and the name takes 8, so the content starts at 38,
        // with no extra field between them. It is readable there as plain text because the entry
        // is stored.
        QCOMPARE(bytes.mid(38, 39), QByteArray("application/vnd.oasis.opendocument.text"));
        const Package package(bytes, QStringLiteral("sample.odt"));
        QCOMPARE(package.entries(),
                 QStringList({QStringLiteral("mimetype"), QStringLiteral("content.xml"), QStringLiteral("Pictures/ä.png")}));
        QCOMPARE(package.read(QStringLiteral("content.xml")), QByteArray(20000, 'x') + "<end/>");
        QCOMPARE(package.read(QStringLiteral("Pictures/ä.png")), QByteArray("\x89PNG\0\1\2", 7));
        // Asking for an absent entry with tryRead gives a result that tests as false, where an
        // exception would fail this test.
        QVERIFY(!package.tryRead(QStringLiteral("styles.xml")));
        QVERIFY(bytes.size() < 2000); // deflated
    }

    // Copied and new entries are mixed in one package. The copied mimetype still has to come
    // first, with its name at byte 30.
    void copiedEntryKeepsItsBytes()
    {
        const QByteArray bytes = sample();
        const Package from(bytes, QStringLiteral("sample.odt"));
        PackageWriter writer;
        writer.copy(from, QStringLiteral("mimetype"));
        writer.copy(from, QStringLiteral("content.xml"));
        writer.add(QStringLiteral("meta.xml"), "<meta/>");
        const QByteArray copied = writer.finish();
        const Package package(copied, QStringLiteral("copy.odt"));
        QCOMPARE(package.read(QStringLiteral("mimetype")), QByteArray("application/vnd.oasis.opendocument.text"));
        QCOMPARE(package.read(QStringLiteral("content.xml")), from.read(QStringLiteral("content.xml")));
        QCOMPARE(package.read(QStringLiteral("meta.xml")), QByteArray("<meta/>"));
        QCOMPARE(copied.mid(30, 8), QByteArray("mimetype"));
    }

    void brokenPackagesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = sample();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("not a zip at all");
        // A zip's directory stands at its end, so the first half has lost it.
        QTest::newRow("cut in half") << good.left(good.size() / 2);
        QByteArray flipped = good;
        // The closing record of a zip without a comment is 22 bytes long, so the byte 30 from the
        // end lies just before it, in the directory.
        flipped[flipped.size() - 30] = char(flipped[flipped.size() - 30] ^ 0x5a);
        QTest::newRow("directory damaged") << flipped;
    }

    void brokenPackagesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        try {
            // The error may come from opening the package or from reading an entry. Reading all
            // the entries inside the try block covers both.
            const Package package(bytes, QStringLiteral("broken.odt"));
            for (const QString& entry : package.entries())
                package.read(entry);
            QFAIL("a broken package read without an error");
        } catch (const PackageError& e) {
            QVERIFY2(e.message().contains(QLatin1String("broken.odt")), qPrintable(e.message()));
        }
    }

    void damagedEntryIsReported()
    {
        QByteArray bytes = sample();
        // Inside content.xml's deflated data.
        const qsizetype at = bytes.indexOf("content.xml") + 11 + 20;
        bytes[at] = char(bytes[at] ^ 0xff);
        bytes[at + 1] = char(bytes[at + 1] ^ 0xff);
        // The first "content.xml" in the bytes is in the local header, so the offset skips its 11
        // letters and 20 bytes of data. The directory is intact and opening succeeds; the damage
        // shows when the entry is read.
        const Package package(bytes, QStringLiteral("damaged.odt"));
        QVERIFY_THROWS_EXCEPTION(PackageError, package.read(QStringLiteral("content.xml")));
    }

    void entryAboveTheLimitIsRefused()
    {
        const Package package(sample(), QStringLiteral("big.odt"));
        // The limit applies to the unpacked size: content.xml unpacks to 20006 bytes, far above
        // 1000, although the whole package is under 2000.
        QVERIFY_THROWS_EXCEPTION(PackageError, package.read(QStringLiteral("content.xml"), 1000));
    }
};

QTEST_GUILESS_MAIN(TestPackage)
#include "test_package.moc"
