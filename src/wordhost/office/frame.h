#pragma once

#include "common/error.h"
#include "wordhost/office/office.h"

#include <QByteArray>
#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <memory>

namespace office {

namespace detail {
struct FrameLink;
}

// The office cannot show a document inside one of our windows (no X11, the office runs without
// windows, the window is not one it can use). The caller can open the document in the office's own
// window instead.
class EmbeddingError : public dv::Error
{
public:
    using dv::Error::Error;
};

// How a shown document went away without this program closing it.
enum class ViewLoss
{
    // The office closed the document or its frame (a macro, a command not handed to us).
    DocumentClosed,
    // The office was shut down.
    OfficeQuit,
    // The office process ended unexpectedly.
    OfficeDied,
};

// The office's own view of one document (its menus, tool bars and the document) inside a native X11
// window of ours: the office makes a child window in it, a frame on that window joins the office's
// Desktop, and the document is loaded into that frame. One frame shows one document; after the
// document is closed the frame is gone, and the next document gets a new frame (about 30 ms).
//
// The office's commands in the frame that would take it away from us are intercepted: Save and
// Save All are handed to saveRequested(); Close, Close Window and Exit to closeRequested(); New,
// Open, recent files, the templates and wizards, New Window and Reload are refused (shown
// disabled); Save As saves a copy, so that the document stays the one we hold. The office never asks
// its own "Save changes?" question. Shortcut keys of ours (shortcutKeys()) typed while the office has
// the keyboard are handed to shortcutPressed() instead of the office.
//
// The office's notices arrive on other threads; they are posted to this object's thread, so every
// signal is emitted there, after the office's call has returned.
class EmbeddedFrame : public QObject
{
    Q_OBJECT

public:
    // Empty when documents can be shown inside our windows; otherwise why they cannot.
    // windowSystem: the GUI's platform name (QGuiApplication::platformName()); only "xcb" will do.
    static QString unavailableReason(const QString& windowSystem);
    // Whether no window of the display has the keyboard: after an office window that had it went
    // away, nobody gets the keys until a window takes the focus. False when it cannot be told.
    static bool keyboardIsNowhere();
    // Gives the keyboard to a window of ours (an X11 window id) at once, whatever focus change the
    // office made last. False when that cannot be done.
    static bool giveKeyboardTo(quint64 window);

    // Makes the office's window and frame inside window (an X11 window id: QWidget::winId() of a
    // widget with a native window), size in device pixels. Starts the office when needed; it must
    // run with windows (OfficeOptions::headless false). Throws EmbeddingError when the office cannot
    // show documents in that window, dv::Error when the office fails.
    EmbeddedFrame(Office& office, quint64 window, QSize size, QObject* parent = nullptr);
    // The same in a top-level window of the office instead of one inside ours, for a document opened
    // in the office's own window: the same interception (also of the window's close button, which
    // asks closeRequested()), a window the user can move and close. Throws EmbeddingError when the
    // office runs without windows.
    struct OwnWindow
    {
        // Where on the screen, in device pixels.
        QRect placement;
    };
    EmbeddedFrame(Office& office, const OwnWindow& window, QObject* parent = nullptr);
    // Closes the frame and the document still shown in it.
    ~EmbeddedFrame() override;

    // Loads a document into the frame and shows it there. Macros run for trusted documents only,
    // and no macro warning is ever shown. Throws dv::Error; a frame that already shows a document
    // or has gone away refuses.
    std::unique_ptr<Document> loadBytes(const QByteArray& bytes, const LoadOptions& options = {});
    std::unique_ptr<Document> loadFile(const QString& path, const LoadOptions& options = {});

    // A document is shown in the frame.
    bool isShowing() const;
    // The frame is gone (closed, or lost with its office); nothing more can be shown in it.
    bool isGone() const;
    // The office's own X11 window inside ours (0 when gone).
    quint64 officeWindow() const;

    // Follows a size change of our window (device pixels).
    void resize(QSize size);
    // Gives the office the keyboard (call it when our host area takes the focus); returns once the
    // office has taken it, so that nothing typed right after is lost. A click into the document
    // takes the keyboard by itself. False when the office's window cannot take it (not shown). An
    // own window of the office comes to the front first.
    bool giveFocus();
    // Whether the office's window has the keyboard (the X input focus is on it or inside it).
    bool hasKeyboard() const;
    // Returns when the office has done what was pending for its windows (layout, painting).
    void settle();
    // Runs an office command in the frame as its menus and keys do (".uno:Bold"), through the same
    // interception. False when the frame refuses the command.
    bool dispatch(const QString& command, const QVariantMap& arguments = {});

    // The keys handed to shortcutPressed(); by default Ctrl+Alt with a letter and F1 to F12.
    QList<QKeyCombination> shortcutKeys() const;
    void setShortcutKeys(const QList<QKeyCombination>& keys);
    static QList<QKeyCombination> defaultShortcutKeys();

    // Takes the frame out of the office's Desktop, closes the document shown (a Document still held
    // by the caller is then closed) and the frame. Never throws; the frame is gone afterwards.
    // While a dialog of the office is open on the document the office keeps it: its view is hidden
    // at once and closed when the dialog is done.
    void close();

    // The document's bytes, taken as the office closed it on its own (ViewLoss::DocumentClosed);
    // empty when none could be taken (also when the office ended).
    QByteArray contentAtLoss() const;

Q_SIGNALS:
    void saveRequested();
    void closeRequested();
    void shortcutPressed(QKeyCombination key);
    // The document and the frame are gone (the frame has been cleaned up; a Document of it is
    // closed). Not emitted for close() or a document closed by us.
    void viewLost(office::ViewLoss reason, const QString& message);

private:
    friend struct detail::FrameLink;
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace office

Q_DECLARE_METATYPE(office::ViewLoss)
