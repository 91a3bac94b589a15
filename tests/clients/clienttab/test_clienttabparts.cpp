// The client tab's profile chooser, its filter list of "$" queries run through the real value
// resolver, Delete, Open with the documents tab, and a data sheet value copied into the name.

#include "clienttabfixture.h"

#include "resolver/params.h"

using dv::Command;

class TestClientTabParts : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClientTabFixture> f;

    qint64 addQuery(const QString& name, const QString& text)
    {
        const qint64 key = archive::NextKey(*f->db, QStringLiteral("ID_Field"));
        f->exec(archive::SqlInsertField, {{"ID_Field", key}, {"ID_Table", 1000000}, {"Field_Name", name}});
        f->exec(archive::SqlInsertQueryPlace, {{"ID_Field", key}, {"ID_Parent", 0}, {"Dir", 0}});
        f->exec(archive::SqlInsertQueryText, {{"ID_Field", key}, {"Query", text}});
        return key;
    }

    QStringList filterEntries() const
    {
        QStringList out;
        for (int i = 0; i < f->filter()->count(); ++i)
            out << f->filter()->itemText(i);
        return out;
    }

    void pickFilterEntry(const QString& text) const
    {
        QComboBox* box = f->filter();
        const int i = box->findText(text);
        QVERIFY2(i >= 0, qPrintable(text));
        box->setCurrentIndex(i);
        Q_EMIT box->activated(i); // what picking it from the open list does
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ClientTabFixture>();
        f->fillTree();
    }
    void cleanup()
    {
        f.reset();
        dv::Ui::reset();
    }

    // "Select profile", "All", then the profiles by name; choosing one sets "ID_Profile" and
    // rebuilds the sheet, which then follows the selected client.
    void profiles()
    {
        const qint64 extra = archive::NextKey(*f->db, QStringLiteral("ID_Profile"));
        f->exec(archive::SqlInsertProfile,
                {{"ID_Profile", extra}, {"Profile_Name", QStringLiteral("Alpha")}});
        f->start();
        QStringList entries;
        for (int i = 0; i < f->profiles()->count(); ++i)
            entries << f->profiles()->itemText(i);
        QCOMPARE(entries, (QStringList{"Select profile", "All", "Alpha", "Kurz"}));
        QCOMPARE(f->profiles()->currentIndex(), 0);

        f->pick(QStringLiteral("Meier"));
        QVERIFY(f->sheet()->isEmpty());
        f->chooseProfile(QStringLiteral("All"));
        QCOMPARE(f->param("ID_Profile"), QStringLiteral("0"));
        QCOMPARE(f->sheet()->rowCount(), 2);
        QCOMPARE(f->sheet()->rowsOnScreen().at(0)->valueText(), QStringLiteral("Schmidt"));
        f->chooseProfile(QStringLiteral("Kurz"));
        QCOMPARE(f->param("ID_Profile"), QString::number(f->kurz));
        QCOMPARE(f->sheet()->rowCount(), 1);

        f->chooseProfile(QStringLiteral("All"));
        f->pick(QStringLiteral("Top"));
        QCOMPARE(f->sheet()->rowCount(), 2);
        QCOMPARE(f->sheet()->row(0)->ClientID(), QString::number(f->keys.value(QStringLiteral("Top"))));
        QCOMPARE(f->sheet()->rowsOnScreen().at(0)->valueText(), QString());
        f->pick(QStringLiteral("Meier"));
        QCOMPARE(f->sheet()->rowsOnScreen().at(0)->valueText(), QStringLiteral("Schmidt"));

        f->chooseProfile(QStringLiteral("Select profile"));
        QVERIFY(!f->hasParam("ID_Profile"));
        QVERIFY(f->sheet()->isEmpty());

        // Entering the page again forgets the profile.
        f->chooseProfile(QStringLiteral("All"));
        QVERIFY(f->run("DokAktualCmd"));
        QVERIFY(!f->hasParam("ID_Profile"));
        QCOMPARE(f->profiles()->currentIndex(), 0);
        QVERIFY(f->sheet()->isEmpty());
    }

    void filters_data()
    {
        QTest::addColumn<QString>("selectFirst"); // selected before the filter is applied
        QTest::addColumn<QString>("entry");       // a list entry picked, or empty to type the text
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("outline");
        QTest::addColumn<QString>("message");
        QTest::newRow("typed text") << ""
                                    << ""
                                    << "AKT"
                                    << "\\(Akten(akten1,Meier))"
                                    << "MESSAGE:";
        QTest::newRow("typed text matching nothing") << ""
                                                     << ""
                                                     << "zz"
                                                     << ""
                                                     << "MESSAGE:Name not found.";
        QTest::newRow("empty text restores the tree") << ""
                                                      << ""
                                                      << ""
                                                      << "\\(Akten(akten1,Meier),Leer,Top)"
                                                      << "MESSAGE:";
        // The rebuild selects the root before the query runs: ID_PARENT keeps the last client's
        // value, ID has none and stays as written, which the engine refuses.
        QTest::newRow("query with ID_PARENT") << "Meier"
                                              << "Siblings"
                                              << ""
                                              << "\\(Akten(Meier))"
                                              << "MESSAGE:";
        QTest::newRow("query with ID") << "Meier"
                                       << "Self"
                                       << ""
                                       << ""
                                       << "MESSAGE:Name not found.";
        QTest::newRow("query of two clients in two folders") << ""
                                                             << "Two"
                                                             << ""
                                                             << "\\(Akten(Meier),Top)"
                                                             << "MESSAGE:";
    }

    void filters()
    {
        QFETCH(QString, selectFirst);
        QFETCH(QString, entry);
        QFETCH(QString, text);
        QFETCH(QString, outline);
        QFETCH(QString, message);
        addQuery(QStringLiteral("$Siblings"),
                 QStringLiteral("SELECT ID FROM Clients WHERE ID_Parent=%ID_PARENT% and Client=1"));
        addQuery(QStringLiteral("$Self"), QStringLiteral("SELECT ID FROM Clients WHERE ID=%ID%"));
        addQuery(QStringLiteral("$Two"),
                 QStringLiteral("SELECT ID FROM Clients WHERE Name in ('Meier','Top')"));
        addQuery(QStringLiteral("Plain"), QStringLiteral("SELECT ID FROM Clients"));
        f->start();
        QCOMPARE(filterEntries(), (QStringList{"Siblings", "Self", "Two"}));
        QCOMPARE(f->filter()->currentText(), QString());
        if (!selectFirst.isEmpty())
            f->pick(selectFirst);

        f->filter()->setFocus();
        if (entry.isEmpty())
            QTest::keyClicks(f->filter(), text);
        else
            pickFilterEntry(entry);
        // Enter goes where the keyboard focus is, as the window system delivers it.
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(treetest::outline(*f->tree()), outline);
        QCOMPARE(f->status("StatusMessage"), message);
        QVERIFY(!f->hasParam("ID"));
        if (!outline.isEmpty())
            QCOMPARE(f->selected(), QStringLiteral("\\"));
    }

    void deleteAsks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("answer");
        QTest::newRow("empty folder, No") << "Leer" << int(QMessageBox::No);
        QTest::newRow("empty folder, Yes") << "Leer" << int(QMessageBox::Yes);
        QTest::newRow("client, Yes") << "Meier" << int(QMessageBox::Yes);
    }

    // Yes deletes the row and the node; the archive takes the client's values with it.
    void deleteAsks()
    {
        QFETCH(QString, name);
        QFETCH(int, answer);
        f->start();
        const qint64 key = f->keys.value(name);
        f->pick(name);
        dv::Ui::setNextAnswer(QMessageBox::StandardButton(answer));
        QVERIFY(f->run("DokDelCmd"));
        const auto boxes = dv::Ui::takeShownBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Do you really want to delete?"));
        QCOMPARE(boxes[0].title, QStringLiteral("Dorvalis - Documents"));
        const bool gone = answer == QMessageBox::Yes;
        QCOMPARE(f->count(QStringLiteral("Clients"), QStringLiteral("ID=%1").arg(key)), gone ? 0 : 1);
        QCOMPARE(f->node(name) == nullptr, gone);
        QCOMPARE(f->count(QStringLiteral("Person"), QStringLiteral("ID=%1").arg(key)), 0);
        QCOMPARE(f->count(QStringLiteral("Clients")), gone ? 4 : 5);
        if (gone)
            QVERIFY(!f->dataset().locate(QStringLiteral("ID"), key));
    }

    // Another copy of the program deleted a folder; a new client here reads the rows again but
    // keeps the tree, so the folder's node finds no row and the cursor stays on the client selected
    // before. Delete must take the selected node's row, not the one the cursor stands on.
    void deleteTakesTheSelectedNodesRow()
    {
        f->start();
        const qint64 top = f->keys.value(QStringLiteral("Top"));
        const qint64 leer = f->keys.value(QStringLiteral("Leer"));
        f->exec(archive::SqlDeleteClient, {{"ID", leer}});
        f->pick(QStringLiteral("\\"));
        QVERIFY(f->run("DokNewCmd"));
        f->pick(QStringLiteral("Top"));
        f->pick(QStringLiteral("Leer"));
        QCOMPARE(f->dataset().field(QStringLiteral("ID")).asInteger(), top);
        dv::Ui::setNextAnswer(QMessageBox::Yes);
        QVERIFY(f->run("DokDelCmd"));
        QCOMPARE(f->count(QStringLiteral("Clients"), QStringLiteral("ID=%1").arg(top)), 1);
        QVERIFY(!f->node(QStringLiteral("Leer")));
        QVERIFY(f->node(QStringLiteral("Top")));
    }

    // Enter on a client opens its (still empty) documents tab; F2 there brings the client tab back
    // with the same client selected.
    void openAndBack()
    {
        f->start();
        const qint64 meier = f->keys.value(QStringLiteral("Meier"));
        f->pick(QStringLiteral("Akten"));
        f->tree()->setFocus();
        QTest::keyClick(f->tree(), Qt::Key_Return);
        QCOMPARE(f->pageClients()->currentIndex(), 0);

        f->pick(QStringLiteral("Meier"));
        f->window->updateActions();
        QTest::keyClick(f->tree(), Qt::Key_Return);
        QCOMPARE(f->pageClients()->currentIndex(), 1);
        QCOMPARE(f->pageClients()->currentWidget()->objectName(), QStringLiteral("TabDokument"));
        QCOMPARE(f->dbName()->text(), QString());
        QCOMPARE(f->param("ID"), QString::number(meier));
        f->window->updateActions();
        QVERIFY(f->action("Documents")->isEnabled());

        QVERIFY(f->run("Documents"));
        QCOMPARE(f->pageClients()->currentIndex(), 0);
        QCOMPARE(f->selected(), QStringLiteral("Meier"));
        QCOMPARE(f->dbName()->text(), QStringLiteral("Meier"));
        QCOMPARE(f->status("StatusID"), QStringLiteral("ID:%1").arg(meier));
        // The name edit is bound again.
        f->typeName(QStringLiteral("Meyer"));
        QCOMPARE(f->node(QStringLiteral("Meyer")), f->tree()->currentItem());
    }

    // A double-click on a sheet value makes it the client's name; Save stores both.
    void valueCopiedIntoTheName()
    {
        f->start();
        const qint64 meier = f->keys.value(QStringLiteral("Meier"));
        f->pick(QStringLiteral("Meier"));
        f->chooseProfile(QStringLiteral("All"));
        QWidget* value = f->sheet()->rowsOnScreen().at(0)->valueEditor();
        QTest::mouseDClick(value, Qt::LeftButton);
        QCOMPARE(f->dbName()->text(), QStringLiteral("Schmidt"));
        QCOMPARE(f->tree()->currentItem()->text(0), QStringLiteral("Schmidt"));
        QCOMPARE(f->dataset().state(), archive::SharedDataset::Edit);
        QVERIFY(f->sheet()->SheetModified());
        QVERIFY(f->run("DokSaveCmd"));
        QCOMPARE(f->storedName(meier), QStringLiteral("Schmidt"));
        QVERIFY(!f->sheet()->SheetModified());
        for (const char* p : {"PanelGrid", "GProfiles", "GBName"})
            QVERIFY2(f->panel(p)->isEnabled(), p);
        QVERIFY(f->sheet()->isEnabled());
    }

    // A key the data sheet refuses is named in the status bar until a change takes it back; a
    // number the field cannot hold stops Save with a message, and the edit stays.
    void sheetRefusalsInTheStatusBar()
    {
        f->start();
        const qint64 meier = f->keys.value(QStringLiteral("Meier"));
        f->pick(QStringLiteral("Meier"));
        f->chooseProfile(QStringLiteral("Kurz"));
        auto* age = qobject_cast<QLineEdit*>(f->sheet()->rowsOnScreen().at(0)->valueEditor());
        QVERIFY(age);
        age->setFocus();
        QTest::keyClicks(age, QStringLiteral("1."));
        QCOMPARE(f->status("StatusMessage"),
                 QStringLiteral("MESSAGE:The key \".\" is not accepted in the whole-number field Age."));
        QTest::keyClick(age, Qt::Key_Backspace);
        QCOMPARE(f->status("StatusMessage"), QStringLiteral("MESSAGE:"));

        QTest::keyClicks(age, QStringLiteral("2147483648"));
        const QString range = QStringLiteral("The number 2147483648 is out of the range of the whole-number "
                                             "field Age (-2147483648 to 2147483647).");
        QCOMPARE(f->status("StatusMessage"), QStringLiteral("MESSAGE:") + range);
        QVERIFY(f->run("DokSaveCmd"));
        const QList<dv::Ui::ShownBox> boxes = dv::Ui::takeShownBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).text, range);
        QVERIFY(f->sheet()->SheetModified());
        QCOMPARE(age->text(), QStringLiteral("2147483648"));
        QVERIFY(f->scalar(QStringLiteral("SELECT Age FROM Person WHERE ID=%1").arg(meier)).isNull());
    }
};

DV_GUI_TEST_MAIN(TestClientTabParts)
#include "test_clienttabparts.moc"
