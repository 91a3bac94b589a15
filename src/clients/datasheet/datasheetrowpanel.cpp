// The row's panel: its components, their events, and its place among the sheet's rows.

#include "clients/datasheet/datasheetrow.h"

#include "pagekit/application.h"
#include "archive/catalogue.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

namespace dv {

namespace {

// The strip, title and option widths are fixed, so the columns line up from row to row and only
// the value editor stretches.
constexpr int kOrderStripWidth = 16;
constexpr int kTitleWidth = 222;
constexpr int kDateTimeWidth = 172;

QToolButton* orderButton(QWidget* parent, const char* name, Qt::ArrowType arrow, int tag)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setArrowType(arrow);
    b->setProperty("Tag", tag);
    // Without focus, a click on an arrow leaves the keyboard in the editor the user was working
    // in.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    // Two buttons of (27 - 1) / 2 = 13 pixels and the 1-pixel gap between them fill the panel
    // height of 27 exactly.
    b->setFixedSize(kOrderStripWidth, (TMyGrid::PanelHeight - 1) / 2);
    return b;
}

QCheckBox* option(QWidget* parent, const char* name, const QString& caption, int tag)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setProperty("Tag", tag);
    return c;
}

} // namespace

// Runs once, from the constructor, before anything else uses the components. The panel is made
// without a parent, as the sheet places it later; the components are its children and go with it.
// All connections are made with the row as context, so they end with the row.
void TMyGrid::buildPanel()
{
    PanelGrid = new QFrame;
    m_panelAlive = PanelGrid;
    PanelGrid->setObjectName(QStringLiteral("PanelGrid"));
    PanelGrid->setFixedHeight(PanelHeight);
    auto* row = new QHBoxLayout(PanelGrid);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    auto* strip = new QWidget(PanelGrid);
    strip->setFixedWidth(kOrderStripWidth);
    auto* buttons = new QVBoxLayout(strip);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(1);
    OrderUp = orderButton(strip, "OrderUp", Qt::UpArrow, -1);
    OrderDown = orderButton(strip, "OrderDown", Qt::DownArrow, 1);
    buttons->addWidget(OrderUp);
    buttons->addWidget(OrderDown);
    buttons->addStretch();
    // Aligned to the top, so that arrows and title stay beside the first line when a memo makes
    // the row taller.
    row->addWidget(strip, 0, Qt::AlignTop);

    // The title reads as a caption until clicked: no frame, the colour of buttons, no tab stop.
    EName = new QLineEdit(PanelGrid);
    EName->setObjectName(QStringLiteral("EName"));
    EName->setFixedWidth(kTitleWidth);
    EName->setFrame(false);
    EName->setFocusPolicy(Qt::ClickFocus);
    QPalette pal = EName->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    EName->setPalette(pal);
    row->addWidget(EName, 0, Qt::AlignTop);
    EName->setFixedHeight(PanelHeight - 2);

    EString = new KeyedLineEdit(PanelGrid);
    EString->setObjectName(QStringLiteral("EString"));
    EBool = new QCheckBox(PanelGrid);
    EBool->setObjectName(QStringLiteral("EBool"));
    EMemo = new QPlainTextEdit(PanelGrid);
    EMemo->setObjectName(QStringLiteral("EMemo"));
    // Tab moves on to the next stop instead of being typed into the memo.
    EMemo->setTabChangesFocus(true);
    CString = new DropDownBox(PanelGrid);
    CString->setObjectName(QStringLiteral("CString"));
    CString->setEditable(true);
    auto* typed = new KeyedLineEdit(CString);
    // The box takes ownership of the line edit. It must be editable first, as setLineEdit has no
    // effect on a box that is not.
    CString->setLineEdit(typed);
    CString->setInsertPolicy(QComboBox::NoInsert);
    // Typed texts stay as typed: a text that is no entry is a value of its own.
    CString->setCompleter(nullptr);
    // The four editors share one place in the row. EString shows until ShowValue picks the editor
    // for the field's type.
    for (QWidget* w : {static_cast<QWidget*>(EString), static_cast<QWidget*>(EBool),
                       static_cast<QWidget*>(EMemo), static_cast<QWidget*>(CString)}) {
        row->addWidget(w, 1);
        w->setVisible(w == EString);
    }

    PanelDateTime = new QFrame(PanelGrid);
    PanelDateTime->setObjectName(QStringLiteral("PanelDateTime"));
    PanelDateTime->setFixedWidth(kDateTimeWidth);
    auto* options = new QHBoxLayout(PanelDateTime);
    options->setContentsMargins(4, 0, 0, 0);
    CheckDate = option(PanelDateTime, "CheckDate", QStringLiteral("Date"), 0);
    CheckTime = option(PanelDateTime, "CheckTime", QStringLiteral("Time"), 1);
    options->addWidget(CheckDate);
    options->addWidget(CheckTime);
    options->addStretch();
    PanelDateTime->setVisible(false);
    row->addWidget(PanelDateTime, 0, Qt::AlignTop);

    // The order buttons and the drop-down go to the archive, where a failure throws, so their
    // handlers run through runGuarded.
    connect(OrderUp, &QToolButton::clicked, this, [this] { runGuarded([this] { OrderChange(-1); }); });
    connect(OrderDown, &QToolButton::clicked, this, [this] { runGuarded([this] { OrderChange(1); }); });
    connect(EName, &QLineEdit::textChanged, this, [this] { ENameChange(); });
    connect(EString, &QLineEdit::textChanged, this, [this] { EStringChange(); });
    connect(EMemo, &QPlainTextEdit::textChanged, this, [this] { EStringChange(); });
    // clicked comes only from the user, not from setChecked. The caption has to be set first,
    // because EStringChange reads the value from it.
    connect(EBool, &QCheckBox::clicked, this, [this](bool checked) {
        setYesNo(checked);
        EStringChange();
    });
    connect(EString, &QLineEdit::inputRejected, this, [this] { inputRejected(EString); });
    connect(typed, &QLineEdit::inputRejected, this, [this, typed] { inputRejected(typed); });
    connect(CString, &QComboBox::editTextChanged, this, [this] { CStringChange(); });
    // activated also reports an entry whose text is already in the box, when editTextChanged stays
    // silent. A pick that changes the text may run the handler twice, the second time with the
    // same result.
    connect(CString, &QComboBox::activated, this, [this] { CStringChange(); });
    CString->onDropDown = [this] { runGuarded([this] { CStringDropDown(); }); };
    connect(CheckDate, &QCheckBox::clicked, this, [this] { CheckTimeClick(); });
    connect(CheckTime, &QCheckBox::clicked, this, [this] { CheckTimeClick(); });
    // EBool is a plain check box, so its keys are caught by eventFilter and passed to
    // EStringKeyPress.
    EBool->installEventFilter(this);
}

KeyedLineEdit::Input KeyedLineEdit::inputInProgress() const
{
    // The menu's actions run after contextMenuEvent has returned, when m_input is None again.
    // While the menu still exists, a change is therefore taken for a paste, whichever action made
    // it.
    if (m_input == Input::None && m_menu)
        return Input::Paste;
    return m_input;
}

// The base handler emits inputRejected while it runs, so the row can ask for the kind and the key
// only between these assignments. Afterwards both are reset, and later changes count as the
// program's own.
void KeyedLineEdit::handle(Input input, const QString& key, const std::function<void()>& base)
{
    m_input = input;
    m_key = key;
    base();
    m_input = Input::None;
    m_key.clear();
}

void KeyedLineEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Backspace and Escape carry control characters as text, so the first character must be
    // printable for the key to count as typing.
    const bool types = !text.isEmpty() && text.at(0).isPrint() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    // Ctrl+V gives Paste, \"x\" gives Key with \"x\" as its text, and Backspace gives Edit with no
    // text.
    const Input input = event->matches(QKeySequence::Paste) ? Input::Paste : types ? Input::Key : Input::Edit;
    handle(input, types ? text : QString(), [&] { QLineEdit::keyPressEvent(event); });
}

void KeyedLineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // An input method can commit several characters at once; they are reported together as one
    // key.
    handle(Input::Key, event->commitString(), [&] { QLineEdit::inputMethodEvent(event); });
}

void KeyedLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The middle button pastes the selection.
    handle(Input::Paste, QString(), [&] { QLineEdit::mouseReleaseEvent(event); });
}

void KeyedLineEdit::dropEvent(QDropEvent* event)
{
    handle(Input::Paste, QString(), [&] { QLineEdit::dropEvent(event); });
}

void KeyedLineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    // popup returns at once, so the menu outlives this event. It deletes itself on closing, which
    // sets m_menu back to null.
    menu->popup(event->globalPos());
}

bool TMyGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EBool && event->type() == QEvent::KeyPress)
        return EStringKeyPress(static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

// Swaps this field's order number with its neighbour's. With own order 3 and a lower neighbour at
// 5, moving down gives this field 5 and the neighbour 3, so gaps in the numbering do no harm. t
// must be -1 or 1, as it is also the step in the layout.
void TMyGrid::OrderChange(int t)
{
    const std::optional<qint64> own = GetOrder();
    if (!own)
        return;
    const qint64 profile = m_profileId.toLongLong();
    m_query.setSql(QString::fromLatin1(t < 0 ? archive::SqlSelectOrderBefore : archive::SqlSelectOrderAfter));
    m_query.setParam(QStringLiteral("ID_Order"), *own);
    m_query.setParam(QStringLiteral("ID_Profile"), profile);
    m_query.open();
    // No neighbour on that side: the row is already first or last, and nothing is written.
    if (m_query.eof()) {
        m_query.close();
        return;
    }
    // Both values are copied out before the query is closed, as the fields belong to its current
    // record.
    const qint64 neighbourField = m_query.field(QStringLiteral("ID_Field")).asInteger();
    const qint64 neighbourOrder = m_query.field(QStringLiteral("ID_Order")).asInteger();
    m_query.close();

    // Written before the panel moves, so the screen never shows an order the archive lacks.
    archive::Command update(m_db);
    update.setSql(QString::fromLatin1(archive::SqlUpdateOrder));
    update.setParam(QStringLiteral("ID_Order"), neighbourOrder);
    update.setParam(QStringLiteral("ID_Profile"), profile);
    update.setParam(QStringLiteral("ID_Field"), m_fieldId.toLongLong());
    // Until the second update has run, both fields carry the neighbour's number.
    update.execute();
    // The same command runs again for the neighbour; ID_Profile keeps its value from the first
    // run.
    update.setParam(QStringLiteral("ID_Order"), *own);
    update.setParam(QStringLiteral("ID_Field"), neighbourField);
    update.execute();

    // A panel that has not been placed, or lies in another kind of layout, is not moved; the
    // archive's order is changed all the same.
    QWidget* sheet = PanelGrid->parentWidget();
    auto* box = sheet ? qobject_cast<QBoxLayout*>(sheet->layout()) : nullptr;
    if (box) {
        const int from = box->indexOf(PanelGrid);
        const int to = from + t;
        // The target must hold a widget, so a row does not trade places with a stretch at the end
        // of the sheet.
        if (from >= 0 && to >= 0 && to < box->count() && box->itemAt(to)->widget()) {
            box->removeWidget(PanelGrid);
            // The index holds in both directions: taking C out of A B C D and inserting at 3 gives
            // A B D C, at 1 gives A C B D.
            box->insertWidget(to, PanelGrid);
        }
    }
    Q_EMIT orderChanged();
}

} // namespace dv
