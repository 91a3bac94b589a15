#pragma once

// The real main window on a fresh archive, shown on the Templates page, with its own office (a
// headless one under the offscreen platform), for the workspace's tests. The archive holds:
//
//   user table Person: Surname, City     (both in profile All, titled as named)
//   profile Letters: City titled "Town", then Surname titled "Name"
//   profile 0 renamed "Zusammen"     (sorted by that name, captioned by the label "All")
//   queries:  Lists (folder) > Rows;  Count;  Empty (folder without queries)
//   links:    Docs (folder) > Files
//   client Anna: Surname "Smith", City "Lyon"
//
// Templates are made in the tests' own temporary folder with the window's office. Field, query
// and link keys are in fn, by name.

#include "../../common/testrun.h"
#include "../libraryfixture.h"
#include "macrotemplate/macrotest.h"
#include "officetest.h"
#include "templates/templatespage.h"
#include "templates/templateworkspace.h"
#include "wordhost/office/document.h"
#include "wordhost/office/office.h"
#include "wordhost/ui/mswordole.h"

#include <QComboBox>
#include <QTreeWidgetItemIterator>

// Sets up what the office tests need before the application exists: the office's profile goes to
// a temporary data folder, widgets draw offscreen.
#define DV_WORKSPACE_TEST_MAIN(TestClass)                                                                    \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        QTemporaryDir dataHome;                                                                              \
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());                                             \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                  \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                         \
        dv::Application app(argc, argv);                                                                     \
        dv::Ui::setInteractive(false);                                                                       \
        TestClass test;                                                                                      \
        return dvtest::exec(&test, argc, argv);                                                              \
    }

struct WorkspaceFixture : LibraryFixture
{
    void startWorkspace()
    {
        QList<qint64> fields;
        addUserTable(QStringLiteral("Person"), {{"Surname", "VARCHAR(50)"}, {"City", "VARCHAR(50)"}},
                     &fields);
        fn.insert(QStringLiteral("Surname"), fields.value(0));
        fn.insert(QStringLiteral("City"), fields.value(1));
        const qint64 letters = archive::NextKey(*db, QStringLiteral("ID_Profile"));
        exec(archive::SqlInsertProfile, {{"ID_Profile", letters}, {"Profile_Name", "Letters"}});
        exec(archive::SqlInsertOrder,
             {{"ID_Profile", letters}, {"ID_Field", fn["City"]}, {"ID_Order", 1}, {"Title", "Town"}});
        exec(archive::SqlInsertOrder,
             {{"ID_Profile", letters}, {"ID_Field", fn["Surname"]}, {"ID_Order", 2}, {"Title", "Name"}});
        exec(archive::SqlRenameProfile, {{"ID_Profile", 0}, {"Profile_Name", "Zusammen"}});

        const qint64 lists = addFunction(1000000, QStringLiteral("Lists"), -2, true);
        addFunction(1000000, QStringLiteral("Rows"), lists, false,
                    QStringLiteral("SELECT City FROM Person WHERE ID=%ID%"));
        addFunction(1000000, QStringLiteral("Count"), -2, false,
                    QStringLiteral("SELECT Count(0) FROM Person"));
        addFunction(1000000, QStringLiteral("Empty"), -2, true);
        const qint64 docs = addFunction(2000000, QStringLiteral("Docs"), -3, true);
        addFunction(2000000, QStringLiteral("Files"), docs, false, QString());

        const qint64 anna = addClient(QStringLiteral("Anna"));
        keys.insert(QStringLiteral("Anna"), anna);
        archive::ParamList value;
        value.set(QStringLiteral("ID"), anna);
        value.set(QStringLiteral("FieldValue"), QStringLiteral("Smith"));
        db->execute(archive::fillStatement(archive::SqlInsertValue,
                                           {QStringLiteral("Person"), QStringLiteral("Surname")}),
                    value);
        value.set(QStringLiteral("FieldValue"), QStringLiteral("Lyon"));
        db->execute(archive::fillStatement(archive::SqlUpdateValue,
                                           {QStringLiteral("Person"), QStringLiteral("City")}),
                    value);
        start();
        window->waitForOffice();
    }

    // A query or link list (or a folder of them) registered as the designer does.
    qint64 addFunction(int table, const QString& name, qint64 parent, bool folder, const QString& text = {})
    {
        const qint64 f = archive::NextKey(*db, QStringLiteral("ID_Field"));
        exec(archive::SqlInsertField, {{"ID_Field", f}, {"ID_Table", table}, {"Field_Name", name}});
        const bool query = table == 1000000;
        exec(query ? archive::SqlInsertQueryPlace : archive::SqlInsertLinkPlace,
             {{"ID_Field", f}, {"ID_Parent", parent}, {"Dir", folder ? 1 : 0}});
        if (!folder)
            exec(query ? archive::SqlInsertQueryText : archive::SqlInsertLinkText,
                 {{"ID_Field", f}, {query ? "Query" : "Link", text}});
        fn.insert(name, f);
        return f;
    }

    office::Office& office() const { return window->officeInstance(); }

    static office::LoadOptions trusted()
    {
        office::LoadOptions o;
        o.trusted = true;
        return o;
    }

    // A template file with a paragraph per bookmark, and its ties stored as the program stores
    // them (the Basic function for ODF, the document property for the Word formats) unless ties
    // is null. The suffix names the format.
    QString makeTemplate(const QString& name, const QStringList& bookmarks, const QString& ties = QString())
    {
        macrotest::FlatDoc body;
        body.paragraph(QStringLiteral("Template ") + name);
        for (const QString& b : bookmarks)
            body.bookmark(b, QStringLiteral("[") + b + u']', b + QStringLiteral(": "));
        const auto doc = office().loadBytes(body.bytes(), trusted());
        const office::Format format = *office::formatFromFileName(name);
        if (!ties.isNull()) {
            if (format == office::Format::Ott)
                doc->setBasicModule(QStringLiteral("ThisDocument"),
                                    QStringLiteral("Public Function BookMarksList()\nBookMarksList=\"%1\"\n"
                                                   "End Function\n")
                                        .arg(ties));
            else
                doc->setUserProperty(QStringLiteral("BookMarksList"), ties);
        }
        doc->storeToFile(file(name), format);
        return file(name);
    }

    // The ties a saved template file carries, as the road of a document reads them.
    QString storedTies(const QString& path) const
    {
        const auto doc = office().loadFile(path, trusted());
        if (office::formatFromFileName(path) == office::Format::Ott)
            return doc->callMacro(QStringLiteral("ThisDocument.BookMarksList")).toString();
        return doc->userProperty(QStringLiteral("BookMarksList")).toString();
    }

    // "A=12;B=x;" with the keys written by name: "A=Surname;B=x;".
    QString tiesByName(const QString& ties) const
    {
        QStringList out;
        for (const QString& line : ties.split(u';', Qt::SkipEmptyParts)) {
            const QString name = line.section(u'=', 0, 0);
            const QString value = line.section(u'=', 1);
            bool isNumber = false;
            const qint64 key = value.toLongLong(&isNumber);
            out << name + u'=' + (isNumber ? keyName(key) : value);
        }
        return out.join(u';');
    }
    QString tiesWithKeys(const QString& byName) const
    {
        QStringList out;
        for (const QString& line : byName.split(u';', Qt::SkipEmptyParts)) {
            const QString value = line.section(u'=', 1);
            out << line.section(u'=', 0, 0) + u'=' +
                       (fn.contains(value) ? QString::number(fn.value(value)) : value);
        }
        return out.isEmpty() ? QString() : out.join(u';') + u';';
    }
    QString keyName(qint64 key) const
    {
        for (auto it = fn.cbegin(); it != fn.cend(); ++it)
            if (it.value() == key)
                return it.key();
        return QString::number(key);
    }

    // A template row at the top of the library; the library is refreshed to show it.
    qint64 addTemplateRow(const QString& name, const QVariant& fileName)
    {
        const qint64 id = row(name, 0, 1, fileName);
        refreshLibrary();
        return id;
    }
    void refreshLibrary()
    {
        if (!run("DokAktualCmd"))
            qFatal("Refresh is disabled on the library");
    }

    // Open on the library's node of that name, as the user runs it.
    bool open(const QString& name)
    {
        pick(name);
        return run("DokOpenCmd");
    }

    dv::TemplateWorkspace* workspace() const { return child<dv::TemplateWorkspace>("TabEdit"); }
    QComboBox* listName() const { return child<QComboBox>("ListName"); }
    QTreeWidget* functions() const { return child<QTreeWidget>("TreeFunctions"); }
    wordhost::TMSWordOle* wordHost() const { return child<wordhost::TMSWordOle>("MSWordOleTemplate"); }
    bool workspaceShown() const { return pageTemplates()->currentIndex() == 1; }

    // The bookmarks with their ties by name: "A=Surname,B=0".
    QString listed() const
    {
        QStringList out;
        for (int i = 0; i < listName()->count(); ++i) {
            const qint64 key = workspace()->bookmarkKey(i);
            out << listName()->itemText(i) + u'=' + (key == 0 ? QStringLiteral("0") : keyName(key));
        }
        return out.join(u',');
    }
    QString currentBookmark() const { return listName()->currentText(); }
    void selectBookmark(const QString& name) const
    {
        const int i = listName()->findText(name);
        if (i < 0)
            qFatal("no bookmark %s", qPrintable(name));
        listName()->setCurrentIndex(i);
    }

    // A node of the functions tree by its captions: "Fields/All/Surname".
    QTreeWidgetItem* function(const QString& path) const
    {
        QTreeWidgetItem* item = treetest::nodeAt(*functions(), path);
        if (!item)
            qFatal("no function node %s", qPrintable(path));
        return item;
    }
    static QString pathOf(const QTreeWidgetItem* node)
    {
        QStringList parts;
        for (; node; node = node->parent())
            parts.prepend(node->text(0));
        return parts.join(u'/');
    }
    // The nodes shown marked, by path.
    QStringList marked() const
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(functions()); *it; ++it) {
            const int image = dv::nodeImage(*it);
            if (image >= 9 && image <= 12)
                out << pathOf(*it);
            if (dv::nodeSelectedImage(*it) != image)
                out << QStringLiteral("selected image differs: ") + pathOf(*it);
        }
        return out;
    }
    QString functionShape() const { return shapeOf(functions()); }

    // The user's gestures in the functions tree.
    void shiftClick(const QString& path) const
    {
        functions()->expandAll();
        QTreeWidgetItem* node = function(path);
        functions()->scrollToItem(node);
        const QPoint at = functions()->visualItemRect(node).center();
        QTest::mouseClick(functions()->viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
    }
    void pressOn(const QString& path, Qt::Key key) const
    {
        functions()->setCurrentItem(function(path));
        functions()->setFocus();
        QTest::keyClick(functions(), key);
    }

    // Closes the workspace without saving, whatever is open.
    void closeWithoutSaving()
    {
        if (!workspaceShown())
            return;
        dv::Ui::setNextAnswer(QMessageBox::No);
        run("DokCloseCmd");
        dv::Ui::reset();
    }

    // Keys of the fields, queries, links and their folders, by name.
    QHash<QString, qint64> fn;
};
