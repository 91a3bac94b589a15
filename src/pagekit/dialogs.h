#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QDialog;
class QFileSystemModel;
class QObject;
class QWidget;

// The one way the program asks the user, shows a message, picks a file or opens a URL. Tests queue the
// answers here and read what would have been shown, so GUI tests drive the real windows without blocking.
namespace dv::Ui {

// What a message box showed; kept for tests while the seam is not interactive.
struct ShownBox
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QStringList buttons; // the buttons' texts as the user would read them
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    bool answeredByDefault = false; // no answer was queued for it
};

// A Yes/No question owned by parent and titled title. True for Yes.
bool askYesNo(QWidget* parent, const QString& title, const QString& text);
// A message with a stop icon and OK.
void showError(QWidget* parent, const QString& title, const QString& text);
// A message with an information icon and OK.
void showInformation(QWidget* parent, const QString& title, const QString& text);

// File dialogs; an empty text when the user cancelled. filter is Qt's: "Name (*.a *.b);;Other (*)".
// Every file chooser and file browser of the program goes through these, as nothing in the program
// may open the archive's files but SQLite: closing any descriptor of a file drops all of the
// process's locks on it, and another process then takes the archive for unused and removes its log.
// So they are Qt's own dialogs (the desktop's runs inside our process and reads the files it lists),
// with icons chosen from what a listing tells, never from a file's content.
QString openFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
QString saveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
QString folderName(QWidget* parent, const QString& caption, const QString& folder);
// A file-system model for a browser inside a window, with the same icons; its root path is the
// caller's to set.
QFileSystemModel* makeFileSystemModel(QObject* parent);

// Runs a modal dialog of ours (About, pickers). While the seam is not interactive the dialog is shown
// without waiting, its labels are recorded, and it is closed with the queued answer: Accepted for an
// OK answer, else Rejected.
int execDialog(QDialog& dialog);

// What execDialog showed while the seam was not interactive.
struct ShownDialog
{
    QString name; // the dialog's objectName
    QString title;
    QStringList labels; // the texts of its labels, in creation order
};
QList<ShownDialog> takeShownDialogs();

// What a file dialog showed while the seam was not interactive: it was shown, listed its folder and
// was closed with the queued name.
struct ShownFileDialog
{
    QString caption;
    QString folder;
    QStringList listed; // the names it listed in folder
};
QList<ShownFileDialog> takeShownFileDialogs();

// Opens url in the user's program for it (the browser for help). False when that failed.
bool openUrl(const QUrl& url);

// Test hooks. While the seam is not interactive, a box without a queued answer gets its default button
// (No for questions, OK for messages) and a dialog without a queued name gets "" (cancelled). A file
// dialog answers a queued name without waiting for the user, after it was shown.
void setInteractive(bool interactive);
bool isInteractive();
void setNextAnswer(QMessageBox::StandardButton answer);
void setNextFileName(const QString& fileName);
// Replaces opening URLs (nullptr restores the desktop's handler).
void setUrlHandler(std::function<bool(const QUrl&)> handler);
// The boxes shown since the last call, oldest first.
QList<ShownBox> takeShownBoxes();
// Drops queued answers and names and the record of shown boxes.
void reset();

} // namespace dv::Ui
