// The drag rules by tree and node kind: where a drag may start, which nodes take a drop in which
// tree, and the own-subtree test.

#include "trees/treedrag.h"
#include "trees/trees.h"

#include <QTest>
#include <QTreeWidget>

using dv::DBTreeSubPage;

// Builds tree nodes by picture number and checks them against the drag and drop rules. The
// data-driven tests take their picture lists from the _data slots, and nodeOf turns each number
// into a node of the shared tree. The tree must have its pictures before the first node is made,
// so initTestCase sets them up, and each test empties the tree at its end. The last test works on
// parent links instead of pictures.
class TestTreeDrag : public QObject
{
    Q_OBJECT

    QTreeWidget tree;

    QTreeWidgetItem* nodeOf(int image)
    {
        // The node gets no parent here, so setNodeImage is handed the tree as well, and
        // addTopLevelItem then gives the tree ownership.
        auto* n = new dv::TreeNode(QString::number(image), dv::makeRecord(dv::TTreeClientData{image}));
        dv::setNodeImage(&tree, n, image);
        tree.addTopLevelItem(n);
        return n;
    }

private Q_SLOTS:
    void initTestCase() { dv::setTreeImages(&tree, dv::SelectedImagesTrees); }

    void acceptance_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<DBTreeSubPage>("sub");
        QTest::addColumn<QList<int>>("accepted");
        QTest::addColumn<QList<int>>("refused");
        // Only a filler for rows whose tag is not TagTreeDB; the database rows below set the
        // sub-page on purpose.
        const auto none = DBTreeSubPage::Tables;
        QTest::newRow("client tree") << int(dv::TagTreeClients) << none << QList<int>{0, 1} << QList<int>{19};
        QTest::newRow("Utils destination")
            << int(dv::TagTreeUtilsClientsD) << none << QList<int>{0, 1} << QList<int>{19};
        QTest::newRow("Utils source")
            << int(dv::TagTreeUtilsClients) << none << QList<int>{} << QList<int>{0, 1, 19};
        QTest::newRow("template tree")
            << int(dv::TagTreeTemplate) << none << QList<int>{0, 1} << QList<int>{2, 3, 4};
        // One tag, three sub-pages: 13 and 22 are taken under Queries and refused under Links, 14
        // and 24 the other way round, and Tables refuses them all.
        QTest::newRow("database queries")
            << int(dv::TagTreeDB) << DBTreeSubPage::Queries << QList<int>{13, 22} << QList<int>{14, 24, 5, 6};
        QTest::newRow("database links")
            << int(dv::TagTreeDB) << DBTreeSubPage::Links << QList<int>{14, 24} << QList<int>{13, 22, 5, 6};
        QTest::newRow("database tables") << int(dv::TagTreeDB) << DBTreeSubPage::Tables << QList<int>{}
                                         << QList<int>{13, 14, 22, 24, 5, 6};
        QTest::newRow("documents tree") << 2 << none << QList<int>{} << QList<int>{0, 1, 2};
    }
    void acceptance()
    {
        QFETCH(int, tag);
        QFETCH(DBTreeSubPage, sub);
        QFETCH(QList<int>, accepted);
        QFETCH(QList<int>, refused);
        for (int image : accepted)
            QVERIFY2(dv::acceptsDropNode(tag, nodeOf(image), sub), qPrintable(QString::number(image)));
        // The number is passed as the failure message, because one data row checks several
        // pictures.
        for (int image : refused)
            QVERIFY2(!dv::acceptsDropNode(tag, nodeOf(image), sub), qPrintable(QString::number(image)));
        QVERIFY(!dv::acceptsDropNode(tag, nullptr, sub));
        tree.clear();
    }

    void dragStarts_data()
    {
        QTest::addColumn<int>("image");
        QTest::addColumn<bool>("starts");
        for (int image : {0, 5, 6, 13, 14})
            QTest::addRow("image %d", image) << image << false;
        // Starting a drag and taking a drop are separate rules: 19 starts a drag here, yet the
        // client tree refuses a drop on it.
        for (int image : {1, 2, 3, 4, 19, 22, 24})
            QTest::addRow("image %d", image) << image << true;
    }
    void dragStarts()
    {
        QFETCH(int, image);
        QFETCH(bool, starts);
        QCOMPARE(dv::canStartDrag(nodeOf(image)), starts);
        QVERIFY(!dv::canStartDrag(nullptr));
        tree.clear();
    }

    // A folder takes no drop of itself or of an ancestor; its siblings and nodes of another tree do.
    void ownSubtree()
    {
        // The tree is a > b > c, with d beside a.
        QTreeWidgetItem* a = nodeOf(1);
        auto* b = new QTreeWidgetItem(a);
        auto* c = new QTreeWidgetItem(b);
        QTreeWidgetItem* d = nodeOf(1);
        // A node counts as part of its own subtree, and the order of arguments matters: c is in a,
        // but a is not in c.
        QVERIFY(dv::IsInSubtree(a, a));
        QVERIFY(dv::IsInSubtree(c, a));
        QVERIFY(dv::IsInSubtree(c, b));
        QVERIFY(!dv::IsInSubtree(a, c));
        QVERIFY(!dv::IsInSubtree(d, a));
        QTreeWidget other;
        auto* e = new QTreeWidgetItem(&other);
        QVERIFY(!dv::IsInSubtree(e, a));
        QVERIFY(!dv::acceptsDrop(dv::TagTreeClients, a, a));
        QVERIFY(!dv::acceptsDrop(dv::TagTreeClients, b, a));
        // The target comes before the dragged node: d may take a, as it lies outside a's subtree.
        QVERIFY(dv::acceptsDrop(dv::TagTreeClients, d, a));
        tree.clear();
    }
};

QTEST_MAIN(TestTreeDrag)
#include "test_treedrag.moc"
