/*
 * Shows one office document in a window made inside ours, or in a top-level window of the office.
 * create() builds the office's window and frame and registers the listeners; show() then loads a
 * document into that frame. The listeners share a FrameLink with the frame object and post notices
 * through it, which are queued to the object's thread, where receive() turns them into signals. A
 * close, a failed creation, a refused document and a lost view all end in takeDown(), which
 * releases things in a fixed order. A document the office will not close yet passes to
 * PendingClose.
 */
#include "wordhost/office/frame.h"

#include "wordhost/office/documentprivate.h"
#include "wordhost/office/framewatch.h"
#include "wordhost/office/officeprivate.h"
#include "wordhost/office/x11display.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <com/sun/star/awt/PosSize.hpp>
#include <com/sun/star/awt/SystemDependentXWindow.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/WindowAttribute.hpp>
#include <com/sun/star/awt/WindowDescriptor.hpp>
#include <com/sun/star/awt/XSystemChildFactory.hpp>
#include <com/sun/star/awt/XSystemDependentWindowPeer.hpp>
#include <com/sun/star/awt/XToolkitExperimental.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XUserInputInterception.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/frame/Frame.hpp>
#include <com/sun/star/frame/XDesktop.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XDispatchProviderInterception.hpp>
#include <com/sun/star/frame/XFrameActionListener.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/frame/XLayoutManager.hpp>
#include <com/sun/star/lang/SystemDependent.hpp>
#include <com/sun/star/util/URLTransformer.hpp>
#include <com/sun/star/util/XCloseBroadcaster.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <rtl/process.h>

#include <atomic>
#include <optional>

namespace office {

using namespace detail;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

const QString cannotShow = QStringLiteral("The document cannot be shown inside the window: %1.");

Sequence<sal_Int8> ourProcessId()
{
    // The rtl call writes 16 bytes without being told a length, so the sequence must have that
    // size beforehand.
    Sequence<sal_Int8> id(16);
    rtl_getGlobalProcessId(reinterpret_cast<sal_uInt8*>(id.getArray()));
    return id;
}

// Steps of taking a frame down: each may meet a frame or document the office has already disposed.
template <class F> void quietly(const char* what, F&& f)
{
    // Only UNO exceptions are swallowed, so that one failed step does not keep the following ones
    // from running. Anything else still passes through to the caller.
    try {
        f();
    } catch (const css::uno::Exception&) {
        qCDebug(lcOffice) << what << messageOf(cppu::getCaughtException());
    }
}

// Numbers the frames of this process, so that no two of them get the same frame name in the
// office.
std::atomic<int> frameCount{0};

} // namespace

// A frame whose document the office would not close yet (one of its dialogs is open on it): out of
// sight, and closed with its window as soon as the office lets it. Lives on its own: the frame
// object may be gone by then.
class PendingClose : public QObject
{
public:
    static void start(std::shared_ptr<Session> session, std::shared_ptr<FrameLink> link,
                      Reference<css::frame::XModel> model, Reference<css::frame::XFrame> frame,
                      Reference<css::awt::XWindow> window)
    {
        qCWarning(lcOffice) << "the office does not close the document yet (a dialog of it is open); "
                               "closing it when the office lets it";
        if (window.is())
            quietly("hiding the office's window", [&] { window->setVisible(false); });
        // Nobody keeps the pointer: the object belongs to the application object and deletes
        // itself in retry(), once the document is closed or the office is gone.
        new PendingClose(std::move(session), std::move(link), std::move(model), std::move(frame),
                         std::move(window));
    }

private:
    PendingClose(std::shared_ptr<Session> session, std::shared_ptr<FrameLink> link,
                 Reference<css::frame::XModel> model, Reference<css::frame::XFrame> frame,
                 Reference<css::awt::XWindow> window)
        : QObject(QCoreApplication::instance()), m_session(std::move(session)), m_link(std::move(link)),
          m_model(std::move(model)), m_frame(std::move(frame)), m_window(std::move(window))
    {
        m_timer.setInterval(250);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { retry(); });
        m_timer.start();
    }

    void retry()
    {
        // With the office gone there is nothing left to close, and calls on the references would
        // only fail.
        if (m_session->lost) {
            deleteLater();
            return;
        }
        quietly("closing the document",
                [&] { Reference<css::util::XCloseable>(m_model, UNO_QUERY_THROW)->close(true); });
        // Whether the document is closed is read from the link, not from how the call went: a
        // refusal is swallowed by quietly() and leaves the flag unset, so the timer simply tries
        // again 250 ms later.
        if (!m_link->modelClosed)
            return;
        m_timer.stop();
        // Same order as in takeDown(): the document, then its frame, then the window. The frame
        // may have gone along with the document, hence the check.
        if (!m_link->frameClosed) {
            quietly("closing the frame",
                    [&] { Reference<css::util::XCloseable>(m_frame, UNO_QUERY_THROW)->close(true); });
        }
        quietly("disposing the office's window", [&] { m_window->dispose(); });
        deleteLater();
    }

    std::shared_ptr<Session> m_session;
    std::shared_ptr<FrameLink> m_link;
    Reference<css::frame::XModel> m_model;
    Reference<css::frame::XFrame> m_frame;
    Reference<css::awt::XWindow> m_window;
    QTimer m_timer;
};

struct EmbeddedFrame::Private
{
    EmbeddedFrame* q;
    Office& office;
    std::shared_ptr<X11Connection> x11;
    std::shared_ptr<Session> session;
    // Shared with the listeners, which can outlive this object. What they need from here they take
    // from the link, never from this struct.
    std::shared_ptr<FrameLink> link = std::make_shared<FrameLink>();
    Reference<css::awt::XToolkit2> toolkit;
    Reference<css::awt::XWindow> window;
    Reference<css::frame::XFrame> frame;
    Reference<css::frame::XDispatchProviderInterceptor> interceptor;
    Reference<css::util::XCloseListener> frameWatcher;
    Reference<css::frame::XTerminateListener> terminateWatcher;
    Reference<css::util::XCloseListener> modelWatcher;
    Reference<css::awt::XKeyHandler> keyHandler;
    Reference<css::awt::XMouseClickHandler> clickHandler;
    Reference<css::frame::XModel> model;
    Reference<css::awt::XUserInputInterception> controllerInput;
    // The caller owns the document and may delete it at any time; the guarded pointer then turns
    // null by itself.
    QPointer<Document> document;
    // Stays 0 when the office does not tell its window's handle; giveFocus() and hasKeyboard()
    // then answer false.
    quint64 officeWindow = 0;
    // Ours, between our window and the office's (see X11Connection::makeHolder).
    X11Connection::Holder holder;
    QMetaObject::Connection officeEnd;
    bool gone = false;
    // Set by the first successful load and not reset, so a frame shows one document in its life.
    bool loaded = false;
    // A top-level window of the office, not one inside ours.
    bool ownWindow = false;

    Private(EmbeddedFrame* frame, Office& o) : q(frame), office(o) {}

    // parent: our window to make the office's in, or none for a top-level window of the office;
    // place: where, within the parent or on the screen.
    void create(std::optional<quint64> parent, QRect place);
    void checkLoadable() const;
    template <class Load> std::unique_ptr<Document> show(Load&& load);
    FrameTarget target();
    void shown(Document& doc);
    void receive(const Notice& notice);
    void lose(ViewLoss loss);
    void takeDown(bool callOffice);
};

void FrameLink::post(const Notice& notice)
{
    std::lock_guard lock(mutex);
    // Holding the mutex keeps the target alive during the call, as the destructor clears it under
    // the same mutex. The queued call runs in the target's thread, and Qt drops it if the target
    // is deleted first. The notice is captured by copy because the caller's may be gone by then.
    if (EmbeddedFrame* t = target) {
        QMetaObject::invokeMethod(
            t, [t, notice] { t->d->receive(notice); }, Qt::QueuedConnection);
    }
}

void EmbeddedFrame::Private::create(std::optional<quint64> parent, QRect place)
{
    // Checked before anything is made, so that this refusal leaves nothing to undo.
    if (runsHeadless(office))
        throw EmbeddingError(cannotShow.arg(QStringLiteral("the office runs without windows (headless)")));
    ownWindow = !parent;
    x11 = std::make_shared<X11Connection>();
    if (parent) {
        if (const QString why = x11->unusableWindow(*parent); !why.isEmpty())
            throw EmbeddingError(cannotShow.arg(why));
        // The office's window goes into the holder's inner window, not straight into ours. An
        // inner window of 0 means that none could be made.
        holder = x11->makeHolder(quint32(*parent), place.size());
        if (!holder.inner)
            throw EmbeddingError(
                cannotShow.arg(QStringLiteral("no window could be made inside window 0x%1").arg(*parent, 0, 16)));
    }
    session = runningSession(office);
    link->session = session;
    {
        // The link gets its target and keys before the listeners exist, because they may use both
        // from other threads as soon as they are registered.
        std::lock_guard lock(link->mutex);
        link->target = q;
        link->keys = defaultShortcutKeys();
    }
    const QString doing = parent ? QStringLiteral("making the office's window inside ours")
                                 : QStringLiteral("making the office's own window");
    try {
        guarded(*session, doing, [&] {
            toolkit = css::awt::Toolkit::create(session->context);
            const Sequence<sal_Int8> pid = ourProcessId();
            Reference<css::awt::XWindowPeer> peer;
            if (parent) {
                const Reference<css::awt::XSystemChildFactory> factory(toolkit, UNO_QUERY_THROW);
                peer = factory->createSystemChild(Any(sal_Int64(holder.inner)), pid,
                                                  css::lang::SystemDependent::SYSTEM_XWINDOW);
            } else {
                css::awt::WindowDescriptor top;
                top.Type = css::awt::WindowClass_TOP;
                top.WindowServiceName = "window";
                top.ParentIndex = -1;
                top.Bounds = css::awt::Rectangle(place.x(), place.y(), place.width(), place.height());
                top.WindowAttributes =
                    css::awt::WindowAttribute::BORDER | css::awt::WindowAttribute::MOVEABLE |
                    css::awt::WindowAttribute::SIZEABLE | css::awt::WindowAttribute::CLOSEABLE;
                peer = toolkit->createWindow(top);
            }
            // A query that finds no window leaves the reference empty instead of throwing, so the
            // failure can be reported with the window's number.
            window.set(peer, UNO_QUERY);
            if (!window.is()) {
                throw EmbeddingError(cannotShow.arg(
                    parent ? QStringLiteral("the office could not make its window inside window 0x%1")
                                 .arg(*parent, 0, 16)
                           : QStringLiteral("the office could not make a window of its own")));
            }
            css::awt::SystemDependentXWindow handle;
            const Reference<css::awt::XSystemDependentWindowPeer> system(peer, UNO_QUERY);
            // Both conditions may fail without harm to the display: the handle is only needed for
            // the X input focus, and officeWindow then keeps its 0.
            if (system.is() &&
                (system->getWindowHandle(pid, css::lang::SystemDependent::SYSTEM_XWINDOW) >>= handle))
                officeWindow = quint64(handle.WindowHandle);
            link->x11 = x11;
            link->officeWindow = quint32(officeWindow);

            frame.set(css::frame::Frame::create(session->context).get());
            // The frame needs its window before it can take a name, listeners or a document, so
            // this comes right after its creation.
            frame->initialize(window);
            frame->setName(toOU(QStringLiteral("dorvalis-view-%1").arg(++frameCount)));
            link->frame = frame;
            link->desktop.set(session->desktop, UNO_QUERY_THROW);

            interceptor = makeInterceptor(link);
            Reference<css::frame::XDispatchProviderInterception>(frame, UNO_QUERY_THROW)
                ->registerDispatchProviderInterceptor(interceptor);
            // One object watches both the closing of the frame and the frame's actions, which is
            // why it is queried for the second interface below. takeDown() has to remove it from
            // both.
            frameWatcher = makeFrameWatcher(link);
            Reference<css::util::XCloseBroadcaster>(frame, UNO_QUERY_THROW)->addCloseListener(frameWatcher);
            frame->addFrameActionListener(
                Reference<css::frame::XFrameActionListener>(frameWatcher, UNO_QUERY_THROW));
            terminateWatcher = makeTerminateWatcher(link);
            Reference<css::frame::XDesktop>(session->desktop, UNO_QUERY_THROW)
                ->addTerminateListener(terminateWatcher);

            // The frame joins the Desktop and becomes visible only after its interceptor and
            // listeners are in place, so no command or close gets past them.
            link->desktop->getFrames()->append(frame);
            window->setPosSize(place.x(), place.y(), place.width(), place.height(),
                               css::awt::PosSize::POSSIZE);
            window->setVisible(true);
        });
    } catch (...) {
        // Undoes whatever part was finished: takeDown() looks at each reference before using it.
        // It locks the link's mutex itself, so the lock here must come after it.
        takeDown(!session->lost);
        std::lock_guard lock(link->mutex);
        // Needed here because the destructor does not run for an object whose constructor throws.
        // Without it the link would keep pointing to a frame object that never came to be.
        link->target = nullptr;
        throw;
    }
    // The callback holds the link and the session but not this object. It marks the session as
    // lost first, so that whoever handles the notice makes no more calls to the ended office.
    officeEnd = whenOfficeEnds(office, q, [link = link, session = session] {
        Notice notice;
        notice.kind = Notice::Lost;
        notice.loss = session->shutDown ? ViewLoss::OfficeQuit : ViewLoss::OfficeDied;
        session->lost = true;
        link->post(notice);
    });
}

void EmbeddedFrame::Private::checkLoadable() const
{
    // An office started anew after a loss has another session and knows nothing of this frame, so
    // the sessions must be the same one and not merely both alive.
    if (gone || session->lost || currentSession(office) != session)
        throw dv::Error(QStringLiteral("The office's frame in our window is gone; the document cannot be "
                                       "shown in it."));
    if (loaded)
        throw dv::Error(QStringLiteral("The office's frame in our window already shows a document."));
}

FrameTarget EmbeddedFrame::Private::target()
{
    FrameTarget t;
    t.frame = frame;
    t.loaded = [this](const Reference<css::lang::XComponent>& component) {
        // The model is noted as soon as the office hands over the document, before the load has
        // returned. If the load then fails, show() tells by it whether the office had read the
        // document or not.
        model.set(component, UNO_QUERY);
        modelWatcher = makeModelWatcher(link);
        if (const Reference<css::util::XCloseBroadcaster> closing{component, UNO_QUERY}; closing.is())
            closing->addCloseListener(modelWatcher);
        if (model.is()) {
            controllerInput.set(model->getCurrentController(), UNO_QUERY);
            keyHandler = makeKeyHandler(link);
            clickHandler = makeClickHandler(link);
            // A controller without this interface gets no handlers; the document is then shown all
            // the same, but without our key and click handling.
            if (controllerInput.is()) {
                controllerInput->addKeyHandler(keyHandler);
                controllerInput->addMouseClickHandler(clickHandler);
            }
        }
        std::lock_guard lock(link->mutex);
        link->model = model;
    };
    return t;
}

void EmbeddedFrame::Private::shown(Document& doc)
{
    loaded = true;
    document = &doc;
    // However the caller closes the document, our frame leaves the Desktop first.
    doc.impl().beforeClose = [link = link] {
        link->closing = true;
        link->detachFromDesktop();
    };
    std::lock_guard lock(link->mutex);
    link->filter = filterName(doc.format());
}

void EmbeddedFrame::Private::receive(const Notice& notice)
{
    // A notice may have waited in the queue while the frame was taken down; it is then out of date
    // and must not reach the caller as a signal.
    if (gone || link->closing)
        return;
    switch (notice.kind) {
    case Notice::Save:
        Q_EMIT q->saveRequested();
        break;
    case Notice::Close:
        Q_EMIT q->closeRequested();
        break;
    case Notice::Shortcut:
        Q_EMIT q->shortcutPressed(notice.key);
        break;
    case Notice::Lost:
        lose(notice.loss);
        break;
    }
}

void EmbeddedFrame::Private::lose(ViewLoss loss)
{
    link->closing = true;
    if (document && !document->isClosed()) {
        // Its model is gone with the frame: calls would only meet a disposed document.
        Document::Private& p = document->impl();
        // The hook is emptied because the frame it would take off the Desktop is going anyway.
        // With closed set, later calls through the document's call() throw a clear error instead
        // of going over the bridge.
        p.beforeClose = {};
        p.closed = true;
    }
    // An office on its way out is not called any more.
    takeDown(loss == ViewLoss::DocumentClosed && !session->lost);
    QString message;
    switch (loss) {
    case ViewLoss::DocumentClosed:
        message = QStringLiteral("The office closed the document shown in the window.");
        break;
    case ViewLoss::OfficeQuit:
        message = QStringLiteral("The office was shut down; the document is no longer shown.");
        break;
    case ViewLoss::OfficeDied:
        message = QStringLiteral("The office ended unexpectedly; the document is no longer shown. The next "
                                 "office operation starts a new office.");
        break;
    }
    // Emitted last, when everything is released: a slot that asks finds isGone() true and
    // officeWindow() 0.
    Q_EMIT q->viewLost(loss, message);
}

void EmbeddedFrame::Private::takeDown(bool callOffice)
{
    // Both flags are set before the first office call, so that notices caused by the steps below
    // are ignored and a second close() returns at once.
    link->closing = true;
    gone = true;
    QObject::disconnect(officeEnd);
    // A window the office closes later keeps our windows around it until this connection goes.
    bool closesLater = false;
    if (callOffice && session && !session->lost) {
        // The listeners go first, while the objects they are registered with still exist. Closing
        // the document or the frame before that would call them back in the middle of this.
        if (terminateWatcher.is()) {
            quietly("removing the terminate listener", [&] {
                Reference<css::frame::XDesktop>(session->desktop, UNO_QUERY_THROW)
                    ->removeTerminateListener(terminateWatcher);
            });
        }
        if (controllerInput.is())
            quietly("removing the key and click handlers", [&] {
                controllerInput->removeKeyHandler(keyHandler);
                controllerInput->removeMouseClickHandler(clickHandler);
            });
        if (frame.is() && interceptor.is()) {
            quietly("removing the interceptor", [&] {
                Reference<css::frame::XDispatchProviderInterception>(frame, UNO_QUERY_THROW)
                    ->releaseDispatchProviderInterceptor(interceptor);
            });
        }
        if (frame.is() && frameWatcher.is() && !link->frameClosed) {
            quietly("removing the frame listeners", [&] {
                frame->removeFrameActionListener(
                    Reference<css::frame::XFrameActionListener>(frameWatcher, UNO_QUERY_THROW));
                Reference<css::util::XCloseBroadcaster>(frame, UNO_QUERY_THROW)
                    ->removeCloseListener(frameWatcher);
            });
        }
        // The frame leaves the Desktop before the document closes, in the same order as when the
        // caller closes the document through beforeClose.
        if (frame.is())
            link->detachFromDesktop();
        if (document && !document->isClosed())
            document->close();
        // The document may still be open although it was asked to close, or the load may have
        // failed before a Document was handed to us. In both cases the model is closed directly.
        if (model.is() && !link->modelClosed) {
            quietly("closing the document",
                    [&] { Reference<css::util::XCloseable>(model, UNO_QUERY_THROW)->close(true); });
        }
        if (model.is() && !link->modelClosed) {
            // The office refuses while one of its dialogs is open on the document; taking the
            // window away under the dialog would crash it. The frame goes once the dialog is done.
            PendingClose::start(session, link, model, frame, window);
            closesLater = true;
        } else {
            if (frame.is() && !link->frameClosed) {
                quietly("closing the frame", [&] {
                    const Reference<css::util::XCloseable> closeable(frame, UNO_QUERY);
                    if (closeable.is())
                        closeable->close(true);
                    else
                        frame->dispose();
                });
            }
            if (window.is())
                quietly("disposing the office's window", [&] { window->dispose(); });
        }
    }
    // The office's window sits inside the holder, so the holder may go only after it. For a
    // pending close it stays: PendingClose keeps the link, the link keeps the X connection, and
    // our windows last as long as that.
    if (holder.outer && !closesLater)
        x11->destroy(holder);
    holder = {};
    {
        std::lock_guard lock(link->mutex);
        link->model.clear();
    }
    // Released even when the office was not called, so that a frame taken down holds nothing of
    // it. The link itself stays, as contentAtLoss() and the shortcut keys are read from it
    // afterwards.
    controllerInput.clear();
    keyHandler.clear();
    clickHandler.clear();
    modelWatcher.clear();
    model.clear();
    terminateWatcher.clear();
    frameWatcher.clear();
    interceptor.clear();
    frame.clear();
    window.clear();
    toolkit.clear();
    officeWindow = 0;
    link->officeWindow = 0;
}

bool EmbeddedFrame::keyboardIsNowhere()
{
    // Needs no frame, so it opens a connection just for this question. Without X11, or when the
    // connection fails, the answer is false rather than an error.
    if (!X11Connection::unavailableReason().isEmpty())
        return false;
    try {
        return X11Connection().keyboardIsNowhere();
    } catch (const dv::Error&) {
        return false;
    }
}

bool EmbeddedFrame::giveKeyboardTo(quint64 window)
{
    if (!X11Connection::unavailableReason().isEmpty())
        return false;
    try {
        return X11Connection().setInputFocus(quint32(window));
    } catch (const dv::Error&) {
        return false;
    }
}

QString EmbeddedFrame::unavailableReason(const QString& windowSystem)
{
    // An empty result means that a document can be shown. With "wayland" the reason names that
    // window system and X11 is not tried.
    if (windowSystem != QLatin1String("xcb")) {
        return cannotShow.arg(QStringLiteral("the window system is \"%1\", not X11").arg(windowSystem));
    }
    const QString why = X11Connection::unavailableReason();
    return why.isEmpty() ? QString() : cannotShow.arg(why);
}

EmbeddedFrame::EmbeddedFrame(Office& office, quint64 window, QSize size, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(this, office))
{
    // The position is 0,0 because it counts from the corner of the holder inside the given window,
    // not from the screen.
    d->create(window, QRect(QPoint(), size));
}

EmbeddedFrame::EmbeddedFrame(Office& office, const OwnWindow& window, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(this, office))
{
    // No parent window makes create() ask for a top-level window of the office; the placement is
    // then in screen coordinates.
    d->create(std::nullopt, window.placement);
}

EmbeddedFrame::~EmbeddedFrame()
{
    close();
    // close() comes first because it still needs the link. Clearing the target under the mutex
    // then waits for a post() in progress, and later ones find no target and do nothing.
    std::lock_guard lock(d->link->mutex);
    d->link->target = nullptr;
}

template <class Load> std::unique_ptr<Document> EmbeddedFrame::Private::show(Load&& load)
{
    checkLoadable();
    try {
        // The load calls back into target()'s lambda on the way, so the model and its handlers are
        // set before shown() runs.
        std::unique_ptr<Document> doc = load(target());
        shown(*doc);
        return doc;
    } catch (...) {
        // A document the office could not read leaves the frame empty and ready for the next one;
        // one it read but we refused has been closed, and the frame with it.
        if (model.is())
            takeDown(!session->lost);
        throw;
    }
}

std::unique_ptr<Document> EmbeddedFrame::loadBytes(const QByteArray& bytes, const LoadOptions& options)
{
    LoadOptions o = options;
    // Set on a copy, whatever the caller asked for: a document loaded into a frame is there to be
    // seen.
    o.hidden = false;
    return d->show([&](const FrameTarget& into) { return detail::loadBytes(d->office, bytes, o, into); });
}

std::unique_ptr<Document> EmbeddedFrame::loadFile(const QString& path, const LoadOptions& options)
{
    LoadOptions o = options;
    o.hidden = false;
    return d->show([&](const FrameTarget& into) { return detail::loadFile(d->office, path, o, into); });
}

bool EmbeddedFrame::isShowing() const
{
    // The document pointer is null before the first load and again once the caller has deleted the
    // document, so both count as not showing.
    return !d->gone && d->document && !d->document->isClosed();
}

bool EmbeddedFrame::isGone() const
{
    return d->gone;
}

quint64 EmbeddedFrame::officeWindow() const
{
    return d->gone ? 0 : d->officeWindow;
}

void EmbeddedFrame::resize(QSize size)
{
    if (d->gone || d->session->lost)
        return;
    // The holder is sized first, so that the office's window does not grow beyond the window
    // around it. A top-level window has no holder.
    if (d->holder.outer)
        d->x11->resize(d->holder, size);
    guarded(*d->session, QStringLiteral("resizing the office's window"), [&] {
        d->window->setPosSize(0, 0, size.width(), size.height(), css::awt::PosSize::POSSIZE);
        // The office also follows our window's size by itself; when both meet, it may keep the
        // window's new size but lay out its tool bars and document for the old one.
        Reference<css::frame::XLayoutManager> layout;
        if (const Reference<css::beans::XPropertySet> props{d->frame, UNO_QUERY}; props.is())
            props->getPropertyValue("LayoutManager") >>= layout;
        if (layout.is())
            layout->doLayout();
    });
}

bool EmbeddedFrame::giveFocus()
{
    if (d->gone || d->session->lost || !d->officeWindow)
        return false;
    // Inside the office the focus goes to the document's view (on the frame's own window typing and
    // our key handler would not reach the document). The office's focus call alone does not give it
    // the keyboard: for a window inside another program's window it sets the X input focus on that
    // program's top level, from where keys go to whatever window is under the mouse. So the X input
    // focus goes to the office's window last, and the office takes that in before we return (keys
    // typed earlier would be lost).
    bool ok = true;
    try {
        guarded(*d->session, QStringLiteral("giving the office the keyboard"), [&] {
            const Reference<css::awt::XToolkitExperimental> toolkit(d->toolkit, UNO_QUERY_THROW);
            if (const Reference<css::awt::XTopWindow> top{d->window, UNO_QUERY}; d->ownWindow && top.is())
                top->toFront();
            if (const Reference<css::awt::XWindow> view = d->frame->getComponentWindow(); view.is())
                view->setFocus();
            // Lets the office carry out its own focus change before ours. Were it still waiting in
            // its queue, it would run afterwards and take the X input focus away again.
            toolkit->processEventsToIdle();
            ok = d->x11->setInputFocus(quint32(d->officeWindow));
            toolkit->processEventsToIdle();
        });
    } catch (const dv::Error& e) {
        // A failure is logged and reported as false, because the callers of a focus change can go
        // on without it; other calls here let the error through.
        qCWarning(lcOffice).noquote() << e.message();
        return false;
    }
    return ok;
}

bool EmbeddedFrame::hasKeyboard() const
{
    if (d->gone || !d->officeWindow || !d->x11)
        return false;
    // The office gives the focus to its window or, when clicked, to the shell we made for it.
    return d->x11->focusIsWithin(d->holder.outer ? d->holder.outer : quint32(d->officeWindow));
}

void EmbeddedFrame::settle()
{
    if (d->gone || d->session->lost)
        return;
    guarded(*d->session, QStringLiteral("waiting for the office's window"), [&] {
        // Returns once the office has worked off its waiting events, such as the drawing and
        // layout after a load or a resize.
        Reference<css::awt::XToolkitExperimental>(d->toolkit, UNO_QUERY_THROW)->processEventsToIdle();
    });
}

bool EmbeddedFrame::dispatch(const QString& command, const QVariantMap& arguments)
{
    if (d->gone)
        throw dv::Error(
            QStringLiteral("The office's frame in our window is gone (running %1).").arg(command));
    return guarded(*d->session, QStringLiteral("running %1").arg(command), [&] {
        css::util::URL url;
        url.Complete = toOU(command);
        // Fills in the parts of the URL from its complete text. Dispatch providers look at those
        // parts, so a URL with only Complete set would find no dispatch.
        css::util::URLTransformer::create(d->session->context)->parseStrict(url);
        const Reference<css::frame::XDispatch> dispatch =
            Reference<css::frame::XDispatchProvider>(d->frame, UNO_QUERY_THROW)
                ->queryDispatch(url, "_self", 0);
        if (!dispatch.is())
            return false;
        Sequence<css::beans::PropertyValue> args(arguments.size());
        // Taken once, after the sequence has its final size of one element per argument, so the
        // pointer stays good through the loop. An argument "Bold" with the value true becomes one
        // property of that name.
        css::beans::PropertyValue* out = args.getArray();
        for (auto it = arguments.begin(); it != arguments.end(); ++it) {
            out->Name = toOU(it.key());
            out->Value = toAny(it.value());
            ++out;
        }
        dispatch->dispatch(url, args);
        // True says that the command found a taker and was handed over, not that it had an effect.
        return true;
    });
}

QList<QKeyCombination> EmbeddedFrame::shortcutKeys() const
{
    std::lock_guard lock(d->link->mutex);
    return d->link->keys;
}

void EmbeddedFrame::setShortcutKeys(const QList<QKeyCombination>& keys)
{
    // The listeners read the keys from the link on other threads, so a change is made under its
    // mutex and holds from the next key press on.
    std::lock_guard lock(d->link->mutex);
    d->link->keys = keys;
}

QList<QKeyCombination> EmbeddedFrame::defaultShortcutKeys()
{
    QList<QKeyCombination> keys;
    // Relies on Qt numbering the letter keys and the function keys in sequence. The result is 26
    // combinations of Ctrl+Alt with a letter and 12 plain function keys, 38 in all.
    for (int k = Qt::Key_A; k <= Qt::Key_Z; ++k)
        keys.append(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key(k)));
    for (int k = Qt::Key_F1; k <= Qt::Key_F12; ++k)
        keys.append(QKeyCombination(Qt::Key(k)));
    return keys;
}

void EmbeddedFrame::close()
{
    // May be called again, as the destructor does after an explicit close; only the first call
    // takes the frame down.
    if (d->gone)
        return;
    d->takeDown(!d->session->lost);
}

QByteArray EmbeddedFrame::contentAtLoss() const
{
    // Reads from the link, which outlives the takedown, so this also works after the view is lost.
    // The mutex is needed because the link is shared with the listeners' threads.
    std::lock_guard lock(d->link->mutex);
    return d->link->rescued;
}

} // namespace office
