// The profile panel of TabFields: the list of profiles, which of them hold the selected field, and
// the profiles added, renamed and removed there; all of it saved with the field.

#include "designer/databasepage.h"

#include "archive/catalogue.h"
#include "archive/engine.h"
#include "common/stringlist.h"
#include "designer/designwidgets.h"
#include "designer/steps/profiles.h"
#include "pagekit/application.h"
#include "trees/treeview.h"

#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace dv {

namespace {

// The profile's key travels with its list row in UserRole, so rows can be matched to the snapshot
// whatever their caption or position.
qint64 keyOf(const QListWidgetItem* item)
{
    return item->data(Qt::UserRole).toLongLong();
}

// The list's keys reach the page before the list sees them.
class ListKeys : public QObject
{
public:
    ListKeys(QObject* parent, std::function<bool(int)> handle) : QObject(parent), m_handle(std::move(handle))
    {
    }

protected:
    // Returning true ends the event here, so the list does not act on a key the page has taken. A
    // false from the handler sends the key on to the list's own navigation.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && m_handle(static_cast<QKeyEvent*>(event)->key()))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(int)> m_handle;
};

} // namespace

// Builds the widgets and actions first and connects them last, so nothing set during construction
// reaches the handlers. The box is returned without a parent; the caller has to place it.
QGroupBox* DatabasePage::buildProfilePanel()
{
    ProfileName = new QLineEdit;
    ProfileName->setObjectName(QStringLiteral("ProfileName"));
    ListProfiles = new QListWidget;
    ListProfiles->setObjectName(QStringLiteral("ListProfiles"));
    ListProfiles->setProperty("Tag", int(MarkProfiles));

    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("PanelProfile"));
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(1);
    const struct
    {
        QAction** action;
        const char* name;
        const char* button;
        const char* caption;
        void (DatabasePage::*run)();
    } actions[] = {
        {&ProfileAdd, "ProfileAdd", "SProfileAdd", "Add", &DatabasePage::ProfileAddExecute},
        {&ProfileDel, "ProfileDel", "SProfileDel", "Delete", &DatabasePage::ProfileDelExecute},
        {&ProfileChk, "ProfileChk", "SProfileChk", "Tick", &DatabasePage::ProfileChkExecute},
    };
    for (const auto& a : actions) {
        *a.action = new QAction(QString::fromLatin1(a.caption), this);
        (*a.action)->setObjectName(QLatin1String(a.name));
        // run is copied into the lambda because the actions array is gone once this method
        // returns, while the connection lives on.
        connect(*a.action, &QAction::triggered, this,
                [this, run = a.run] { runGuarded([&] { (this->*run)(); }); });
        auto* button = new QToolButton;
        button->setObjectName(QLatin1String(a.button));
        button->setDefaultAction(*a.action);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button, 1);
    }

    auto* box = new QGroupBox(QStringLiteral("Profiles"));
    box->setObjectName(QStringLiteral("GBProfiles"));
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(designwidgets::group(QStringLiteral("Name"), nullptr, ProfileName));
    layout->addWidget(ListProfiles, 1);
    layout->addWidget(panel);

    // itemChanged fires for a new text or new item data as well as for a tick. Code that changes
    // items itself therefore sets Updating first, or the change would count as the user's click.
    connect(ListProfiles, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { runGuarded([&] { ListProfilesClickCheck(item); }); });
    connect(ListProfiles, &QListWidget::currentRowChanged, this, [this] { ListProfilesClick(); });
    connect(ProfileName, &QLineEdit::textChanged, this,
            [this] { runGuarded([this] { ProfileNameChange(); }); });
    runOnEnter(ProfileName, [this] { ListProfiles->setFocus(); });
    ListProfiles->installEventFilter(
        new ListKeys(this, [this](int key) { return ListProfilesKeyDown(key); }));
    return box;
}

// Reads the profiles into ListProfilesOld, the snapshot that applyProfiles later compares the list
// with, and lets cancelProfiles draw it. "All" is put in first and so becomes row 0, which the
// delete and save code count on.
void DatabasePage::BuildListProfiles(qint64 field)
{
    QScopedValueRollback<bool> updating(host().Updating, true);
    ListProfilesOld.clear();
    ListProfiles->clear();
    archive::Connection& db = host().connection();
    ListProfilesOld.append({design::kProfileAll, host().text(QStringLiteral("ProfileAll")), false});
    const archive::RowSet profiles = db.select(QString::fromLatin1(archive::SqlSelectProfiles));
    for (int p = 0; p < profiles.rowCount(); ++p) {
        const qint64 key = profiles.at(p, 0).toLongLong();
        // Rows without a positive key are left out; the entry for "All" was added above by hand.
        if (key > 0)
            ListProfilesOld.append({key, profiles.at(p, 1).toString(), false});
    }
    // Stays empty for a field without a positive key, so such a field starts with no profile
    // ticked from the archive.
    QSet<qint64> holding;
    if (field > 0) {
        archive::ParamList params;
        params.set(QStringLiteral("ID_Field"), field);
        const archive::RowSet orders =
            db.select(QString::fromLatin1(archive::SqlSelectFieldProfiles), params);
        for (int o = 0; o < orders.rowCount(); ++o)
            holding.insert(orders.at(o, 0).toLongLong());
    }
    for (ProfileItem& p : ListProfilesOld)
        p.ticked = holding.contains(p.key);
    cancelProfiles();
}

// The list as the snapshot holds it, item 0 selected.
void DatabasePage::cancelProfiles()
{
    // The rollback restores the value found on entry, so nesting is fine: called from
    // BuildListProfiles, Updating is still true after this method returns.
    QScopedValueRollback<bool> updating(host().Updating, true);
    ListProfiles->clear();
    for (const ProfileItem& p : ListProfilesOld) {
        auto* item = new QListWidgetItem(p.caption, ListProfiles);
        item->setData(Qt::UserRole, p.key);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(p.ticked ? Qt::Checked : Qt::Unchecked);
    }
    ListProfiles->setCurrentRow(0);
    // Called directly so that the name box and buttons match row 0 without depending on the
    // selection signal.
    ListProfilesClick();
}

// Brings the buttons, the name box and the stored ID_Profile in line with the current row. "All"
// can be neither deleted, toggled by the button nor renamed, hence the test on its key.
void DatabasePage::ListProfilesClick()
{
    QListWidgetItem* item = ListProfiles->currentItem();
    const bool other = item && keyOf(item) != design::kProfileAll;
    ProfileDel->setEnabled(other);
    ProfileChk->setEnabled(other);
    if (!item)
        return;
    // Without this, setText would come back through ProfileNameChange and could mark the field as
    // changed merely because another row was selected.
    QScopedValueRollback<bool> updating(host().Updating, true);
    ProfileName->setText(item->text());
    host().paramsBefore().setValue(QStringLiteral("ID_Profile"), QString::number(keyOf(item)));
    ProfileName->setEnabled(other);
}

void DatabasePage::ListProfilesClickCheck(QListWidgetItem* item)
{
    if (host().Updating)
        return;
    // "All" holds every field: its tick stays.
    if (keyOf(item) == design::kProfileAll) {
        // Setting the tick again raises itemChanged once more; Updating makes that second call
        // return at the top.
        QScopedValueRollback<bool> updating(host().Updating, true);
        item->setCheckState(Qt::Checked);
        return;
    }
    TablePropChange(ListProfiles);
}

void DatabasePage::ProfileNameChange()
{
    // While the list has the focus, a changed text comes from selecting a row, not from typing.
    // Code that wants its text treated as an edit must move the focus to ProfileName first.
    if (host().Updating || ListProfiles->hasFocus())
        return;
    QListWidgetItem* item = ListProfiles->currentItem();
    if (!item) {
        QScopedValueRollback<bool> updating(host().Updating, true);
        ProfileName->clear();
        return;
    }
    if (keyOf(item) == design::kProfileAll)
        return;
    {
        // The new caption raises itemChanged, which is held back here so that the change is
        // reported once, by the call below.
        QScopedValueRollback<bool> updating(host().Updating, true);
        item->setText(ProfileName->text());
    }
    TablePropChange(ListProfiles);
}

bool DatabasePage::ListProfilesKeyDown(int key)
{
    // Typing a letter or digit on the list starts a new name. Qt's key codes for letters are the
    // capitals, so pressing a replaces the name with "A" and puts the cursor behind it.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        if (!ProfileName->isEnabled())
            return false;
        // The focus has to move before the text is set: ProfileNameChange ignores changes while
        // the list has the focus, and the first character would not reach the item.
        ProfileName->setFocus();
        ProfileName->setText(QString(QChar(key)));
        ProfileName->setCursorPosition(1);
        return true;
    }
    // Down on the last row adds a profile: with 3 rows that is row 2. An empty list qualifies too,
    // since its current row and count - 1 are both -1.
    if ((key == Qt::Key_Down && ListProfiles->currentRow() == ListProfiles->count() - 1) ||
        key == Qt::Key_Insert) {
        runGuarded([this] { ProfileAddExecute(); });
        return true;
    }
    if (key == Qt::Key_Delete) {
        if (ProfileDel->isEnabled())
            runGuarded([this] { ProfileDelExecute(); });
        // The key counts as handled even when the button is disabled, so the list never sees
        // Delete.
        return true;
    }
    return false;
}

// Compares with the captions now in the list, so profiles added but not yet saved count as taken
// as well.
QString DatabasePage::MakeUniqueListName(const QString& base) const
{
    QStringList taken;
    for (int i = 0; i < ListProfiles->count(); ++i)
        taken << ListProfiles->item(i)->text();
    return designwidgets::uniqueName(base, taken);
}

// The new profile's key is drawn by the step that makes it, at Save.
void DatabasePage::ProfileAddExecute()
{
    ListProfiles->setFocus();
    {
        QScopedValueRollback<bool> updating(host().Updating, true);
        auto* item = new QListWidgetItem(MakeUniqueListName(host().text(QStringLiteral("ProfileCaption"))),
                                         ListProfiles);
        // The counter runs downwards, giving each unsaved row a key of its own. applyProfiles
        // recognises a new profile by its key being absent from the snapshot.
        item->setData(Qt::UserRole, m_nextNewProfile--);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        ListProfiles->setCurrentItem(item);
    }
    ListProfilesClick();
    TablePropChange(ListProfiles);
}

void DatabasePage::ProfileDelExecute()
{
    ListProfiles->setFocus();
    const int row = ListProfiles->currentRow();
    // Row 0 is "All" and -1 means no selection; neither can be removed.
    if (row <= 0)
        return;
    {
        QScopedValueRollback<bool> updating(host().Updating, true);
        // takeItem hands the item over to the caller, so it must be deleted here. The archive is
        // untouched until applyProfiles runs.
        delete ListProfiles->takeItem(row);
        // count() is already one less. Deleting row 3 of 4 gives min(3, 2) = 2, the new last row;
        // deleting row 1 selects the row that moved up into its place.
        ListProfiles->setCurrentRow(qMin(row, ListProfiles->count() - 1));
    }
    ListProfilesClick();
    TablePropChange(ListProfiles);
}

void DatabasePage::ProfileChkExecute()
{
    ListProfiles->setFocus();
    QListWidgetItem* item = ListProfiles->currentItem();
    if (!item || keyOf(item) == design::kProfileAll)
        return;
    {
        QScopedValueRollback<bool> updating(host().Updating, true);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    TablePropChange(ListProfiles);
}

// Carries the differences between list and snapshot into the archive and returns the real keys of
// new profiles by row. With a snapshot of All, 4, 7 and a list of All, 7, new, it adds the new
// one, returns it under row 2, and drops 4. The snapshot stays as it is until profilesSaved, so
// cancelProfiles can still go back to it.
QHash<int, qint64> DatabasePage::applyProfiles(qint64 field)
{
    archive::Connection& db = host().connection();
    QHash<int, qint64> added;
    QList<ProfileItem> left = ListProfilesOld;
    for (int i = 1; i < ListProfiles->count(); ++i) {
        const QListWidgetItem* item = ListProfiles->item(i);
        const qint64 key = keyOf(item);
        const bool ticked = item->checkState() == Qt::Checked;
        const auto old =
            std::find_if(left.begin(), left.end(), [key](const ProfileItem& p) { return p.key == key; });
        if (old == left.end()) {
            const qint64 made = design::addProfile(db, item->text());
            added.insert(i, made);
            if (ticked)
                design::setFieldInProfile(db, made, field, true);
            continue;
        }
        if (old->caption != item->text())
            design::renameProfile(db, key, item->text());
        if (old->ticked != ticked)
            design::setFieldInProfile(db, key, field, ticked);
        // What has been matched leaves the copy; what remains after the loop was deleted from the
        // list.
        left.erase(old);
    }
    // The loop above starts at row 1, so "All" is still among the leftovers and must be skipped.
    for (const ProfileItem& gone : left)
        if (gone.key != design::kProfileAll)
            design::dropProfile(db, gone.key);
    return added;
}

// Swaps the temporary keys for the real ones and makes the list the new snapshot. The hash goes by
// row number, so no row may be added, removed or moved between applyProfiles and this call.
void DatabasePage::profilesSaved(const QHash<int, qint64>& added)
{
    QScopedValueRollback<bool> updating(host().Updating, true);
    ListProfilesOld.clear();
    for (int i = 0; i < ListProfiles->count(); ++i) {
        QListWidgetItem* item = ListProfiles->item(i);
        if (added.contains(i))
            item->setData(Qt::UserRole, added.value(i));
        ListProfilesOld.append({keyOf(item), item->text(), item->checkState() == Qt::Checked});
    }
}

} // namespace dv
