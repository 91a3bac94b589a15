// Editing a library node on the real main window: the name with the caption following each key, the
// file name with the image following it, the read-only box, the file dialog and the check of the
// chosen file, the frozen tree while a row is edited, Save and Cancel, the filter and the popup menu.

#include "libraryfixture.h"

using dv::Command;

namespace {

QString realFixture(const char* name)
{
    return QStringLiteral(DORVALIS_FIXTURES_REAL "/") + QLatin1String(name);
}

} // namespace

class TestLibraryEdits : public QObject
{
    Q_OBJECT

    std::unique_ptr<LibraryFixture> f;

    void expectFrozen(const QString& selected)
    {
        QVERIFY(f->editing());
        QVERIFY(!f->panel("PanelTreeTemplate")->isEnabled());
        QVERIFY(!f->tree()->isEnabled());
        QVERIFY(!f->filter()->isEnabled());
        QCOMPARE(f->enabledCommands(), (QStringList{"DokCancelCmd", "DokSaveCmd"}));
        // Not by the program either.
        f->pick(QStringLiteral("Letters"));
        QCOMPARE(f->selected(), selected);
        f->window->page(1)->selectByKey(0);
        QCOMPARE(f->selected(), selected);
        QVERIFY(!f->window->runCommand(Command::First));
        QVERIFY(!f->window->runCommand(Command::New));
        QVERIFY(!f->window->runCommand(Command::Refresh));
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<LibraryFixture>();
        f->fillLibrary();
        f->start();
    }
    void cleanup()
    {
        f.reset();
        dv::Ui::reset();
    }

    void renameThenCancelOrSave_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Save") << true;
    }

    // The caption follows every keystroke while the tree rests; Cancel brings the old name back
    // everywhere, Save stores the new one.
    void renameThenCancelOrSave()
    {
        QFETCH(bool, save);
        const qint64 brief = f->keys.value(QStringLiteral("Brief"));
        f->pick(QStringLiteral("Brief"));
        QTreeWidgetItem* node = f->node(QStringLiteral("Brief"));
        f->nameEdit()->setFocus();
        f->nameEdit()->selectAll();
        QString typed;
        for (const QChar c : QStringLiteral("Brü%|;=f")) {
            f->typeChar(f->nameEdit(), c);
            typed += c;
            QCOMPARE(node->text(0), typed);
        }
        expectFrozen(typed);
        QCOMPARE(f->stored(QStringLiteral("Template_Name"), brief).toString(), QStringLiteral("Brief"));

        QVERIFY(f->run(save ? "DokSaveCmd" : "DokCancelCmd"));
        const QString expected = save ? typed : QStringLiteral("Brief");
        QCOMPARE(node->text(0), expected);
        QCOMPARE(f->nameEdit()->text(), expected);
        QCOMPARE(f->stored(QStringLiteral("Template_Name"), brief).toString(), expected);
        QVERIFY(!f->editing());
        QVERIFY(f->panel("PanelTreeTemplate")->isEnabled());
        f->pick(QStringLiteral("Letters"));
        QCOMPARE(f->selected(), QStringLiteral("Letters"));
    }

    // An empty name is refused when the row is posted, with a message of its own: the row stays in
    // edit, Save and Cancel stay enabled, and Cancel brings the name back.
    void emptyNameIsRefused()
    {
        f->pick(QStringLiteral("Letters"));
        LibraryFixture::type(f->nameEdit(), QString());
        QCOMPARE(f->selected(), QString());
        QVERIFY(f->run("DokSaveCmd"));
        const auto boxes = dv::Ui::takeShownBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes[0].text, QStringLiteral("The name must not be empty."));
        QVERIFY(f->editing());
        QCOMPARE(f->enabledCommands(), (QStringList{"DokCancelCmd", "DokSaveCmd"}));
        QVERIFY(f->run("DokCancelCmd"));
        QCOMPARE(f->selected(), QStringLiteral("Letters"));
        QCOMPARE(
            f->stored(QStringLiteral("Template_Name"), f->keys.value(QStringLiteral("Letters"))).toString(),
            QStringLiteral("Letters"));
    }

    // The image follows the file name at each keystroke: 2 while it is empty or names a file, 3 while
    // it names nothing (a folder is no file); Cancel brings back the stored name's image.
    void imageFollowsTheFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed"); // relative to the archive's folder, "/" for the folder itself
        QTest::addColumn<bool>("save");
        QTest::newRow("no file, then a file, saved") << "Blank"
                                                     << "Brief.ott" << true;
        QTest::newRow("no file, then a file, cancelled") << "Blank"
                                                         << "Brief.ott" << false;
        QTest::newRow("file, then a missing one") << "Brief"
                                                  << "Nothing.ott" << true;
        QTest::newRow("missing, then a file") << "Gone"
                                              << "Locked.dot" << true;
        QTest::newRow("the folder") << "Brief"
                                    << "/" << false;
    }

    void imageFollowsTheFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(bool, save);
        const qint64 key = f->keys.value(name);
        f->pick(name);
        const int before = f->image(name);
        const QString target = typed == QLatin1String("/") ? f->dir.path() : f->file(typed);
        QTreeWidgetItem* node = f->node(name);
        LibraryFixture::type(f->fileEdit(), QString());
        QCOMPARE(dv::nodeImage(node), 2);
        QString shown;
        for (const QChar c : target) {
            QTest::keyClicks(f->fileEdit(), QString(c));
            shown += c;
            QCOMPARE(f->fileEdit()->text(), shown);
            const int expected = QFileInfo(shown).isFile() ? 2 : 3;
            QVERIFY2(dv::nodeImage(node) == expected, qPrintable(shown));
            QCOMPARE(dv::nodeSelectedImage(node), expected == 2 ? 16 : 3);
        }
        expectFrozen(name);
        QVERIFY(f->run(save ? "DokSaveCmd" : "DokCancelCmd"));
        QCOMPARE(f->takeBoxTexts(), QStringList());
        QVERIFY(!f->editing());
        const int after = QFileInfo(target).isFile() ? 2 : 3;
        QCOMPARE(dv::nodeImage(node), save ? after : before);
        if (save) {
            QCOMPARE(f->stored(QStringLiteral("Template_FileName"), key).toString(), target);
            QCOMPARE(dv::templateRecord(node)->FileName, target);
        }
        // A rebuild from the archive agrees.
        QVERIFY(f->run("DokAktualCmd"));
        QCOMPARE(f->image(name), save ? after : before);
    }

    void readOnlyBox_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("space"); // the Space key, else the mouse
        QTest::addColumn<bool>("save");
        QTest::newRow("template, mouse, saved") << "Brief" << false << true;
        QTest::newRow("template, Space, saved") << "Brief" << true << true;
        QTest::newRow("template, mouse, cancelled") << "Brief" << false << false;
        QTest::newRow("missing file, Space, cancelled") << "Gone" << true << false;
        QTest::newRow("no file, mouse, saved") << "Blank" << false << true;
    }

    // Ticking turns the image to 4 at once, and such a template no longer opens; unticking brings
    // back the file's image; Cancel brings back the box and the image.
    void readOnlyBox()
    {
        QFETCH(QString, name);
        QFETCH(bool, space);
        QFETCH(bool, save);
        const qint64 key = f->keys.value(name);
        f->pick(name);
        const int before = f->image(name);
        auto tick = [&] {
            QCheckBox* box = f->readOnlyBox();
            if (space) {
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Space);
            } else {
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            }
        };
        tick();
        QVERIFY(f->readOnlyBox()->isChecked());
        QCOMPARE(f->image(name), 4);
        QCOMPARE(dv::nodeSelectedImage(f->node(name)), 17);
        expectFrozen(name);
        tick();
        QCOMPARE(f->image(name), before);
        tick();
        QCOMPARE(f->image(name), 4);
        QVERIFY(f->run(save ? "DokSaveCmd" : "DokCancelCmd"));
        QVERIFY(!f->editing());
        QCOMPARE(f->readOnlyBox()->isChecked(), save);
        QCOMPARE(f->image(name), save ? 4 : before);
        QCOMPARE(f->stored(QStringLiteral("Template_ReadOnly"), key).toInt(), save ? 1 : 0);
        f->window->updateActions();
        QCOMPARE(f->action("DokOpenCmd")->isEnabled(), !save && before == 2);
        QVERIFY(f->run("DokAktualCmd"));
        QCOMPARE(f->image(name), save ? 4 : before);
    }

    // Unticking a read-only template brings back its file's image.
    void unticking()
    {
        f->pick(QStringLiteral("Locked"));
        QVERIFY(f->readOnlyBox()->isChecked());
        QTest::mouseClick(f->readOnlyBox(), Qt::LeftButton, {}, QPoint(8, f->readOnlyBox()->height() / 2));
        QCOMPARE(f->image(QStringLiteral("Locked")), 2);
        QVERIFY(f->run("DokSaveCmd"));
        f->window->updateActions();
        QVERIFY(f->action("DokOpenCmd")->isEnabled());
    }

    void chosenFile_data()
    {
        QTest::addColumn<QString>("file");    // a real fixture by name, or one made here ("made:")
        QTest::addColumn<QString>("refusal"); // part of the message, empty when the file is taken
        QTest::newRow("text named .ott") << "made:Text.ott"
                                         << "not an OpenDocument file";
        QTest::newRow("text named .dot") << "made:Text.dot"
                                         << "not a Word 97-2003 file";
        QTest::newRow("text named .dotx") << "made:Text.dotx"
                                          << "not a Word 2007 file";
        QTest::newRow("spreadsheet template named .ott")
            << "made:Sheet.ott"
            << "holds application/vnd.oasis.opendocument.spreadsheet-template";
        QTest::newRow("ODF text named .dotx") << "made:Odf.dotx"
                                              << "an OpenDocument file, not a Word 2007 file";
        QTest::newRow("empty .dot") << "made:Empty.dot"
                                    << "not a Word 97-2003 file";
    }

    // Templates and documents made by other programs.
    void realChosenFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("ODF template") << "textTestTemplate.ott"
                                      << "";
        QTest::newRow("Word 2007 template") << "test.dotx"
                                            << "";
        QTest::newRow("Word 97 template") << "revuesorg_startup.dot"
                                          << "";
        QTest::newRow("ODF document") << "odfdo-bookmark.odt"
                                      << "ends in .ott, .dot or .dotx";
        QTest::newRow("Word document") << "bookmarks.docx"
                                       << "ends in .ott, .dot or .dotx";
    }
    void realChosenFile() { chosenFile(); }

    // The dialog's choice goes into the row as a full path and puts it in edit; a file that is not
    // a template the office can open is refused with a message and the row stays as it was.
    void chosenFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, refusal);
        QString path;
        if (file.startsWith(QLatin1String("made:"))) {
            const QString name = file.mid(5);
            QByteArray bytes = "just text\n";
            if (name == QLatin1String("Sheet.ott"))
                bytes = odfPackage("application/vnd.oasis.opendocument.spreadsheet-template");
            else if (name == QLatin1String("Odf.dotx"))
                bytes = odfPackage("application/vnd.oasis.opendocument.text-template");
            else if (name == QLatin1String("Empty.dot"))
                bytes.clear();
            f->writeFile(name, bytes);
            path = f->file(name);
        } else {
            path = realFixture(qPrintable(file));
            if (!QFileInfo::exists(path))
                QSKIP(qPrintable(QStringLiteral("the real fixture %1 is absent").arg(path)));
        }
        const qint64 blank = f->keys.value(QStringLiteral("Blank"));
        f->pick(QStringLiteral("Blank"));
        QVERIFY(f->openButton()->isVisible());
        dv::Ui::setNextFileName(path);
        QTest::mouseClick(f->openButton(), Qt::LeftButton);
        const QStringList boxes = f->takeBoxTexts();
        if (!refusal.isEmpty()) {
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes[0].contains(refusal), qPrintable(boxes[0]));
            QVERIFY2(boxes[0].contains(path), qPrintable(boxes[0]));
            QVERIFY(!f->editing());
            QCOMPARE(f->fileEdit()->text(), QString());
            QCOMPARE(f->image(QStringLiteral("Blank")), 2);
            QVERIFY(f->stored(QStringLiteral("Template_FileName"), blank).isNull());
            QVERIFY(f->panel("PanelTreeTemplate")->isEnabled());
            return;
        }
        QCOMPARE(boxes, QStringList());
        QVERIFY(f->editing());
        QCOMPARE(f->fileEdit()->text(), path);
        QCOMPARE(f->image(QStringLiteral("Blank")), 2);
        QVERIFY(!f->panel("PanelTreeTemplate")->isEnabled());
        QVERIFY(f->run("DokSaveCmd"));
        QCOMPARE(f->stored(QStringLiteral("Template_FileName"), blank).toString(), path);
        QVERIFY(!f->editing());
    }

    // A cancelled dialog changes nothing; while the row is in edit the dialog's choice joins the edit.
    void dialogCancelledOrDuringAnEdit()
    {
        f->pick(QStringLiteral("Brief"));
        QTest::mouseClick(f->openButton(), Qt::LeftButton); // no name queued: cancelled
        QVERIFY(!f->editing());
        QCOMPARE(f->fileEdit()->text(), f->file(QStringLiteral("Brief.ott")));

        f->writeFile(QStringLiteral("Other.ott"),
                     odfPackage("application/vnd.oasis.opendocument.text-template"));
        const QString real = f->file(QStringLiteral("Other.ott"));
        LibraryFixture::type(f->nameEdit(), QStringLiteral("Briefe"));
        dv::Ui::setNextFileName(real);
        QTest::mouseClick(f->openButton(), Qt::LeftButton);
        QVERIFY(f->run("DokSaveCmd"));
        const qint64 brief = f->keys.value(QStringLiteral("Brief"));
        QCOMPARE(f->stored(QStringLiteral("Template_Name"), brief).toString(), QStringLiteral("Briefe"));
        QCOMPARE(f->stored(QStringLiteral("Template_FileName"), brief).toString(), real);
    }

    void typedFileName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("image");
        QTest::newRow("missing template file") << "Later.ott"
                                               << "" << 3;
        QTest::newRow("missing, no template suffix") << "Later.doc"
                                                     << "ends in .ott, .dot or .dotx" << 3;
        QTest::newRow("text named .ott") << "Text.ott"
                                         << "not an OpenDocument file" << 2;
        QTest::newRow("emptied") << ""
                                 << "" << 2;
    }

    // A name typed by hand is stored as typed; at Save it is checked as the dialog's choice is, and a
    // refused one keeps the row in edit.
    void typedFileName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(int, image);
        f->writeFile(QStringLiteral("Text.ott"), "just text\n");
        const QString name = typed.isEmpty() ? QString() : f->file(typed);
        const qint64 brief = f->keys.value(QStringLiteral("Brief"));
        f->pick(QStringLiteral("Brief"));
        LibraryFixture::type(f->fileEdit(), name);
        QCOMPARE(f->image(QStringLiteral("Brief")), image);
        QVERIFY(f->run("DokSaveCmd"));
        const QStringList boxes = f->takeBoxTexts();
        if (refusal.isEmpty()) {
            QCOMPARE(boxes, QStringList());
            QVERIFY(!f->editing());
            QCOMPARE(f->stored(QStringLiteral("Template_FileName"), brief).toString(), name);
            return;
        }
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains(refusal), qPrintable(boxes[0]));
        QVERIFY(f->editing());
        QCOMPARE(f->stored(QStringLiteral("Template_FileName"), brief).toString(),
                 f->file(QStringLiteral("Brief.ott")));
        QVERIFY(f->run("DokCancelCmd"));
        QCOMPARE(f->fileEdit()->text(), f->file(QStringLiteral("Brief.ott")));
        QCOMPARE(f->image(QStringLiteral("Brief")), 2);
    }

    // A bare file name is looked for in the program's folder, where the office host opens it from, not
    // in the folder the program was started in: stored or typed alike.
    void bareFileNameInTheProgramsFolder()
    {
        QVERIFY(!QFile::exists(QStringLiteral("Brief.ott")));
        f->row(QStringLiteral("Bare"), 0, 1, QStringLiteral("Brief.ott"));
        f->row(QStringLiteral("Nowhere"), 0, 1, QStringLiteral("Nowhere.ott"));
        QVERIFY(f->run("DokAktualCmd"));
        QCOMPARE(f->image(QStringLiteral("Bare")), 2);
        QCOMPARE(f->image(QStringLiteral("Nowhere")), 3);
        f->pick(QStringLiteral("Gone"));
        LibraryFixture::type(f->fileEdit(), QStringLiteral("Brief.ott"));
        QCOMPARE(f->image(QStringLiteral("Gone")), 2);
        QVERIFY(f->run("DokSaveCmd"));
        QCOMPARE(f->takeBoxTexts(), QStringList());
        QCOMPARE(
            f->stored(QStringLiteral("Template_FileName"), f->keys.value(QStringLiteral("Gone"))).toString(),
            QStringLiteral("Brief.ott"));
    }

    // A click beside the nodes, or Ctrl with a click on the selected one, keeps the selection, and
    // with it the commands that act on it.
    void clickBesideTheNodesKeepsTheSelection_data()
    {
        QTest::addColumn<bool>("onNode");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("below the nodes") << false << int(Qt::NoModifier);
        QTest::newRow("Ctrl below the nodes") << false << int(Qt::ControlModifier);
        QTest::newRow("Ctrl on the selected node") << true << int(Qt::ControlModifier);
    }
    void clickBesideTheNodesKeepsTheSelection()
    {
        QFETCH(bool, onNode);
        QFETCH(int, modifiers);
        f->pick(QStringLiteral("Brief"));
        const QStringList enabled = f->enabledCommands();
        QVERIFY(enabled.contains(QStringLiteral("DokNewCmd")));
        QWidget* viewport = f->tree()->viewport();
        const QPoint at = onNode ? f->tree()->visualItemRect(f->node(QStringLiteral("Brief"))).center()
                                 : QPoint(5, viewport->height() - 3);
        QCOMPARE(bool(f->tree()->itemAt(at)), onNode);
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::KeyboardModifiers(modifiers), at);
        QCOMPARE(f->selected(), QStringLiteral("Brief"));
        QCOMPARE(f->enabledCommands(), enabled);
        QVERIFY(f->panel("GBNodeFileName")->isVisible());
        // Another node still takes it.
        QTest::mouseClick(viewport, Qt::LeftButton, {},
                          f->tree()->visualItemRect(f->node(QStringLiteral("Gone"))).center());
        QCOMPARE(f->selected(), QStringLiteral("Gone"));
    }

    // A stored name that the check would refuse stays as it is while other columns are edited.
    void oldFileNamesAreLeftAlone()
    {
        f->writeFile(QStringLiteral("Old.doc"), "old");
        const qint64 key = f->row(QStringLiteral("Old"), 0, 1, f->file(QStringLiteral("Old.doc")));
        QVERIFY(f->run("DokAktualCmd"));
        QCOMPARE(f->image(QStringLiteral("Old")), 2);
        f->pick(QStringLiteral("Old"));
        LibraryFixture::type(f->nameEdit(), QStringLiteral("Older"));
        QVERIFY(f->run("DokSaveCmd"));
        QCOMPARE(f->takeBoxTexts(), QStringList());
        QCOMPARE(f->stored(QStringLiteral("Template_Name"), key).toString(), QStringLiteral("Older"));
    }

    void filter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("outline");
        QTest::addColumn<QString>("message");
        QTest::newRow("a template") << "rie"
                                    << "Templates(Letters(Brief))"
                                    << "MESSAGE:";
        QTest::newRow("a folder keeps its children") << "LETTERS"
                                                     << "Templates(Letters(Brief,LETTERS1,Gone,Locked))"
                                                     << "MESSAGE:";
        QTest::newRow("nothing") << "zzz"
                                 << ""
                                 << "MESSAGE:Name not found.";
        QTest::newRow("empty") << ""
                               << "Templates(Letters(Brief,LETTERS1,Gone,Locked),Empty,Odd,Blank)"
                               << "MESSAGE:";
    }

    // Only Enter applies the filter; each one starts from a rebuilt tree and a reset message.
    void filter()
    {
        QFETCH(QString, text);
        QFETCH(QString, outline);
        QFETCH(QString, message);
        const QString full = QStringLiteral("Templates(Letters(Brief,LETTERS1,Gone,Locked),Empty,Odd,Blank)");
        f->filter()->setFocus();
        QTest::keyClicks(f->filter(), QStringLiteral("zzz"));
        QTest::keyClick(f->filter(), Qt::Key_Return);
        QCOMPARE(treetest::outline(*f->tree()), QString());
        LibraryFixture::type(f->filter(), text);
        QCOMPARE(treetest::outline(*f->tree()), QString());
        QTest::keyClick(f->filter(), Qt::Key_Return);
        QCOMPARE(treetest::outline(*f->tree()), outline);
        QCOMPARE(f->child<QLabel>("StatusMessage")->text(), message);
        if (outline.isEmpty())
            return;
        f->pick(QStringLiteral("Letters"));
        QCOMPARE(f->nameEdit()->text(), QStringLiteral("Letters"));
        LibraryFixture::type(f->filter(), QString());
        QTest::keyClick(f->filter(), Qt::Key_Return);
        QCOMPARE(treetest::outline(*f->tree()), full);
    }

    // The popup menu's items run the shared commands on the library.
    void popupMenu()
    {
        QMenu* menu = f->window->popupMenu(QStringLiteral("MenuTemplateTree"));
        QStringList items;
        for (QAction* a : menu->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(items, (QStringList{"&Open", "-", "New &folder", "&New template", "&Delete", "-",
                                     "&Move to folder..."}));
        f->pick(QStringLiteral("Letters"));
        const QRect r = f->tree()->visualItemRect(f->node(QStringLiteral("Letters")));
        Q_EMIT f->tree()->customContextMenuRequested(r.center());
        QTRY_VERIFY(menu->isVisible());
        auto item = [&](const char* command) {
            return menu->findChild<QAction*>(QStringLiteral("MenuTemplateTree_") + QLatin1String(command));
        };
        QVERIFY(!item("DokOpenCmd")->isEnabled());
        QVERIFY(!item("DokDelCmd")->isEnabled());
        QVERIFY(item("DokNewCmd")->isEnabled());
        item("DokNewCmd")->trigger();
        menu->hide();
        QCOMPARE(f->selected(), QStringLiteral("Letters2"));
        f->window->updateActions();
        QVERIFY(item("DokOpenCmd")->isEnabled());
        QVERIFY(item("DokDelCmd")->isEnabled());
        dv::Ui::setNextAnswer(QMessageBox::Yes);
        item("DokDelCmd")->trigger();
        QVERIFY(!f->node(QStringLiteral("Letters2")));
    }
};

DV_GUI_TEST_MAIN(TestLibraryEdits)
#include "test_libraryedits.moc"
