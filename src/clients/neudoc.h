#pragma once

// TNeuDoc, the "New documents" dialog: the template picker NeuTreeDoc and the name of the new
// document.

#include "templates/templaterows.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace archive {
class Query;
}

namespace dv {

class TNeuDoc : public QDialog
{
    Q_OBJECT
public:
    // Node images of the picker, in its own list of six pictures.
    enum PickerImage
    {
        FolderImage = 0,
        TemplateImage = 1,
        ReadOnlyTemplateImage = 2,
    };

    explicit TNeuDoc(QWidget* parent = nullptr);
    ~TNeuDoc() override;

    // Builds the picker from the rows of SqlSelectTemplates. Templates whose file is not there (as
    // resolvePath names it) are left out, and folders left without templates go.
    void buildPicker(archive::Query& rows, const TemplatePathResolver& resolvePath);
    bool isEmpty() const;

    // The template node chosen while OK is enabled; null otherwise.
    QTreeWidgetItem* chosenTemplate() const;
    const TTreeData* chosenRecord() const;
    // The name as typed.
    QString documentName() const;

    QTreeWidget* tree() const { return NeuTreeDoc; }
    QLineEdit* nameEdit() const { return EDocName; }
    QPushButton* okButton() const { return BOk; }

    // The selection handler: OK follows the node, and a template proposes the document's name.
    void NeuTreeDocChange(QTreeWidgetItem* node);

    // The default name of a document made from a template of that caption today.
    static QString defaultName(const QString& caption);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateOk();
    // A leaf that is no read-only template: something a document can be made from.
    static bool isChoosable(const QTreeWidgetItem* node);
    void acceptIfEnabled();

    QTreeWidget* NeuTreeDoc;
    QLineEdit* EDocName;
    QPushButton* BOk;
    QPushButton* BCancel;
};

} // namespace dv
