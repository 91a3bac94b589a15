#include "trees/treefilter.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>

namespace dv {

TreeFilterControl::TreeFilterControl(QLineEdit* control, QTreeWidget* tree, std::function<void()> rebuild)
    : QObject(control), m_tree(tree), m_rebuild(std::move(rebuild))
{
    watch(control);
}

TreeFilterControl::TreeFilterControl(QComboBox* control, QTreeWidget* tree, std::function<void()> rebuild)
    : QObject(control), m_combo(control), m_tree(tree), m_rebuild(std::move(rebuild))
{
    control->setEditable(true);
    // Typed text stays as typed: no completion into an entry, no entry made from it on Enter.
    control->setInsertPolicy(QComboBox::NoInsert);
    control->setCompleter(nullptr);
    watch(control->lineEdit());
    // The keyboard focus of an editable combo box is the box itself, which hands keys on to its edit
    // past the edit's event filters: Enter is caught on the box as well.
    control->installEventFilter(this);
    connect(control, &QComboBox::activated, this, [this](int index) { m_entryPicked = index >= 0; });
}

void TreeFilterControl::watch(QLineEdit* edit)
{
    m_edit = edit;
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, [this] { m_entryPicked = false; });
}

void TreeFilterControl::clearFilterQueries()
{
    if (!m_combo)
        return;
    const QString typed = m_edit->text();
    m_combo->clear();
    m_combo->setEditText(typed);
    m_entryPicked = false;
}

void TreeFilterControl::addFilterQuery(const QString& fieldName, qint64 key)
{
    if (!m_combo)
        return;
    // Adding to an empty list would pick the first entry and show it in the box.
    const QString typed = m_edit->text();
    const int current = m_combo->currentIndex();
    m_combo->addItem(fieldName.mid(1), key);
    if (current < 0) {
        m_combo->setCurrentIndex(-1);
        m_combo->setEditText(typed);
    }
}

qint64 TreeFilterControl::pickedQueryKey() const
{
    if (!m_combo || !m_entryPicked || m_combo->currentIndex() < 0)
        return -1;
    return m_combo->itemData(m_combo->currentIndex()).toLongLong();
}

QString TreeFilterControl::text() const
{
    return m_edit ? m_edit->text() : QString();
}

void TreeFilterControl::EClientFilterChange()
{
    if (!m_tree)
        return;
    const QString filter = text();
    const bool byQuery = m_combo && m_entryPicked && m_combo->currentIndex() >= 0;
    const qint64 key = pickedQueryKey();
    if (m_rebuild)
        m_rebuild();
    if (filter.isEmpty())
        return;
    const bool left = byQuery ? FilterTreeByQuery(m_tree, key, m_runQuery) : FilterTreeByName(m_tree, filter);
    if (!left && m_reportNotFound)
        m_reportNotFound();
}

bool TreeFilterControl::EFilterKeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    EClientFilterChange();
    return true;
}

bool TreeFilterControl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enterOnBox = watched == m_combo && (key == Qt::Key_Return || key == Qt::Key_Enter);
    if (watched == m_edit || enterOnBox) {
        bool consumed = false;
        const auto run = [&] { consumed = EFilterKeyDown(key); };
        if (m_guard)
            m_guard(run);
        else
            run();
        return consumed;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace dv
