/*
 * The fixture resets the static date and dialog state, creates the archive contents, and puts an
 * empty sheet into a shown window. A test then adds profiles and stored values, and build() hands
 * the client and profile keys to the sheet. Rows are found by title and their widgets by object
 * name, so that real key and mouse events can drive them. What the sheet wrote is read back
 * through SQL on the same db, not through the sheet itself.
 */
#pragma once

// A fresh archive with a user table of every field type, two clients, and the data sheet shown in
// a window, for the data sheet's tests.

#include "../../common/testrun.h"
#include "../../archive/archivefixture.h"
#include "pagekit/dialogs.h"
#include "archive/values.h"
#include "clients/datasheet/datasheet.h"
#include "common/dateformats.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

// The program's users write German dates and numbers; the tests run in that locale unless they
// name another.
#define SHEET_TEST_MAIN(TestClass) SHEET_TEST_MAIN_IN(TestClass, "de_DE.UTF-8")
// LC_ALL is set before QApplication is constructed, because Qt takes its locale from the
// environment as it starts. Dialogs are made non-interactive before the first test, so that none
// waits for a click.
#define SHEET_TEST_MAIN_IN(TestClass, locale)                                                                \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        qputenv("LC_ALL", locale);                                                                           \
        QApplication app(argc, argv);                                                                        \
        dv::Ui::setInteractive(false);                                                                       \
        TestClass test;                                                                                      \
        return dvtest::exec(&test, argc, argv);                                                              \
    }

struct SheetFixture : FreshArchive
{
    // Person's columns in order, each with its Fields key and its title in profile All.
    static inline const QList<QPair<QString, QString>> kColumns = {
        {QStringLiteral("Surname"), QStringLiteral("VARCHAR(50)")},
        {QStringLiteral("Age"), QStringLiteral("LONG")},
        {QStringLiteral("Member"), QStringLiteral("BIT")},
        {QStringLiteral("Weight"), QStringLiteral("DOUBLE")},
        {QStringLiteral("Born"), QStringLiteral("DATETIME")},
        {QStringLiteral("Notes"), QStringLiteral("LONGCHAR")},
    };

    // Owns the layout, the frozen panel and the sheet as child objects. Members are destroyed
    // before the base class, so the sheet is gone before the db it was given a reference to.
    QWidget window;
    QWidget* frozen = nullptr; // stands for the client tab's panels a change freezes
    dv::TDataSheet* sheet = nullptr;
    dv::StringList params;
    // Keys parallel to kColumns: the key at index i belongs to column i, which field() depends on.
    QList<qint64> fields;
    qint64 table = 0;
    qint64 alice = 0;
    qint64 bob = 0;

    SheetFixture()
    {
        // Neither of these two states belongs to the fixture, so anything an earlier test left in
        // them would carry over without the resets.
        dv::dateformats::resetFromLocale();
        dv::Ui::reset();
        table = addUserTable(QStringLiteral("Person"), kColumns, &fields);
        alice = addClient(QStringLiteral("Alice"));
        bob = addClient(QStringLiteral("Bob"));
        auto* layout = new QVBoxLayout(&window);
        frozen = new QWidget(&window);
        frozen->setObjectName(QStringLiteral("PanelGrid"));
        layout->addWidget(frozen);
        sheet = new dv::TDataSheet(*db, &window);
        sheet->setFrozenPanels({frozen});
        layout->addWidget(sheet);
        window.resize(760, 560);
        // Children only count as visible, and can only be reached by Tab, once their window is
        // shown.
        window.show();
    }

    qint64 field(const QString& column) const { return fields.at(indexOf(column)); }
    static int indexOf(const QString& column)
    {
        for (int i = 0; i < kColumns.size(); ++i)
            if (kColumns[i].first == column)
                return i;
        // Ends the whole run, so a misspelt column name never reaches fields.at() as an index.
        qFatal("no column %s", qPrintable(column));
    }

    qint64 addProfile(const QString& name)
    {
        const qint64 id = archive::NextKey(*db, QStringLiteral("ID_Profile"));
        exec(archive::SqlInsertProfile, {{"ID_Profile", id}, {"Profile_Name", name}});
        return id;
    }
    void addOrder(qint64 profile, qint64 fieldKey, qint64 order, const QString& title)
    {
        exec(archive::SqlInsertOrder,
             {{"ID_Profile", profile}, {"ID_Field", fieldKey}, {"ID_Order", order}, {"Title", title}});
    }

    // Profile 0 is the default and shows every user field. The events are processed so that the
    // layout has placed the panels before a test reads their positions.
    void build(qint64 client, qint64 profile = 0)
    {
        params.setValue(QStringLiteral("ID"), QString::number(client));
        params.setValue(QStringLiteral("ID_Profile"), QString::number(profile));
        sheet->BuildDBCrid(params);
        QApplication::processEvents();
    }

    // Person's value of a client, as stored.
    QVariant stored(const QString& column, qint64 client)
    {
        // Null both when the client has no Person row and when the row exists with NULL in that
        // column.
        return scalar(QStringLiteral("SELECT %1 FROM Person WHERE ID=%2").arg(column).arg(client));
    }
    void store(const QString& column, qint64 client, const QVariant& value)
    {
        const QString table = QStringLiteral("Person");
        // The first value of a client inserts the row and later ones update it: Surname and then
        // Age for Alice leave one row holding both.
        const bool exists = count(table, QStringLiteral("ID=%1").arg(client)) > 0;
        db->execute(archive::fillStatement(exists ? archive::SqlUpdateValue : archive::SqlInsertValue,
                                           {table, column}),
                    list({{"ID", client}, {"FieldValue", value}}));
    }

    // Compares the current title, so a renamed row is found under its new name only.
    dv::TMyGrid* row(const QString& title) const
    {
        for (dv::TMyGrid* r : sheet->rowsOnScreen())
            if (r->Title() == title)
                return r;
        qFatal("no row titled %s", qPrintable(title));
    }
    QStringList titlesOnScreen() const
    {
        QStringList out;
        for (dv::TMyGrid* r : sheet->rowsOnScreen())
            out << r->Title();
        return out;
    }

    // Both the object name and the widget class must match. A miss ends the run instead of
    // returning null.
    template <class W> static W* part(dv::TMyGrid* r, const char* name)
    {
        W* w = r->panel()->findChild<W*>(QString::fromLatin1(name));
        if (!w)
            qFatal("row has no %s", name);
        return w;
    }
    static QLineEdit* edit(dv::TMyGrid* r) { return part<QLineEdit>(r, "EString"); }
    static QComboBox* box(dv::TMyGrid* r) { return part<QComboBox>(r, "CString"); }

    // Types into a masked or plain edit from its start, as a user who clicked into it.
    static void typeFromStart(QLineEdit* e, const QString& keys)
    {
        // In a masked edit the keys overwrite what stands there: 29 typed into 31.02.2024 gives
        // 29.02.2024. In a plain edit they are inserted before the text.
        e->setFocus();
        e->setCursorPosition(0);
        QTest::keyClicks(e, keys);
    }
};
