/*
 * Fills a fresh archive with a small design, opens the main window on it and gives tests short
 * ways to drive the page and compare it with the database. start() has to run before the helpers
 * that need the window: it writes the design through db while no window exists, then opens the
 * window on the same file. From then on the tests act on the widgets and read the stored result
 * through db, so a check does not depend on what the page shows. openDbPage() and closeDbPage()
 * put this around a test.
 */
#pragma once

// The real main window on a fresh archive that holds a small design, shown on the DB page:
//
//   Tables
//     Person       Street Text(40), Age Integer
//     Pet          Kind Text(250)
//   Queries        Reports (folder) with Count, and Top at the top level
//   Links          Letters
//
// and the profile Short holding Street. The design is made with the design steps themselves.

#include "../archive/archivefixture.h"
#include "../common/pagefixture.h"
#include "designer/databasepage.h"
#include "designer/steps/functions.h"
#include "designer/steps/profiles.h"
#include "designer/steps/tables.h"
#include "trees/trees.h"

#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidgetItemIterator>

struct DbPageFixture : FreshArchive, PageWindow
{
    // Ids returned by the design steps, by name. Tables, fields, queries and the profile share
    // this one map, so a name used twice would replace the earlier id; looking up an unknown name
    // gives 0, not an error.
    QHash<QString, qint64> keys;

    // Parents come before what they hold, since a field needs its table's id and a query its
    // folder's.
    void fillDesign()
    {
        using namespace dv::design;
        keys.insert(QStringLiteral("Person"), addTable(*db, QStringLiteral("Person")));
        keys.insert(QStringLiteral("Pet"), addTable(*db, QStringLiteral("Pet")));
        keys.insert(QStringLiteral("Street"), addField(*db, keys[QStringLiteral("Person")],
                                                       QStringLiteral("Street"), FieldKind::Text, 40));
        keys.insert(QStringLiteral("Age"),
                    addField(*db, keys[QStringLiteral("Person")], QStringLiteral("Age"), FieldKind::Integer));
        // No size is passed, so Kind gets the default, the 250 listed above.
        keys.insert(QStringLiteral("Kind"),
                    addField(*db, keys[QStringLiteral("Pet")], QStringLiteral("Kind"), FieldKind::Text));
        const qint64 reports = addFolder(*db, FunctionKind::Query, QStringLiteral("Reports"), kQueryRoot);
        keys.insert(QStringLiteral("Reports"), reports);
        keys.insert(QStringLiteral("Count"),
                    addFunction(*db, FunctionKind::Query, QStringLiteral("Count"), reports,
                                QStringLiteral("SELECT Count(0) FROM CLIENTS")));
        // Top starts without text, so SQL found for it later was saved by the test.
        keys.insert(QStringLiteral("Top"),
                    addFunction(*db, FunctionKind::Query, QStringLiteral("Top"), kQueryRoot, QString()));
        keys.insert(QStringLiteral("Letters"),
                    addFunction(*db, FunctionKind::Links, QStringLiteral("Letters"), kLinksRoot,
                                QStringLiteral("a.txt")));
        keys.insert(QStringLiteral("Short"), addProfile(*db, QStringLiteral("Short")));
        setFieldInProfile(*db, keys[QStringLiteral("Short")], keys[QStringLiteral("Street")], true);
    }

    void start()
    {
        fillDesign();
        openWindow(dir.filePath(QStringLiteral("Dorvalis")), path);
        // A failed check in openWindow() leaves only that function, so the failure has to be asked
        // for here.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(run("DB"));
        QCOMPARE(window->shownPage(), 2);
    }

    // These look the widget up by object name on each call and stop the run when it is missing;
    // they need an open window.
    QTreeWidget* tree() const { return child<QTreeWidget>("TreeDB"); }
    QStackedWidget* pageDB() const { return child<QStackedWidget>("PageDB"); }
    QLineEdit* tableName() const { return child<QLineEdit>("EditTableName"); }
    QLineEdit* fieldName() const { return child<QLineEdit>("EditFieldName"); }
    QComboBox* typeBox() const { return child<QComboBox>("ComboFieldType"); }
    QSpinBox* size() const { return child<QSpinBox>("UpDownSize"); }
    QComboBox* tableLink() const { return child<QComboBox>("CTableLink"); }
    QComboBox* fieldLink() const { return child<QComboBox>("CFieldLink"); }
    QListWidget* profiles() const { return child<QListWidget>("ListProfiles"); }
    QWidget* widget(const char* name) const { return child<QWidget>(name); }

    QTreeWidgetItem* node(const QString& name) const { return findNode(tree(), name); }
    QString selected() const { return selectedCaption(tree()); }
    void pick(const QString& name) const { pickIn(tree(), name); }
    QString shape() const { return shapeOf(tree()); }
    // Every node as parent/caption/image, sorted: the tree without its order.
    QStringList nodes() const
    {
        QStringList out;
        // Street gives "Person/Street/" and its image number; a top-level node has an empty parent
        // part and starts with "/".
        for (QTreeWidgetItemIterator it(tree()); *it; ++it)
            out << ((*it)->parent() ? (*it)->parent()->text(0) : QString()) + u'/' + (*it)->text(0) + u'/' +
                       QString::number(dv::nodeImage(*it));
        out.sort();
        return out;
    }
    QStringList enabledCommands() const { return enabledStarting({"Dok", "DataSet"}); }

    // Picks an entry of a drop-down list as the user does.
    static void choose(QComboBox* box, const QString& text)
    {
        const int i = box->findText(text);
        if (i < 0)
            qFatal("no entry %s", qPrintable(text));
        box->setCurrentIndex(i);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a user's choice, so it
        // is emitted by hand, even when the entry was already current.
        emit box->activated(i);
    }

    QStringList column(const QString& sql)
    {
        QStringList out;
        const archive::RowSet rows = db->select(sql);
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.at(r, 0).toString();
        return out;
    }
    QStringList tables()
    {
        return column(QStringLiteral("SELECT Table_Name FROM Tables WHERE ID_Table<1000000 ORDER BY 1"));
    }
    QStringList fieldsOf(const QString& table)
    {
        // Fields rows name their table by id only, hence the join; an unknown table gives an empty
        // list.
        return column(
            QStringLiteral("SELECT Field_Name FROM Fields,Tables WHERE Fields.ID_Table=Tables.ID_Table "
                           "AND Table_Name='%1' ORDER BY 1")
                .arg(table));
    }
    QString declared(const QString& table, const QString& field)
    {
        // Asks for the real table's columns, not the design's rows, so it shows whether a change
        // reached the table itself, such as "VARCHAR(30)" for a resized Street.
        for (const archive::Column& c : db->tableColumns(table))
            if (c.name.compare(field, Qt::CaseInsensitive) == 0)
                return c.declared;
        return QStringLiteral("<none>");
    }
};

// Each test function runs on a window of its own: opened in init(), closed in cleanup() with
// nothing left pending.
inline void openDbPage(std::unique_ptr<DbPageFixture>& f)
{
    f = std::make_unique<DbPageFixture>();
    f->start();
}
inline void closeDbPage(std::unique_ptr<DbPageFixture>& f)
{
    // The window is null when start() stopped before opening it. Cancel needs the window, so it
    // comes before the reset.
    if (f && f->window)
        f->window->runCommand(dv::Command::Cancel);
    f.reset();
    dv::Ui::reset();
}
