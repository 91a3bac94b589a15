// Moving clients and folders in the client tree by dragging and by "Move to folder...": what starts a
// drag, which drops are taken, the tree and the archive afterwards, a failing write, a pending edit.

#include "../../common/dragevents.h"
#include "clienttabfixture.h"
#include "trees/movetofolder.h"

#include <QListWidget>
#include <QMenu>
#include <QScrollBar>

using dragtest::at;

namespace {

// Chooses the row of that text in the folder picker as soon as it shows.
class PickFolder : public QObject
{
public:
    // The filter sits on the application because the picker does not exist yet. Create the object
    // before triggering the command, and keep it alive until the picker has closed.
    explicit PickFolder(QString path) : m_path(std::move(path)) { qApp->installEventFilter(this); }
    ~PickFolder() override { qApp->removeEventFilter(this); }
    // Tells that the picker appeared, not that a row matched; the move itself has to be checked
    // separately.
    bool shown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("MoveToFolder")) {
            auto* list = watched->findChild<QListWidget*>(QStringLiteral("FolderList"));
            const auto found = list->findItems(m_path, Qt::MatchExactly);
            // Without a match the picker keeps its own current row.
            if (!found.isEmpty())
                list->setCurrentItem(found.first());
            shown = true;
        }
        // The event must travel on, or the dialog would never handle its own Show.
        return false;
    }

private:
    QString m_path;
};

} // namespace

// Checks a move in several places that must agree: the nodes of the tree, the ID_Parent stored in
// the archive, and the record behind the moved node. init() makes a new archive and window for
// every test function and data row, so no move carries over to the next.
class TestClientDrag : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClientTabFixture> f;

    dv::TreeDrag* drag() const
    {
        return f->window->findChild<dv::TreeDrag*>(QStringLiteral("TreeClientsDrag"));
    }
    // Reads the archive, not the tree. The name is looked up among the names given in fillTree(),
    // so a caption changed later does not matter here.
    qint64 storedParent(const QString& name)
    {
        return f->scalar(QStringLiteral("SELECT ID_Parent FROM Clients WHERE ID=%1").arg(f->keys.value(name)))
            .toLongLong();
    }
    // The root stands for key 0, which is also the ID_Parent of the top-level rows, so a move onto
    // the root is compared like any other.
    qint64 keyOf(const QString& name) const { return name == QLatin1String("\\") ? 0 : f->keys.value(name); }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ClientTabFixture>();
        // The tree has to be in the archive before start() opens the window on it.
        f->fillTree();
        f->start();
    }
    void cleanup()
    {
        f.reset();
        dv::Ui::reset();
    }

    // The distance counts for each axis on its own: 5 right and 5 up add up to 10 pixels and still
    // start nothing, while 6 along one axis is enough.
    void threshold_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("starts");
        QTest::newRow("5 down") << QPoint(0, 5) << false;
        QTest::newRow("5 left") << QPoint(-5, 0) << false;
        QTest::newRow("5 both ways") << QPoint(5, -5) << false;
        QTest::newRow("6 down") << QPoint(0, 6) << true;
        QTest::newRow("6 right") << QPoint(6, 0) << true;
        QTest::newRow("6 up") << QPoint(0, -6) << true;
    }
    void threshold()
    {
        QFETCH(QPoint, offset);
        QFETCH(bool, starts);
        QTreeWidget* tree = f->tree();
        const QPoint p = at(tree, f->node(QStringLiteral("Meier")));
        dragtest::press(tree, p);
        QVERIFY(f->window->DragPending);
        dragtest::moveTo(tree, p + offset);
        // A drag is either pending or running. After 5 pixels DragPending is still true and there
        // is no drag node; after 6 it is false and the node is Meier.
        QCOMPARE(f->window->DragPending, !starts);
        QCOMPARE(drag()->dragNode(), starts ? f->node(QStringLiteral("Meier")) : nullptr);
        dragtest::release(tree, p + offset);
        // The release also ends a press that never became a drag, so a later move cannot start
        // one.
        QVERIFY(!f->window->DragPending);
    }

    // The root never starts a drag; a press with another button never begins one.
    void noDragFromTheRoot()
    {
        dragtest::startDrag(f->tree(), f->node(QStringLiteral("\\")));
        QVERIFY(!f->window->DragPending);
        QCOMPARE(drag()->dragNode(), nullptr);
        // Leer takes a dragged client in drops(), so the refusal here comes from there being no
        // dragged node.
        QVERIFY(!dragtest::dragOver(f->tree(), at(f->tree(), f->node(QStringLiteral("Leer")))));
    }

    // An outline puts the children in parentheses after their parent, in tree order. Before each
    // row it reads \(Akten(akten1,Meier),Leer,Top), and a moved node becomes the last child of its
    // target.
    void drops_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("onto");
        QTest::addColumn<QString>("outline"); // empty: refused, nothing changes
        QTest::newRow("client on a folder") << "Meier"
                                            << "Leer"
                                            << "\\(Akten(akten1),Leer(Meier),Top)";
        QTest::newRow("client on the root") << "Meier"
                                            << "\\"
                                            << "\\(Akten(akten1),Leer,Top,Meier)";
        // The parent stays the same, so ID_Parent keeps its value and just the order in the tree
        // changes, from akten1,Meier to Meier,akten1.
        QTest::newRow("folder on its own folder goes last") << "akten1"
                                                            << "Akten"
                                                            << "\\(Akten(Meier,akten1),Leer,Top)";
        QTest::newRow("folder with its subtree") << "Akten"
                                                 << "Leer"
                                                 << "\\(Leer(Akten(akten1,Meier)),Top)";
        QTest::newRow("folder on the root goes last") << "Akten"
                                                      << "\\"
                                                      << "\\(Leer,Top,Akten(akten1,Meier))";
        QTest::newRow("client on a client") << "Meier"
                                            << "Top"
                                            << "";
        QTest::newRow("folder on itself") << "Akten"
                                          << "Akten"
                                          << "";
        // Taking this drop would make the folder its own ancestor and cut the branch off from the
        // root.
        QTest::newRow("folder on its own subfolder") << "Akten"
                                                     << "akten1"
                                                     << "";
        QTest::newRow("client on itself") << "Top"
                                          << "Top"
                                          << "";
    }
    void drops()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, onto);
        QFETCH(QString, outline);
        const QString before = treetest::outline(*f->tree());
        const qint64 parentBefore = storedParent(dragged);
        const qint64 childParent = storedParent(QStringLiteral("Meier"));
        QTreeWidget* tree = f->tree();
        dragtest::startDrag(tree, f->node(dragged));
        const QPoint p = at(tree, f->node(onto));
        const bool accepted = dragtest::dragOver(tree, p);
        QCOMPARE(accepted, !outline.isEmpty());
        // The node under the pointer shows whether it takes the drop.
        QCOMPARE(drag()->highlightedNode(), accepted ? f->node(onto) : nullptr);
        // A default brush means no highlight, so the background has to differ from it exactly when
        // the drop is accepted.
        QCOMPARE(f->node(onto)->background(0) != QBrush(), accepted);
        // Sent even after a refused dragOver(), to show that the drop itself changes nothing
        // either.
        dragtest::drop(tree, p);
        QCOMPARE(drag()->highlightedNode(), nullptr);
        QCOMPARE(f->node(onto)->background(0), QBrush());
        QVERIFY(f->takeBoxTexts().isEmpty());
        if (!accepted) {
            QCOMPARE(treetest::outline(*tree), before);
            QCOMPARE(storedParent(dragged), parentBefore);
            return;
        }
        QCOMPARE(treetest::outline(*tree), outline);
        QCOMPARE(storedParent(dragged), keyOf(onto));
        QVERIFY(f->node(onto)->isExpanded());
        QCOMPARE(f->selected(), dragged);
        // The records went with the nodes: each is found by its key, with its parent's key.
        QTreeWidgetItem* moved = dv::FindNodeByKey(tree, keyOf(dragged));
        // One lookup goes by key, the other by caption; both must reach the same node.
        QCOMPARE(moved, f->node(dragged));
        QCOMPARE(dv::clientRecord(moved)->ID_Parent, keyOf(onto));
        QCOMPARE(moved->parent(), f->node(onto));
        if (dragged == QLatin1String("Akten")) {
            // Only the moved folder's row changes.
            QCOMPARE(storedParent(QStringLiteral("Meier")), childParent);
            // Meier came along as a child of the moved node, although its own row was not written.
            QCOMPARE(dv::FindNodeByKey(tree, keyOf(QStringLiteral("Meier")))->parent(), moved);
        }
        // Entered again, the page shows what the archive holds (clients in key order).
        QVERIFY(f->run("DokAktualCmd"));
        // Both nodes are looked up again because the command rebuilds the page. Just the parent is
        // compared, since the order may differ: akten1 dropped on Akten stands after Meier at
        // first, but before it in key order.
        QCOMPARE(dv::FindNodeByKey(f->tree(), keyOf(dragged))->parent(),
                 dv::FindNodeByKey(f->tree(), keyOf(onto)));
    }

    // The moved client's parameters name its new folder at once.
    void parametersFollowTheMove()
    {
        f->pick(QStringLiteral("Meier"));
        QCOMPARE(f->param("ID_PARENT"), QString::number(keyOf(QStringLiteral("Akten"))));
        // Meier is already selected and is not picked again, so the parameters have to be renewed
        // by the move itself.
        QVERIFY(dragtest::dragAndDrop(f->tree(), f->node(QStringLiteral("Meier")),
                                      f->node(QStringLiteral("Leer"))));
        QCOMPARE(f->selected(), QStringLiteral("Meier"));
        QCOMPARE(f->param("ID"), QString::number(keyOf(QStringLiteral("Meier"))));
        QCOMPARE(f->param("ID_PARENT"), QString::number(keyOf(QStringLiteral("Leer"))));
        QCOMPARE(f->dataset().field(QStringLiteral("ID_Parent")).asInteger(), keyOf(QStringLiteral("Leer")));
    }

    // A refused write puts the tree back to what the archive holds and shows the error.
    void failingMoveLeavesTreeAndArchiveAlike()
    {
        // Limited to updates of ID_Parent, so the archive can still be read to restore the tree.
        f->refuseWrites(QStringLiteral("BEFORE UPDATE OF ID_Parent ON Clients"),
                        QStringLiteral("moves refused"));
        const QString before = treetest::outline(*f->tree());
        // True although the write fails: the drop is accepted first, and the failure shows in the
        // message box and in the unchanged tree.
        QVERIFY(dragtest::dragAndDrop(f->tree(), f->node(QStringLiteral("Akten")),
                                      f->node(QStringLiteral("Leer"))));
        QCOMPARE(treetest::outline(*f->tree()), before);
        QCOMPARE(storedParent(QStringLiteral("Akten")), 0);
        const QString box = f->takeOneBoxText();
        QVERIFY2(box.contains(QLatin1String("moves refused")), qPrintable(box));
        // The record behind the node must be back at the old parent too, not just the node's
        // place.
        QCOMPARE(dv::clientRecord(dv::FindNodeByKey(f->tree(), keyOf(QStringLiteral("Akten"))))->ID_Parent,
                 0);
    }

    // While the name is being edited nothing moves, neither by dragging nor from the menu.
    void noMoveWhileAnEditIsPending()
    {
        f->pick(QStringLiteral("Meier"));
        f->typeName(QStringLiteral("Meier-Lang"));
        QVERIFY(f->window->commandEnabled(dv::Command::Save));
        // The node is found under the new caption because the tree follows the typing before
        // anything is saved.
        QVERIFY(!dragtest::dragAndDrop(f->tree(), f->node(QStringLiteral("Meier-Lang")),
                                       f->node(QStringLiteral("Leer"))));
        QCOMPARE(drag()->dragNode(), nullptr);
        QCOMPARE(treetest::outline(*f->tree()), QStringLiteral("\\(Akten(akten1,Meier-Lang),Leer,Top)"));
        QMenu* menu = f->window->popupMenu(QStringLiteral("MenuClientTree"));
        // The menu is not opened here; the signal makes the window update its entries, and without
        // it isEnabled() would tell of an earlier state.
        Q_EMIT menu->aboutToShow();
        QVERIFY(!f->action("MenuClientTree_MoveToFolder")->isEnabled());
    }

    // "Move to folder..." offers the folders that take the node and moves it to the one chosen.
    void moveToFolderFromTheMenu()
    {
        f->pick(QStringLiteral("Akten"));
        QMenu* menu = f->window->popupMenu(QStringLiteral("MenuClientTree"));
        Q_EMIT menu->aboutToShow();
        QAction* entry = f->action("MenuClientTree_MoveToFolder");
        QVERIFY(entry->isEnabled());
        // The picker lists a folder by its path from the root, with the captions joined by " / ".
        PickFolder pick(QStringLiteral("\\ / Leer"));
        // Has to be set before trigger(), which returns after the dialog has closed. It answers
        // one dialog, so the second trigger() below is cancelled.
        dv::Ui::setNextAnswer(QMessageBox::Ok);
        entry->trigger();
        QVERIFY(pick.shown);
        QCOMPARE(treetest::outline(*f->tree()), QStringLiteral("\\(Leer(Akten(akten1,Meier)),Top)"));
        QCOMPARE(storedParent(QStringLiteral("Akten")), keyOf(QStringLiteral("Leer")));
        const auto dialogs = dv::Ui::takeShownDialogs();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first().labels, QStringList{QStringLiteral("Move \"Akten\" to:")});
        // Cancelled, it moves nothing; on the root it is disabled.
        entry->trigger();
        QCOMPARE(treetest::outline(*f->tree()), QStringLiteral("\\(Leer(Akten(akten1,Meier)),Top)"));
        f->pick(QStringLiteral("\\"));
        Q_EMIT menu->aboutToShow();
        QVERIFY(!entry->isEnabled());
    }

    // Near the bottom edge the tree scrolls on while the pointer stays there; away from it, it stops.
    void scrollsNearTheEdge()
    {
        QTreeWidget* tree = f->tree();
        tree->expandAll();
        // Expanded, the tree has six rows; a height of three rows and 8 pixels cannot show them
        // all, so there is something to scroll.
        tree->setFixedHeight(tree->visualItemRect(f->node(QStringLiteral("Akten"))).height() * 3 + 8);
        // The scroll range is updated later, in the event loop. A maximum above 1 leaves room for
        // a second step after the first.
        QTRY_VERIFY(tree->verticalScrollBar()->maximum() > 1);
        dragtest::startDrag(tree, f->node(QStringLiteral("Akten")));
        QScrollBar* bar = tree->verticalScrollBar();
        // From the top, a value above 0 can only come from the dragOver() that follows.
        bar->setValue(0);
        dragtest::dragOver(tree, QPoint(10, tree->viewport()->height() - 2));
        const int first = bar->value();
        QVERIFY(first > 0);
        // No further pointer event is sent, so this second step has to come from the tree
        // scrolling by itself.
        QTRY_VERIFY(bar->value() > first);
        dragtest::dragOver(tree, QPoint(10, tree->viewport()->height() / 2));
        const int stopped = bar->value();
        // Gives a scroll that is still running time to show itself.
        QTest::qWait(200);
        QCOMPARE(bar->value(), stopped);
        // Ends the drag before cleanup() destroys the window.
        dragtest::drop(tree, QPoint(10, tree->viewport()->height() / 2));
    }

    void folderPickerListsWhatWouldTakeTheDrop()
    {
        QStringList listed;
        // Collects the rows while the picker is open, as they are gone once chooseDropFolder() has
        // returned. The pointer has no initial value and must be set before the filter is
        // installed.
        struct Lister : QObject
        {
            QStringList* out;
            bool eventFilter(QObject* w, QEvent* e) override
            {
                if (e->type() == QEvent::Show && w->objectName() == QLatin1String("MoveToFolder")) {
                    auto* list = w->findChild<QListWidget*>(QStringLiteral("FolderList"));
                    for (int i = 0; i < list->count(); ++i)
                        *out << list->item(i)->text();
                }
                return false;
            }
        } lister;
        lister.out = &listed;
        qApp->installEventFilter(&lister);
        // No answer was set, so the picker is cancelled and no folder comes back.
        QVERIFY(!dv::chooseDropFolder(f->tree(), f->tree(), f->node(QStringLiteral("Akten"))));
        qApp->removeEventFilter(&lister);
        // Akten itself, its subfolder akten1 and the clients are left out. The root is offered
        // although Akten already lies in it, just as a drop on a node's own parent is taken and
        // puts it last.
        QCOMPARE(listed, (QStringList{QStringLiteral("\\"), QStringLiteral("\\ / Leer")}));
    }
};

DV_GUI_TEST_MAIN(TestClientDrag)
#include "test_clientdrag.moc"
