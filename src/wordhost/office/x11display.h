#pragma once

// Private: the few X11 requests the frames need, on a connection of our own. xcb rather than Xlib:
// an error is the answer to one request, not a process-wide handler that Qt has set too.

#include <QString>

struct xcb_connection_t;

namespace office::detail {

class X11Connection
{
public:
    // Empty when the display DISPLAY names can be opened; otherwise why not.
    static QString unavailableReason();

    // Throws EmbeddingError.
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // Why the office cannot make its window inside this one; empty when it can.
    QString unusableWindow(quint64 window) const;
    bool exists(quint32 window) const;
    // False when the window cannot take the focus (not viewable) or is gone.
    bool setInputFocus(quint32 window) const;
    // Whether the X input focus is on the window or on one inside it.
    bool focusIsWithin(quint32 window) const;
    // Whether no window has the keyboard (the focus reverted to none, or follows the pointer
    // over the root window).
    bool keyboardIsNowhere() const;

private:
    xcb_connection_t* m_connection = nullptr;
};

} // namespace office::detail
