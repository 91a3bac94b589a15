// The tree machinery: building from the archive's rows, lookup by key, pruning, deleting, naming,
// images and the ownership of records.

#include "../archive/archivefixture.h"
#include "treetest.h"

#include <QMultiMap>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTreeWidget>
#include <functional>

using namespace dv;
using treetest::fill;
using treetest::nodeAt;
using treetest::outline;

namespace {

// An archive database with the two steps the build tests share: rows go in through insertRows, and
// build reads them back into a widget. The rows carry their own keys, so a test can write orphans,
// cycles and children listed before their parents.
struct ClientsArchive : FreshArchive
{
    // Rows written "id parent client name", inserted in the order given with their own keys.
    void insertRows(const QStringList& rows)
    {
        for (const QString& r : rows) {
            // Everything after the third blank is the name, so "3 1 0 Sub made later" gives ID 3,
            // parent 1, Client 0 and the name "Sub made later".
            const QStringList p = r.split(u' ');
            exec(archive::SqlInsertClient, {{"ID", p[0].toLongLong()},
                                            {"ID_Parent", p[1].toLongLong()},
                                            {"Client", p[2].toInt()},
                                            {"Name", p.mid(3).join(u' ')}});
        }
    }
    TreeNode* build(QTreeWidget& tree, const QString& rootCaption = QStringLiteral("Root"))
    {
        archive::Query q(*db);
        q.setSql(QString::fromLatin1(archive::SqlSelectClients));
        q.open();
        return buildClientTree(&tree, q, rootCaption);
    }
};

// Serves as the reference that FindNodeByKey is checked against. Children are pushed last to
// first, so the first child is popped next and nodes are visited parent first, then branch by
// branch. With repeated keys the first node in that order wins; nodes without a record are passed
// over.
QTreeWidgetItem* linearFind(QTreeWidget& tree, qint32 key)
{
    // The lookup as the old program made it: a scan from the first node to the last.
    std::vector<QTreeWidgetItem*> stack{tree.invisibleRootItem()};
    while (!stack.empty()) {
        QTreeWidgetItem* i = stack.back();
        stack.pop_back();
        if (const TreeRecord* r = recordOf(i); r && recordKey(*r) == key)
            return i;
        for (int c = i->childCount() - 1; c >= 0; --c)
            stack.push_back(i->child(c));
    }
    return nullptr;
}

// Lists the nodes in the order linearFind visits them, without the invisible root. The list is a
// snapshot: its pointers hold only until a node is deleted, so callers take a fresh one after each
// change.
std::vector<QTreeWidgetItem*> allNodes(QTreeWidget& tree)
{
    std::vector<QTreeWidgetItem*> out;
    std::vector<QTreeWidgetItem*> stack{tree.invisibleRootItem()};
    while (!stack.empty()) {
        QTreeWidgetItem* i = stack.back();
        stack.pop_back();
        if (i != tree.invisibleRootItem())
            out.push_back(i);
        for (int c = i->childCount() - 1; c >= 0; --c)
            stack.push_back(i->child(c));
    }
    return out;
}

// Gives each picture number its own colour, so that comparing pixels tells which picture an icon
// holds. Number 19 gets hue 703 % 360 = 343 and value 195, number 20 gets hue 20 and value 200.
// The value passes 255 from number 32 on, so indexes must stay below that.
QPixmap solid(int index)
{
    QPixmap p(16, 16);
    p.fill(QColor::fromHsv((index * 37) % 360, 200, 100 + index * 5));
    return p;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot of the same name
// ending in _data, if there is one. The tests build their own trees and archives and share no
// state, so they can run alone or in any order.
class TestTrees : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void build_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("expected");

        // Under Folder the subfolder with key 3 comes before client 2, then Zed (2) stands before
        // Abe (4) although Abe sorts first by name.
        QTest::newRow("folders before clients, clients by key not by name")
            << QStringList{"1 0 0 Folder", "2 1 1 Zed", "3 1 0 Sub made later", "4 1 1 Abe"}
            << "Root(Folder(Sub made later,Zed,Abe))";
        // Leaf 5 is listed before its parent 10, and 10 before its parent 50, so nodes can't
        // simply be attached in the order the rows arrive.
        QTest::newRow("parents read after their children")
            << QStringList{"5 10 1 leaf", "10 50 0 Mid", "50 0 0 Top", "6 50 1 beside"}
            << "Root(Top(Mid(leaf),beside))";
        // No row has key 99, so folder 7 is never reached from the root, and client 8 below it is
        // left out with it.
        QTest::newRow("a folder whose parent was deleted, and all below it")
            << QStringList{"1 0 0 Kept", "7 99 0 Lost", "8 7 1 under lost", "2 1 1 c"} << "Root(Kept(c))";
        // 20 and 21 are each other's parent and neither hangs from key 0. The build has to end
        // without them and without client 22.
        QTest::newRow("two folders naming each other")
            << QStringList{"20 21 0 A", "21 20 0 B", "22 20 1 in A", "1 0 1 c"} << "Root(c)";
        // Row 0 is its own parent and shares the root's key. It must appear once and not start its
        // group again, and c, whose parent is also 0, belongs to the root and not to Zero.
        QTest::newRow("a row keyed like the start key")
            << QStringList{"0 0 0 Zero", "1 0 1 c"} << "Root(Zero,c)";
        QTest::newRow("no rows") << QStringList{} << "Root";
    }
    void build()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, expected);
        ClientsArchive a;
        a.insertRows(rows);
        QTreeWidget tree;
        a.build(tree);
        QCOMPARE(outline(tree), expected);
    }

    // Rows whose keys repeat and name nodes already in the tree: the build answers as the plain
    // algorithm does, each row added at once below the first node of its parent key.
    void buildMatchesPlainAlgorithm()
    {
        // The fixed seed gives the same 400 rounds on every run, so a failing round can be
        // repeated.
        QRandomGenerator rng(7321);
        for (int round = 0; round < 400; ++round) {
            const QString roots = QStringLiteral("R#0(F#%1(G#%2)),S#%3")
                                      .arg(rng.bounded(6))
                                      .arg(rng.bounded(6))
                                      .arg(rng.bounded(6));
            struct Row
            {
                qint32 key, parent;
            };
            std::vector<Row> rows;
            // There are only eight possible keys (0 to 7), so a round with more than eight rows
            // must repeat some. Parents run from -1 to 7, and -1 matches no node.
            const int count = 1 + rng.bounded(30);
            for (int i = 0; i < count; ++i)
                rows.push_back({qint32(rng.bounded(8)), qint32(rng.bounded(-1, 8))});
            const qint64 start = rng.bounded(3);

            QTreeWidget built;
            fill(built, roots);
            // Both trees start from the same shape and take the same rows. Each row's caption is
            // its number, so the outlines show which row landed where.
            TreeRowGroups groups;
            for (int i = 0; i < count; ++i)
                groups.append(
                    {makeRecord(TTreeClientData{rows[i].key, rows[i].parent, QString::number(i), 1}), 19});
            BuildTreeFromRows(&built, groups, start);

            QTreeWidget plain;
            fill(plain, roots);
            QMultiMap<qint64, int> byParent; // values come back newest first
            // Inserting from the last row to the first makes values() return each group in row
            // order, because it yields the newest entry first.
            for (int i = count - 1; i >= 0; --i)
                byParent.insert(rows[i].parent, i);
            // Adds one group of rows and goes down into each new node's own group before the next
            // sibling. The group is copied out and removed from the map before its rows are added,
            // so it is used once. That ends cycles: a row with key 3 and parent 3 finds group 3
            // already gone.
            std::function<void(qint64)> buildGroup = [&](qint64 key) {
                const QList<int> group = byParent.values(key);
                byParent.remove(key);
                for (int i : group) {
                    // The parent is looked up again for each row, because the recursion may
                    // meanwhile have put a node with the same key earlier in the tree, and later
                    // rows then go below that one.
                    QTreeWidgetItem* parent = linearFind(plain, rows[i].parent);
                    auto* node = new TreeNode(
                        QString::number(i), makeRecord(TTreeClientData{rows[i].key, rows[i].parent, {}, 1}));
                    (parent ? parent : plain.invisibleRootItem())->addChild(node);
                    if (byParent.contains(rows[i].key))
                        buildGroup(rows[i].key);
                }
            };
            buildGroup(start);

            QCOMPARE(outline(built), outline(plain));
            // The nodes belong to two different trees, so captions are compared instead of
            // pointers. Key -1 is on no node and checks that both lookups find nothing.
            for (qint32 k = -1; k < 8; ++k) {
                QTreeWidgetItem* b = FindNodeByKey(&built, k);
                QTreeWidgetItem* p = linearFind(plain, k);
                QCOMPARE(b ? b->text(0) : QString(), p ? p->text(0) : QString());
            }
        }
    }

    void buildRecordsAndImages()
    {
        ClientsArchive a;
        a.insertRows({"1 0 0 Folder", "2 1 1 Smith"});
        QTreeWidget tree;
        // The table is set before the build because the selected pictures expected below come from
        // it: 1 pairs with 21 and 19 with 20, while the root's 0 stays 0.
        setTreeImages(&tree, SelectedImagesTrees);
        TreeNode* root = a.build(tree, QStringLiteral("\\"));

        QCOMPARE(root->text(0), QStringLiteral("\\"));
        QCOMPARE(tree.currentItem(), root);
        QVERIFY(root->isExpanded());
        const TTreeClientData* r = clientRecord(root);
        QVERIFY(r);
        // The root has a record of its own, made without a row: key 0, so that top-level rows find
        // it as their parent, and -1 as its own parent. The extra parentheses keep the commas
        // inside the braces from splitting the macro's arguments.
        QCOMPARE((QList<int>{r->ID, r->ID_Parent, r->Client}), (QList<int>{0, -1, 0}));
        QCOMPARE((QList<int>{nodeImage(root), nodeSelectedImage(root)}), (QList<int>{0, 0}));

        QTreeWidgetItem* folder = nodeAt(tree, QStringLiteral("\\/Folder"));
        QVERIFY(folder && !folder->isExpanded());
        QCOMPARE((QList<int>{nodeImage(folder), nodeSelectedImage(folder)}), (QList<int>{1, 21}));
        QCOMPARE(clientRecord(folder)->Client, 0);

        QTreeWidgetItem* smith = nodeAt(tree, QStringLiteral("\\/Folder/Smith"));
        const TTreeClientData* s = clientRecord(smith);
        QVERIFY(s);
        QCOMPARE((QList<int>{s->ID, s->ID_Parent, s->Client}), (QList<int>{2, 1, 1}));
        QCOMPARE(s->Name, QStringLiteral("Smith"));
        QCOMPARE((QList<int>{nodeImage(smith), nodeSelectedImage(smith)}), (QList<int>{19, 20}));
        QCOMPARE(smith->data(0, TreeNode::ImageIndexRole).toInt(), 19);

        // A rename changes the caption, never the record.
        smith->setText(0, QStringLiteral("Smyth"));
        QCOMPARE(s->Name, QStringLiteral("Smith"));
    }

    // Each name holds characters that formatting, splitting or trimming would alter: placeholders,
    // separators, line ends, outer blanks and the mnemonic ampersand.
    void captionsAsStored_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("percent") << "100% sure";
        QTest::newRow("macro") << "%ID%";
        QTest::newRow("bar") << "a|b";
        QTest::newRow("semicolon") << "x;y";
        QTest::newRow("equals") << "key=value";
        QTest::newRow("CR LF") << "first\r\nsecond";
        QTest::newRow("LF") << "first\nsecond";
        QTest::newRow("blanks and tab") << "  padded\tname ";
        QTest::newRow("ampersand") << "Smith & &Sons";
    }
    // Sends the name through a real write and read of the archive, then compares caption, display
    // role and record separately, since a change could creep in at any of them.
    void captionsAsStored()
    {
        QFETCH(QString, name);
        ClientsArchive a;
        const qint64 id = a.addClient(name);
        QTreeWidget tree;
        a.build(tree);
        // The node is found by the key addClient returned, so the lookup doesn't depend on the
        // caption under test.
        QTreeWidgetItem* node = FindNodeByKey(&tree, id);
        QVERIFY(node);
        QCOMPARE(node->text(0), name);
        QCOMPARE(node->data(0, Qt::DisplayRole).toString(), name);
        QCOMPARE(clientRecord(node)->Name, name);
        QCOMPARE(outline(tree), QStringLiteral("Root(") + name + u')');
    }

    void findFirstInTreeOrder_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected"); // path, empty for none

        QTest::newRow("unique") << "A#1(B#2(C#3)),D#4" << 3 << "A/B/C";
        QTest::newRow("a parent before its child") << "A#7(B#7)" << 7 << "A";
        // The search goes depth first: C, two levels down in the first branch, comes before the
        // top-level D with the same key.
        QTest::newRow("an earlier branch before a later one") << "A#1(B#5(C#2)),D#2" << 2 << "A/B/C";
        QTest::newRow("an earlier sibling") << "A#1(B#4,C#2,D#2)" << 2 << "A/C";
        QTest::newRow("the root's key") << "R#0(F#1(c#0))" << 0 << "R";
        QTest::newRow("no such key") << "A#1(B#2)" << 9 << "";
    }
    void findFirstInTreeOrder()
    {
        QFETCH(QString, shape);
        QFETCH(int, key);
        QFETCH(QString, expected);
        QTreeWidget tree;
        fill(tree, shape);
        // An empty expectation is turned into a null pointer here, since nodeAt would take an
        // empty path as a search for a node with an empty caption.
        QCOMPARE(FindNodeByKey(&tree, key), expected.isEmpty() ? nullptr : nodeAt(tree, expected));
    }

    void findSkipsNodesWithoutRecord()
    {
        QTreeWidget tree;
        fill(tree, QStringLiteral("A#5(B#5)"));
        QTreeWidgetItem* a = nodeAt(tree, QStringLiteral("A"));
        // Once A has lost its record it no longer answers for key 5, and the lookup must move on
        // to B below it.
        treeNode(a)->setRecord({});
        QCOMPARE(FindNodeByKey(&tree, 5), nodeAt(tree, QStringLiteral("A/B")));
        // An item that isn't a TreeNode, placed first, must neither match nor stop the search.
        QTreeWidgetItem* plain = new QTreeWidgetItem(QStringList{QStringLiteral("plain")});
        tree.insertTopLevelItem(0, plain);
        QCOMPARE(FindNodeByKey(&tree, 5), nodeAt(tree, QStringLiteral("A/B")));
        // 5 + 2^32 is 4294967301, which cut to 32 bits would be 5 again. The lookup must compare
        // the full 64-bit value and find nothing.
        QCOMPARE(FindNodeByKey(&tree, qint64(5) + (qint64(1) << 32)), nullptr);
    }

    // Whatever is done to the tree, the index answers as the linear scan would.
    void indexFollowsEveryChange()
    {
        QTreeWidget tree;
        fill(tree, QStringLiteral("R#0(F#1(a#2,b#3),G#4)"));
        QRandomGenerator rng(20261219);
        // Twelve keys for a growing tree make duplicates common, so the order of nodes with equal
        // keys is tested all the time.
        const int keys = 12;
        auto randomNode = [&]() -> QTreeWidgetItem* {
            const auto nodes = allNodes(tree);
            return nodes.empty() ? nullptr : nodes[rng.bounded(int(nodes.size()))];
        };
        auto newNode = [&](const QString& caption) {
            return new TreeNode(caption, makeRecord(TTreeClientData{int(rng.bounded(keys)), 0, caption, 0}));
        };
        for (int step = 0; step < 1500; ++step) {
            const int op = rng.bounded(8);
            QTreeWidgetItem* n = randomNode();
            QString what;
            // An empty tree gives a null node and always lands here, so the branches below can use
            // n without a check.
            if (op == 0 || !n) {
                what = QStringLiteral("add");
                QTreeWidgetItem* parent = n ? n : tree.invisibleRootItem();
                // The upper bound is exclusive, so childCount() + 1 allows any position from the
                // front to just after the last child.
                parent->insertChild(rng.bounded(parent->childCount() + 1), newNode(what));
            } else if (op == 1) {
                // Three generations enter the tree in one insertion, so the index has to take in
                // the descendants and not just the node inserted.
                what = QStringLiteral("add a subtree made outside the tree");
                TreeNode* sub = newNode(what);
                sub->addChild(newNode(what));
                sub->child(0)->addChild(newNode(what));
                n->addChild(sub);
            } else if (op == 2) {
                what = QStringLiteral("move");
                QTreeWidgetItem* target = randomNode();
                bool inside = false;
                // Walks from the target up to the top. If n is the target or one of its ancestors,
                // the move would hang n below itself, so the step is skipped.
                for (QTreeWidgetItem* p = target; p; p = p->parent())
                    inside = inside || p == n;
                if (inside)
                    continue;
                QTreeWidgetItem* from = n->parent() ? n->parent() : tree.invisibleRootItem();
                // takeChild detaches the node without deleting it. The new position is worked out
                // only afterwards, so it stays in range even when the target is the old parent.
                from->takeChild(from->indexOfChild(n));
                target->insertChild(rng.bounded(target->childCount() + 1), n);
            } else if (op == 3 && allNodes(tree).size() > 4) {
                what = QStringLiteral("delete");
                // Deleting an item takes it out of its tree along with everything below it, so the
                // index must forget the whole branch.
                delete n;
            } else if (op == 4) {
                what = QStringLiteral("new record");
                // One time in four the node loses its record altogether; otherwise its key may
                // change while it stays in place.
                treeNode(n)->setRecord(rng.bounded(4) == 0
                                           ? TreeRecordPtr()
                                           : makeRecord(TTreeClientData{int(rng.bounded(keys)), 0, {}, 0}));
            } else if (op == 5) {
                what = QStringLiteral("copy with the same record");
                QTreeWidgetItem* parent = n->parent() ? n->parent() : tree.invisibleRootItem();
                // The copy stands beside the original with the same record, so two nodes now carry
                // one key and their order decides which is found.
                parent->insertChild(rng.bounded(parent->childCount() + 1), treeNode(n)->copy());
            } else if (op == 6 && rng.bounded(10) == 0) {
                what = QStringLiteral("sort");
                // Sorting adds and removes nothing, but it can change which of several nodes with
                // equal keys comes first.
                n->sortChildren(0, Qt::DescendingOrder);
            } else if (op == 7 && rng.bounded(40) == 0) {
                what = QStringLiteral("delete a top-level node");
                // Detaches the branch first and deletes it afterwards, a different route from the
                // plain delete above. The tree has a top-level node here, because n is not null,
                // so the bound is at least 1.
                delete tree.takeTopLevelItem(rng.bounded(tree.topLevelItemCount()));
            } else {
                continue;
            }
            // Both lookups run on the same tree, so the pointers themselves must match, and both
            // must be null for keys no longer present. The message names the step and the
            // operation that broke the match.
            for (int k = 0; k < keys; ++k)
                QVERIFY2(FindNodeByKey(&tree, k) == linearFind(tree, k),
                         qPrintable(QStringLiteral("step %1 (%2), key %3").arg(step).arg(what).arg(k)));
        }
        // The widget's own clear() is used here and not clearTree, so the index must notice this
        // way of emptying the tree as well.
        tree.clear();
        for (int k = 0; k < keys; ++k)
            QCOMPARE(FindNodeByKey(&tree, k), nullptr);
    }

    void pruneEmptyFolders_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("folderImage");
        QTest::addColumn<QString>("expected");

        // Invoice has the folder image and no children, so it goes. T goes too, which empties Sub
        // and then Empty, while Letters and Offer stay because of doc.
        QTest::newRow("templates without documents go, their folders too")
            << "Letters/1(Offer/1(doc/2),Invoice/1),Empty/1(Sub/1(T/1))" << 1 << "Letters(Offer(doc))";
        // Top has image 5 and goes only because F and G were removed from it. Other has the same
        // image but was childless from the start, so it stays.
        QTest::newRow("a parent left empty goes whatever its image")
            << "Top/5(F/1,G/1),Other/5" << 1 << "Other";
        QTest::newRow("the walk goes on before the removed nodes")
            << "F/1(G/1,H/1(D/2),I/1(J/1),K/4)" << 1 << "F(H(D),K)";
        QTest::newRow("childless nodes of other images stay") << "A/2,B/0(C/0)" << 1 << "A,B(C)";
        // With 0 as the folder image, E and G go, while T with image 1 now counts as content and
        // keeps F.
        QTest::newRow("the picker's folder image") << "F/0(T/1,E/0),G/0" << 0 << "F(T)";
        QTest::newRow("everything") << "F/1(G/1(H/1))" << 1 << "";
    }
    void pruneEmptyFolders()
    {
        QFETCH(QString, shape);
        QFETCH(int, folderImage);
        QFETCH(QString, expected);
        QTreeWidget tree;
        fill(tree, shape);
        PruneEmptyFolders(&tree, folderImage);
        QCOMPARE(outline(tree), expected);
    }

    void deleteNodeAndEmptyAncestors_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");

        QTest::newRow("the last document takes its template and folders, roots included")
            << "Letters/1(Offer/1(doc/2))"
            << "Letters/Offer/doc"
            << "";
        // Deleting c empties G, which goes as well; F still has d, so the climb stops there.
        QTest::newRow("stops at a node that keeps children") << "R/0(F/1(G/1(c/19),d/19))"
                                                             << "R/F/G/c"
                                                             << "R(F(d))";
        // The childless folder G stays: only the ancestors of the deleted node are looked at, not
        // its siblings.
        QTest::newRow("a node with children goes with them") << "R/0(F/1(a/19,b/19),G/1)"
                                                             << "R/F"
                                                             << "R(G)";
        QTest::newRow("one of two") << "T/1(a/2,b/2)"
                                    << "T/a"
                                    << "T(b)";
    }
    void deleteNodeAndEmptyAncestors()
    {
        QFETCH(QString, shape);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QTreeWidget tree;
        fill(tree, shape);
        QTreeWidgetItem* node = nodeAt(tree, path);
        QVERIFY(node);
        // The weak pointer watches the record without keeping it alive, so it expires only if the
        // deletion releases the last owner.
        std::weak_ptr<TreeRecord> record = treeNode(node)->sharedRecord();
        // The key is read now because node and record are gone after the call. The shapes give no
        // keys, so each node has a distinct automatic one and a null lookup proves that this node
        // left the index.
        const qint32 key = recordKey(*record.lock());
        DeleteNodeAndEmptyAncestors(node);
        QCOMPARE(outline(tree), expected);
        QVERIFY(record.expired());
        QCOMPARE(FindNodeByKey(&tree, key), nullptr);
    }

    void makeUniqueChildName_data()
    {
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty folder") << QStringList{} << "Client"
                                      << "Client1";
        QTest::newRow("next free") << QStringList{"Client1"} << "Client"
                                   << "Client2";
        QTest::newRow("case does not matter") << QStringList{"client1", "CLIENT2"} << "Client"
                                              << "Client3";
        QTest::newRow("the base keeps its case") << QStringList{"LETTERS1"} << "letters"
                                                 << "letters2";
        // The number is the lowest one free, not the highest plus one: with 1 and 3 taken the
        // answer is 2.
        QTest::newRow("smallest gap") << QStringList{"Folder1", "Folder3"} << "Folder"
                                      << "Folder2";
        QTest::newRow("a blank is another name") << QStringList{"Client 1"} << "Client"
                                                 << "Client1";
        QTest::newRow("beyond nine") << QStringList{"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9"}
                                     << "F"
                                     << "F10";
        QTest::newRow("letters beyond ASCII") << QStringList{"MÜLLER1"} << "Müller"
                                              << "Müller2";
        // Only a whole caption counts as taken. Clients and Client1x merely begin like the
        // candidate, so Client1 is still free.
        QTest::newRow("other names") << QStringList{"Clients", "Client1x"} << "Client"
                                     << "Client1";
    }
    void makeUniqueChildName()
    {
        QFETCH(QStringList, children);
        QFETCH(QString, base);
        QFETCH(QString, expected);
        QTreeWidget tree;
        auto* folder = new TreeNode(QStringLiteral("Folder"));
        tree.addTopLevelItem(folder);
        for (const QString& c : children) {
            auto* child = new TreeNode(c);
            // This grandchild bears the first candidate name, so a search that went deeper than
            // the direct children would give a wrong number.
            child->addChild(new TreeNode(base + QStringLiteral("1"))); // grandchildren never count
            folder->addChild(child);
        }
        QCOMPARE(MakeUniqueChildName(folder, base), expected);
        // The top level is the invisible root's children.
        for (const QString& c : children)
            tree.addTopLevelItem(new TreeNode(c));
        QCOMPARE(MakeUniqueChildName(tree.invisibleRootItem(), base), expected);
    }

    void selectedImages_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("image");
        QTest::addColumn<int>("selected");
        QTest::newRow("client") << "trees" << 19 << 20;
        QTest::newRow("client folder") << "trees" << 1 << 21;
        QTest::newRow("template") << "trees" << 2 << 16;
        QTest::newRow("read-only template") << "trees" << 4 << 17;
        QTest::newRow("root") << "trees" << 0 << 0;
        // Image 0 is selected as 15 here but stays 0 in the row above, and image 1 gives 21 or 4,
        // so the selected picture depends on the tree's table as well as on the image.
        QTest::newRow("database tables root") << "db" << 0 << 15;
        QTest::newRow("query folder") << "db" << 22 << 23;
        QTest::newRow("link folder") << "db" << 24 << 25;
        QTest::newRow("picker template") << "picker" << 1 << 4;
    }
    void selectedImages()
    {
        QFETCH(QString, table);
        QFETCH(int, image);
        QFETCH(int, selected);
        QList<QIcon> pictures;
        // The pictures are numbered 0 to 25, which covers the highest selected image in the rows
        // above.
        for (int i = 0; i < 26; ++i)
            pictures.append(QIcon(solid(i)));
        QTreeWidget tree;
        if (table == u"trees")
            setTreeImages(&tree, SelectedImagesTrees, pictures);
        else if (table == u"db")
            setTreeImages(&tree, SelectedImagesDB, pictures);
        else
            setTreeImages(&tree, SelectedImagesNeuDoc, pictures);
        auto* node = new TreeNode(QStringLiteral("n"));
        // The node isn't in the tree yet, so the tree is passed along to supply the table and the
        // pictures.
        setNodeImage(&tree, node, image);
        tree.addTopLevelItem(node);
        QCOMPARE(nodeImage(node), image);
        QCOMPARE(nodeSelectedImage(node), selected);
        const QIcon icon = node->icon(0);
        QCOMPARE(icon.pixmap(16, QIcon::Normal).toImage(), solid(image).toImage());
        QCOMPARE(icon.pixmap(16, QIcon::Selected).toImage(), solid(selected).toImage());

        // Marking a node in the tree repaints it with the new pictures.
        QSignalSpy changed(tree.model(), &QAbstractItemModel::dataChanged);
        setNodeImages(&tree, node, 18, 0);
        // Two pictures change, but the model must report it as one change.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(node->icon(0).pixmap(16, QIcon::Normal).toImage(), solid(18).toImage());
        QCOMPARE(node->icon(0).pixmap(16, QIcon::Selected).toImage(), solid(0).toImage());
    }

    void clearDisposesRecordsFirst()
    {
        ClientsArchive a;
        a.insertRows({"1 0 0 F", "2 1 1 a", "3 1 1 b"});
        QTreeWidget tree;
        a.build(tree);
        std::vector<std::weak_ptr<TreeRecord>> records;
        for (QTreeWidgetItem* n : allNodes(tree))
            records.push_back(treeNode(n)->sharedRecord());
        // Three rows and the root. The count also matters for the check below, since all_of is
        // true for an empty list.
        QCOMPARE(records.size(), size_t(4));
        bool disposedBeforeClear = false;
        // The reset signal comes while the widget is being cleared, so the records must have
        // expired by then. If the signal never came, the flag would stay false and the test would
        // fail too.
        const auto watch = connect(tree.model(), &QAbstractItemModel::modelAboutToBeReset, this, [&] {
            disposedBeforeClear =
                std::all_of(records.begin(), records.end(), [](auto& w) { return w.expired(); });
        });
        clearTree(&tree);
        // The lambda refers to local variables that are destroyed before the tree, so it must not
        // stay connected.
        disconnect(watch);
        QVERIFY(disposedBeforeClear);
        QCOMPARE(tree.topLevelItemCount(), 0);
        QCOMPARE(FindNodeByKey(&tree, 0), nullptr);
    }

    void copiesShareTheRecord()
    {
        QTreeWidget tree;
        fill(tree, QStringLiteral("F/1#4(c/19#5)"));
        TreeNode* c = treeNode(nodeAt(tree, QStringLiteral("F/c")));
        TreeNode* copy = c->copy();
        QCOMPARE(copy->record(), c->record());
        QCOMPARE(copy->text(0), c->text(0));
        QCOMPARE(nodeImage(copy), 19);
        // Watches the shared record through both deletions: it must survive the first, when the
        // copy still owns it, and expire with the second.
        std::weak_ptr<TreeRecord> record = c->sharedRecord();
        tree.addTopLevelItem(copy);
        delete c; // the copy keeps the record alive
        QVERIFY(!record.expired());
        QCOMPARE(FindNodeByKey(&tree, 5), copy);
        delete copy;
        QVERIFY(record.expired());
    }

    void repaintSuspended()
    {
        ClientsArchive a;
        a.insertRows({"1 0 0 F", "2 1 1 a", "3 0 1 b"});
        QTreeWidget tree;
        tree.show();
        QList<bool> seen;
        // Notes at each insertion or removal whether the widget would repaint, so one change made
        // outside a guard leaves a true in the list.
        const auto note = [&] { seen.append(tree.updatesEnabled()); };
        connect(tree.model(), &QAbstractItemModel::rowsInserted, this, note);
        connect(tree.model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, note);
        a.build(tree);
        // The list must not be empty, or the second condition would hold without anything having
        // been observed.
        QVERIFY(!seen.isEmpty() && !seen.contains(true));
        QVERIFY(tree.updatesEnabled());

        seen.clear();
        FilterTreeByName(&tree, QStringLiteral("b"));
        QVERIFY(!seen.isEmpty() && !seen.contains(true));
        QVERIFY(tree.updatesEnabled());

        seen.clear();
        // Clients have image 19, so passing it as the folder image makes childless clients
        // removable and gives the prune something to report.
        PruneEmptyFolders(&tree, 19);
        QVERIFY(!seen.isEmpty() && !seen.contains(true));
        QVERIFY(tree.updatesEnabled());

        // A caller's own suspension outlives the helpers' guards.
        {
            // The guard inside build ends first and must put back the state it found, which is
            // off, and not simply switch updates on. They return only when outer goes out of
            // scope.
            RepaintSuspender outer(&tree);
            a.build(tree);
            QVERIFY(!tree.updatesEnabled());
        }
        QVERIFY(tree.updatesEnabled());
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTrees)
#include "test_trees.moc"
