#pragma once

// One row of the client data sheet: a field's title, the client's value in an editor suited to
// the field's type (or a drop-down for a linked field), and the buttons that move the row in the
// profile. The row object handles its panel's events; the sheet places the panel.

#include "archive/engine.h"
#include "archive/query.h"
#include "clients/datasheet/valuetext.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QCheckBox;
class QKeyEvent;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class QValidator;

namespace dv {

// The drop-down of a linked field; it fills its entries just before its list opens.
class DropDownBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    void showPopup() override;
};

// A line edit that knows which of the user's inputs it is handling: a refused key can then be
// named, and a refused paste told from a text the program puts in.
class KeyedLineEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    enum class Input
    {
        None,  // the program's own change
        Key,   // a key that types keyInProgress()
        Paste, // a paste or a drop, by keys, mouse or the context menu
        Edit,  // any other key: a deletion, an undo
    };
    Input inputInProgress() const;
    const QString& keyInProgress() const { return m_key; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void handle(Input input, const QString& key, const std::function<void()>& base);

    Input m_input = Input::None;
    QString m_key;
    QPointer<QMenu> m_menu; // the context menu's actions run after its event
};

class TMyGrid : public QObject
{
    Q_OBJECT
public:
    // Called whenever the user changes the value or the title.
    using TModifiedEvent = std::function<void(TMyGrid* Sender)>;

    // The captions of the hidden labels NameYes and NameNo.
    struct Texts
    {
        QString NameYes = QStringLiteral("Yes");
        QString NameNo = QStringLiteral("No");
    };

    static constexpr int PanelHeight = 27;
    static constexpr int MemoPanelHeight = 3 * PanelHeight;

    TMyGrid(archive::Connection& db, const Texts& texts, QObject* parent = nullptr);
    // Frees the panel with the row.
    ~TMyGrid() override;

    // PanelGrid, to be placed in the sheet.
    QFrame* panel() const { return PanelGrid; }

    void SetProfileID(const QString& id) { m_profileId = id; }
    void SetFieldID(const QString& id) { m_fieldId = id; }
    void SetLinkFieldID(qint64 id) { m_linkFieldId = id; }
    void SetTableName(const QString& name) { m_tableName = name; }
    void SetFieldName(const QString& name) { m_fieldName = name; }
    // Stores the title and shows it in EName.
    void SetTitle(const QString& title);
    void SetOnModified(TModifiedEvent callback, QObject* owner);

    // Reads the client's value of the field and its chosen entry, and shows them.
    void LoadValue(qint64 clientKey);
    void ShowValue();
    // The editor's content as the field's type: qint64, bool, double, QDateTime or QString, or a
    // null QVariant. A float or date text that is none raises dv::Error.
    QVariant ReadValue() const;
    // Writes the changed value (with its chosen entry) and the changed title. A failing write
    // leaves its change pending, so that Save can be repeated.
    void SaveChanges();
    void CancelChanges();
    // The row's ID_Order in the profile; none when the profile has lost the field.
    std::optional<qint64> GetOrder();
    // Moves the row up (-1) or down (1) in the profile, written at once, and on the screen.
    void OrderChange(int t);

    const QString& ProfileID() const { return m_profileId; }
    const QString& FieldID() const { return m_fieldId; }
    qint64 LinkFieldID() const { return m_linkFieldId; }
    const QString& TableName() const { return m_tableName; }
    const QString& FieldName() const { return m_fieldName; }
    const QString& ClientID() const { return m_clientId; }
    const QString& Title() const { return m_title; }
    archive::FieldType FieldType() const { return m_fieldType; }
    const QVariant& Value() const { return m_value; }
    const QString& LinkID() const { return m_linkId; }
    const QString& LastValidText() const { return m_lastValidText; }
    bool Loading() const { return m_loading; }
    bool ValueModified() const { return m_valueModified; }
    bool TitleModified() const { return m_titleModified; }
    bool LinkModified() const { return m_linkModified; }
    QObject* OnModifiedOwner() const { return m_onModifiedOwner; }

    // The editor that shows the value (EString, EBool, EMemo or, for a linked field, CString) and
    // its text.
    QWidget* valueEditor() const;
    QString valueText() const;
    // The value editor and the options: the row's stops in tab order.
    QList<QWidget*> tabStops() const;
    // The Date and Time options as DateParts.
    int dateParts() const { return m_dateParts; }
    // Why the number row's editor is marked: a refused key or paste, or a number the field cannot
    // hold; empty when it is not marked.
    const QString& refusal() const { return m_refusal; }

    // Event handlers of the row's components.
    void ENameChange();
    void EStringChange();
    // True when the key was swallowed.
    bool EStringKeyPress(QKeyEvent* event);
    void CStringChange();
    void CStringDropDown();
    void CheckTimeClick();

Q_SIGNALS:
    // The panel changed places with its neighbour.
    void orderChanged();
    // A message for the main window's status bar; empty when the row's last message is over.
    void statusMessage(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TDataSheet;
    void buildPanel();
    void readValue();
    void setValueText(const QString& text);
    void setYesNo(bool yes);
    void modified();
    bool isNumberRow() const;
    datasheet::NumberKind numberKind() const;
    // The number editor refused a key or a pasted text.
    void inputRejected(const KeyedLineEdit* edit);
    // Marks or unmarks the number row by its text: out of range, or back from a refusal.
    void followNumberText(const QString& before, const QString& text);
    void markRefusal(const QString& message, bool byInput);
    void clearRefusal();
    void setMarked(bool marked);
    // The row's field as the messages name it: its title, and with its kind ("whole-number field Age").
    QString fieldName() const;
    QString fieldWords() const;
    // " (decimal separator ".")" for a float row, else empty.
    QString separatorWords() const;
    // What says that a text ("The pasted text") was refused whole.
    QString keptTextMessage(const QString& what) const;
    QString outOfRangeMessage(const QString& number) const;

    archive::Connection& m_db;
    archive::Query m_query;
    Texts m_texts;

    QString m_tableName;
    QString m_fieldName;
    QString m_fieldId;
    QString m_profileId;
    qint64 m_linkFieldId = 0;
    QString m_clientId;
    QString m_title;
    archive::FieldType m_fieldType = archive::FieldType::Unknown;
    QVariant m_value;
    QString m_linkId;
    QString m_lastValidText;
    bool m_loading = false; // set while the row writes its own editors; nests
    bool m_valueModified = false;
    bool m_titleModified = false;
    bool m_linkModified = false;
    TModifiedEvent m_onModified;
    QObject* m_onModifiedOwner = nullptr;
    int m_dateParts = 0;
    QString m_refusal;
    // The mark came from a refused key or paste: it stays while the user types on.
    bool m_refusalByInput = false;
    int m_fieldSize = 0;
    // By number kind and zero rule, made when first needed.
    QValidator* m_validators[2][2] = {};

    QFrame* PanelGrid = nullptr;
    QPointer<QFrame> m_panelAlive; // the sheet's window may have freed the panel first
    QToolButton* OrderUp = nullptr;
    QToolButton* OrderDown = nullptr;
    QLineEdit* EName = nullptr;
    KeyedLineEdit* EString = nullptr;
    QCheckBox* EBool = nullptr;
    QPlainTextEdit* EMemo = nullptr;
    DropDownBox* CString = nullptr;
    QFrame* PanelDateTime = nullptr;
    QCheckBox* CheckDate = nullptr;
    QCheckBox* CheckTime = nullptr;
};

} // namespace dv
