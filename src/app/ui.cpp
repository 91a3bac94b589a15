/*
 * Shows message boxes, file dialogs, application dialogs and links, and lets a caller answer for
 * the user at each of these points. One process-wide Seam holds the queued answers and file names,
 * the link handler and the records of what came up. Boxes and dialogs draw on the same answer
 * queue, so answers have to be queued in the order in which both will appear. Boxes and dialogs
 * that the user answers leave no record.
 */
#include "app/ui.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <deque>

namespace dv::Ui {
namespace {

struct Seam
{
    bool interactive = true;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> fileNames;
    std::function<bool(const QUrl&)> urlHandler;
    QList<ShownBox> shown;
    QList<ShownDialog> dialogs;
};

Seam& seam()
{
    // Built on first use, so no static initialisation order matters. Nothing locks it: use belongs
    // on the GUI thread, where widgets live anyway.
    static Seam s;
    return s;
}

// Without a window manager nobody hands the keyboard on when a box or dialog of ours closes: the
// keys and shortcuts would go nowhere until the user clicks into the window. The window that owns it
// takes the keyboard again, and its focus widget (the office's view among them) gets it back.
void giveKeyboardBack(QWidget* parent)
{
    QWidget* window = parent ? parent->window() : nullptr;
    if (!window || !window->isVisible())
        return;
    // Activation comes first; focusWidget() still names the child that last had the focus while
    // the window was inactive.
    window->activateWindow();
    if (QWidget* focus = window->focusWidget())
        focus->setFocus(Qt::ActiveWindowFocusReason);
}

QMessageBox::StandardButton runBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                   const QString& text, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton)
{
    // Built even when it will not be shown, because its buttons supply the captions for the
    // record.
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    Seam& s = seam();
    // Only an interactive run with an empty queue reaches the user. After setNextAnswer(Yes) the
    // next box returns Yes unseen, interactive or not.
    if (s.interactive && s.answers.empty()) {
        const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
        giveKeyboardBack(parent);
        return answer;
    }

    ShownBox record;
    record.icon = icon;
    record.title = title;
    record.text = text;
    for (QAbstractButton* b : box.buttons())
        record.buttons << b->text();
    if (s.answers.empty()) {
        // An unanswered askYesNo() comes out as No this way, since No is its default button.
        record.answer = defaultButton;
        record.answeredByDefault = true;
    } else {
        record.answer = s.answers.front();
        s.answers.pop_front();
    }
    s.shown << record;
    return record.answer;
}

// A queued name wins over everything, then non-interactive mode gives an empty name, and only then
// does the real dialog run. Empty is also what Qt returns on cancel, so queueing an empty name
// plays a cancelled dialog.
QString nextFileName(const std::function<QString()>& dialog)
{
    Seam& s = seam();
    if (!s.fileNames.empty()) {
        QString name = s.fileNames.front();
        s.fileNames.pop_front();
        return name;
    }
    if (!s.interactive)
        return QString();
    // Noted before the dialog opens, as the dialog becomes the active window itself.
    QWidget* before = QApplication::activeWindow();
    const QString name = dialog();
    giveKeyboardBack(before);
    return name;
}

} // namespace

bool askYesNo(QWidget* parent, const QString& title, const QString& text)
{
    return runBox(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                  QMessageBox::No) == QMessageBox::Yes;
}

void showError(QWidget* parent, const QString& title, const QString& text)
{
    runBox(parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void showInformation(QWidget* parent, const QString& title, const QString& text)
{
    runBox(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

QString openFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return nextFileName([&] { return QFileDialog::getOpenFileName(parent, caption, folder, filter); });
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return nextFileName([&] { return QFileDialog::getSaveFileName(parent, caption, folder, filter); });
}

int execDialog(QDialog& dialog)
{
    Seam& s = seam();
    if (s.interactive && s.answers.empty()) {
        const int result = dialog.exec();
        giveKeyboardBack(dialog.parentWidget());
        return result;
    }
    // Really shown, and posted events delivered, so that text set on showing or by a posted event
    // is in the labels before they are recorded.
    dialog.show();
    QCoreApplication::sendPostedEvents();
    ShownDialog record{dialog.objectName(), dialog.windowTitle(), {}};
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        record.labels << label->text();
    s.dialogs << record;
    // Ok and Yes accept; any other queued answer, or none, rejects.
    int result = QDialog::Rejected;
    if (!s.answers.empty()) {
        if (s.answers.front() == QMessageBox::Ok || s.answers.front() == QMessageBox::Yes)
            result = QDialog::Accepted;
        s.answers.pop_front();
    }
    // Closes through done(), so the dialog's result and its finished signal come as they would
    // after exec().
    dialog.done(result);
    giveKeyboardBack(dialog.parentWidget());
    return result;
}

QList<ShownDialog> takeShownDialogs()
{
    QList<ShownDialog> dialogs;
    // The swap leaves an empty list behind, so a record is handed out once.
    dialogs.swap(seam().dialogs);
    return dialogs;
}

bool openUrl(const QUrl& url)
{
    // A set handler decides alone, and its return value is the result. The interactive flag plays
    // no part here.
    if (seam().urlHandler)
        return seam().urlHandler(url);
    return QDesktopServices::openUrl(url);
}

void setInteractive(bool interactive)
{
    seam().interactive = interactive;
}
bool isInteractive()
{
    return seam().interactive;
}
void setNextAnswer(QMessageBox::StandardButton answer)
{
    seam().answers.push_back(answer);
}
void setNextFileName(const QString& fileName)
{
    seam().fileNames.push_back(fileName);
}
void setUrlHandler(std::function<bool(const QUrl&)> handler)
{
    seam().urlHandler = std::move(handler);
}

QList<ShownBox> takeShownBoxes()
{
    QList<ShownBox> boxes;
    boxes.swap(seam().shown);
    return boxes;
}

// Empties the queues and records; the interactive flag and the link handler stay as they are.
void reset()
{
    Seam& s = seam();
    s.answers.clear();
    s.fileNames.clear();
    s.shown.clear();
    s.dialogs.clear();
}

} // namespace dv::Ui
