// Start-up and the main window's lifecycle: the workspace files named after the program file, the
// archive written once and kept, where the archive goes when the program's folder is read-only, a
// failing archive, the archive's backup and its log emptied at the end, help by language and page,
// About, Exit, and the language of message-box buttons.

#include "../common/clientrows.h"
#include "../common/withoutoverride.h"
#include "shelltest.h"

#include "app/about.h"
#include "pagekit/language.h"
#include "app/splash.h"
#include "archive/archive.h"
#include "archive/engine.h"

#include <QLocale>
#include <QMenu>
#include <QStackedWidget>
#include <QUrl>
#include <memory>

// Each test starts a real TMainWindow on a program file path inside a temporary Workspace, then
// compares the files on disk, the window's state and the boxes and dialogs it raised. dv::Ui
// stands between the window and the desktop: a test queues the next answer or file name, triggers
// the action, and takes back what would have been shown. URLs the window opens go through a
// handler into m_opened, which is shared by the tests. The handler is installed once, before the
// first test, while cleanup puts back the process-wide locale, translations and dv::Ui state after
// each one. A test that replaces the handler has to install the recording one again.
class TestStartup : public QObject
{
    Q_OBJECT

private:
    // URLs handed over since the last cleanup. Tests compare its exact size, so an entry left from
    // an earlier test would make them fail.
    QList<QUrl> m_opened;

    // Reads through a connection of its own, so the answer comes from the file and not from what a
    // window has in memory. The connection is a temporary and closes when the return statement
    // ends.
    static QStringList clientsIn(const QString& archivePath)
    {
        return clientNames(*archive::open(archivePath));
    }

    void recordOpenedUrls()
    {
        // Returning true counts as the desktop having taken the URL. A handler that returns false
        // brings up the window's error box instead, as helpWithoutAProgramToShowIt shows.
        dv::Ui::setUrlHandler([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
    }

private Q_SLOTS:
    void initTestCase() { recordOpenedUrls(); }

    // Qt Test runs this after each test function and each data row, also after a failed one, so no
    // test has to restore these settings itself.
    void cleanup()
    {
        // The default locale decides the help file's name and the installed translations decide
        // the button texts. Left at German, they would change what later tests compare, such as
        // the OK button in archiveCannotBeOpened.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        dv::installQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
        m_opened.clear();
        dv::Ui::reset();
    }

    void freshFolderThenAgain()
    {
        Workspace ws;
        const QString archive = ws.dir.filePath(QStringLiteral("dorvalis.db"));
        QVERIFY(!QFile::exists(archive));
        {
            // The inner block ends the first window before the file's bytes are read. While it is
            // open, the new client may still be in SQLite's write-ahead log and not in the archive
            // file.
            TMainWindow window(ws.programFile());
            QCOMPARE(window.startError(), QString());
            QCOMPARE(window.archivePath(), archive);
            QVERIFY(QFile::exists(archive));
            QCOMPARE(window.shownPage(), 0);
            QCOMPARE(window.windowTitle(), QStringLiteral("Dorvalis - Documents"));
            auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("TreeClients"));
            // A new archive shows just the root entry, already selected, with no clients loaded.
            QCOMPARE(tree->topLevelItemCount(), 1);
            QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("\\"));
            QVERIFY(tree->topLevelItem(0)->isSelected());
            // The key is given here and not drawn from the counter, so the query at the end can
            // ask for ID 41 directly.
            addClient(window.connection(), 41, QStringLiteral("Kept"));
        }
        const QByteArray written = fileBytes(archive);
        TMainWindow again(ws.programFile());
        QCOMPARE(again.startError(), QString());
        // Comparing all bytes is stricter than finding the row again: a second start may not write
        // to an existing archive at all, not even to set up something that is already there.
        QCOMPARE(fileBytes(archive), written);
        const archive::RowSet rows =
            again.connection().select(QStringLiteral("SELECT Name FROM Clients WHERE ID=41"));
        QCOMPARE(rows.rowCount(), 1);
        QCOMPARE(rows.at(0, 0).toString(), QStringLiteral("Kept"));
    }

    // A copy of the program under another name starts with its own archive and help files.
    void workspaceNamedAfterProgram()
    {
        Workspace ws;
        TMainWindow x(ws.programFile(QStringLiteral("X")));
        QCOMPARE(x.basePath(), ws.dir.filePath(QStringLiteral("X")));
        QCOMPARE(x.archivePath(), ws.dir.filePath(QStringLiteral("X.db")));
        // programFolder ends with a slash, which QTemporaryDir's path does not have.
        QCOMPARE(x.programFolder(), ws.dir.path() + u'/');
        QVERIFY(QFile::exists(ws.dir.filePath(QStringLiteral("X.db"))));
        QVERIFY(!QFile::exists(ws.dir.filePath(QStringLiteral("dorvalis.db"))));
        // No help files were copied into this workspace; only the name built from the program's
        // name is compared.
        QCOMPARE(x.helpFile(), ws.dir.filePath(QStringLiteral("X.html")));

        // The program file's own suffix is replaced, not extended: Archive.bin gives Archive.db
        // and not Archive.bin.db.
        TMainWindow dotted(ws.programFile(QStringLiteral("Archive.bin")));
        QCOMPARE(dotted.archivePath(), ws.dir.filePath(QStringLiteral("Archive.db")));
    }

    // The error of FormCreate reaches the error display; the window still comes up without the
    // archive, and later operations on it fail with the same message.
    void archiveCannotBeOpened()
    {
        Workspace ws;
        // A folder that bears the archive's name cannot be opened as a database, whatever rights
        // the user has, so the failure does not depend on permissions.
        QVERIFY(QDir(ws.dir.path()).mkdir(QStringLiteral("dorvalis.db")));
        TMainWindow window(ws.programFile());
        QVERIFY(!window.startError().isEmpty());
        // Taking the boxes also pins their number: the failure is reported once, not once for each
        // part of the window that wanted the archive.
        const auto boxes = dv::Ui::takeShownBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes[0].title, QStringLiteral("Dorvalis"));
        QCOMPARE(boxes[0].text, window.startError());
        QCOMPARE(boxes[0].buttons, QStringList{QStringLiteral("OK")});
        // The thing in the way is left as it was, neither deleted nor replaced by a new archive.
        QVERIFY(QFileInfo(ws.dir.filePath(QStringLiteral("dorvalis.db"))).isDir());
        // Without an archive connection() throws instead of returning, and the message is the one
        // from the start, so a later operation still names the real cause.
        try {
            window.connection();
            QFAIL("no error");
        } catch (const dv::Error& e) {
            QCOMPARE(e.message(), window.startError());
        }
        window.show();
        QVERIFY(window.isVisible());
    }

    // An installed program's folder cannot be written: the archive goes to the user's data folder,
    // unless there is one next to the program, which is used whatever it allows.
    void readOnlyProgramFolder_data()
    {
        // The three columns are the state set up before the window starts. In the first row there
        // is no file, so fileWritable stays true and no permission is set on it. The other two
        // rows separate a folder that refuses new files from a file that refuses writes.
        QTest::addColumn<bool>("archiveThere");
        QTest::addColumn<bool>("fileWritable");
        QTest::addColumn<bool>("folderWritable");
        QTest::newRow("no archive there, read-only folder") << false << true << false;
        QTest::newRow("an archive there, read-only folder") << true << true << false;
        QTest::newRow("a read-only archive there") << true << false << true;
    }

    void readOnlyProgramFolder()
    {
        QFETCH(bool, archiveThere);
        QFETCH(bool, fileWritable);
        QFETCH(bool, folderWritable);
        // The checks below rest on file permissions, which do not bind a superuser. When this call
        // returns true the rest of the body is skipped here, so it stands before anything is made
        // on disk.
        if (withoutoverride::rerunCurrentTest())
            return;
        Workspace ws;
        const QString folder = ws.dir.filePath(QStringLiteral("installed"));
        const QString beside = folder + QStringLiteral("/dorvalis.db");
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                             QStringLiteral("/dorvalis.db");
        // This path lies outside the temporary workspace and outlives a run. A leftover archive
        // would put old clients into the first row's tree and break the check of the other rows
        // that no file was made there.
        QFile::remove(data);
        QVERIFY(QDir().mkpath(folder));
        // The archive is made by the window itself while the folder is still writable, and the
        // block closes that window before the permissions change.
        if (archiveThere) {
            TMainWindow first(folder + QStringLiteral("/dorvalis"));
            addClient(first.connection(), 41, QStringLiteral("Kept"));
        }
        // Used only in the rows with an archive; the first row returns before the comparison.
        const QByteArray before = fileBytes(beside);
        // Gives the rights back on every way out, since a failing QCOMPARE returns from the middle
        // of the test. It is declared after ws and so destroyed before it: the temporary folder
        // could not be emptied while the folder inside it refuses deletions.
        struct Restore
        {
            QString folder, file;
            ~Restore()
            {
                const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
                QFile::setPermissions(folder, all);
                // In the first row this file does not exist and the call simply fails, which does
                // no harm.
                QFile::setPermissions(file, all);
            }
        } restore{folder, beside};
        if (!fileWritable)
            QFile::setPermissions(beside, QFile::ReadOwner);
        // The execute right stays, because without it nothing inside the folder could be reached
        // by its path, not even for reading.
        if (!folderWritable)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);

        TMainWindow window(folder + QStringLiteral("/dorvalis"));
        // Only the archive moves to the data folder; the help file is still looked for beside the
        // program.
        QCOMPARE(window.helpFile(), folder + QStringLiteral("/dorvalis.html"));
        const auto boxes = dv::Ui::takeShownBoxes();
        auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("TreeClients"));
        // Falling back to the data folder is silent: no box, no start error, and an empty new
        // archive whose root has no children.
        if (!archiveThere) {
            QCOMPARE(window.archivePath(), data);
            QVERIFY(QFile::exists(data));
            QCOMPARE(window.startError(), QString());
            QCOMPARE(boxes.size(), 0);
            QCOMPARE(tree->topLevelItemCount(), 1);
            QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
            // The workspace does not clean up the data folder, so the file is removed by hand.
            QFile::remove(data);
            return;
        }
        QCOMPARE(window.archivePath(), beside);
        // An archive beside the program is kept even if it cannot be written. A second, empty one
        // in the data folder would look to the user as if the clients had gone.
        QVERIFY(!QFile::exists(data));
        // Only the first box is fixed, not their number, because in the read-only folder further
        // errors may follow when the archive cannot be read either.
        QVERIFY(!boxes.isEmpty());
        QVERIFY2(boxes[0].text.startsWith(QStringLiteral("The archive %1 cannot be written").arg(beside)),
                 qPrintable(boxes[0].text));
        // SQLite cannot even read an archive in WAL mode whose folder does not let it make the
        // log's index; a read-only file in a writable folder it reads.
        if (folderWritable) {
            // An archive that can be read but not written is a warning: the box was shown, yet the
            // start counts as successful and the clients are listed.
            QCOMPARE(window.startError(), QString());
            // The search is recursive because clients hang below the root entry.
            QCOMPARE(tree->findItems(QStringLiteral("Kept"), Qt::MatchExactly | Qt::MatchRecursive).size(),
                     1);
        }
        // Holds for both rows with an archive: the failed attempt to write leaves the file
        // untouched.
        QCOMPARE(fileBytes(beside), before);
    }

    // The Work menu's backup: the file asked for in the archive's folder, a copy with what was
    // written, and a clear error for the archive itself as the target.
    void backUpFromWorkMenu()
    {
        Workspace ws;
        TMainWindow window(ws.programFile());
        addClient(window.connection(), 41, QStringLiteral("Kept"));
        auto* backup = window.findChild<QAction*>(QStringLiteral("BackupCmd"));
        QVERIFY(window.findChild<QMenu*>(QStringLiteral("Work"))->actions().contains(backup));
        QCOMPARE(backup->text(), QStringLiteral("Back up archive..."));

        const QString target = ws.dir.filePath(QStringLiteral("copy.db"));
        // Queues the answer for the next file dialog, so trigger() runs through without a user.
        dv::Ui::setNextFileName(target);
        backup->trigger();
        const auto dialogs = dv::Ui::takeShownFileDialogs();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].folder, ws.dir.path());
        QVERIFY(dialogs[0].listed.contains(QStringLiteral("dorvalis.db")));
        QCOMPARE(dv::Ui::takeShownBoxes().size(), 0);
        // The window is still open, so the row may be only in the log. Finding it in the copy
        // shows that the backup takes in the log's contents as well as the main file.
        QCOMPARE(clientsIn(target), QStringList{QStringLiteral("Kept")});
        QVERIFY(window.statusText(dv::StatusPanel::Message).contains(target));

        const QByteArray before = fileBytes(window.archivePath());
        // The second run names the open archive as its own target, which would overwrite the
        // source while it is being read.
        dv::Ui::setNextFileName(window.archivePath());
        backup->trigger();
        const auto boxes = dv::Ui::takeShownBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QVERIFY2(boxes[0].text.contains(QStringLiteral("the archive itself")), qPrintable(boxes[0].text));
        // The bytes show that the file was not cut or rewritten, and reading the client back
        // through a new connection shows that the archive as a whole, log included, still works.
        QCOMPARE(fileBytes(window.archivePath()), before);
        QCOMPARE(clientsIn(window.archivePath()), QStringList{QStringLiteral("Kept")});
    }

    // When the program ends, the archive file alone holds everything, also while another program
    // keeps the archive open (and SQLite leaves the log to the last one).
    void logEmptiedAtTheEnd()
    {
        Workspace ws;
        const QString archive = ws.dir.filePath(QStringLiteral("dorvalis.db"));
        archive::createIfMissing(archive);
        // Stays open until the test ends, so the window's connection is not the last one. SQLite
        // by itself clears the log only when the last connection closes.
        const std::unique_ptr<archive::Connection> other = archive::open(archive);
        {
            TMainWindow window(ws.programFile());
            addClient(window.connection(), 41, QStringLiteral("Kept"));
            // Makes sure there is something to empty; with no log at this point the check after
            // the block would prove nothing.
            QVERIFY(QFileInfo(archive + QStringLiteral("-wal")).size() > 0);
        }
        QCOMPARE(QFileInfo(archive + QStringLiteral("-wal")).size(), 0);
        const QString alone = ws.dir.filePath(QStringLiteral("alone.db"));
        // Only the main file is copied, without its -wal companion, so a row still waiting in the
        // log would be missing from the copy.
        QVERIFY(QFile::copy(archive, alone));
        QCOMPARE(clientsIn(alone), QStringList{QStringLiteral("Kept")});
    }

    void helpFileByLanguage_data()
    {
        // Each row gives a locale, the number dv::languageId must return for it, and the help file
        // expected. Language alone does not decide: de_DE gets the _DEU file, while de_AT and
        // de_CH have numbers of their own and fall back to the plain one.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("file");
        QTest::newRow("German (Germany)") << "de_DE" << 1031 << "dorvalis_DEU.html";
        QTest::newRow("Russian") << "ru_RU" << 1049 << "dorvalis_RUS.html";
        QTest::newRow("German (Austria)") << "de_AT" << 3079 << "dorvalis.html";
        QTest::newRow("English (US)") << "en_US" << 1033 << "dorvalis.html";
        QTest::newRow("German (Switzerland)") << "de_CH" << 2055 << "dorvalis.html";
        QTest::newRow("no identifier") << "C" << 0 << "dorvalis.html";
    }

    void helpFileByLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(int, id);
        QFETCH(QString, file);
        QCOMPARE(dv::languageId(QLocale(locale)), id);
        // Set before the window is built, so that it is in force whenever the window works out the
        // name; cleanup sets it back.
        QLocale::setDefault(QLocale(locale));
        Workspace ws;
        TMainWindow window(ws.programFile());
        QCOMPARE(window.helpFile(), ws.dir.filePath(file));
    }

    void helpAnchorPerPage_data()
    {
        // Each key brings up one page, and the fragment is the anchor F1 must then open. The
        // numbers do not simply follow the keys: F5 leads to context-0.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("Documents") << int(Qt::Key_F2) << "context-1";
        QTest::newRow("Templates") << int(Qt::Key_F3) << "context-2";
        QTest::newRow("DB") << int(Qt::Key_F4) << "context-3";
        QTest::newRow("Utils") << int(Qt::Key_F5) << "context-0";
    }

    void helpAnchorPerPage()
    {
        QFETCH(int, key);
        QFETCH(QString, fragment);
        Workspace ws;
        ws.copyHelpFiles(QStringLiteral("dorvalis"));
        TMainWindow window(ws.programFile());
        window.show();
        // Key presses reach the shortcuts only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Documents is the page shown at the start, so its row tests F1 without any page change
        // before it.
        if (key != Qt::Key_F2) {
            window.updateActions();
            QTest::keyClick(&window, Qt::Key(key));
        }
        window.updateActions();
        QTest::keyClick(&window, Qt::Key_F1);
        QCOMPARE(m_opened.size(), 1);
        // toLocalFile leaves out the fragment, so file and anchor are compared separately.
        QCOMPARE(m_opened[0].toLocalFile(), window.helpFile());
        QCOMPARE(m_opened[0].fragment(), fragment);
        // The anchor is there in every language's file.
        for (const char* suffix : {"", "_DEU", "_RUS"}) {
            // The empty suffix gives dorvalis.html, the others dorvalis_DEU.html and
            // dorvalis_RUS.html. An anchor missing from one translation would open the help at its
            // top without any error.
            QFile help(ws.dir.filePath(QStringLiteral("dorvalis%1.html").arg(suffix)));
            QVERIFY(help.open(QIODevice::ReadOnly));
            QVERIFY(help.readAll().contains(QStringLiteral("id=\"%1\"").arg(fragment).toUtf8()));
        }
        QCOMPARE(dv::Ui::takeShownBoxes().size(), 0);
    }

    void helpFileMissing()
    {
        Workspace ws;
        TMainWindow window(ws.programFile());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_F1);
        // The missing file is noticed before the desktop is asked, so the handler gets no URL.
        QCOMPARE(m_opened.size(), 0);
        const auto boxes = dv::Ui::takeShownBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QVERIFY2(boxes[0].text.contains(QStringLiteral("is missing")), qPrintable(boxes[0].text));
        QVERIFY(boxes[0].text.contains(QStringLiteral("dorvalis.html")));
    }

    // Nothing on the desktop takes the help file: the message says so and names the file.
    void helpWithoutAProgramToShowIt()
    {
        Workspace ws;
        ws.copyHelpFiles(QStringLiteral("dorvalis"));
        TMainWindow window(ws.programFile());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QList<QUrl> asked;
        // The handler refers to the local list, so it must not outlive this test. No check stands
        // between here and recordOpenedUrls, because a failing one would return and leave it
        // installed.
        dv::Ui::setUrlHandler([&asked](const QUrl& url) {
            asked << url;
            return false;
        });
        window.updateActions();
        QTest::keyClick(&window, Qt::Key_F1);
        recordOpenedUrls();
        // One request arrived, so the error comes from the refusal and not from a missing file.
        QCOMPARE(asked.size(), 1);
        const auto boxes = dv::Ui::takeShownBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes[0].text, QStringLiteral("No program to show the help file \"%1\" was found.")
                                    .arg(QDir::toNativeSeparators(window.helpFile())));
    }

    void aboutAndExit()
    {
        Workspace ws;
        TMainWindow window(ws.programFile());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // keyClick returns although About is a dialog: dv::Ui records its title and labels, and
        // the test reads them afterwards.
        QTest::keyClick(&window, Qt::Key_F12);
        const auto dialogs = dv::Ui::takeShownDialogs();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].title, QStringLiteral("About"));
        QVERIFY(dialogs[0].labels.contains(QStringLiteral("Product Name")));
        QVERIFY(dialogs[0].labels.contains(QStringLiteral("Dorvalis")));
        QVERIFY(dialogs[0].labels.contains(QStringLiteral("Version")));
        // The version is written out here and compared with both the dialog and versionText, so it
        // must be changed together with the program's version.
        QVERIFY(dialogs[0].labels.contains(QStringLiteral("2.0.1.83")));
        QCOMPARE(TAboutBox::versionText(), QStringLiteral("2.0.1.83"));

        QTest::keyClick(&window, Qt::Key_F11);
        QVERIFY(!window.isVisible());
    }

    void splash()
    {
        TFSplash splash;
        // Picture and window have the same size, so the picture fills the splash window without
        // scaling or a margin.
        QCOMPARE(splash.picture().size(), QSize(400, 250));
        QCOMPARE(splash.size(), QSize(400, 250));
        QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void buttonsInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("buttons");
        // The ampersand marks the access key and belongs to the text. Austrian German has no help
        // file of its own, but it does get the German buttons.
        QTest::newRow("German") << "de_DE" << QStringList{"&Ja", "&Nein"};
        QTest::newRow("German (Austria)") << "de_AT" << QStringList{"&Ja", "&Nein"};
        QTest::newRow("Russian") << "ru_RU" << QStringList{"&Да", "&Нет"};
        QTest::newRow("English") << "en_US" << QStringList{"&Yes", "&No"};
    }

    void buttonsInTheUsersLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, buttons);
        const bool loaded = dv::installQtTranslations(QLocale(locale));
        // English is the language of Qt's source texts and needs no translation file, so a failed
        // load counts only for the other rows.
        if (!locale.startsWith(QLatin1String("en")))
            QVERIFY2(loaded, "Qt's own translations are missing (Debian qt6-translations-l10n)");
        Workspace ws;
        TMainWindow window(ws.programFile());
        // Queues an answer so that ask() returns without a user; which button it is does not
        // matter to the texts compared.
        dv::Ui::setNextAnswer(QMessageBox::No);
        window.ask(QStringLiteral("Save changes?"));
        const auto boxes = dv::Ui::takeShownBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].buttons, buttons);
        // A question carries the main window's current caption, page included, unlike the start
        // error, whose title is the bare program name.
        QCOMPARE(boxes[0].title, QStringLiteral("Dorvalis - Documents"));
    }
};

DV_GUI_TEST_MAIN(TestStartup)
#include "test_startup.moc"
