// The documents tab with a warm office, on the real main window: from OK in "New documents" to the
// filled document shown (goal 1 s), and Save of that document into the archive (goal 200 ms), for
// a template with 50 bookmarks, 2 tables of 20 rows and 2 linked files whose values come from the
// archive through the value resolver. Prints the medians of several runs. With DISPLAY set the
// document is shown in place, otherwise the office runs headless.
//   bench_documents [runs]

#include "pagekit/application.h"
#include "common/datafolder.h"
#include "app/mainwindow.h"
#include "pagekit/dialogs.h"
#include "archive/archive.h"
#include "archive/catalogue.h"
#include "archive/keys.h"
#include "archive/query.h"
#include "common/benchstats.h"
#include "wordhost/hostfiles.h"
#include "wordhost/office/office.h"
#include "wordhost/ui/mswordole.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::median;
using bench::msSince;
using bench::report;
using bench::timed;

// Used for the template's body and for the list of ties, which have to agree on the number of
// bookmarks.
constexpr int bookmarkCount = 50;
// Fewer fields than bookmarks, so each field's value is shown by five bookmarks.
constexpr int fieldCount = 10;
// Both tables of the template read the same rows of Items, so this is the length of either one.
constexpr int tableRows = 20;

// Names are given without the colon: {"ID", client} fills :ID in the statement.
archive::ParamList params(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    archive::ParamList p;
    for (const auto& [k, v] : values)
        p.set(QString::fromLatin1(k), v);
    return p;
}

// fill() must run before the other methods are used, because it opens db, which is null until
// then. The folder is declared first and so destroyed last, after the connection to the database
// inside it.
struct Archive
{
    QTemporaryDir dir;
    std::unique_ptr<archive::Connection> db;
    qint64 client = 0;

    void exec(const char* sql, std::initializer_list<std::pair<const char*, QVariant>> values = {})
    {
        db->execute(QString::fromLatin1(sql), params(values));
    }

    // Takes a new key, stores the field under it and returns the key. These keys are what the ties
    // put after the equals sign.
    qint64 field(qint64 table, const QString& name)
    {
        const qint64 f = archive::NextKey(*db, QStringLiteral("ID_Field"));
        exec(archive::SqlInsertField, {{"ID_Field", f}, {"ID_Table", table}, {"Field_Name", name}});
        return f;
    }

    // Creates the table, registers it, then adds its columns and registers each one as a field.
    // The field keys are appended to keys in the order of columns, so with an empty list keys[3]
    // belongs to the fourth column. Table and column names are put into the statement text,
    // because SQL parameters can stand for values but not for names.
    qint64 userTable(const QString& name, const QList<std::pair<QString, QString>>& columns,
                     QList<qint64>& keys)
    {
        const qint64 t = archive::NextKey(*db, QStringLiteral("ID_Table"));
        db->execute(archive::fillStatement(archive::SqlCreateTable, {name, QString::number(t)}));
        exec(archive::SqlInsertTable, {{"ID_Table", t}, {"Table_Name", name}});
        for (const auto& [column, type] : columns) {
            db->execute(archive::fillStatement(archive::SqlAddColumn, {name, column, type}));
            keys.append(field(t, column));
        }
        return t;
    }

    // The field, its place and its query text share one key, so the number in the tie is enough to
    // find the text.
    qint64 query(const QString& name, const QString& text)
    {
        const qint64 f = field(1000000, name);
        exec(archive::SqlInsertQueryPlace, {{"ID_Field", f}, {"ID_Parent", 0}, {"Dir", 0}});
        exec(archive::SqlInsertQueryText, {{"ID_Field", f}, {"Query", text}});
        return f;
    }

    // Stored in the same way as a query, with the linked file's path as the text.
    qint64 links(const QString& name, const QString& text)
    {
        const qint64 f = field(2000000, name);
        exec(archive::SqlInsertLinkPlace, {{"ID_Field", f}, {"ID_Parent", 0}, {"Dir", 0}});
        exec(archive::SqlInsertLinkText, {{"ID_Field", f}, {"Link", text}});
        return f;
    }

    // The client with its values; returns the ties of the template's bookmarks.
    QStringList fill(const QStringList& linkedFiles)
    {
        archive::createIfMissing(dir.filePath(QStringLiteral("Dorvalis.db")));
        db = archive::open(dir.filePath(QStringLiteral("Dorvalis.db")));
        client = archive::NextKey(*db, QStringLiteral("ID"));
        exec(archive::SqlInsertClient,
             {{"ID", client}, {"ID_Parent", 0}, {"Name", QStringLiteral("Client")}, {"Client", 1}});

        QList<std::pair<QString, QString>> columns;
        for (int i = 0; i < fieldCount; ++i)
            columns.append({QStringLiteral("F%1").arg(i), QStringLiteral("VARCHAR(80)")});
        QList<qint64> fields;
        userTable(QStringLiteral("Bench"), columns, fields);
        // The row has to exist before the loop below: an UPDATE that matches no row changes
        // nothing and reports no error.
        exec("INSERT INTO Bench (ID) VALUES (:ID)", {{"ID", client}});
        for (int i = 0; i < fieldCount; ++i) {
            // One UPDATE per column, as the column name is part of the text. Value and client are
            // bound as parameters.
            db->execute(archive::fillStatement(archive::SqlUpdateValue,
                                               {QStringLiteral("Bench"), QStringLiteral("F%1").arg(i)}),
                        params({{"FieldValue", QStringLiteral("Value number %1 for the client").arg(i)},
                                {"ID", client}}));
        }
        QList<qint64> itemFields;
        userTable(QStringLiteral("Items"),
                  {{QStringLiteral("Pos"), QStringLiteral("LONG")},
                   {QStringLiteral("A"), QStringLiteral("VARCHAR(40)")},
                   {QStringLiteral("B"), QStringLiteral("VARCHAR(40)")}},
                  itemFields);
        // Pos runs from 0 to 19 and gives the two queries a definite order to sort by. Row 3 holds
        // "row 3" and "cell 3.2".
        for (int r = 0; r < tableRows; ++r) {
            exec("INSERT INTO Items (ID,Pos,A,B) VALUES (:ID,:P,:A,:B)",
                 {{"ID", client},
                  {"P", r},
                  {"A", QStringLiteral("row %1").arg(r)},
                  {"B", QStringLiteral("cell %1.2").arg(r)}});
        }

        QStringList ties;
        // The remainder spreads the bookmarks over the fields: Mark3, Mark13, Mark23, Mark33 and
        // Mark43 are all tied to the key of F3.
        for (int i = 0; i < bookmarkCount; ++i)
            ties << QStringLiteral("Mark%1=%2").arg(i).arg(fields[i % fieldCount]);
        // The query is stored with %ID% still in it; the tie carries just the key that query()
        // returns.
        ties << QStringLiteral("TableA=%1")
                    .arg(query(QStringLiteral("TableA"),
                               QStringLiteral("SELECT Pos, A, B FROM Items WHERE ID=%ID% ORDER BY Pos")));
        // Two columns in reverse order, so the second table differs from the first in both shape
        // and sequence.
        ties << QStringLiteral("TableB=%1")
                    .arg(query(QStringLiteral("TableB"),
                               QStringLiteral("SELECT A, B FROM Items WHERE ID=%ID% ORDER BY Pos DESC")));
        // linkedFiles must hold at least two paths, with the first going to LinkA and the second
        // to LinkB.
        ties << QStringLiteral("LinkA=%1").arg(links(QStringLiteral("LinkA"), linkedFiles[0]));
        ties << QStringLiteral("LinkB=%1").arg(links(QStringLiteral("LinkB"), linkedFiles[1]));
        return ties;
    }
};

// The four extra names must match those in the ties that fill() returns, or the tables and links
// would have no bookmark to go to.
QByteArray templateBody()
{
    return bench::flatOdt(bench::bookmarkParagraphs(bookmarkCount, {"TableA", "TableB", "LinkA", "LinkB"}));
}

// The template as the template workspace saves it: body and ties.
void makeTemplate(office::Office& office, const QString& folder, const QString& file, const QStringList& ties)
{
    office::LoadOptions trusted;
    trusted.trusted = true;
    const QString draft = QDir(folder).filePath(QStringLiteral("draft.ott"));
    // The document is a temporary, released at the end of this statement, before the workspace
    // opens the draft.
    office.loadBytes(templateBody(), trusted)->storeToFile(draft, office::Format::Ott);
    wordhost::WordHost workspace;
    // The host gets its office and folders before it is asked to load anything.
    workspace.setOffice(&office);
    workspace.setProgramDir(folder);
    workspace.setDataDir(dv::userDataFolder());
    workspace.SetDotFileName(QStringLiteral("Folvane.ott"));
    workspace.LoadFromFile(draft);
    workspace.ActivateDocument();
    dv::StringList list;
    for (const QString& t : ties)
        list.append(t);
    // Handed over while the document is active and before SaveToFile(), so that the saved template
    // carries the ties along with its body.
    workspace.SetBookMarksList(list);
    workspace.SaveToFile(file);
    workspace.DestroyDocument();
    // The draft was a step on the way from flat text to the finished template and is removed once
    // the document is destroyed.
    QFile::remove(draft);
}

// Starts timing when "New documents" closes with OK.
class OkWatch : public QObject
{
public:
    QElapsedTimer clock;

protected:
    // Watches without consuming: the event goes on to the base class, so the dialog behaves as it
    // would without the watch.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the application and sees the events of all its widgets, so the object
        // name singles out the dialog. Connecting on Show is early enough, as the dialog cannot be
        // accepted before it is shown. Each acceptance restarts the clock, which lets one watch
        // serve all the runs.
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("NeuDoc")) {
            if (auto* dialog = qobject_cast<QDialog*>(watched))
                connect(dialog, &QDialog::accepted, this, [this] { clock.start(); });
        }
        return QObject::eventFilter(watched, event);
    }
};

// The order matters: the window supplies the office, the office writes the linked files, fill()
// needs their paths and returns the ties, and the template needs the ties. The commands come last,
// when client and template are in the archive.
int run(int runs)
{
    // Declared before the window, so the window is destroyed first and the folder removed after
    // it.
    Archive a;
    QTemporaryDir dataHome;
    // Set before the window exists, so that per-user data goes to a temporary folder and not to
    // the account running the benchmark.
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());

    TMainWindow window(a.dir.filePath(QStringLiteral("Dorvalis")));
    if (!window.startError().isEmpty())
        throw dv::Error(window.startError());
    window.show();
    office::Office& office = window.officeInstance();
    // The start of the office is paid here, outside the measured times.
    office.ensureRunning();

    QStringList files;
    for (const char* name : {"linked1.odt", "linked2.odt"}) {
        const auto doc = office.newDocument();
        doc->appendParagraph(QStringLiteral("The content of %1").arg(QLatin1String(name)));
        doc->appendParagraph(QStringLiteral("A second paragraph."));
        files.append(a.dir.filePath(QLatin1String(name)));
        doc->storeToFile(files.last(), office::Format::Odt);
    }
    const QStringList ties = a.fill(files);
    const QString templ = a.dir.filePath(QStringLiteral("bench.ott"));
    makeTemplate(office, a.dir.path(), templ, ties);
    a.exec(archive::SqlInsertTemplate,
           {{"ID_Template", archive::NextKey(*a.db, QStringLiteral("ID_Template"))},
            {"ID_Parent", 0},
            {"Template_Name", QStringLiteral("Bench")},
            {"Template_FileName", templ},
            {"Template_ReadOnly", 0},
            {"Template", 1}});

    // The enabled state is refreshed first, since it can depend on what the previous command did.
    // QAction::trigger() does nothing on a disabled action, so without the check a run could time
    // a command that never ran.
    const auto trigger = [&window](const char* name) {
        window.updateActions();
        QAction* action = window.findChild<QAction*>(QLatin1String(name));
        if (!action || !action->isEnabled())
            throw dv::Error(QStringLiteral("The command %1 is not enabled.").arg(QLatin1String(name)));
        action->trigger();
    };
    trigger("DokAktualCmd"); // the client tree read again, with the client made above
    auto* clients = window.findChild<QTreeWidget*>(QStringLiteral("TreeClients"));
    // first() needs a match, which is why the tree is read again before this search.
    clients->setCurrentItem(
        clients->findItems(QStringLiteral("Client"), Qt::MatchExactly | Qt::MatchRecursive).first());
    trigger("DokOpenCmd");

    auto* word = window.findChild<wordhost::TMSWordOle*>(QStringLiteral("MSWordOle"));
    OkWatch watch;
    // Installed on the application because the dialog object is not at hand here.
    qApp->installEventFilter(&watch);
    std::vector<double> made, saved;
    // The first two passes run and are checked like the others, but their times are dropped. With
    // 10 runs the loop makes 12 passes and keeps 10.
    const int warmUp = 2;
    for (int i = 0; i < warmUp + runs; ++i) {
        // Set before the command, since trigger() does not return until the dialog has been
        // answered. It is set again in each pass.
        dv::Ui::setNextAnswer(QMessageBox::Ok);
        trigger("DokNewCmd");
        // Read as soon as the command returns. The clock started at OK, so opening the dialog is
        // not counted.
        const double newMs = double(watch.clock.nsecsElapsed()) / 1e6;
        if (word->State() < wordhost::stRunning)
            throw dv::Error(QStringLiteral("The new document is not shown."));
        QElapsedTimer t;
        t.start();
        trigger("DokSaveCmd");
        const double saveMs = double(t.nsecsElapsed()) / 1e6;
        // Checked after the time is taken, so that a save that did not happen ends the benchmark
        // and does not pass for a fast one.
        if (!word->IsSaved())
            throw dv::Error(QStringLiteral("The document was not saved."));
        // Closing is outside both times and lets the next pass begin without this document.
        trigger("DokCloseCmd");
        if (i >= warmUp) {
            made.push_back(newMs);
            saved.push_back(saveMs);
        }
    }
    // Messages go to the error stream, apart from the figures. They do not change the exit code.
    for (const dv::Ui::ShownBox& box : dv::Ui::takeShownBoxes())
        std::fprintf(stderr, "bench_documents: a message was shown: %s\n", qPrintable(box.text));
    std::printf(
        "%d bookmarks, 2 tables of %d rows, 2 linked files; .ott template, %s\n", bookmarkCount, tableRows,
        word->showMode() == wordhost::TMSWordOle::ShowMode::InPlace ? "shown in place" : "office headless");
    report("OK in \"New documents\" to the filled document (goal 1000)", made);
    report("Save into the archive (goal 200)", saved);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform when the application object is made, so this comes first. A platform
    // named by the user is kept.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    dv::Application app(argc, argv);
    // Debug and info output of these categories would add to the times; their warnings still
    // appear.
    QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false\ndorvalis.*.info=false"));
    // Nobody is there to press OK: the answers come from setNextAnswer().
    dv::Ui::setInteractive(false);
    // No argument means 10 runs. Zero, a negative number or text that atoi() reads as 0 gives one
    // run, so the medians have at least one value.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    try {
        return run(runs);
    } catch (const dv::Error& e) {
        std::fprintf(stderr, "bench_documents: %s\n", qPrintable(e.message()));
        return 1;
    }
}
