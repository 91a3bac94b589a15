#pragma once

// The real main window on a fresh archive (two clients in a folder with values, as the resolver
// tests have them), shown, with its own office. Templates are made by the test as the template
// workspace makes them; documents are read back from the bytes the archive stores.

#include "../../common/testrun.h"
#include "common/datafolder.h"
#include "../../common/pagefixture.h"
#include "../../common/templaterows.h"
#include "../../resolver/resolverarchive.h"
#include "archive/dataset.h"
#include "clients/documentspage.h"
#include "clients/documenttab.h"
#include "clients/neudoc.h"
#include "trees/trees.h"
#include "hosttest.h"
#include "wordhost/hostfiles.h"
#include "wordhost/office/office.h"
#include "wordhost/ui/mswordole.h"

#include <QApplication>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

// The office keeps its profile under the user's data folder: a temporary one for the test run.
#define DV_DOCUMENTS_TEST_MAIN(TestClass)                                                                    \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        QTemporaryDir dataHome;                                                                              \
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());                                                  \
        QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false"));                          \
        dv::Application app(argc, argv);                                                                     \
        dv::Ui::setInteractive(false);                                                                       \
        TestClass test;                                                                                      \
        return dvtest::exec(&test, argc, argv);                                                              \
    }

struct DocumentsFixture : ResolverArchive, PageWindow
{
    QHash<QString, qint64> templates; // template and folder name -> ID_Template

    // The program file next to the archive: the window opens this very archive.
    void start() { openWindow(dir.filePath(QStringLiteral("Dorvalis"))); }

    office::Office& office() const { return window->officeInstance(); }

    QTreeWidget* tree() const { return child<QTreeWidget>("TreeDocument"); }
    QTreeWidget* clients() const { return child<QTreeWidget>("TreeClients"); }
    QLineEdit* filter() const { return child<QLineEdit>("EDocFilter"); }
    wordhost::TMSWordOle* word() const { return child<wordhost::TMSWordOle>("MSWordOle"); }
    dv::DocumentTab* tab() const { return child<dv::DocumentTab>("TabDokument"); }
    int subPage() const { return child<QStackedWidget>("PageClients")->currentIndex(); }

    QStringList enabledCommands() const { return enabledStarting({"Dok"}); }

    // The client's documents tab, the clients read afresh from the archive.
    void openClient(const QString& name)
    {
        if (window->shownPage() != TMainWindow::DocumentsPage || subPage() != 0)
            QVERIFY(run("Documents"));
        else
            QVERIFY(run("DokAktualCmd"));
        QTreeWidgetItem* client = findNode(clients(), name);
        QVERIFY2(client, qPrintable(name));
        clients()->setCurrentItem(client);
        QVERIFY(run("DokOpenCmd"));
        QCOMPARE(subPage(), 1);
    }

    QTreeWidgetItem* node(const QString& caption) const { return findNode(tree(), caption); }
    void pick(const QString& caption) const { pickIn(tree(), caption); }
    // Starts editing the node's caption in place; the editor, or null when editing did not start.
    QLineEdit* edit(const QString& caption) const
    {
        QTreeWidgetItem* n = node(caption);
        if (!n)
            qFatal("no node %s", qPrintable(caption));
        tree()->editItem(n);
        return qobject_cast<QLineEdit*>(tree()->indexWidget(tree()->indexFromItem(n)));
    }
    QString selected() const { return selectedCaption(tree()); }

    // The tree as captions with their images: "Letters/1(Brief/1(One/2))".
    QString shape() const { return shapeOf(tree()); }

    // Runs the command while the user works in "New documents": act gets the dialog once it is
    // shown and should close it (it is cancelled otherwise). False when the dialog never showed.
    bool runWithPicker(const char* command, const std::function<void(dv::TNeuDoc&)>& act)
    {
        return runWithPicker([&] { run(command); }, act);
    }
    // The same for what start runs (a command of a page's own).
    bool runWithPicker(const std::function<void()>& start, const std::function<void(dv::TNeuDoc&)>& act)
    {
        bool shown = false;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // What follows (an error, a question) is answered by the seam again.
            dv::Ui::setInteractive(false);
            auto* dialog = qobject_cast<dv::TNeuDoc*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = true;
            act(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        dv::Ui::setInteractive(true);
        timer.start(0);
        start();
        timer.stop();
        dv::Ui::setInteractive(false);
        return shown;
    }

    // New with the template of that caption chosen in the picker and the name typed (the default
    // name when none is given); OK by the button.
    bool newDocument(const QString& templateCaption, const std::optional<QString>& name = std::nullopt)
    {
        bool accepted = false;
        const bool shown = runWithPicker("DokNewCmd", [&](dv::TNeuDoc& d) {
            QTreeWidgetItem* templ = findNode(d.tree(), templateCaption);
            if (!templ)
                return;
            d.tree()->setCurrentItem(templ);
            if (name) {
                d.nameEdit()->selectAll();
                QTest::keyClicks(d.nameEdit(), *name);
            }
            if (!d.okButton()->isEnabled())
                return;
            QTest::mouseClick(d.okButton(), Qt::LeftButton);
            accepted = true;
        });
        return shown && accepted;
    }

    qint64 templateRow(const QString& name, qint64 parent, int flag, const QVariant& fileName = QVariant(),
                       int readOnly = 0)
    {
        const qint64 id = addTemplateRow(*this, name, parent, flag, fileName, readOnly);
        templates.insert(name, id);
        return id;
    }

    // A client with its Surname.
    qint64 addPerson(const QString& name, const QString& surname, qint64 parent = 0)
    {
        const qint64 id = addClient(name, parent);
        db->execute(archive::fillStatement(archive::SqlInsertValue,
                                           {QStringLiteral("Person"), QStringLiteral("Surname")}),
                    list({{"ID", id}, {"FieldValue", surname}}));
        return id;
    }

    qint64 addStoredDocument(qint64 client, qint64 templ, const QString& name, const QByteArray& blob)
    {
        const qint64 id = addDocument(client, templ, name);
        exec("UPDATE Documents SET Document_Blob=:B WHERE ID_Document=:D", {{"B", blob}, {"D", id}});
        return id;
    }

    QVariant stored(const char* column, qint64 document)
    {
        return scalar(QStringLiteral("SELECT %1 FROM Documents WHERE ID_Document=%2")
                          .arg(QLatin1String(column))
                          .arg(document));
    }
    qint64 documentKey(const QString& name)
    {
        return scalar(QStringLiteral("SELECT ID_Document FROM Documents WHERE Document_Name='%1'").arg(name))
            .toLongLong();
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // A template made as the template workspace makes one: the body opened in a host, the ties set,
    // saved to the file whose suffix names its format. hooks: Basic of ThisDocument.
    QString makeTemplate(const QString& name, const macrotest::FlatDoc& body, const QStringList& ties = {},
                         const QString& hooks = {})
    {
        office().ensureRunning();
        office::LoadOptions trusted;
        trusted.trusted = true;
        const QString draft =
            path(QStringLiteral("draft-") + QFileInfo(name).completeBaseName() + QStringLiteral(".ott"));
        const std::unique_ptr<office::Document> drafted = office().loadBytes(body.bytes(), trusted);
        if (!hooks.isEmpty())
            drafted->setBasicModule(QStringLiteral("ThisDocument"), hooks);
        drafted->storeToFile(draft, office::Format::Ott);
        wordhost::WordHost workspace;
        workspace.setOffice(&office());
        workspace.setProgramDir(dir.path());
        workspace.setDataDir(dv::userDataFolder());
        workspace.SetDotFileName(QStringLiteral("Folvane.ott"));
        workspace.LoadFromFile(draft);
        workspace.ActivateDocument();
        hosttest::HostFixture::setTies(workspace, ties);
        const QString file = path(name);
        workspace.SaveToFile(file);
        workspace.CloseDocument();
        workspace.DestroyDocument();
        QFile::remove(draft);
        return file;
    }

    // A document's bytes in a format of the office.
    QByteArray documentBytes(const QStringList& paragraphs, office::Format format)
    {
        office().ensureRunning();
        const auto doc = office().newDocument();
        for (const QString& p : paragraphs)
            doc->appendParagraph(p);
        return doc->storeToBytes(format);
    }

    // The body of stored bytes as text, whatever their format.
    macrotest::Body body(const QByteArray& stored)
    {
        if (wordhost::zip::readEntry(stored, QStringLiteral("mimetype")) ==
            QByteArray("application/vnd.oasis.opendocument.text"))
            return macrotest::bodyOf(stored);
        return macrotest::bodyOf(office().loadBytes(stored)->storeToBytes(office::Format::Odt));
    }
};
