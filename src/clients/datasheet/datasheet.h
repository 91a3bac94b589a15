#pragma once

// The client data sheet (ClientScroll): one TMyGrid row per field of the chosen profile, top to
// bottom in the profile's order, showing and editing the selected client's values. The client tab
// embeds it, builds it when the profile changes, points it at another client when the selection
// moves, and runs its Save and Cancel.

#include "archive/dataset.h"
#include "clients/datasheet/datasheetrow.h"
#include "common/stringlist.h"

#include <QPointer>
#include <QScrollArea>
#include <memory>
#include <vector>

namespace dv {

// Another program changed the design while the sheet showed it; the sheet has been read again.
class DesignChanged : public Error
{
public:
    using Error::Error;
};

class TDataSheet : public QScrollArea
{
    Q_OBJECT
public:
    explicit TDataSheet(archive::Connection& db, QWidget* parent = nullptr);
    ~TDataSheet() override;

    // The captions of the hidden labels NameYes and NameNo, for the rows built next.
    void setTexts(const TMyGrid::Texts& texts) { m_texts = texts; }

    // Disposes of all rows and builds the sheet for the "ID" and "ID_Profile" of the parameter
    // list; without either the sheet stays empty.
    void BuildDBCrid(const StringList& paramsBefore);
    // Every row reads and shows that client's value. When a field is no longer where its row reads
    // it (another program changed the design), the sheet is built again and DesignChanged raised.
    void LoadValue(qint64 clientKey);
    void DisposeRows();

    bool isEmpty() const { return m_rows.empty(); }
    int rowCount() const { return int(m_rows.size()); }
    // In creation order: the profile's last field first.
    TMyGrid* row(int i) const { return m_rows.at(size_t(i)).get(); }
    // As the sheet shows them, from the top.
    QList<TMyGrid*> rowsOnScreen() const;

    // Some row holds a change that Save or Cancel has not yet ended (also set by copying a value
    // into the name).
    bool SheetModified() const { return m_sheetModified; }
    void setSheetModified(bool modified) { m_sheetModified = modified; }

    // Writes every row with a changed value or title, clears SheetModified and enables the frozen
    // panels again. A changed value that its field cannot take stops Save before anything is written.
    // A failing row keeps its change, the sheet stays modified, and the error is raised. When another
    // program changed the design of a row's field, nothing more is written: the sheet is built
    // again, the changes are kept on the rows whose fields are still there, and DesignChanged names
    // those that could not be kept.
    void SaveChanges();
    // Drops every change and enables the frozen panels again.
    void CancelChanges();

    // The client tab's panels a change freezes until Save or Cancel (PanelGrid, GProfiles, GBName).
    void setFrozenPanels(const QList<QWidget*>& panels);
    // The main dataset whose Name a double-click on a value sets.
    void setNameDataset(archive::SharedDataset* dataset) { m_nameDataset = dataset; }

    // The rows' callback: the sheet is modified; the frozen panels are disabled.
    void DBNameInfoChange(TMyGrid* Sender);
    // A double-click on a row's value: the client's Name takes the value's text.
    void DBNameInfoDblClick(TMyGrid* Sender);
    // Enter in a row's value editor moves the focus to the next stop in tab order. True when handled.
    bool MyGridKeyDown(TMyGrid* Sender, QKeyEvent* event);

Q_SIGNALS:
    // DBNameInfoChange ran.
    void sheetModified();
    // DBNameInfoDblClick copied this text into the Name.
    void nameFromValue(const QString& text);
    // A row's message for the main window's status bar (a refused key, paste or number); empty
    // when that message is over.
    void statusMessage(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attachRow(TMyGrid* row);
    void restoreTabOrder();
    void enableFrozenPanels(bool enabled);
    // Runs a step of the row's Save; a failure leaves the change pending and is raised.
    void saveStep(TMyGrid* row, const std::function<void()>& step);
    void saveRows();
    // Runs step; when the engine fails because another program changed the design meanwhile, the
    // sheet is read again (rebuildAfterDesignChange).
    void watchingDesign(const std::function<void()>& step);
    // A row whose field was dropped, renamed or given another type, or whose table is gone, since the
    // sheet was built.
    bool designChanged();
    // Builds the sheet again for its client and profile, carries the pending changes over to the
    // rows of the same fields, and raises DesignChanged.
    [[noreturn]] void rebuildAfterDesignChange();

    archive::Connection& m_db;
    TMyGrid::Texts m_texts;
    QWidget* m_container = nullptr;
    std::vector<std::unique_ptr<TMyGrid>> m_rows;
    QHash<QObject*, TMyGrid*> m_editorRows;
    QList<QPointer<QWidget>> m_frozenPanels;
    QPointer<archive::SharedDataset> m_nameDataset;
    bool m_sheetModified = false;
    // What the sheet was built for.
    StringList m_params;
};

} // namespace dv
