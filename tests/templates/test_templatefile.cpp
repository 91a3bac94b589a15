// Telling a template file the office can open from other files, without the office: the real
// templates of the fixtures are taken, other real documents and made-up files are refused.

#include "common/error.h"
#include "../common/testrun.h"
#include "templates/templatefile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Runs dv::library::checkTemplateFile on files from disk, where returning means the file is taken
// and a dv::Error means it is refused. Each data row carries a part of the expected message, and
// an empty one demands a normal return, so both outcomes are checked against the same column. The
// suffix is judged even when no file exists, the contents only when there is one.
class TestTemplateFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void realFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal"); // empty when taken
        QTest::newRow("ott") << "textTestTemplate.ott"
                             << "";
        QTest::newRow("dotx") << "test.dotx"
                              << "";
        QTest::newRow("dot with macros") << "revuesorg_startup.dot"
                                         << "";
        QTest::newRow("dot with an object") << "embedded-simple-2007.dot"
                                            << "";
        // This and the next two rows are intact files of their own kinds, refused for their suffix
        // alone.
        QTest::newRow("odt") << "odftoolkit-fields.odt"
                             << "ends in .ott, .dot or .dotx";
        QTest::newRow("doc") << "simple-table.doc"
                             << "ends in .ott, .dot or .dotx";
        QTest::newRow("mdb") << "testACCESS.mdb"
                             << "ends in .ott, .dot or .dotx";
    }

    void realFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        const QString path = QStringLiteral(DORVALIS_FIXTURES_REAL "/") + name;
        // An absent fixture skips its own row only; without this a missing template would pass,
        // since a name with no file behind it is accepted.
        if (!QFile::exists(path))
            QSKIP(qPrintable(QStringLiteral("the real fixture %1 is absent").arg(path)));
        try {
            dv::library::checkTemplateFile(path);
            QVERIFY2(refusal.isEmpty(), "taken");
        } catch (const dv::Error& e) {
            QVERIFY2(!refusal.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(refusal), qPrintable(e.message()));
        }
    }

    void madeFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // none: the file is not written
        QTest::addColumn<QString>("refusal");
        // The length is given because the data holds zero bytes; without it the array would end at
        // the first one, after five bytes.
        const QByteArray zip("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10);
        QTest::newRow("missing ott") << "Later.ott" << QByteArray() << "";
        // The suffix is compared without regard to case.
        QTest::newRow("missing, upper-case suffix") << "LATER.DOTX" << QByteArray() << "";
        QTest::newRow("missing docx") << "Later.docx" << QByteArray() << "ends in .ott, .dot or .dotx";
        QTest::newRow("no suffix") << "Later" << QByteArray() << "ends in .ott, .dot or .dotx";
        QTest::newRow("zip named dotx") << "Zip.dotx" << zip << "";
        // Ten bytes are no complete package, yet they are taken: a package in which no mimetype is
        // found is not refused for that.
        QTest::newRow("zip without mimetype named ott") << "Zip.ott" << zip << "";
        // An empty but non-null array, so the file is written with no bytes, unlike the rows above
        // that pass QByteArray().
        QTest::newRow("empty ott") << "Empty.ott" << QByteArray("") << "not an OpenDocument file";
        QTest::newRow("compound file named dotx")
            << "Old.dotx" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << "not a Word 2007 file";
    }

    void madeFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // Tests for null, not for empty: otherwise Empty.ott would never be written and would be
        // taken as a missing file.
        if (!bytes.isNull()) {
            // The file closes at the end of this block, so the bytes are on disk before the check
            // reads them.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        try {
            dv::library::checkTemplateFile(path);
            QVERIFY2(refusal.isEmpty(), "taken");
        } catch (const dv::Error& e) {
            QVERIFY2(!refusal.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(refusal), qPrintable(e.message()));
        }
    }

    void folderAndUnreadable()
    {
        QTemporaryDir dir;
        // The suffix is right and the path exists, but a folder is no file and must be refused,
        // where a missing name would be taken.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Folder.ott")));
        QVERIFY_THROWS_EXCEPTION(dv::Error, dv::library::checkTemplateFile(dir.filePath("Folder.ott")));
        const QString locked = dir.filePath(QStringLiteral("Locked.ott"));
        {
            QFile f(locked);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        QFile::setPermissions(locked, QFileDevice::Permissions());
        // Some accounts, such as root on Unix, can read a file without any permissions; the
        // refusal cannot be provoked there.
        if (QFile(locked).open(QIODevice::ReadOnly))
            QSKIP("running with rights that read any file");
        try {
            dv::library::checkTemplateFile(locked);
            QFAIL("taken");
        } catch (const dv::Error& e) {
            // The single byte written above is no OpenDocument file either, so only the message
            // tells that the reading failed and not the contents.
            QVERIFY2(e.message().contains(QLatin1String("cannot be read")), qPrintable(e.message()));
        }
    }
};

DV_TEST_GUILESS_MAIN(TestTemplateFile)
#include "test_templatefile.moc"
