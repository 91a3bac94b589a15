#pragma once

// The filter boxes under the trees ("Filter"): nothing applies until Enter.

#include "trees/treeops.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <functional>

namespace dv {

// Binds one filter control to its tree. The plain edits (EDocFilter, ETemplateFilter, EFieldFilter)
// filter by name; the client tree's combo box (EClientFilter) also lists the "$" queries, and an
// entry picked from that list filters by its query.
class TreeFilterControl : public QObject
{
    Q_OBJECT
public:
    // rebuild rebuilds the tree as its page does (BuildTreeClients, BuildTreeDocuments, ...).
    TreeFilterControl(QLineEdit* control, QTreeWidget* tree, std::function<void()> rebuild);
    TreeFilterControl(QComboBox* control, QTreeWidget* tree, std::function<void()> rebuild);

    // Runs a filter query through the value resolver (the combo box only).
    void setQueryRunner(FilterQueryRunner runner) { m_runQuery = std::move(runner); }
    // Called when a filter leaves the tree empty; the page appends "Name not found." to its status.
    void setNotFoundReport(std::function<void()> report) { m_reportNotFound = std::move(report); }
    // Runs what a key starts (a rebuild may fail) inside the page's error display; an error must not
    // unwind through the toolkit's key handling.
    void setGuard(std::function<void(const std::function<void()>&)> guard) { m_guard = std::move(guard); }

    // The combo box's list: one entry per stored query named "$…", showing the name without its
    // first character and keeping the query's key.
    void clearFilterQueries();
    void addFilterQuery(const QString& fieldName, qint64 key);
    // The key of the entry picked from the list, when the text was not typed since; -1 otherwise.
    qint64 pickedQueryKey() const;

    QString text() const;

    // Rebuilds the tree and applies the control's text.
    void EClientFilterChange();
    // The controls' key handler: Enter applies the filter. True when the key was handled.
    bool EFilterKeyDown(int key);

    QTreeWidget* tree() const { return m_tree; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QLineEdit* edit);

    QPointer<QLineEdit> m_edit;  // the control, or the combo box's edit
    QPointer<QComboBox> m_combo; // the combo box, when the control is one
    std::function<void(const std::function<void()>&)> m_guard;
    QPointer<QTreeWidget> m_tree;
    std::function<void()> m_rebuild;
    FilterQueryRunner m_runQuery;
    std::function<void()> m_reportNotFound;
    bool m_entryPicked = false;
};

} // namespace dv
