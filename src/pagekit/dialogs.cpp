/*
 * Runs message boxes, dialogs, file choosers and URL opening either for the user or from a script.
 * One process-wide Seam holds the mode, the queued answers and file names, and the records of what
 * was shown. A window waits for the user only when the seam is interactive and its queue is empty,
 * so a queued entry wins even in interactive mode. Otherwise the front of the queue, or a
 * fallback, decides the result and a record is kept. Once a window that was really shown has
 * closed, the keyboard is handed back.
 */
#include "pagekit/dialogs.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <array>
#include <deque>

namespace dv::Ui {
namespace {

// Boxes and dialogs take from the same answers queue, so answers must be queued in the order in
// which the windows will come up. File names have a queue of their own and do not disturb that
// order.
struct Seam
{
    bool interactive = true;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> fileNames;
    std::function<bool(const QUrl&)> urlHandler;
    QList<ShownBox> shown;
    QList<ShownDialog> dialogs;
    QList<ShownFileDialog> fileDialogs;
};

Seam& seam()
{
    // Created on first use and kept until the program ends; every function here works on this one
    // object.
    static Seam s;
    return s;
}

// Without a window manager nobody hands the keyboard on when a box or dialog of ours closes: the
// keys and shortcuts would go nowhere until the user clicks into the window. The window that owns it
// takes the keyboard again, and its focus widget (the office's view among them) gets it back.
void giveKeyboardBack(QWidget* parent)
{
    // The parent may be a page deep inside a window, so this climbs to the top-level window.
    // Without a parent, or with a hidden window, nothing is activated.
    QWidget* window = parent ? parent->window() : nullptr;
    if (!window || !window->isVisible())
        return;
    window->activateWindow();
    if (QWidget* focus = window->focusWidget())
        focus->setFocus(Qt::ActiveWindowFocusReason);
}

QMessageBox::StandardButton runBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                   const QString& text, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    Seam& s = seam();
    // Both conditions are needed: a queued answer must not leave the program waiting in exec().
    if (s.interactive && s.answers.empty()) {
        const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
        giveKeyboardBack(parent);
        return answer;
    }

    // The box is built but never shown on this path; its button texts are read from the finished
    // object, so they are the ones a user would get.
    ShownBox record;
    record.icon = icon;
    record.title = title;
    record.text = text;
    for (QAbstractButton* b : box.buttons())
        record.buttons << b->text();
    if (s.answers.empty()) {
        record.answer = defaultButton;
        record.answeredByDefault = true;
    } else {
        record.answer = s.answers.front();
        s.answers.pop_front();
    }
    s.shown << record;
    return record.answer;
}

// Icons by what a listing tells (folder or file), as Qt's providers read a file's first bytes to
// find its type.
class ListingIconProvider final : public QAbstractFileIconProvider
{
public:
    ListingIconProvider()
    {
        const QStyle* style = QApplication::style();
        // The order must follow Qt's IconType, as icon(type) uses the enum value as the index:
        // Computer is 0, Folder 5 and File 6, hence the array size of File + 1 = 7.
        m_icons = {style->standardIcon(QStyle::SP_ComputerIcon), style->standardIcon(QStyle::SP_DesktopIcon),
                   style->standardIcon(QStyle::SP_TrashIcon),    style->standardIcon(QStyle::SP_DriveNetIcon),
                   style->standardIcon(QStyle::SP_DriveHDIcon),  style->standardIcon(QStyle::SP_DirIcon),
                   style->standardIcon(QStyle::SP_FileIcon)};
    }

    QIcon icon(IconType type) const override { return m_icons[type]; }
    QIcon icon(const QFileInfo& info) const override
    {
        // Tested before isDir(), because a root is a directory too and would otherwise get the
        // folder icon.
        if (info.isRoot())
            return icon(Drive);
        return icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override
    {
        // Qt's own translation context, so these texts are looked up in Qt's catalogue and not in
        // the program's.
        const char* const context = "QAbstractFileIconProvider";
        if (info.isRoot())
            return QApplication::translate(context, "Drive");
        if (info.isDir())
            return QApplication::translate(context, "Folder");
        if (info.suffix().isEmpty())
            return QApplication::translate(context, "File");
        // For "notes.txt" the suffix is "txt" and the result "txt File".
        return QApplication::translate(context, "%1 File").arg(info.suffix());
    }

private:
    std::array<QIcon, File + 1> m_icons;
};

// The provider goes after the model that uses it.
struct ListingIcons
{
    ListingIconProvider icons;
};

// The private base comes first in the list, so the icon provider is constructed before the model
// and destroyed after it. The model keeps only a pointer to the provider and does not own it;
// swapping the bases would leave that pointer dangling during destruction.
class BrowserModel final : private ListingIcons, public QFileSystemModel
{
public:
    explicit BrowserModel(QObject* parent) : QFileSystemModel(parent) { setIconProvider(&icons); }
};

// Shown without waiting while the seam is not interactive: the dialog lists its folder as for the
// user, which is what a test of the listing needs, and is closed again.
void showListingAndClose(QFileDialog& dialog)
{
    // Qt's own dialog keeps its file-system model as a child object, which is found here by type.
    // Without one, the waiting loop is skipped and the record lists no names.
    auto* model = dialog.findChild<QFileSystemModel*>();
    const QString folder = dialog.directory().absolutePath();
    bool loaded = false;
    // The model may report other folders as well, so only the dialog's folder counts, and once
    // seen it stays seen. Comparing as QDir ignores differences of spelling such as a trailing
    // slash.
    if (model)
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog,
                         [&](const QString& path) { loaded = loaded || QDir(path) == QDir(folder); });
    dialog.show();
    QElapsedTimer timer;
    timer.start();
    // The model lists folders in the background and reports through the event loop, so events must
    // be processed here. The limit of 5000 ms ends the wait when the folder is never reported.
    while (model && !loaded && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The model takes in what was listed, and the view asks for its icons.
    for (const qint64 end = timer.elapsed() + 50; timer.elapsed() < end;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ShownFileDialog record{dialog.windowTitle(), folder, {}};
    if (model) {
        const QModelIndex shown = model->index(folder);
        for (int row = 0; row < model->rowCount(shown); ++row)
            record.listed << model->fileName(model->index(row, 0, shown));
    }
    seam().fileDialogs << record;
    dialog.reject();
}

QString runFileDialog(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                      QFileDialog::AcceptMode mode, QFileDialog::FileMode fileMode)
{
    // Declared before the dialog so that it is destroyed after it: the dialog uses the provider
    // without owning it.
    ListingIconProvider icons;
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(fileMode);
    if (fileMode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);

    // The window that had the keyboard before: the dialog's parent may be a page of it.
    QWidget* before = QApplication::activeWindow();
    // From here the path splits as in runBox, but on the queue of file names.
    Seam& s = seam();
    if (s.interactive && s.fileNames.empty()) {
        const QString chosen = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
        giveKeyboardBack(before);
        return chosen;
    }
    // The listing is shown and recorded even when a name is queued. That name is returned as it
    // stands, without being compared with the listing.
    showListingAndClose(dialog);
    giveKeyboardBack(before);
    if (s.fileNames.empty())
        return QString();
    QString name = s.fileNames.front();
    s.fileNames.pop_front();
    return name;
}

} // namespace

bool askYesNo(QWidget* parent, const QString& title, const QString& text)
{
    // No is the default button, so an unanswered question in a scripted run counts as refused.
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
    return runFileDialog(parent, caption, folder, filter, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    // AnyFile lets the user type a name that does not exist yet, which ExistingFile in
    // openFileName would refuse.
    return runFileDialog(parent, caption, folder, filter, QFileDialog::AcceptSave, QFileDialog::AnyFile);
}

QString folderName(QWidget* parent, const QString& caption, const QString& folder)
{
    return runFileDialog(parent, caption, folder, QString(), QFileDialog::AcceptOpen, QFileDialog::Directory);
}

QFileSystemModel* makeFileSystemModel(QObject* parent)
{
    return new BrowserModel(parent);
}

int execDialog(QDialog& dialog)
{
    Seam& s = seam();
    if (s.interactive && s.answers.empty()) {
        const int result = dialog.exec();
        giveKeyboardBack(dialog.parentWidget());
        return result;
    }
    dialog.show();
    // Delivers what show() has posted without waiting for new input, so the dialog is handled
    // before its labels are read.
    QCoreApplication::sendPostedEvents();
    ShownDialog record{dialog.objectName(), dialog.windowTitle(), {}};
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        record.labels << label->text();
    s.dialogs << record;
    // Stays Rejected without a queued answer. A queued Ok or Yes accepts; any other button
    // rejects, and its entry is used up as well.
    int result = QDialog::Rejected;
    if (!s.answers.empty()) {
        if (s.answers.front() == QMessageBox::Ok || s.answers.front() == QMessageBox::Yes)
            result = QDialog::Accepted;
        s.answers.pop_front();
    }
    dialog.done(result);
    giveKeyboardBack(dialog.parentWidget());
    return result;
}

QList<ShownDialog> takeShownDialogs()
{
    QList<ShownDialog> dialogs;
    // Swapping with an empty list hands over the records and clears them in one step, so the next
    // call returns only newer ones.
    dialogs.swap(seam().dialogs);
    return dialogs;
}

QList<ShownFileDialog> takeShownFileDialogs()
{
    QList<ShownFileDialog> dialogs;
    dialogs.swap(seam().fileDialogs);
    return dialogs;
}

bool openUrl(const QUrl& url)
{
    // An installed handler replaces the desktop completely, and its result is passed on as success
    // or failure.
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

void reset()
{
    // The interactive flag and the URL handler are left as they are; only queues and records are
    // emptied.
    Seam& s = seam();
    s.answers.clear();
    s.fileNames.clear();
    s.shown.clear();
    s.dialogs.clear();
    s.fileDialogs.clear();
}

} // namespace dv::Ui
