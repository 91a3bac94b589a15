// The program's file dialogs and file browsers: Qt's own dialog, shown and listing its folder also
// while the seam answers for the user, and none of them disturbs the archive's sharing with other
// processes when it lists the archive's folder.

#include "../common/archivesharing.h"
#include "shelltest.h"

#include "archive/archive.h"

#include <QFileSystemModel>
#include <QSignalSpy>
#include <QTreeView>

// Opens three file dialogs and a file browser on a temporary folder and checks what was listed and
// what the caller got back. One data-driven test wraps the listing in
// archivesharing::checkStaysShared, so the archive is watched while its own folder is read; the
// other covers a queued and a missing answer. The dialogs are read back through
// takeShownFileDialogs, and cleanup resets dv::Ui between tests.
class TestFileDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { dv::Ui::reset(); }

    void archiveStaysShared_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("listed");
        // Kept in sorted order because the names seen are sorted before the comparison. The -shm
        // and -wal files are those SQLite keeps beside a database in WAL mode, so they must be
        // there while the folder is listed.
        const QStringList all = {"dorvalis.db", "dorvalis.db-shm", "dorvalis.db-wal", "letters"};
        QTest::newRow("open file") << "open" << all;
        QTest::newRow("save file") << "save" << all;
        QTest::newRow("choose folder") << "folder" << QStringList{"letters"};
        QTest::newRow("browser") << "browser" << all;
    }

    void archiveStaysShared()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, listed);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dorvalis.db"));
        archive::createIfMissing(path);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("letters")));
        QStringList seen;
        archivesharing::checkStaysShared(path, [&] {
            if (kind == QLatin1String("browser")) {
                QTreeView view;
                QFileSystemModel* model = dv::Ui::makeFileSystemModel(&view);
                // The spy is connected before setRootPath starts the loading, so a folder that
                // loads early still counts.
                QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
                view.setModel(model);
                view.setRootIndex(model->setRootPath(dir.path()));
                view.show();
                QVERIFY(QTest::qWaitForWindowExposed(&view));
                // wait() sees only signals still to come, so one already recorded is looked for
                // first.
                QVERIFY(loaded.count() > 0 || loaded.wait());
                QTest::qWait(50);
                const QModelIndex root = view.rootIndex();
                for (int row = 0; row < model->rowCount(root); ++row)
                    seen << model->fileName(model->index(row, 0, root));
                // Leaves the lambda only; the sort and the comparison after checkStaysShared still
                // run.
                return;
            }
            const QString filter = QStringLiteral("All files (*)");
            if (kind == QLatin1String("open"))
                dv::Ui::openFileName(nullptr, QStringLiteral("Open"), dir.path(), filter);
            else if (kind == QLatin1String("save"))
                dv::Ui::saveFileName(nullptr, QStringLiteral("Save"), dir.path(), filter);
            else
                dv::Ui::folderName(nullptr, QStringLiteral("Folder"), dir.path());
            const auto shown = dv::Ui::takeShownFileDialogs();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].folder, dir.path());
            seen = shown[0].listed;
        });
        seen.sort();
        QCOMPARE(seen.join(u' '), listed.join(u' '));
    }

    // A queued name is the answer, after the dialog was shown; without one the dialog is cancelled.
    void answers()
    {
        QTemporaryDir dir;
        dv::Ui::setNextFileName(dir.filePath(QStringLiteral("chosen.ott")));
        QCOMPARE(dv::Ui::openFileName(nullptr, QStringLiteral("Template"), dir.path(), QString()),
                 dir.filePath(QStringLiteral("chosen.ott")));
        // The queued name was used up by the call above, so this dialog is cancelled and gives an
        // empty string.
        QCOMPARE(dv::Ui::saveFileName(nullptr, QStringLiteral("Template"), dir.path(), QString()), QString());
        const auto shown = dv::Ui::takeShownFileDialogs();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].caption, QStringLiteral("Template"));
    }
};

DV_GUI_TEST_MAIN(TestFileDialogs)
#include "test_filedialogs.moc"
