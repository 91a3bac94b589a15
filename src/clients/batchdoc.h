#pragma once

// TBatchDoc, the "Make documents" dialog: "New documents" (the template picker and the name, here a
// pattern for every client's document) with the clients to make documents for (the folder of the
// client shown, or a filter query) and an optional folder for PDF files.

#include "clients/neudoc.h"

#include <optional>

class QComboBox;

namespace dv {

class TBatchDoc : public TNeuDoc
{
    Q_OBJECT
public:
    explicit TBatchDoc(QWidget* parent = nullptr);

    // The choices of the clients box: the folder (its key) first, then the filter queries.
    void addFolder(const QString& caption, qint64 folder);
    void addFilterQuery(const QString& caption, qint64 queryKey);
    // The folder's key, or nothing when a filter query is chosen.
    std::optional<qint64> chosenFolder() const;
    // The filter query's key, or nothing when the folder is chosen.
    std::optional<qint64> chosenQuery() const;
    // Empty for no PDF files.
    QString pdfFolder() const;

    QComboBox* clientsBox() const { return CBatchClients; }
    QLineEdit* pdfFolderEdit() const { return EPdfFolder; }
    QPushButton* browseButton() const { return BPdfFolder; }

    // "Browse...": the folder for the PDF files, by the program's file dialog.
    void BPdfFolderClick();

private:
    QComboBox* CBatchClients;
    QLineEdit* EPdfFolder;
    QPushButton* BPdfFolder;
};

} // namespace dv
