/*
 * Answers questions about X11 windows and the input focus, and makes the pair of nested windows
 * the office gets for its own, all over one xcb connection that the constructor opens and the
 * destructor closes. Queries and checked requests wait for the server, so a result is the state at
 * that moment; resizing and destroying just send their requests and flush them. Failures come back
 * as false, a reason text or an empty Holder; the constructor alone throws EmbeddingError. Replies
 * and errors are malloc'ed by xcb and belong to the caller, hence the free() calls.
 */
#include "wordhost/office/x11display.h"

#include "wordhost/office/frame.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <limits>

namespace office::detail {

namespace {

QString displayName()
{
    return qEnvironmentVariable("DISPLAY");
}

} // namespace

QString X11Connection::unavailableReason()
{
    if (displayName().isEmpty())
        return QStringLiteral("there is no X11 display (DISPLAY is not set)");
    // A trial connection, closed again before the answer is used. xcb_connect() returns an object
    // even when it fails, so the error has to be asked for and the object disconnected in both
    // cases.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(c);
    xcb_disconnect(c);
    if (failed)
        return QStringLiteral("the X11 display \"%1\" cannot be opened").arg(displayName());
    return {};
}

X11Connection::X11Connection()
{
    if (displayName().isEmpty())
        throw EmbeddingError(QStringLiteral("The document cannot be shown inside the window: there is no "
                                            "X11 display (DISPLAY is not set)."));
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        // The destructor does not run for a constructor that throws, so the failed connection is
        // released here.
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        throw EmbeddingError(QStringLiteral("The document cannot be shown inside the window: the X11 "
                                            "display \"%1\" cannot be opened.")
                                 .arg(displayName()));
    }
}

X11Connection::~X11Connection()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

QString X11Connection::unusableWindow(quint64 window) const
{
    // The id arrives with 64 bits, X11 ids have 32. Without the range check the cast below would
    // cut 0x100000001 down to 1 and ask about another window.
    if (window == 0 || window > std::numeric_limits<quint32>::max())
        return QStringLiteral("%1 is not an X11 window id").arg(window);
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, xcb_window_t(window)), &error);
    // Null after a successful request, which free() ignores; whether there is a reply decides
    // alone.
    std::free(error);
    if (!attributes)
        return QStringLiteral("the X11 display \"%1\" has no window 0x%2")
            .arg(displayName())
            .arg(window, 0, 16);
    // An input-only window accepts only input-only children, so the windows makeHolder() creates
    // would be refused in it.
    const bool inputOnly = attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
    std::free(attributes);
    if (inputOnly)
        return QStringLiteral("the window 0x%1 cannot hold other windows (it is input-only)")
            .arg(window, 0, 16);
    return {};
}

bool X11Connection::exists(quint32 window) const
{
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), &error);
    const bool found = attributes != nullptr;
    std::free(error);
    std::free(attributes);
    return found;
}

bool X11Connection::setInputFocus(quint32 window) const
{
    // Setting the focus has no reply, so the checked form is needed to learn the server's verdict.
    // XCB_INPUT_FOCUS_PARENT lets the focus fall back to the closest viewable ancestor if the
    // window later stops being viewable.
    xcb_generic_error_t* error =
        xcb_request_check(m_connection, xcb_set_input_focus_checked(m_connection, XCB_INPUT_FOCUS_PARENT,
                                                                    window, XCB_CURRENT_TIME));
    const bool ok = !error;
    std::free(error);
    return ok;
}

// Climbs from the focused window towards the root, one query per level. With the focus on C inside
// B inside A, asking for A compares C, B and A and returns true. A window that vanishes during the
// climb gives no reply and ends it with false.
bool X11Connection::focusIsWithin(quint32 window) const
{
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    if (!focus)
        return false;
    xcb_window_t w = focus->focus;
    std::free(focus);
    while (w != XCB_NONE && w != XCB_INPUT_FOCUS_POINTER_ROOT) {
        if (w == window)
            return true;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, w), nullptr);
        if (!tree)
            return false;
        const xcb_window_t parent = tree->parent;
        // A window directly below the root has no further ancestor worth comparing. For the root
        // itself the parent is XCB_NONE, which ends the loop by its condition.
        const bool atRoot = parent == tree->root;
        std::free(tree);
        if (atRoot)
            return false;
        w = parent;
    }
    return false;
}

bool X11Connection::keyboardIsNowhere() const
{
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    if (!reply)
        return false;
    const bool nowhere = reply->focus == XCB_NONE || reply->focus == XCB_INPUT_FOCUS_POINTER_ROOT;
    std::free(reply);
    return nowhere;
}

namespace {

// X11 sizes have 16 bits and a zero side is an error, so 0 becomes 1 and 40000 becomes 32767.
uint16_t side(int pixels)
{
    return uint16_t(qBound(1, pixels, 32767));
}

} // namespace

X11Connection::Holder X11Connection::makeHolder(quint32 parent, QSize size) const
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    const uint32_t white[] = {screen ? screen->white_pixel : 0};
    // Returns 0 when the server refuses the window. The id is generated on the client side, so
    // having one does not mean that the window exists; the checked request tells.
    const auto make = [&](xcb_window_t in) -> xcb_window_t {
        const xcb_window_t w = xcb_generate_id(m_connection);
        xcb_generic_error_t* error = xcb_request_check(
            m_connection, xcb_create_window_checked(m_connection, XCB_COPY_FROM_PARENT, w, in, 0, 0,
                                                    side(size.width()), side(size.height()), 0,
                                                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                                                    XCB_CW_BACK_PIXEL, white));
        const bool made = !error;
        std::free(error);
        return made ? w : 0;
    };
    Holder holder;
    holder.outer = make(parent);
    if (!holder.outer)
        return {};
    holder.inner = make(holder.outer);
    if (!holder.inner) {
        // Otherwise a useless outer window would stay in parent until the connection closes.
        xcb_destroy_window(m_connection, holder.outer);
        xcb_flush(m_connection);
        return {};
    }
    // An empty WM_HINTS (no flags) is all the office looks for; a window manager reads it on top
    // levels only.
    const uint32_t hints[9] = {};
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, holder.outer, XCB_ATOM_WM_HINTS,
                        XCB_ATOM_WM_HINTS, 32, 9, hints);
    // Mapped from the inside out: inner becomes viewable only together with outer, so both appear
    // at once and with the hints already set.
    xcb_map_window(m_connection, holder.inner);
    xcb_map_window(m_connection, holder.outer);
    xcb_flush(m_connection);
    return holder;
}

void X11Connection::resize(const Holder& holder, QSize size) const
{
    const uint32_t values[] = {side(size.width()), side(size.height())};
    for (xcb_window_t w : {holder.outer, holder.inner})
        xcb_configure_window(m_connection, w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(m_connection);
}

void X11Connection::destroy(const Holder& holder) const
{
    // The server destroys inner along with its parent.
    xcb_destroy_window(m_connection, holder.outer);
    xcb_flush(m_connection);
}

} // namespace office::detail
