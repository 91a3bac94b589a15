// Moving templates and template folders in the library tree by dragging: which drops are taken, the
// tree and the archive afterwards (only the moved row changes), a failing write.

#include "../common/dragevents.h"
#include "libraryfixture.h"

// Drops nodes of a filled library tree onto one another and reads the result back from three
// places: the outline of the tree, the ID_Parent column in the archive and the record held by the
// node. The fixture is built anew for every test and every data row, so keys and tree order always
// start alike. An accepted drop must agree in all three places; a refused one must leave the tree
// and the stored parent as they were.
class TestLibraryDrag : public QObject
{
    Q_OBJECT

    std::unique_ptr<LibraryFixture> f;

    // The root has no entry among the fixture's keys and stands for key 0, the value ID_Parent
    // holds in rows directly below it.
    qint64 keyOf(const QString& name) const
    {
        return name == QLatin1String("Templates") ? 0 : f->keys.value(name);
    }
    qint64 storedParent(const QString& name)
    {
        return f->stored(QStringLiteral("ID_Parent"), keyOf(name)).toLongLong();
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
        // The fixture goes before dv::Ui is reset, so whatever its teardown leaves in that shared
        // state is cleared too.
        f.reset();
        dv::Ui::reset();
    }

    void drops_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("onto");
        QTest::addColumn<QString>("outline"); // empty: refused
        QTest::newRow("folder with its templates")
            << "Letters"
            << "Empty"
            << "Templates(Empty(Letters(Brief,LETTERS1,Gone,Locked)),Odd,Blank)";
        QTest::newRow("template on the root goes last")
            << "Brief"
            << "Templates"
            << "Templates(Letters(LETTERS1,Gone,Locked),Empty,Odd,Blank,Brief)";
        // The stored parent is the same before and after this drop; only the outline shows the
        // move, from first to last among the children of Letters.
        QTest::newRow("template on its own folder goes last")
            << "Brief"
            << "Letters"
            << "Templates(Letters(LETTERS1,Gone,Locked,Brief),Empty,Odd,Blank)";
        QTest::newRow("template on a folder row of another kind")
            << "Blank"
            << "Odd"
            << "Templates(Letters(Brief,LETTERS1,Gone,Locked),Empty,Odd(Blank))";
        QTest::newRow("template on a template") << "Brief"
                                                << "Blank"
                                                << "";
        QTest::newRow("template on a read-only template") << "Blank"
                                                          << "Locked"
                                                          << "";
        QTest::newRow("template on a missing file") << "Blank"
                                                    << "Gone"
                                                    << "";
        // LETTERS1 lies inside Letters, so taking this drop would make Letters its own descendant.
        QTest::newRow("folder on its subfolder") << "Letters"
                                                 << "LETTERS1"
                                                 << "";
    }
    void drops()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, onto);
        QFETCH(QString, outline);
        const QString before = treetest::outline(*f->tree());
        const qint64 parentBefore = storedParent(dragged);
        const qint64 briefParent = storedParent(QStringLiteral("Brief"));
        const bool accepted = dragtest::dragAndDrop(f->tree(), f->node(dragged), f->node(onto));
        QCOMPARE(accepted, !outline.isEmpty());
        QVERIFY(f->takeBoxTexts().isEmpty());
        if (!accepted) {
            QCOMPARE(treetest::outline(*f->tree()), before);
            QCOMPARE(storedParent(dragged), parentBefore);
            return;
        }
        QCOMPARE(treetest::outline(*f->tree()), outline);
        QCOMPARE(storedParent(dragged), keyOf(onto));
        QCOMPARE(dv::templateRecord(f->node(dragged))->ID_Parent, keyOf(onto));
        // The images went with the nodes.
        QCOMPARE(f->image(QStringLiteral("Locked")), 4);
        // 4 marks a read-only template and 3 a missing file.
        QCOMPARE(f->image(QStringLiteral("Gone")), 3);
        // The templates inside a moved folder keep pointing at it: Brief still has the key of
        // Letters as its parent. When Brief itself is dragged, its parent may change, hence the
        // condition.
        if (dragged == QLatin1String("Letters"))
            QCOMPARE(storedParent(QStringLiteral("Brief")), briefParent);
        // The rebuild replaces the order left by the drop, so from here nodes are looked up by key
        // and only their parent is compared.
        QVERIFY(f->run("DokAktualCmd"));
        // Entered again, the page shows the archive's rows (in key order within a folder).
        QCOMPARE(dv::FindNodeByKey(f->tree(), keyOf(dragged))->parent(),
                 dv::FindNodeByKey(f->tree(), keyOf(onto)));
    }

    void failingMoveLeavesTreeAndArchiveAlike()
    {
        // Only updates of ID_Parent are refused; the text given here has to turn up in the message
        // box below.
        f->refuseWrites(QStringLiteral("BEFORE UPDATE OF ID_Parent ON Templates"),
                        QStringLiteral("moves refused"));
        const QString before = treetest::outline(*f->tree());
        // The drop counts as accepted even though the write fails, because the target is a valid
        // one; the failure shows in the box and in the unchanged tree.
        QVERIFY(dragtest::dragAndDrop(f->tree(), f->node(QStringLiteral("Letters")),
                                      f->node(QStringLiteral("Empty"))));
        QCOMPARE(treetest::outline(*f->tree()), before);
        QCOMPARE(storedParent(QStringLiteral("Letters")), 0);
        const QString box = f->takeOneBoxText();
        QVERIFY2(box.contains(QLatin1String("moves refused")), qPrintable(box));
    }

    // While a template's name is being edited, no drag starts.
    void noMoveWhileEditing()
    {
        f->pick(QStringLiteral("Brief"));
        f->type(f->nameEdit(), QStringLiteral("Brief neu"));
        QVERIFY(f->editing());
        // The caption already follows the typed text, so the node is found as Brief neu, while the
        // key is still looked up under Brief.
        QVERIFY(!dragtest::dragAndDrop(f->tree(), f->node(QStringLiteral("Brief neu")),
                                       f->node(QStringLiteral("Empty"))));
        QCOMPARE(storedParent(QStringLiteral("Brief")), keyOf(QStringLiteral("Letters")));
    }
};

DV_GUI_TEST_MAIN(TestLibraryDrag)
#include "test_librarydrag.moc"
