/*
 * Builds one editor row per profile field, loads a client's values into the rows and saves or
 * drops their changes. BuildDBCrid creates the rows and hooks their editors to the sheet's event
 * filter; from then on a change in a row sets the modified flag and disables the frozen panels
 * until Save or Cancel. Loading and saving run under watchingDesign, which on an archive error
 * compares the rows with the archive's present fields. If they differ, the sheet is rebuilt from
 * m_params, pending edits are carried over by field key and DesignChanged is raised.
 */
#include "clients/datasheet/datasheet.h"

#include "archive/catalogue.h"
#include "archive/query.h"
#include "common/error.h"
#include "pagekit/application.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace dv {

namespace {

// Where each field's column is: its key, its table, its name.
const char* const kSqlSelectFieldPlaces = "SELECT Fields.ID_Field,Tables.Table_Name,Fields.Field_Name FROM "
                                          "Fields,Tables WHERE Fields.ID_Table=Tables.ID_Table";

// Suspends repainting of a window until the rebuild is done; nests.
class RepaintPause
{
public:
    // The earlier state is remembered so that an inner pause, such as BuildDBCrid's during a
    // rebuild started by LoadValue, does not switch repainting on before the outer one ends.
    explicit RepaintPause(QWidget* w) : m_widget(w), m_was(w->updatesEnabled())
    {
        w->setUpdatesEnabled(false);
    }
    ~RepaintPause()
    {
        if (m_was)
            m_widget->setUpdatesEnabled(true);
    }

private:
    QWidget* m_widget;
    bool m_was;
};

qint64 keyFrom(const QString& text, const char* what)
{
    bool ok = false;
    const qint64 key = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw Error(QStringLiteral("'%1' is no %2 key.").arg(text, QString::fromLatin1(what)));
    return key;
}

} // namespace

TDataSheet::TDataSheet(archive::Connection& db, QWidget* parent) : QScrollArea(parent), m_db(db)
{
    setObjectName(QStringLiteral("ClientScroll"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    m_container = new QWidget;
    m_container->setObjectName(QStringLiteral("ClientScrollRows"));
    auto* rows = new QVBoxLayout(m_container);
    rows->setContentsMargins(0, 0, 0, 0);
    // Neighbouring panels are one pixel apart, so a row moves by its height plus one.
    rows->setSpacing(1);
    rows->addStretch();
    setWidget(m_container);
}

TDataSheet::~TDataSheet()
{
    // Rows go while the members and the scroll area still exist, since disposing of them uses
    // both.
    DisposeRows();
}

void TDataSheet::DisposeRows()
{
    // Cleared first, so an event reaching an editor during teardown finds no row in eventFilter.
    m_editorRows.clear();
    for (auto& row : m_rows) {
        row->SetOnModified(nullptr, nullptr);
        // A message of the row does not outlive it.
        row->clearRefusal();
        row.reset();
    }
    m_rows.clear();
}

void TDataSheet::BuildDBCrid(const StringList& paramsBefore)
{
    RepaintPause pause(this);
    DisposeRows();
    // Kept even when the sheet stays empty; a rebuild after a design change starts from this list.
    m_params.assign(paramsBefore);
    const QString client = paramsBefore.value(QStringLiteral("ID"));
    const QString profile = paramsBefore.value(QStringLiteral("ID_Profile"));
    if (client.isEmpty() || profile.isEmpty())
        return;
    const qint64 clientKey = keyFrom(client, "client");
    const qint64 profileKey = keyFrom(profile, "profile");

    archive::Query fields(m_db);
    fields.setSql(QString::fromLatin1(archive::SqlSelectProfileFields));
    fields.setParam(QStringLiteral("ID_Profile"), profileKey);
    fields.open();
    auto* rows = static_cast<QVBoxLayout*>(m_container->layout());
    m_rows.reserve(size_t(fields.recordCount()));
    // Descending order, each new panel on top: the sheet reads ascending from the top.
    for (fields.first(); !fields.eof(); fields.next()) {
        // With fields arriving as C, B, A, inserting each at index 0 shows A, B, C above the
        // stretch, while m_rows stays C, B, A.
        auto row = std::make_unique<TMyGrid>(m_db, m_texts);
        row->SetProfileID(QString::number(profileKey));
        row->SetFieldID(fields.field(QStringLiteral("ID_Field")).asString());
        row->SetLinkFieldID(fields.field(QStringLiteral("ID_FieldLink")).asInteger());
        row->SetTableName(fields.field(QStringLiteral("Table_Name")).asString());
        row->SetFieldName(fields.field(QStringLiteral("Field_Name")).asString());
        row->SetTitle(fields.field(QStringLiteral("Title")).asString());
        row->LoadValue(clientKey);
        // Hooked up only after LoadValue, so filling a new row cannot mark the sheet as modified.
        row->SetOnModified([this](TMyGrid* sender) { DBNameInfoChange(sender); }, this);
        attachRow(row.get());
        rows->insertWidget(0, row->panel());
        m_rows.push_back(std::move(row));
    }
    restoreTabOrder();
}

void TDataSheet::LoadValue(qint64 clientKey)
{
    RepaintPause pause(this);
    // Set before the rows load: if loading uncovers a design change, the rebuild must use the new
    // client, not the previous one.
    m_params.setValue(QStringLiteral("ID"), QString::number(clientKey));
    watchingDesign([&] {
        for (auto& row : m_rows)
            row->LoadValue(clientKey);
    });
}

// Tells an archive error caused by a changed design from any other. ArchiveBusy passes straight
// through without a comparison; another DbError is raised unchanged when the rows still match the
// archive.
void TDataSheet::watchingDesign(const std::function<void()>& step)
{
    try {
        step();
    } catch (const archive::ArchiveBusy&) {
        throw;
    } catch (const archive::DbError&) {
        if (!designChanged())
            throw;
        rebuildAfterDesignChange();
    }
}

// Compares each row with the archive in two stages: first the table and column name recorded for
// its field key, then the column's actual type in that table. Names are compared without regard to
// case, so a respelling such as NAME for Name is no change. A sheet without rows never counts as
// changed.
bool TDataSheet::designChanged()
{
    const archive::RowSet fields = m_db.select(QString::fromLatin1(kSqlSelectFieldPlaces));
    QHash<QString, QPair<QString, QString>> places; // field key: table, column
    for (int r = 0; r < fields.rowCount(); ++r)
        places.insert(fields.at(r, 0).toString(), {fields.at(r, 1).toString(), fields.at(r, 2).toString()});
    QHash<QString, QVector<archive::Column>> columns;
    for (const auto& row : m_rows) {
        const auto place = places.constFind(row->FieldID());
        if (place == places.constEnd() || place->first.compare(row->TableName(), Qt::CaseInsensitive) != 0 ||
            place->second.compare(row->FieldName(), Qt::CaseInsensitive) != 0)
            return true;
        // Column lists are cached per table, so ten rows of one table cost one tableColumns call.
        if (!columns.contains(place->first))
            columns.insert(place->first, m_db.tableColumns(place->first));
        const QVector<archive::Column>& in = columns[place->first];
        const auto column = std::find_if(in.begin(), in.end(), [&](const archive::Column& c) {
            return c.name.compare(place->second, Qt::CaseInsensitive) == 0;
        });
        if (column == in.end() || column->type != row->FieldType())
            return true;
    }
    return false;
}

// Pending edits are copied out first because BuildDBCrid destroys the rows holding them. They are
// then entered into the new rows' editors, which still leaves them unsaved. The function always
// ends by throwing, so nothing after a call to it runs.
void TDataSheet::rebuildAfterDesignChange()
{
    // Which editor holds a row's value: a change carries over only to an editor of the same kind.
    const auto editorKind = [](const TMyGrid& r) {
        const QWidget* editor = r.valueEditor();
        return editor == r.EBool ? 0 : editor == r.EMemo ? 1 : editor == r.CString ? 2 : 3;
    };
    struct Pending
    {
        QString field;
        QString title;
        bool titleModified = false;
        bool valueModified = false;
        int editor = 0;
        QString text;
        bool checked = false;
    };
    QList<Pending> pending;
    // Screen order makes the message list lost changes from top to bottom.
    for (const TMyGrid* row : rowsOnScreen()) {
        if (row->ValueModified() || row->TitleModified())
            pending.append({row->FieldID(), row->EName->text(), row->TitleModified(), row->ValueModified(),
                            editorKind(*row), row->valueText(), row->EBool->isChecked()});
    }

    // A copy, because BuildDBCrid assigns its argument to m_params and would otherwise be handed
    // that same list.
    const StringList params = m_params;
    BuildDBCrid(params);
    QStringList lost;
    int kept = 0;
    for (const Pending& p : pending) {
        TMyGrid* row = nullptr;
        for (const auto& r : m_rows)
            if (r->FieldID() == p.field)
                row = r.get();
        // The editor kind matters only for a changed value: a title edit survives a change from
        // text to memo. If the value cannot be carried over, the title edit of that row is dropped
        // with it.
        if (!row || (p.valueModified && editorKind(*row) != p.editor)) {
            lost << (p.valueModified ? QStringLiteral("%1 \"%2\"").arg(p.title, p.text) : p.title);
            continue;
        }
        if (p.titleModified)
            row->EName->setText(p.title);
        if (p.valueModified) {
            if (p.editor == 0) {
                row->EBool->setChecked(p.checked);
                // setChecked does not emit clicked, so the signal is sent by hand to reach
                // whatever listens for a user's click.
                Q_EMIT row->EBool->clicked(p.checked);
            } else if (p.editor == 1) {
                row->EMemo->setPlainText(p.text);
            } else if (p.editor == 2) {
                row->CString->setEditText(p.text);
            } else {
                row->EString->setText(p.text);
            }
        }
        ++kept;
    }
    // Set from the outcome: with three pending changes and one lost, kept is 2, so the sheet stays
    // modified and the panels frozen. With none kept, the panels are released.
    m_sheetModified = kept > 0;
    enableFrozenPanels(kept == 0);
    QString message =
        QStringLiteral("The design of the archive was changed by another program while the data "
                       "sheet showed it, so the data sheet has been read again as the archive has "
                       "it now.");
    if (kept > 0)
        message += QStringLiteral(" Your changes are kept: check them and press Save again.");
    if (!lost.isEmpty())
        message +=
            QStringLiteral(" These changes could not be kept, as their fields are gone or hold another type "
                           "now: %1.")
                .arg(lost.join(QStringLiteral(", ")));
    throw DesignChanged(message);
}

// Reads the order from the layout, not from m_rows, so it holds after panels have been moved. The
// stretch has no widget and is skipped.
QList<TMyGrid*> TDataSheet::rowsOnScreen() const
{
    QHash<QWidget*, TMyGrid*> byPanel;
    for (const auto& row : m_rows)
        byPanel.insert(row->panel(), row.get());
    QList<TMyGrid*> out;
    const QLayout* rows = m_container->layout();
    for (int i = 0; i < rows->count(); ++i)
        if (TMyGrid* row = byPanel.value(rows->itemAt(i)->widget()))
            out.append(row);
    return out;
}

// Registers every widget that can receive the events itself: a memo gets mouse events on its
// viewport, an editable combo box on its line edit. CString must already be editable here, or
// lineEdit() is null.
void TDataSheet::attachRow(TMyGrid* row)
{
    for (QObject* editor :
         {static_cast<QObject*>(row->EString), static_cast<QObject*>(row->EBool),
          static_cast<QObject*>(row->EMemo), static_cast<QObject*>(row->EMemo->viewport()),
          static_cast<QObject*>(row->CString), static_cast<QObject*>(row->CString->lineEdit())}) {
        m_editorRows.insert(editor, row);
        editor->installEventFilter(this);
    }
    connect(row, &TMyGrid::orderChanged, this, [this] { restoreTabOrder(); });
    connect(row, &TMyGrid::statusMessage, this, &TDataSheet::statusMessage);
}

// Links each stop to the next across row borders: stops a1, a2 in one row and b1 below give a1 to
// a2, then a2 to b1. Without it, Tab would tend to follow creation order, which runs from the
// bottom up.
void TDataSheet::restoreTabOrder()
{
    QWidget* previous = nullptr;
    for (TMyGrid* row : rowsOnScreen()) {
        for (QWidget* stop : row->tabStops()) {
            if (previous)
                QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

// Held as QPointer, so a panel destroyed before the sheet reads as null and is skipped.
void TDataSheet::setFrozenPanels(const QList<QWidget*>& panels)
{
    m_frozenPanels.clear();
    for (QWidget* w : panels)
        m_frozenPanels.append(w);
}

void TDataSheet::enableFrozenPanels(bool enabled)
{
    for (const auto& w : m_frozenPanels)
        if (w)
            w->setEnabled(enabled);
}

void TDataSheet::DBNameInfoChange(TMyGrid*)
{
    // Set before the signal, so a listener asking SheetModified gets true.
    m_sheetModified = true;
    enableFrozenPanels(false);
    Q_EMIT sheetModified();
}

// Works without a name dataset too: the text then goes out through the signal alone. Unlike
// DBNameInfoChange, it leaves the frozen panels as they are.
void TDataSheet::DBNameInfoDblClick(TMyGrid* Sender)
{
    m_sheetModified = true;
    const QString text = Sender->valueText();
    if (m_nameDataset) {
        if (m_nameDataset->state() != archive::SharedDataset::Edit)
            m_nameDataset->edit();
        m_nameDataset->setFieldValue(QStringLiteral("Name"), text);
    }
    Q_EMIT nameFromValue(text);
}

bool TDataSheet::MyGridKeyDown(TMyGrid* Sender, QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    // The next tab stop, found as Tab finds it.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // sendEvent delivers at once, so an event on the stack will do. The Tab passes through
    // eventFilter again, but MyGridKeyDown ignores it, so there is no recursion.
    QCoreApplication::sendEvent(Sender->valueEditor(), &tab);
    return true;
}

void TDataSheet::saveStep(TMyGrid* row, const std::function<void()>& step)
{
    try {
        step();
    } catch (...) {
        // The change stays pending and the panels frozen, so Save can be repeated or Cancel pressed.
        DBNameInfoChange(row);
        throw;
    }
}

void TDataSheet::SaveChanges()
{
    // Nothing is written to a field another program moved: a value could land in the wrong one.
    if (designChanged())
        rebuildAfterDesignChange();
    // The check above covers changes made before Save; this wrapper covers one that makes a write
    // fail midway.
    watchingDesign([this] { saveRows(); });
}

// Two passes: all changed values are read before any row is written. If the second of two changed
// rows holds a value its field refuses, the first is not written either. The flag and the panels
// are reset only when both passes succeed.
void TDataSheet::saveRows()
{
    for (auto& row : m_rows)
        if (row->ValueModified())
            saveStep(row.get(), [&] { row->ReadValue(); });
    for (auto& row : m_rows)
        if (row->ValueModified() || row->TitleModified())
            saveStep(row.get(), [&] { row->SaveChanges(); });
    m_sheetModified = false;
    enableFrozenPanels(true);
}

void TDataSheet::CancelChanges()
{
    for (auto& row : m_rows)
        if (row->ValueModified() || row->TitleModified())
            row->CancelChanges();
    // Reset even when no row was modified, as a double-click on a value sets the flag by itself.
    m_sheetModified = false;
    enableFrozenPanels(true);
}

bool TDataSheet::eventFilter(QObject* watched, QEvent* event)
{
    TMyGrid* row = m_editorRows.value(watched);
    // Objects other than row editors, such as the scrolled container, are left to QScrollArea,
    // which relies on its own filter to follow the container's size.
    if (!row)
        return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        // Setting the name may raise an archive error, and exceptions must not travel through Qt's
        // event dispatch. The double-click then still reaches the editor.
        runGuarded([&] { DBNameInfoDblClick(row); });
        break;
    case QEvent::KeyPress:
        // The value edit's keys; the memo keeps Enter for its line breaks.
        if (watched == row->EString || watched == row->EBool)
            return MyGridKeyDown(row, static_cast<QKeyEvent*>(event));
        break;
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace dv
