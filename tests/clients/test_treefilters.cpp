// The filters under the trees: by name, by a stored "$" query run through the real value resolver,
// and the filter controls that apply them on Enter.

#include "../archive/archivefixture.h"
#include "resolver/DB2List.h"
#include "resolver/params.h"
#include "treetest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

using namespace dv;
using treetest::fill;
using treetest::outline;
using treetest::shownOutline;

namespace {

// Filters client trees by name or by stored query and compares text outlines of what is left. The
// name tests fill a bare tree from this shape, while the query tests use ClientPage, which joins
// an archive, the resolver and a filter box. Enter rebuilds the tree and then applies either the
// typed text or the picked query, whose key goes through the resolver and comes back as client
// keys. The rebuild also moves the selection, and with it the values that the query's macros see.
// When nothing is left, the tree is empty and the page's status text gets a message.
const QString clientTreeShape = QStringLiteral(
    "Root/0#0(North/1#1(Smith/19#2,Sub/1#3(Jones/19#4)),South/1#5(Brown/19#6,Northcote/19#7,Empty/1#8),"
    "Top/19#9,MÜLLER/19#10,%ID%/19#11)");

// A client archive with the documents page's client tree, its filter box and the resolver, wired
// as the page wires them. The selection handler is a stand-in for the page's TreeClientsChange:
// it keeps only what the filter depends on ("ID" and "ID_PARENT" of ParamsBefore).
struct ClientPage : FreshArchive
{
    QTreeWidget tree;
    QComboBox filter;
    resolver::TDB2List resolver;
    resolver::ResolverParams params;
    // db comes from the FreshArchive base, which is complete before the members are initialised.
    archive::Query rows{*db};
    // Holds pointers to the box and the tree and calls back into this page, so it is declared
    // after them and destroyed before them.
    TreeFilterControl control{&filter, &tree, [this] { rebuild(); }};
    // Reports are appended to this text, so a comparison shows both that a report came and that it
    // came only once.
    QString status = QStringLiteral("MESSAGE:");
    QHash<QString, qint64> keys;

    // The order matters: the clients are stored first, and the selection handler and the SQL are
    // in place before the first rebuild, which already selects a node.
    ClientPage()
    {
        // The last argument 0 makes a folder; the default 1 makes a client, which is what the
        // selection handler tests for.
        const qint64 north = key(QStringLiteral("North"), 0, 0);
        key(QStringLiteral("Smith"), north);
        const qint64 sub = key(QStringLiteral("Sub"), north, 0);
        key(QStringLiteral("Jones"), sub);
        const qint64 south = key(QStringLiteral("South"), 0, 0);
        key(QStringLiteral("Brown"), south);
        // These names show which macros were replaced. A query for '%ID%' finds this client only
        // if the macro stayed as written, while '%DATE%' must find the client named with today's
        // date and not the one named %DATE%.
        key(QStringLiteral("%ID%"), south);
        key(QStringLiteral("%DATE%"), south);
        key(resolver::shortDateText(QDate::currentDate()), south);
        key(QStringLiteral("EmptyFolder"), south, 0);
        key(QStringLiteral("Top"));

        resolver.SetConnectionString(archive::connectionStringFor(path));
        params.attach(resolver);
        params.enterDocuments();
        // The client is cleared on every change, so the root or a folder leaves no "ID" behind.
        // "ID_PARENT" outlives this and keeps the value of the last selected client.
        QObject::connect(&tree, &QTreeWidget::currentItemChanged, &tree, [this](QTreeWidgetItem* node) {
            params.clearClient();
            if (const TTreeClientData* r = clientRecord(node); r && r->Client == 1)
                params.selectClient(r->ID, r->ID_Parent);
        });
        // The list is emptied first, so that each run asks for this one query. The answer is read
        // back under the same name, Filter, that the request was given.
        control.setQueryRunner([this](qint64 queryKey) {
            resolver.InList().clear();
            resolver.InList().append(QStringLiteral("Filter=") + QString::number(queryKey));
            resolver.SetActive(true);
            return resolver.OutList().value(QStringLiteral("Filter"));
        });
        control.setNotFoundReport([this] { status += QStringLiteral("Name not found."); });
        // Set once; rebuild only opens the query again, so this must come before the first call.
        rows.setSql(QString::fromLatin1(archive::SqlSelectClients));
        rebuild();
    }

    // Remembers the new key under the name for select and the tests. Names must differ, as a
    // second use of one would replace the first key in the hash.
    qint64 key(const QString& name, qint64 parent = 0, int client = 1)
    {
        const qint64 id = addClient(name, parent, client);
        keys.insert(name, id);
        return id;
    }

    // Opening the query again reads the clients afresh, and building the tree anew undoes an
    // earlier filter.
    void rebuild()
    {
        rows.open();
        buildClientTree(&tree, rows, QStringLiteral("Clients"));
    }

    // A stored query takes three records that share one ID_Field: its name, its place and its
    // text. The "$" that puts it in the filter list is part of the name given here.
    qint64 addFilterQuery(const QString& name, const QString& text)
    {
        const qint64 f = archive::NextKey(*db, QStringLiteral("ID_Field"));
        exec(archive::SqlInsertField, {{"ID_Field", f}, {"ID_Table", 1000000}, {"Field_Name", name}});
        exec(archive::SqlInsertQueryPlace, {{"ID_Field", f}, {"ID_Parent", 0}, {"Dir", 0}});
        exec(archive::SqlInsertQueryText, {{"ID_Field", f}, {"Query", text}});
        return f;
    }

    // Starts from an empty list, so a second call does not double the entries. Each entry carries
    // the query's key, which is what the runner receives later.
    void fillFilterList()
    {
        control.clearFilterQueries();
        archive::Query q(*db);
        q.setSql(QString::fromLatin1(archive::SqlSelectFilterQueries));
        q.open();
        for (q.first(); !q.eof(); q.next())
            control.addFilterQuery(q.field(QStringLiteral("Field_Name")).asString(),
                                   q.field(QStringLiteral("ID_Field")).asInteger());
    }

    // Goes through the current item, so the selection handler runs as it would for a click. A name
    // that was never added gives key 0.
    void select(const QString& name) { tree.setCurrentItem(FindNodeByKey(&tree, keys.value(name))); }
};

} // namespace

// Each data row builds its own tree or page, so no filter, selection or status carries over to the
// next.
class TestTreeFilters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What stays, and what is in view: the folders on the way to each match are expanded.
    void byName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("shown");

        // North matches and keeps Smith and Sub without being opened. South does not match: it
        // stays only as the way to Northcote, so it is opened and loses Brown and Empty.
        QTest::newRow("a folder with all below it, and a client with its folder")
            << "north"
            << "Root(North(Smith,Sub(Jones)),South(Northcote))"
            << "Root(North,South(Northcote))";
        QTest::newRow("upper and lower case alike") << "NoRtH"
                                                    << "Root(North(Smith,Sub(Jones)),South(Northcote))"
                                                    << "Root(North,South(Northcote))";
        // Sub is the match, so North is opened to show it, while Jones stays below it out of view.
        QTest::newRow("a match inside a caption") << "ub"
                                                  << "Root(North(Sub(Jones)))"
                                                  << "Root(North(Sub))";
        QTest::newRow("a client deep in folders") << "jones"
                                                  << "Root(North(Sub(Jones)))"
                                                  << "Root(North(Sub(Jones)))";
        QTest::newRow("an empty folder that matches stays") << "empty"
                                                            << "Root(South(Empty))"
                                                            << "Root(South(Empty))";
        // "oo" is found in Root itself, so nothing is removed and nothing needs opening.
        QTest::newRow("the root matches: everything stays") << "oo" << outlineOf(clientTreeShape) << "Root";
        QTest::newRow("letters beyond ASCII") << "müller"
                                              << "Root(MÜLLER)"
                                              << "Root(MÜLLER)";
        QTest::newRow("percent signs are plain text") << "%id%"
                                                      << "Root(%ID%)"
                                                      << "Root(%ID%)";
        QTest::newRow("nothing matches: the root goes too") << "xyz"
                                                            << ""
                                                            << "";
    }
    void byName()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(QString, shown);
        QTreeWidget tree;
        fill(tree, clientTreeShape);
        // The return value tells whether anything is left, which is the case exactly when an
        // outline is expected.
        QCOMPARE(FilterTreeByName(&tree, text), !expected.isEmpty());
        QCOMPARE(outline(tree), expected);
        QCOMPARE(shownOutline(tree), shown);
    }

    void byQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");

        QTest::newRow("two clients in different folders")
            << "SELECT ID FROM Clients WHERE Name='Smith' OR Name='Brown'"
            << "Clients(North(Smith),South(Brown))";
        // The filter runs after the rebuild selected the root: no client is selected, so %ID% stays
        // as written, while the last client's %ID_PARENT% and today's %DATE% are filled in.
        QTest::newRow("macros with the root selected")
            << "SELECT ID FROM Clients WHERE Name='%ID%' OR Name='%DATE%' OR ID_Parent=%ID_PARENT%"
            << "Clients(North(Sub(Jones)),South(%ID%,<today>))";
        QTest::newRow("a named empty folder stays") << "SELECT ID FROM Clients WHERE Name='EmptyFolder'"
                                                    << "Clients(South(EmptyFolder))";
        // South has clients below it and none of their keys is in the answer, so it goes.
        // EmptyFolder in the row above has nothing below it and stays on its own key.
        QTest::newRow("a folder's own key does not keep it") << "SELECT ID FROM Clients WHERE Name='South'"
                                                             << "";
        QTest::newRow("no rows") << "SELECT ID FROM Clients WHERE ID<0"
                                 << "";
        // A query that fails ends like one without rows: an empty tree and the message.
        QTest::newRow("a failing query") << "SELECT ID FROM NoSuchTable"
                                         << "";
        QTest::newRow("several columns match no key") << "SELECT ID,Name FROM Clients"
                                                      << "";
    }
    void byQuery()
    {
        QFETCH(QString, query);
        QFETCH(QString, expected);
        // The date depends on the day of the run, so the row holds a mark, filled in here by the
        // function that named the client.
        expected.replace(QStringLiteral("<today>"), resolver::shortDateText(QDate::currentDate()));
        ClientPage page;
        page.addFilterQuery(QStringLiteral("$Selected"), query);
        page.addFilterQuery(QStringLiteral("Plain query"), QStringLiteral("SELECT ID FROM Clients"));
        page.fillFilterList();
        // Two queries were stored, but only the one with "$" is listed, and without that sign.
        QCOMPARE(page.filter.count(), 1);
        QCOMPARE(page.filter.itemText(0), QStringLiteral("Selected"));
        // QComboBox makes the first entry added to an empty box current; here the box must still
        // show no choice.
        QCOMPARE(page.filter.currentText(), QString());

        // Gives "ID" and "ID_PARENT" values before the filter runs: Jones's own key and that of
        // Sub. The macro row relies on this, as its ID_PARENT condition is what finds Jones.
        page.select(QStringLiteral("Jones"));
        QCOMPARE(page.params.ParamsBefore.value(QStringLiteral("ID")), QString::number(page.keys["Jones"]));

        QTest::keyClick(page.filter.lineEdit(), Qt::Key_Down); // picks the entry
        QCOMPARE(page.filter.currentText(), QStringLiteral("Selected"));
        QCOMPARE(page.control.pickedQueryKey(), page.filter.itemData(0).toLongLong());
        QTest::keyClick(page.filter.lineEdit(), Qt::Key_Return);

        QCOMPARE(outline(page.tree), expected);
        // Every kept client is in view, however collapsed the rebuild left its folders.
        QCOMPARE(shownOutline(page.tree), expected);
        // The rebuild moved the selection to the root, which cleared the key of Jones checked
        // above.
        QCOMPARE(page.params.ParamsBefore.value(QStringLiteral("ID")), QString());
        QCOMPARE(page.status,
                 expected.isEmpty() ? QStringLiteral("MESSAGE:Name not found.") : QStringLiteral("MESSAGE:"));
        QCOMPARE(page.filter.count(), 1);
    }

    // Typing changes nothing until Enter; a typed text filters by name even when it reads like an
    // entry of the list; an empty text and Enter bring the whole tree back.
    void controlsApplyOnEnter()
    {
        ClientPage page;
        // The query is listed as Smith but finds Brown, so the outline tells which filter ran:
        // Smith for the name, Brown for the query.
        page.addFilterQuery(QStringLiteral("$Smith"),
                            QStringLiteral("SELECT ID FROM Clients WHERE Name='Brown'"));
        page.fillFilterList();
        const QString full = outline(page.tree);
        QLineEdit* edit = page.filter.lineEdit();

        QTest::keyClicks(edit, QStringLiteral("smith"));
        QCOMPARE(outline(page.tree), full);
        QTest::keyClick(edit, Qt::Key_Enter);
        QCOMPARE(outline(page.tree), QStringLiteral("Clients(North(Smith))"));
        QCOMPARE(page.filter.count(), 1); // Enter makes no entry of the text

        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(page.control.pickedQueryKey(), page.filter.itemData(0).toLongLong());
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(outline(page.tree), QStringLiteral("Clients(South(Brown))"));

        // Leaves "Smit", which still finds Smith by name, while the picked key falls back to -1.
        QTest::keyClick(edit, Qt::Key_Backspace); // edited: a name filter again
        QCOMPARE(page.control.pickedQueryKey(), qint64(-1));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(outline(page.tree), QStringLiteral("Clients(North(Smith))"));

        // Emptying the text does not bring the nodes back by itself; the old result stays until
        // Return.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(outline(page.tree), QStringLiteral("Clients(North(Smith))"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(outline(page.tree), full);

        QTest::keyClicks(edit, QStringLiteral("nobody"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(outline(page.tree), QString());
        // A single message: none of the filters before this one added a report.
        QCOMPARE(page.status, QStringLiteral("MESSAGE:Name not found."));
    }

    void plainEditFiltersByName()
    {
        QTreeWidget tree;
        QLineEdit edit;
        int rebuilds = 0;
        // The same control on a plain line edit, which has no list and needs no query runner. The
        // callback counts its calls, to show when the tree is rebuilt.
        TreeFilterControl control(&edit, &tree, [&] {
            ++rebuilds;
            clearTree(&tree);
            fill(tree, clientTreeShape);
        });
        // The tree is still empty here, and this call with no text fills it through the callback
        // and leaves it whole.
        control.EClientFilterChange();
        QCOMPARE(rebuilds, 1);
        QCOMPARE(outline(tree), outlineOf(clientTreeShape));
        QTest::keyClicks(&edit, QStringLiteral("JONES"));
        // Five typed letters cause no rebuild; only Return does.
        QCOMPARE(rebuilds, 1);
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(rebuilds, 2);
        QCOMPARE(outline(tree), QStringLiteral("Root(North(Sub(Jones)))"));
    }

private:
    // Gives the unfiltered outline through the same fill and outline calls as the tests, so both
    // sides are written alike. It is not a slot, so Qt Test does not run it as a test.
    static QString outlineOf(const QString& shape)
    {
        QTreeWidget tree;
        fill(tree, shape);
        return outline(tree);
    }
};

// Supplies main with an application object, which the widgets need. The moc output is included
// after it because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestTreeFilters)
#include "test_treefilters.moc"
