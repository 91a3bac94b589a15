#pragma once

// The real main window on a fresh archive that holds a small client tree, for the client tab's tests.
//
//   \                       root
//     Akten       folder
//       akten1    folder (its caption differs from Akten's first child name only in case)
//       Meier     client
//     Leer        folder, empty
//     Top         client
//
// Person (Surname, Age) is a user table whose two fields are in profile All; profile "Kurz" holds Age.

#include "../../archive/archivefixture.h"
#include "../../common/pagefixture.h"
#include "../treetest.h"
#include "archive/dataset.h"
#include "clients/clienttab.h"
#include "clients/datasheet/datasheet.h"
#include "trees/trees.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

struct ClientTabFixture : FreshArchive, PageWindow
{
    QHash<QString, qint64> keys;
    QList<qint64> personFields;
    qint64 kurz = 0;

    void fillTree()
    {
        const qint64 akten = key(QStringLiteral("Akten"), 0, 0);
        key(QStringLiteral("akten1"), akten, 0);
        key(QStringLiteral("Meier"), akten);
        key(QStringLiteral("Leer"), 0, 0);
        key(QStringLiteral("Top"));
        addUserTable(QStringLiteral("Person"),
                     {{QStringLiteral("Surname"), QStringLiteral("VARCHAR(50)")},
                      {QStringLiteral("Age"), QStringLiteral("LONG")}},
                     &personFields);
        kurz = archive::NextKey(*db, QStringLiteral("ID_Profile"));
        exec(archive::SqlInsertProfile, {{"ID_Profile", kurz}, {"Profile_Name", QStringLiteral("Kurz")}});
        exec(archive::SqlInsertOrder, {{"ID_Profile", kurz},
                                       {"ID_Field", personFields[1]},
                                       {"ID_Order", 1},
                                       {"Title", QStringLiteral("Age")}});
        db->execute(
            archive::fillStatement(archive::SqlInsertValue,
                                   {QStringLiteral("Person"), QStringLiteral("Surname")}),
            list({{"ID", keys.value(QStringLiteral("Meier"))}, {"FieldValue", QStringLiteral("Schmidt")}}));
    }

    qint64 key(const QString& name, qint64 parent = 0, int client = 1)
    {
        const qint64 id = addClient(name, parent, client);
        keys.insert(name, id);
        return id;
    }

    // The program file next to the archive: the window opens this very archive.
    void start() { openWindow(dir.filePath(QStringLiteral("Dorvalis")), path); }

    QTreeWidget* tree() const { return child<QTreeWidget>("TreeClients"); }
    QLineEdit* dbName() const { return child<QLineEdit>("DBName"); }
    QLineEdit* dbId() const { return child<QLineEdit>("DBID"); }
    QComboBox* profiles() const { return child<QComboBox>("CProfiles"); }
    QComboBox* filter() const { return child<QComboBox>("EClientFilter"); }
    dv::TDataSheet* sheet() const { return child<dv::TDataSheet>("ClientScroll"); }
    QWidget* panel(const char* name) const { return child<QWidget>(name); }
    QStackedWidget* pageClients() const { return child<QStackedWidget>("PageClients"); }
    archive::SharedDataset& dataset() const { return window->dataset(); }

    QTreeWidgetItem* node(const QString& name) const
    {
        if (name == QLatin1String("\\"))
            return tree()->topLevelItemCount() ? tree()->topLevelItem(0) : nullptr;
        return findNode(tree(), name);
    }
    QString selected() const { return selectedCaption(tree()); }
    void pick(const QString& name) const { tree()->setCurrentItem(node(name)); }

    // The DokTree and Dataset commands that are enabled now.
    QStringList enabledCommands() const { return enabledStarting({"Dok", "DataSet"}); }

    // Replaces the name as a user does: select all, then type.
    void typeName(const QString& text) const { type(dbName(), text); }

    // Picks a profile from the chooser with the keys, as the user does.
    void chooseProfile(const QString& name) const
    {
        QComboBox* box = profiles();
        const int target = box->findText(name);
        QVERIFY2(target >= 0, qPrintable(name));
        box->setFocus();
        while (box->currentIndex() != target)
            QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }

    QString storedName(qint64 id)
    {
        return scalar(QStringLiteral("SELECT Name FROM Clients WHERE ID=%1").arg(id)).toString();
    }
    QString param(const char* name) const { return window->paramsBefore().value(QLatin1String(name)); }
    bool hasParam(const char* name) const
    {
        return window->paramsBefore().indexOfName(QLatin1String(name)) >= 0;
    }
    QString status(const char* panel) const { return child<QLabel>(panel)->text(); }
};
