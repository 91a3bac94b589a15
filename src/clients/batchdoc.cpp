/*
 * Builds the dialog on top of TNeuDoc by inserting its own rows into the layout that the base
 * class made. Each entry of the clients box carries a pair of kind and key, which chosenFolder and
 * chosenQuery read back, so a caller learns both what was chosen and which one. The PDF folder is
 * plain text that can be typed or filled in by the Browse button.
 */
#include "clients/batchdoc.h"

#include "pagekit/dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dv {

namespace {

enum ClientsKind
{
    FolderChoice = 0,
    QueryChoice = 1,
};

} // namespace

TBatchDoc::TBatchDoc(QWidget* parent) : TNeuDoc(parent)
{
    setObjectName(QStringLiteral("BatchDoc"));
    setWindowTitle(QStringLiteral("Make documents"));
    resize(380, 460);

    auto* clientsLabel = new QLabel(QStringLiteral("&Clients:"), this);
    CBatchClients = new QComboBox(this);
    CBatchClients->setObjectName(QStringLiteral("CBatchClients"));
    clientsLabel->setBuddy(CBatchClients);
    nameEdit()->setToolTip(QStringLiteral("%NAME% and %ID% stand for the client's name and key."));

    auto* pdfLabel = new QLabel(QStringLiteral("&PDF files to (none when empty):"), this);
    EPdfFolder = new QLineEdit(this);
    EPdfFolder->setObjectName(QStringLiteral("EPdfFolder"));
    pdfLabel->setBuddy(EPdfFolder);
    BPdfFolder = new QPushButton(QStringLiteral("&Browse..."), this);
    BPdfFolder->setObjectName(QStringLiteral("BPdfFolder"));
    // Keeps Browse from becoming the default button, which Enter in a text field would press.
    BPdfFolder->setAutoDefault(false);
    auto* pdfRow = new QHBoxLayout;
    pdfRow->addWidget(EPdfFolder, 1);
    pdfRow->addWidget(BPdfFolder);

    // Below the picker and the name, above the buttons.
    auto* box = qobject_cast<QVBoxLayout*>(layout());
    // The last item is the button row, and the PDF rows must land just before it. With 5 items at
    // starts at 4; the two inserts at the top push the buttons to 6, so the label goes to 6, the
    // row to 7 and the buttons end at 8.
    int at = box->count() - 1;
    box->insertWidget(0, clientsLabel);
    box->insertWidget(1, CBatchClients);
    at += 2;
    box->insertWidget(at++, pdfLabel);
    box->insertLayout(at, pdfRow);

    connect(BPdfFolder, &QPushButton::clicked, this, [this] { BPdfFolderClick(); });
}

void TBatchDoc::addFolder(const QString& caption, qint64 folder)
{
    CBatchClients->addItem(caption, QVariantList{int(FolderChoice), folder});
}

void TBatchDoc::addFilterQuery(const QString& caption, qint64 queryKey)
{
    CBatchClients->addItem(caption, QVariantList{int(QueryChoice), queryKey});
}

std::optional<qint64> TBatchDoc::chosenFolder() const
{
    // An empty box has no current data, which gives an empty list, so the size test must come
    // before the elements are read.
    const QVariantList data = CBatchClients->currentData().toList();
    if (data.size() != 2 || data[0].toInt() != FolderChoice)
        return std::nullopt;
    return data[1].toLongLong();
}

std::optional<qint64> TBatchDoc::chosenQuery() const
{
    const QVariantList data = CBatchClients->currentData().toList();
    if (data.size() != 2 || data[0].toInt() != QueryChoice)
        return std::nullopt;
    return data[1].toLongLong();
}

QString TBatchDoc::pdfFolder() const
{
    return EPdfFolder->text().trimmed();
}

void TBatchDoc::BPdfFolderClick()
{
    const QString chosen = Ui::folderName(this, QStringLiteral("PDF files"),
                                          pdfFolder().isEmpty() ? QDir::homePath() : pdfFolder());
    // An empty answer leaves the path in the field as it was.
    if (!chosen.isEmpty())
        EPdfFolder->setText(QDir::toNativeSeparators(chosen));
}

} // namespace dv
