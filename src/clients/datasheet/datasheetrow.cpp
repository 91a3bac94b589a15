/*
 * Runs one row of the data sheet: reads a client's value from the archive, shows it in an editor
 * chosen by field type, follows the user's changes and writes them back. LoadValue fills m_value
 * and m_linkId, ShowValue turns them into editor content, and ReadValue turns that content back
 * into a typed value for SaveChanges. Change handlers share m_loading, which is raised while the
 * row writes its own editors, so those writes do not count as the user's. The ids, table and field
 * names must be set before LoadValue, since the statements are built from them. All reads share
 * m_query, so each one closes it before the next begins.
 */
#include "clients/datasheet/datasheetrow.h"

#include "archive/catalogue.h"
#include "archive/values.h"
#include "clients/datasheet/choices.h"
#include "clients/datasheet/valuetext.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <limits>

namespace dv {

using namespace dv::datasheet;

namespace {

// fromLatin1 turns each byte into one character, so the statement constants must stay within
// Latin-1.
QString sql(const char* statement)
{
    return QString::fromLatin1(statement);
}

} // namespace

// The handler runs before the base class opens the list, so the popup is laid out with the entries
// just filled in.
void DropDownBox::showPopup()
{
    if (onDropDown)
        onDropDown();
    QComboBox::showPopup();
}

// The connection is held by reference and must outlive the row; the texts are copied.
TMyGrid::TMyGrid(archive::Connection& db, const Texts& texts, QObject* parent)
    : QObject(parent), m_db(db), m_query(db), m_texts(texts)
{
    buildPanel();
}

TMyGrid::~TMyGrid()
{
    // Dropped first, so nothing that happens while the panel is torn down can call back into the
    // owner.
    m_onModified = nullptr;
    // Goes through the QPointer, not PanelGrid: when the sheet's window has already freed the
    // panel, the pointer is null and the delete does nothing.
    delete m_panelAlive.data();
}

// Written under m_loading, so ENameChange does not take the new title for an edit.
void TMyGrid::SetTitle(const QString& title)
{
    m_title = title;
    QScopedValueRollback<bool> loading(m_loading, true);
    EName->setText(title);
}

void TMyGrid::SetOnModified(TModifiedEvent callback, QObject* owner)
{
    m_onModified = std::move(callback);
    m_onModifiedOwner = owner;
}

// Takes both the value and the field's type from one query. The type comes from the column
// description, which is read before eof is tested, so a client without a record still gets the
// right editor, with a null value.
void TMyGrid::readValue()
{
    m_query.setSql(archive::fillStatement(archive::SqlSelectValue, {m_fieldName, m_tableName, m_clientId}));
    m_query.open();
    const archive::Column& column = m_query.columns().at(1);
    m_fieldType = column.type;
    // The size matters for text columns only; 0 means that ShowValue sets no length limit of its
    // own.
    m_fieldSize = column.type == archive::FieldType::WideString ? column.size : 0;
    m_value = m_query.eof() ? QVariant() : m_query.field(1).value();
    m_query.close();
}

// Value and type first, then the chosen entry, and only then the display, which needs both. The
// modified flags are left as they are; CancelChanges resets them itself.
void TMyGrid::LoadValue(qint64 clientKey)
{
    m_clientId = QString::number(clientKey);
    readValue();
    m_query.setSql(sql(archive::SqlSelectChoice));
    m_query.setParam(QStringLiteral("ID"), clientKey);
    m_query.setParam(QStringLiteral("ID_Field"), m_fieldId.toLongLong());
    m_query.open();
    m_linkId = m_query.eof() ? QString() : m_query.field(0).asString();
    m_query.close();
    ShowValue();
}

bool TMyGrid::isNumberRow() const
{
    return m_fieldType == archive::FieldType::Integer || m_fieldType == archive::FieldType::Float;
}

NumberKind TMyGrid::numberKind() const
{
    return m_fieldType == archive::FieldType::Integer ? NumberKind::Integer : NumberKind::Float;
}

// A link takes precedence over the field type: a linked Boolean or number is edited in CString,
// not in EBool or EString. Numbers, dates and texts share EString and differ only in validator,
// mask and length.
QWidget* TMyGrid::valueEditor() const
{
    if (m_linkFieldId != 0)
        return CString;
    switch (m_fieldType) {
    case archive::FieldType::Boolean:
        return EBool;
    case archive::FieldType::Memo:
        return EMemo;
    default:
        return EString;
    }
}

QString TMyGrid::valueText() const
{
    const QWidget* editor = valueEditor();
    if (editor == CString)
        return CString->currentText();
    // The check box's caption is its value here: ReadValue compares it with NameYes, so box and
    // caption must change together, through setYesNo.
    if (editor == EBool)
        return EBool->text();
    if (editor == EMemo)
        return EMemo->toPlainText();
    return EString->text();
}

QList<QWidget*> TMyGrid::tabStops() const
{
    return {valueEditor(), CheckDate, CheckTime};
}

// Does nothing when EBool is the editor; its state goes through setYesNo instead.
void TMyGrid::setValueText(const QString& text)
{
    QWidget* editor = valueEditor();
    if (editor == CString)
        CString->setEditText(text);
    else if (editor == EMemo)
        EMemo->setPlainText(text);
    else if (editor == EString)
        EString->setText(text);
}

// setChecked does not emit clicked, so this change is silent. Callers acting for the user must
// call EStringChange afterwards.
void TMyGrid::setYesNo(bool yes)
{
    EBool->setChecked(yes);
    EBool->setText(yes ? m_texts.NameYes : m_texts.NameNo);
}

// Rebuilds the whole display from m_value, m_fieldType and m_linkFieldId, and can be repeated at
// any time. The order counts: old mask, validators and limits go first, then the new rules are
// set, and the text comes last, so that it is not judged by the previous field's rules.
void TMyGrid::ShowValue()
{
    QScopedValueRollback<bool> loading(m_loading, true);
    // Every editor is emptied, not only the one shown: below, only a value that is there is written.
    EString->setInputMask(QString());
    EString->clear();
    EString->setValidator(nullptr);
    EString->setMaxLength(32767);
    EMemo->clear();
    setYesNo(false);
    // Clearing the entries leaves a text that was no entry standing in the box.
    CString->clear();
    CString->clearEditText();
    CString->lineEdit()->setValidator(nullptr);
    m_dateParts = NoParts;
    clearRefusal();

    // Shown and hidden only when that changes: every change lays the whole sheet out again.
    QWidget* editor = valueEditor();
    // isVisibleTo asks about the state relative to the panel, so the comparison also works while
    // the sheet itself is not on the screen.
    for (QWidget* w : {static_cast<QWidget*>(EString), static_cast<QWidget*>(EBool),
                       static_cast<QWidget*>(EMemo), static_cast<QWidget*>(CString)})
        if (w->isVisibleTo(PanelGrid) != (w == editor))
            w->setVisible(w == editor);
    const bool dates = m_fieldType == archive::FieldType::DateTime;
    if (PanelDateTime->isVisibleTo(PanelGrid) != dates)
        PanelDateTime->setVisible(dates);
    // A memo row is three rows high, 81 pixels instead of 27.
    const int height = editor == EMemo ? MemoPanelHeight : PanelHeight;
    if (PanelGrid->height() != height || PanelGrid->minimumHeight() != height)
        PanelGrid->setFixedHeight(height);

    if (isNumberRow()) {
        const NumberKind kind = numberKind();
        // The validators are made once for each pair of number kind and zero rule, at most four,
        // and belong to the row. Switching fields therefore reuses them.
        const ZeroRule rule = editor == CString ? ZeroRule::BlankIsZero : ZeroRule::ZeroEmpties;
        auto& validator = m_validators[int(kind)][int(rule)];
        if (!validator)
            validator = new NumberValidator(kind, rule, this);
        if (editor == CString)
            CString->lineEdit()->setValidator(validator);
        else
            EString->setValidator(validator);
    }
    if (editor == EString && m_fieldSize > 0)
        EString->setMaxLength(m_fieldSize);

    switch (m_fieldType) {
    case archive::FieldType::Boolean: {
        bool ok = false;
        const bool yes = !m_value.isNull() && m_value.toDouble(&ok) != 0 && ok;
        // A linked Boolean has no check box, so the words themselves go into the drop-down's text.
        if (editor == EBool)
            setYesNo(yes);
        else
            setValueText(yes ? m_texts.NameYes : m_texts.NameNo);
        break;
    }
    case archive::FieldType::DateTime: {
        // setChecked does not trigger the clicked handler, so CheckTimeClick is called by hand
        // after each change to bring m_dateParts and the mask into line. Under m_loading it leaves
        // the text alone.
        CheckDate->setChecked(false);
        CheckTime->setChecked(false);
        CheckTimeClick();
        bool ok = false;
        const double days = m_value.toDouble(&ok);
        // An empty or unreadable date starts with the Date option on, so the user has a date mask
        // to type into.
        if (m_value.isNull() || !ok) {
            CheckDate->setChecked(true);
            CheckTimeClick();
        } else {
            const int parts = partsOfDayNumber(days);
            if (parts & DatePart) {
                CheckDate->setChecked(true);
                CheckTimeClick();
            }
            if (parts & TimePart) {
                CheckTime->setChecked(true);
                CheckTimeClick();
            }
            // Only now does the mask match the parts, so the text can be fitted into it.
            setValueText(dayNumberText(days, parts));
        }
        break;
    }
    default:
        if (!m_value.isNull())
            setValueText(archive::displayText(m_value, m_fieldType));
        break;
    }
    // CStringChange returns early under m_loading, so the text to fall back on after a refused
    // entry has to be recorded here.
    m_lastValidText = valueText();
}

// Works from the editor's text alone and changes nothing. Blank text is null, and so is a zero in
// a number field: \"0\" gives null, \"12\" gives 12. It throws on a number out of range, so
// SaveChanges can stop before writing.
QVariant TMyGrid::ReadValue() const
{
    const QString text = valueText();
    if (text.trimmed().isEmpty())
        return QVariant();
    // A number the field cannot hold is refused, not stored as another one.
    if (isNumberRow() &&
        acceptedNumberText(text, numberKind(), ZeroRule::ZeroEmpties).state == NumberText::OutOfRange)
        throw Error(outOfRangeMessage(text.trimmed()));
    switch (m_fieldType) {
    case archive::FieldType::Integer: {
        const qint64 v = integerOf(text);
        return v == 0 ? QVariant() : QVariant(v);
    }
    case archive::FieldType::Boolean:
        // Any text other than NameYes counts as no, including one typed into a linked field's box.
        return QVariant(text == m_texts.NameYes);
    case archive::FieldType::Float: {
        const double v = floatOf(text);
        return v == 0 ? QVariant() : QVariant(v);
    }
    case archive::FieldType::DateTime:
        // An input mask leaves its separators in the text, so an untouched date is not caught by
        // the blank test above.
        if (isBlankDateTimeText(text))
            return QVariant();
        return QVariant(parseDateTimeText(text, m_dateParts));
    default:
        return QVariant(text);
    }
}

// Value, chosen entry and title are written in that order, each only if changed. An exception
// skips the steps after it, and their flags stay set for the next attempt.
void TMyGrid::SaveChanges()
{
    if (m_valueModified) {
        // Converted before any statement runs, so a text that cannot be read leaves the archive
        // untouched.
        const QVariant v = ReadValue();
        const qint64 client = m_clientId.toLongLong();
        const qint64 field = m_fieldId.toLongLong();
        m_query.setSql(
            archive::fillStatement(archive::SqlSelectValue, {m_fieldName, m_tableName, m_clientId}));
        m_query.open();
        // Whether the client already has a record in the table decides between update and insert.
        const bool exists = !m_query.eof();
        m_query.close();
        archive::Command write(m_db);
        write.setSql(archive::fillStatement(exists ? archive::SqlUpdateValue : archive::SqlInsertValue,
                                            {m_tableName, m_fieldName}));
        write.setParam(QStringLiteral("ID"), client);
        write.setParam(QStringLiteral("FieldValue"), v);
        write.execute();

        if (m_linkModified) {
            m_query.setSql(sql(archive::SqlSelectChoice));
            m_query.setParam(QStringLiteral("ID"), client);
            m_query.setParam(QStringLiteral("ID_Field"), field);
            m_query.open();
            const bool hasChoice = !m_query.eof();
            const QString stored = hasChoice ? m_query.field(0).asString() : QString();
            m_query.close();
            const QVariant link = m_linkId.isEmpty() ? QVariant() : QVariant(m_linkId.toLongLong());
            archive::Command choice(m_db);
            // With 5 stored and 7 chosen, the entry is updated to 7; with 5 stored and a free text
            // typed, m_linkId is empty and the link is updated to null. With nothing stored, only
            // a real choice is inserted. In the remaining cases the statement stays empty and
            // nothing is executed.
            if (hasChoice && stored != m_linkId)
                choice.setSql(sql(archive::SqlUpdateChoice));
            else if (!hasChoice && !m_linkId.isEmpty())
                choice.setSql(sql(archive::SqlInsertChoice));
            if (!choice.sql().isEmpty()) {
                choice.setParam(QStringLiteral("ID"), client);
                choice.setParam(QStringLiteral("ID_Field"), field);
                choice.setParam(QStringLiteral("ID_Link"), link);
                choice.execute();
            }
            m_linkModified = false;
        }
        // Cleared only once written: a failed write stays pending for the next Save.
        m_valueModified = false;
        // Read back so that the row shows what the archive now holds, for example an empty field
        // after a typed 0.
        readValue();
        ShowValue();
    }
    if (m_titleModified) {
        const QString text = EName->text();
        if (!text.trimmed().isEmpty()) {
            archive::Command title(m_db);
            title.setSql(sql(archive::SqlUpdateTitle));
            title.setParam(QStringLiteral("Title"), text);
            title.setParam(QStringLiteral("ID_Profile"), m_profileId.toLongLong());
            title.setParam(QStringLiteral("ID_Field"), m_fieldId.toLongLong());
            title.execute();
            m_title = text;
        } else {
            // A blank title is not stored; the last one is put back without counting as a new
            // edit.
            QScopedValueRollback<bool> loading(m_loading, true);
            EName->setText(m_title);
        }
        m_titleModified = false;
    }
}

// The value is read again from the archive, which also restores the chosen entry. The flags fall
// only after that read succeeds, so a failed one leaves the change pending.
void TMyGrid::CancelChanges()
{
    if (m_valueModified) {
        LoadValue(m_clientId.toLongLong());
        m_valueModified = false;
        m_linkModified = false;
    }
    if (m_titleModified) {
        QScopedValueRollback<bool> loading(m_loading, true);
        EName->setText(m_title);
        m_titleModified = false;
    }
}

std::optional<qint64> TMyGrid::GetOrder()
{
    m_query.setSql(sql(archive::SqlSelectOrder));
    m_query.setParam(QStringLiteral("ID_Profile"), m_profileId.toLongLong());
    m_query.setParam(QStringLiteral("ID_Field"), m_fieldId.toLongLong());
    m_query.open();
    std::optional<qint64> order;
    if (!m_query.eof())
        order = m_query.field(0).asInteger();
    m_query.close();
    return order;
}

// The callback runs before the flag is set, so ValueModified() asked from inside it still tells
// the state before this change.
void TMyGrid::modified()
{
    if (m_onModified)
        m_onModified(this);
    m_valueModified = true;
}

void TMyGrid::ENameChange()
{
    if (m_loading)
        return;
    if (m_onModified)
        m_onModified(this);
    m_titleModified = true;
}

// Serves EString, EMemo and EBool. The last text is recorded even while loading, so the next edit
// is compared with what was really shown.
void TMyGrid::EStringChange()
{
    // Number rows reach here only with texts their validator let through.
    const QString before = m_lastValidText;
    m_lastValidText = valueText();
    if (m_loading)
        return;
    if (isNumberRow() && valueEditor() == EString)
        followNumberText(before, m_lastValidText);
    modified();
}

void TMyGrid::CStringChange()
{
    // The program's own writes into the box are no choice.
    if (m_loading)
        return;
    const QString text = CString->currentText();
    if (isNumberRow()) {
        // An accepted number may come back in another spelling. It is then written into the box,
        // and the nested call, finding text and spelling equal, does the rest of the work.
        const NumberText n = acceptedNumberText(text, numberKind(), ZeroRule::BlankIsZero);
        if (n.state == NumberText::Refused) {
            // Only an entry of the list gets here: typed keys meet the validator first.
            {
                // Put back under m_loading, so neither the link nor the modified flags change for
                // a refused entry.
                QScopedValueRollback<bool> loading(m_loading, true);
                CString->setEditText(m_lastValidText);
            }
            markRefusal(keptTextMessage(tr("The entry \"%1\"").arg(text)), true);
            return;
        }
        const QString before = m_lastValidText;
        m_lastValidText = n.text;
        if (n.text != text) {
            CString->setEditText(n.text); // comes back here with the accepted text
            return;
        }
        followNumberText(before, n.text);
    }
    // The link follows the text: the first entry equal to it, ignoring case, gives its key. A text
    // without an entry, or an entry without a key such as the one CStringDropDown adds, leaves the
    // link empty.
    m_linkId.clear();
    for (int i = 0; i < CString->count(); ++i) {
        if (CString->itemText(i).compare(text, Qt::CaseInsensitive) != 0)
            continue;
        const QVariant key = CString->itemData(i);
        if (!key.isNull())
            m_linkId = QString::number(key.toLongLong());
        break;
    }
    m_linkModified = true;
    modified();
}

void TMyGrid::inputRejected(const KeyedLineEdit* edit)
{
    // The program's own texts (the drop-down's chosen entry) are left to the change handlers.
    if (m_loading || !isNumberRow() || edit->inputInProgress() == KeyedLineEdit::Input::None)
        return;
    switch (edit->inputInProgress()) {
    case KeyedLineEdit::Input::Key:
        markRefusal(tr("The key \"%1\" is not accepted in the %2%3.")
                        .arg(edit->keyInProgress(), fieldWords(), separatorWords()),
                    true);
        break;
    case KeyedLineEdit::Input::Paste:
        markRefusal(keptTextMessage(tr("The pasted text")), true);
        break;
    default:
        markRefusal(keptTextMessage(tr("The change")), true);
        break;
    }
}

// With \"12\" in the box and a refused \"x\", typing 3 makes \"123\" and the mark stays; deleting
// back to \"12\" clears it. A mark for an out-of-range number goes with the first change that
// brings it back into range.
void TMyGrid::followNumberText(const QString& before, const QString& text)
{
    if (acceptedNumberText(text, numberKind(), ZeroRule::ZeroEmpties).state == NumberText::OutOfRange)
        markRefusal(outOfRangeMessage(text.trimmed()), false);
    // Typing on after a refused key leaves the text still without it: the mark goes only with a
    // change that takes text away or replaces it.
    else if (text != before && !(m_refusalByInput && text.size() > before.size()))
        clearRefusal();
}

void TMyGrid::markRefusal(const QString& message, bool byInput)
{
    m_refusalByInput = byInput;
    setMarked(true);
    // The same refusal repeated, such as a key held down, keeps the mark but sends no second
    // message.
    if (message == m_refusal)
        return;
    m_refusal = message;
    Q_EMIT statusMessage(message);
}

void TMyGrid::clearRefusal()
{
    if (m_refusal.isEmpty())
        return;
    m_refusal.clear();
    m_refusalByInput = false;
    setMarked(false);
    Q_EMIT statusMessage(QString());
}

void TMyGrid::setMarked(bool marked)
{
    // Both editors are visited so that a mark cannot stay behind on the hidden one. The
    // \"refused\" property remembers the state and spares needless style changes.
    for (QWidget* w : {static_cast<QWidget*>(EString), static_cast<QWidget*>(CString)}) {
        const bool on = marked && w == valueEditor();
        if (w->property("refused").toBool() == on)
            continue;
        w->setProperty("refused", on);
        w->setStyleSheet(on ? QStringLiteral("%1 { border: 2px solid #c00000; }")
                                  .arg(QLatin1String(w == CString ? "QComboBox" : "QLineEdit"))
                            : QString());
    }
}

QString TMyGrid::fieldName() const
{
    return m_title.trimmed().isEmpty() ? m_fieldName : m_title;
}

QString TMyGrid::fieldWords() const
{
    return (numberKind() == NumberKind::Integer ? tr("whole-number field %1") : tr("number field %1"))
        .arg(fieldName());
}

QString TMyGrid::separatorWords() const
{
    if (numberKind() == NumberKind::Integer)
        return QString();
    return tr(" (decimal separator \"%1\")").arg(decimalSeparator());
}

QString TMyGrid::keptTextMessage(const QString& what) const
{
    // All parts go into one arg() call, so a title that itself contains \"%2\" is not filled in
    // again.
    return tr("%1 does not make a %2%3; the field %4 keeps its previous text.")
        .arg(what, numberKind() == NumberKind::Integer ? tr("whole number") : tr("number"), separatorWords(),
             fieldName());
}

QString TMyGrid::outOfRangeMessage(const QString& number) const
{
    // Whole numbers are limited to 32 bits, -2147483648 to 2147483647, although ReadValue hands
    // them over as qint64.
    if (numberKind() == NumberKind::Integer)
        return tr("The number %1 is out of the range of the %2 (%3 to %4).")
            .arg(number, fieldWords(), QString::number(std::numeric_limits<qint32>::min()),
                 QString::number(std::numeric_limits<qint32>::max()));
    return tr("The number %1 is out of the range of the %2.").arg(number, fieldWords());
}

// Refills the list while keeping the box's text. m_loading is held throughout, so neither the
// clearing nor the refilling looks like a choice.
void TMyGrid::CStringDropDown()
{
    const QString remembered = CString->currentText();
    QScopedValueRollback<bool> loading(m_loading, true);
    CString->clear();
    // The typed text goes back in as a text that is no entry, also when the source fails.
    auto restore = [&] {
        for (int i = 0; i < CString->count(); ++i) {
            if (CString->itemText(i).compare(remembered, Qt::CaseInsensitive) == 0) {
                CString->setCurrentIndex(i);
                return;
            }
        }
        // The text becomes an entry with a null key, which CStringChange reads as no link.
        CString->addItem(remembered, QVariant());
        CString->setCurrentIndex(CString->count() - 1);
    };
    try {
        const QList<Choice> choices = choicesFor(m_db, m_linkFieldId);
        for (const Choice& c : choices)
            CString->addItem(c.text, c.key);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TMyGrid::CheckTimeClick()
{
    const int parts =
        (CheckDate->isChecked() ? DatePart : NoParts) | (CheckTime->isChecked() ? TimePart : NoParts);
    // The user's change of options keeps the value, written the new way.
    const QString before = EString->text();
    std::optional<QDateTime> kept;
    // The old text must be parsed with the old m_dateParts, before they are replaced below. A
    // half-typed date fails to parse and is carried over as plain text instead.
    if (!m_loading && !isBlankDateTimeText(before)) {
        try {
            kept = parseDateTimeText(before, m_dateParts);
        } catch (const Error&) {
        }
    }
    const int oldParts = m_dateParts;
    m_dateParts = parts;
    EString->setInputMask(QString());
    EString->setInputMask(dateTimeMask(parts));
    if (m_loading)
        return;
    // With both options off there is no pattern to write in, so the previous one is used: a date
    // stays written as a date. m_loading is off here, so a changed text reaches EStringChange and
    // marks the row modified.
    if (kept)
        EString->setText(QLocale::c().toString(*kept, dateTimePattern(parts != NoParts ? parts : oldParts)));
    else
        EString->setText(before);
}

// Space toggles, 0 means no and 1 means yes. Other printable keys are swallowed without effect,
// while keys such as Tab return false and go on to the check box.
bool TMyGrid::EStringKeyPress(QKeyEvent* event)
{
    if (m_fieldType != archive::FieldType::Boolean || valueEditor() != EBool)
        return false;
    const QString key = event->text();
    if (key.isEmpty() || !key.at(0).isPrint())
        return false;
    const QString before = EBool->text();
    if (key == QLatin1String(" "))
        setYesNo(before != m_texts.NameYes);
    else if (key == QLatin1String("0"))
        setYesNo(false);
    else if (key == QLatin1String("1"))
        setYesNo(true);
    // setYesNo is silent, so the change is reported here, and only if there was one: pressing 1 on
    // a yes leaves the row unmodified.
    if (EBool->text() != before)
        EStringChange();
    return true;
}

} // namespace dv
