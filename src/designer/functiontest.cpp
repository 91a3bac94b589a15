// The Test command of TabQueries and TabLinks: the text in the editor, saved or not, resolved for a
// client as a document made for that client would get it, shown under the text. The test reads
// only: the resolver runs it in a savepoint it rolls back and refuses statements that write.

#include "designer/databasepage.h"

#include "archive/catalogue.h"
#include "archive/engine.h"
#include "archive/query.h"
#include "pagekit/application.h"
#include "pagekit/dialogs.h"
#include "resolver/DB2List.h"
#include "resolver/params.h"
#include "trees/trees.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dv {

namespace {

// Turns the text in a function editor into an answer shown in the panel below it. A click on the
// button leads to testFunction, which answers link lists at once, while a query first needs a
// client and then runs through the window's shared value resolver with its parameter handlers
// swapped for the duration. Both paths end in showTestAnswer, which picks the grid or the plain
// text box by the kind of answer. The two separators here split a table answer into cells and
// rows.
const QString kTab = QStringLiteral("%TAB%");
const QString kCr = QStringLiteral("%CR%");

// Asks for the client to test for: picked from the list, or found by typing its key.
std::optional<qint64> pickClient(QWidget* parent, archive::Connection& db)
{
    // Rows whose Client column is not 1 are skipped, so every key this function returns belonged
    // to a client when the list was read.
    archive::Query rows(db);
    rows.setSql(QString::fromLatin1(archive::SqlSelectClients));
    rows.open();
    QList<QPair<QString, qint64>> clients;
    for (rows.first(); !rows.eof(); rows.next())
        if (rows.field(QStringLiteral("Client")).asInteger() == 1)
            clients.append({rows.field(QStringLiteral("Name")).asString(),
                            rows.field(QStringLiteral("ID")).asInteger()});
    // Raised before the dialog is built, so the list below has at least one row and row 0 can be
    // selected.
    if (clients.isEmpty())
        throw dv::Error(QStringLiteral("The archive holds no client to test the query for."));
    // Sort before the list is filled: row i of the list must stay entry i of clients, because both
    // the key search and the returned key index clients by row.
    std::sort(clients.begin(), clients.end(),
              [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });

    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("TestClient"));
    dialog.setWindowTitle(QStringLiteral("Test for a client"));
    auto* caption = new QLabel(
        QStringLiteral("No client is selected on the Documents page. Test for the client:"), &dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("TestClientList"));
    for (const auto& [name, key] : clients)
        list->addItem(QStringLiteral("%1 (%2)").arg(name).arg(key));
    list->setCurrentRow(0);
    auto* keyLabel = new QLabel(QStringLiteral("Key:"), &dialog);
    auto* key = new QLineEdit(&dialog);
    key->setObjectName(QStringLiteral("TestClientKey"));
    keyLabel->setBuddy(key);
    // Only a whole key matches, apart from blanks around it: with keys 1 and 12, typing "12"
    // selects 1 and then 12. Text that matches no key leaves the selection where it was. The
    // captured locals outlive the connection's use because the dialog runs to its end inside this
    // function.
    QObject::connect(key, &QLineEdit::textChanged, list, [&](const QString& text) {
        for (int i = 0; i < clients.size(); ++i)
            if (QString::number(clients[i].second) == text.trimmed())
                list->setCurrentRow(i);
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(keyLabel);
    keyRow->addWidget(key, 1);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(caption);
    layout->addWidget(list, 1);
    layout->addLayout(keyRow);
    layout->addWidget(buttons);
    dialog.resize(360, 400);
    if (Ui::execDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    // The answer comes from the selected row, not from the key box; no selected row counts as a
    // cancel.
    const int row = list->currentRow();
    if (row < 0 || row >= clients.size())
        return std::nullopt;
    return clients[row].second;
}

QString countText(qsizetype n, const char* one, const char* many)
{
    return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : many);
}

// What the answer is, after what it is for when that is said.
QString kindText(const QString& about, const QString& phrase)
{
    // With about "For Ann (7): " and phrase "a value." this gives "For Ann (7): a value."; without
    // about the phrase opens the sentence itself and becomes "A value."
    if (!about.isEmpty())
        return about + phrase;
    return phrase.left(1).toUpper() + phrase.mid(1);
}

} // namespace

// Needs e.text and e.testPanel to be set already: the first is connected here, the second receives
// the layout.
void DatabasePage::buildTestPanel(FunctionEditors& e, QWidget* owner)
{
    const QString prefix = e.queries ? QStringLiteral("Query") : QStringLiteral("Link");
    e.test = new QPushButton(QStringLiteral("&Test"), owner);
    e.test->setObjectName(prefix + QStringLiteral("TestCmd"));
    e.test->setToolTip(e.queries ? QStringLiteral("Runs the query as shown for a client, without saving it")
                                 : QStringLiteral("Shows the answer the link list gives a document"));
    e.test->setEnabled(false);
    e.testKind = new QLabel(owner);
    e.testKind->setObjectName(prefix + QStringLiteral("TestKind"));
    e.testKind->setWordWrap(true);
    e.testKind->setTextInteractionFlags(Qt::TextSelectableByMouse);
    e.testValue = new QPlainTextEdit(owner);
    e.testValue->setObjectName(prefix + QStringLiteral("TestValue"));
    e.testValue->setReadOnly(true);
    e.testGrid = new QTableWidget(owner);
    e.testGrid->setObjectName(prefix + QStringLiteral("TestGrid"));
    e.testGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    e.testGrid->horizontalHeader()->setStretchLastSection(true);
    // The text box and the grid share the panel; both start hidden and an answer shows one of
    // them.
    e.testValue->hide();
    e.testGrid->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(e.test);
    top->addWidget(e.testKind, 1);
    auto* layout = new QVBoxLayout(e.testPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(e.testValue, 1);
    layout->addWidget(e.testGrid, 1);

    // testFunction can throw, for instance when there is no client to pick, and an exception must
    // not leave a Qt slot, hence runGuarded. The lambdas hold e by reference, so it must be an
    // object that lives as long as the page, not a temporary copy.
    connect(e.test, &QPushButton::clicked, this, [this, &e] { runGuarded([&] { testFunction(e); }); });
    connect(e.text, &QPlainTextEdit::textChanged, this, [this, &e] { updateTestCmd(e); });
}

// Enabled only for a selected node of this editor's own kind with Dir 0 and text that is more than
// white space. testFunction relies on this state as its precondition.
void DatabasePage::updateTestCmd(FunctionEditors& e)
{
    const QTreeWidgetItem* node = selectedNode();
    const TTreeDBData* record = dbRecord(node);
    const int item = e.queries ? QueryImage : LinkImage;
    e.test->setEnabled(record && record->Dir == 0 && nodeImage(node) == item &&
                       !e.text->toPlainText().trimmed().isEmpty());
}

void DatabasePage::clearTest(FunctionEditors& e)
{
    e.testKind->clear();
    e.testValue->clear();
    e.testValue->hide();
    // Clearing a QTableWidget drops its items and headers but keeps its dimensions, so the counts
    // are set to 0 separately.
    e.testGrid->clear();
    e.testGrid->setRowCount(0);
    e.testGrid->setColumnCount(0);
    e.testGrid->hide();
    updateTestCmd(e);
}

std::optional<resolver::ClientRow> DatabasePage::testClient()
{
    archive::Connection& db = host().connection();
    bool numeric = false;
    // The flag tells a missing or non-numeric ID from a real number; without it both would be
    // looked up as key 0.
    const qint64 shown = host().paramsBefore().value(QStringLiteral("ID")).toLongLong(&numeric);
    if (numeric) {
        const std::optional<resolver::ClientRow> row = resolver::findClient(db, shown);
        // A key that is not found, or whose row is not a client, falls through to the picker.
        if (row && row->client)
            return row;
    }
    const std::optional<qint64> picked = pickClient(this, db);
    if (!picked)
        return std::nullopt;
    return resolver::findClient(db, *picked);
}

void DatabasePage::testFunction(FunctionEditors& e)
{
    // Brings the button up to date first, since the selection may have changed after the last text
    // change.
    updateTestCmd(e);
    if (!e.test->isEnabled())
        return;
    const QString text = e.text->toPlainText();
    if (!e.queries) {
        showTestAnswer(e, QString(), resolver::linksAnswer(text), resolver::KindLinks);
        return;
    }
    QString about;
    resolver::TDB2List::Answer answer;
    {
        // Leaving the picker returns before clearTest, so the previous answer stays on show.
        const std::optional<resolver::ClientRow> client = testClient();
        if (!client)
            return;
        about = QStringLiteral("For %1 (%2): ").arg(client->name).arg(client->id);
        // The parameters a document made for this client gets, asked for by the one resolver of the
        // window; its own handlers come back when the test ends.
        resolver::ResolverParams params;
        resolver::setUpForClient(params, host().connection(), client->id);
        resolver::TDB2List& resolver = host().valueResolver();
        // Keeps the resolver's current handlers and puts them back on every way out of the block,
        // exceptions included. It must be created before params.attach, or it would save the
        // test's handlers, and declared after params, so that it is destroyed first and the
        // resolver is off params before params goes.
        struct Handlers
        {
            resolver::TDB2List& resolver;
            resolver::TGetParamEvent before = resolver.OnGetParamBefore();
            resolver::TGetParamEvent after = resolver.OnGetParamAfter();
            ~Handlers()
            {
                resolver.SetOnGetParamBefore(std::move(before));
                resolver.SetOnGetParamAfter(std::move(after));
            }
        } handlers{resolver};
        params.attach(resolver);
        // The failure branch below fills the text box itself without showTestAnswer, so a grid
        // left from an earlier table must be hidden here.
        clearTest(e);
        try {
            answer = resolver.testQuery(text);
        } catch (const dv::Error& error) {
            e.testKind->setText(kindText(about, QStringLiteral("the query failed.")));
            e.testValue->setPlainText(error.message());
            e.testValue->show();
            return;
        }
    }
    showTestAnswer(e, about, answer.value, answer.kind);
}

void DatabasePage::showTestAnswer(FunctionEditors& e, const QString& about, const QString& value, int kind)
{
    clearTest(e);
    if (kind == resolver::KindTable) {
        const QStringList rows = value.split(kCr);
        // The widest row sets the column count. "a%TAB%b%CR%c" gives two rows and two columns,
        // with the last cell of the second row left without an item. An empty value still gives
        // one row and one column.
        int columns = 1;
        for (const QString& row : rows)
            columns = qMax(columns, int(row.count(kTab)) + 1);
        e.testGrid->setRowCount(int(rows.size()));
        e.testGrid->setColumnCount(columns);
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList cells = rows[r].split(kTab);
            for (int c = 0; c < cells.size(); ++c)
                e.testGrid->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
        e.testGrid->show();
        e.testKind->setText(kindText(
            about, QStringLiteral("a table of %1 and %2.")
                       .arg(countText(rows.size(), "row", "rows"), countText(columns, "column", "columns"))));
        return;
    }
    e.testValue->setPlainText(value);
    e.testValue->show();
    if (kind == resolver::KindLinks) {
        // Empty parts don't count: "a;;b;" is reported as 2 entries.
        const qsizetype entries = value.split(u';', Qt::SkipEmptyParts).size();
        e.testKind->setText(
            kindText(about, QStringLiteral("links, %1.").arg(countText(entries, "entry", "entries"))));
    } else {
        e.testKind->setText(kindText(about, value.isEmpty() ? QStringLiteral("an empty value.")
                                                            : QStringLiteral("a value.")));
    }
}

} // namespace dv
