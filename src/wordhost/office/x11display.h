#pragma once

// Private: the few X11 requests the frames need, on a connection of our own. xcb rather than Xlib:
// an error is the answer to one request, not a process-wide handler that Qt has set too.

#include <QSize>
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

    // Two windows of ours inside parent, one in the other, for the office to make its window in
    // (inner). The office takes the nearest window above the one it is given that carries
    // WM_HINTS as its shell, reads the keys typed into its shell and gives its shell the focus
    // when clicked; outer is that shell. Given our window directly, the shell was our top level,
    // and a key typed into one of our widgets also reached the document (a blank typed when the
    // office was slow to see its focus go). Gone with this connection; {0, 0} when refused.
    struct Holder
    {
        quint32 outer = 0;
        quint32 inner = 0;
    };
    Holder makeHolder(quint32 parent, QSize size) const;
    void resize(const Holder& holder, QSize size) const;
    void destroy(const Holder& holder) const;

private:
    xcb_connection_t* m_connection = nullptr;
};

} // namespace office::detail
