#pragma once

// What the embedding tests ask the X server: the window tree, geometries, pictures, and keys typed
// through XTest as a person would type them.

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QThread>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace x11probe {

// Errors are answers in a test (a window that is gone), not a reason to end the process.
inline int recordError(Display*, XErrorEvent*)
{
    return 0;
}

class Probe
{
public:
    Probe() : m_display(XOpenDisplay(nullptr))
    {
        if (m_display)
            XSetErrorHandler(recordError);
    }
    ~Probe()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    Display* display() const { return m_display; }

    bool exists(Window w) const
    {
        XWindowAttributes a;
        return XGetWindowAttributes(m_display, w, &a) != 0;
    }

    bool isViewable(Window w) const
    {
        XWindowAttributes a;
        return XGetWindowAttributes(m_display, w, &a) != 0 && a.map_state == IsViewable;
    }

    Window parentOf(Window w) const
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, w, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        return parent;
    }

    QList<Window> childrenOf(Window w) const
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        QList<Window> list;
        if (!XQueryTree(m_display, w, &root, &parent, &children, &count))
            return list;
        for (unsigned int i = 0; i < count; ++i)
            list.append(children[i]);
        if (children)
            XFree(children);
        return list;
    }

    bool isDescendant(Window w, Window ancestor) const
    {
        for (Window p = parentOf(w); p; p = parentOf(p)) {
            if (p == ancestor)
                return true;
            if (p == DefaultRootWindow(m_display))
                return false;
        }
        return false;
    }

    // The nearest window above w that carries WM_HINTS: the office takes it as its shell and
    // reads the keys typed into it.
    Window nearestWithHints(Window w) const
    {
        for (Window p = parentOf(w); p && p != DefaultRootWindow(m_display); p = parentOf(p)) {
            if (XWMHints* hints = XGetWMHints(m_display, p)) {
                XFree(hints);
                return p;
            }
        }
        return 0;
    }

    // The office's view has the keyboard: the X focus is on its window, or on a window between it
    // and ours (the office gives its shell the focus when clicked).
    bool keyboardWithView(Window view, Window ours) const
    {
        const Window f = focusWindow();
        return f == view || (isDescendant(view, f) && isDescendant(f, ours));
    }

    // The window's rectangle in the coordinates of another window.
    QRect geometryIn(Window w, Window other) const
    {
        Window root = 0, child = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (!XGetGeometry(m_display, w, &root, &x, &y, &width, &height, &border, &depth))
            return {};
        int ox = 0, oy = 0;
        XTranslateCoordinates(m_display, w, other, 0, 0, &ox, &oy, &child);
        return QRect(ox, oy, int(width), int(height));
    }

    // The windows on the screen, by id (mapped children of the root).
    QList<Window> shownTopLevels() const
    {
        QList<Window> shown;
        for (Window w : childrenOf(DefaultRootWindow(m_display))) {
            if (isViewable(w))
                shown.append(w);
        }
        return shown;
    }

    QString nameOf(Window w) const
    {
        char* name = nullptr;
        QString result;
        if (XFetchName(m_display, w, &name) && name) {
            result = QString::fromLocal8Bit(name);
            XFree(name);
        }
        XClassHint hint;
        if (XGetClassHint(m_display, w, &hint)) {
            result += QStringLiteral(" [%1/%2]")
                          .arg(QString::fromLocal8Bit(hint.res_name), QString::fromLocal8Bit(hint.res_class));
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        return result;
    }

    // What the screen shows of a window (its children included).
    QImage grab(Window w) const
    {
        XWindowAttributes a;
        if (!XGetWindowAttributes(m_display, w, &a))
            return {};
        XImage* image =
            XGetImage(m_display, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!image)
            return {};
        QImage result(a.width, a.height, QImage::Format_RGB32);
        for (int y = 0; y < a.height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
            for (int x = 0; x < a.width; ++x)
                line[x] = QRgb(XGetPixel(image, x, y)) | 0xff000000u;
        }
        XDestroyImage(image);
        return result;
    }

    // The user clicks into a window at a point: the pointer goes there, and a window manager gives
    // the window's top level the focus (the keys then go to the window under the pointer).
    void clickInto(Window topLevel, Window w, int x, int y) const
    {
        XWarpPointer(m_display, 0, w, 0, 0, 0, 0, x, y);
        XSetInputFocus(m_display, topLevel, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }

    // A left click at a point of a window, through XTest as a person clicks.
    void click(Window w, int x, int y) const
    {
        XWarpPointer(m_display, 0, w, 0, 0, 0, 0, x, y);
        XSync(m_display, False);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }

    void movePointer(Window w, int x, int y) const
    {
        XWarpPointer(m_display, 0, w, 0, 0, 0, 0, x, y);
        XSync(m_display, False);
    }

    Window focusWindow() const
    {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(m_display, &w, &revert);
        return w;
    }

    // Keys pressed in order and released in reverse, as a person presses a combination.
    void pressKeys(const QList<KeySym>& keys) const
    {
        for (KeySym k : keys)
            XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, k), True, CurrentTime);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, *it), False, CurrentTime);
        XSync(m_display, False);
        // At a person's pace: typed faster, the office sometimes inserts letters out of order.
        QThread::msleep(50);
    }

    // Lower-case letters, digits and blanks.
    void type(const QString& text) const
    {
        for (QChar c : text)
            pressKeys({c == QLatin1Char(' ') ? KeySym(XK_space) : KeySym(c.unicode())});
    }

    // What a window manager's close button does: asks the top-level window above w to close.
    void askToClose(Window w) const
    {
        Window top = w;
        for (Window p = parentOf(top); p && p != DefaultRootWindow(m_display); p = parentOf(p))
            top = p;
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = top;
        e.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, top, False, NoEventMask, &e);
        XSync(m_display, False);
    }

private:
    Display* m_display;
};

} // namespace x11probe
