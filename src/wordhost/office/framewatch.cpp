/*
 * Routes the office's commands, keys, clicks and closing notices from one embedded frame into a
 * shared FrameLink. The office calls these objects on its own threads; they mostly post a Notice
 * to the link and return, so the real work happens elsewhere. Commands take a path of their own:
 * the office registers the patterns from interceptedPatterns(), asks for a dispatch object by URL,
 * and routeOf() decides what it gets. The watchers take the frame out of the Desktop while a close
 * or shutdown is still being asked about, and report the loss once it is settled. Setting closing
 * on the link silences loss notices, shortcuts and focus changes, so it has to be set before this
 * program closes the frame itself.
 */
#include "wordhost/office/framewatch.h"

#include <com/sun/star/awt/Key.hpp>
#include <com/sun/star/awt/KeyModifier.hpp>
#include <com/sun/star/frame/FeatureStateEvent.hpp>
#include <com/sun/star/frame/FrameAction.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XFrameActionListener.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/frame/XInterceptorInfo.hpp>
#include <com/sun/star/frame/XStatusListener.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/SequenceOutputStream.hpp>
#include <com/sun/star/io/XSequenceOutputStream.hpp>
#include <cppuhelper/implbase1.hxx>
#include <cppuhelper/implbase2.hxx>

namespace office::detail {

using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// Acts at most once: exchange() lets the first caller through, and several watchers may call it
// for the same closing. The flag is set before the other checks, so a call made while frame or
// desktop is still empty uses up the one attempt. A session that is lost without a shutdown is
// skipped, because no office is left to answer.
void FrameLink::detachFromDesktop() noexcept
{
    // A session being shut down still has its office: that is when this matters most.
    if (m_detached.exchange(true) || !frame.is() || !desktop.is() || (session->lost && !session->shutDown))
        return;
    try {
        // The active frame is cleared before the removal, so that the Desktop is not left pointing
        // at a frame it no longer lists.
        if (desktop->getActiveFrame() == frame)
            desktop->setActiveFrame({});
        desktop->getFrames()->remove(frame);
    } catch (const css::uno::Exception&) {
        // The office calls this from inside its own closing, so a failure is only logged and the
        // closing goes on.
        qCWarning(lcOffice) << "taking our frame out of the office's Desktop:"
                            << messageOf(cppu::getCaughtException());
    }
}

namespace {

// The office's commands by name (".uno:Save"), and what becomes of them in our frame.
const char* const hostSaveCommands[] = {"Save", "SaveAll"};
// CloseFrame: the close button of a window of the office's own.
const char* const hostCloseCommands[] = {"CloseDoc", "CloseWin", "CloseFrame", "Quit"};
// A copy: the document stays ours and keeps its unsaved changes for our Save.
const char* const saveCopyCommands[] = {"SaveAs"};
// Documents other than ours, or ours reloaded or shown twice.
const char* const refusedCommands[] = {
    "AddDirect",      "NewDoc",       "NewWindow",    "Open",           "OpenRemote",    "OpenTemplate",
    "OpenFromWriter", "OpenReadOnly", "OpenUrl",      "RecentFileList", "Reload",        "EditDoc",
    "SaveAsRemote",   "SaveAsUrl",    "NewGlobalDoc", "NewHtmlDoc",     "AutoPilotMenu",
};
// URLs that load a document: a file, a new document of a factory, the Start Center, a wizard,
// a document on a server.
const char* const documentSchemes[] = {
    "file:",
    "private:",
    "service:",
    "http:",
    "https:",
    "ftp:",
    "sftp:",
    "smb:",
    "webdav:",
    "davs:",
    "vnd.sun.star.webdav:",
    "vnd.sun.star.webdavs:",
    "vnd.sun.star.pkg:",
    "vnd.sun.star.tdoc:",
    "vnd.sun.star.hier:",
    "vnd.sun.star.cmis:",
    "data:",
};

// Compares whole names, so "saveas" matches "SaveAs" but "SaveAsUrl" does not. N is taken from the
// array, so a list can grow without a count to maintain.
template <size_t N> bool contains(const char* const (&names)[N], const QString& name)
{
    for (const char* n : names) {
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Gives two patterns for each name: the bare command, and the command with something after it, as
// in ".uno:Open?...". A pattern may bring in more than the listed names; that does no harm,
// because queryDispatch() asks routeOf() again and an unlisted name is passed on.
template <size_t N> void addCommandPatterns(QStringList& patterns, const char* const (&names)[N])
{
    for (const char* n : names) {
        patterns << QStringLiteral(".uno:") + QLatin1String(n)
                 << QStringLiteral(".uno:") + QLatin1String(n) + QStringLiteral("?*");
    }
}

} // namespace

// Arguments play no part in the choice: ".uno:SaveAs?X=1" loses its first 5 characters, is cut at
// the question mark to "SaveAs", and gives SaveCopy. The four lists share no name, so the order of
// the tests does not matter; a name put into two lists would go to the one tested first.
Route routeOf(const QString& url)
{
    if (url.startsWith(QLatin1String(".uno:"), Qt::CaseInsensitive)) {
        QString name = url.mid(5);
        if (const qsizetype q = name.indexOf(QLatin1Char('?')); q >= 0)
            name.truncate(q);
        if (contains(hostSaveCommands, name))
            return Route::HostSave;
        if (contains(hostCloseCommands, name))
            return Route::HostClose;
        if (contains(saveCopyCommands, name))
            return Route::SaveCopy;
        if (contains(refusedCommands, name))
            return Route::Refuse;
        return Route::Pass;
    }
    // Other URLs are judged by their beginning alone. The colon belongs to each entry, so "http:"
    // does not cover "https:" and both must be listed. A scheme not in the list, such as
    // "mailto:", passes.
    for (const char* scheme : documentSchemes) {
        if (url.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return Route::Refuse;
    }
    return Route::Pass;
}

// Must be built from the same lists routeOf() reads. A command known to routeOf() but absent here
// would not be announced to the office, which would then run it without asking us.
QStringList interceptedPatterns()
{
    QStringList patterns;
    addCommandPatterns(patterns, hostSaveCommands);
    addCommandPatterns(patterns, hostCloseCommands);
    addCommandPatterns(patterns, saveCopyCommands);
    addCommandPatterns(patterns, refusedCommands);
    for (const char* scheme : documentSchemes)
        patterns << QLatin1String(scheme) + QLatin1Char('*');
    return patterns;
}

// Translates by offset within three unbroken ranges: Key::C is Key::A + 2 and so becomes Qt::Key_A
// + 2, which is Qt::Key_C. A key outside letters, digits and F1 to F26 becomes Key_unknown, still
// with its modifiers, and KeyHandler leaves it to the office.
QKeyCombination qtKeyOf(sal_Int16 keyCode, sal_Int16 modifiers)
{
    namespace Key = css::awt::Key;
    int key = Qt::Key_unknown;
    if (keyCode >= Key::A && keyCode <= Key::Z)
        key = Qt::Key_A + (keyCode - Key::A);
    else if (keyCode >= Key::F1 && keyCode <= Key::F26)
        key = Qt::Key_F1 + (keyCode - Key::F1);
    else if (keyCode >= Key::NUM0 && keyCode <= Key::NUM9)
        key = Qt::Key_0 + (keyCode - Key::NUM0);
    // The modifiers are separate bits and are added up: MOD1 together with MOD2 gives Ctrl+Alt.
    Qt::KeyboardModifiers mods;
    if (modifiers & css::awt::KeyModifier::SHIFT)
        mods |= Qt::ShiftModifier;
    if (modifiers & css::awt::KeyModifier::MOD1)
        mods |= Qt::ControlModifier;
    if (modifiers & css::awt::KeyModifier::MOD2)
        mods |= Qt::AltModifier;
    if (modifiers & css::awt::KeyModifier::MOD3)
        mods |= Qt::MetaModifier;
    return QKeyCombination(mods, Qt::Key(key));
}

namespace {

// A command that always shows as enabled, for the office's menus and tool bars.
class EnabledDispatch : public cppu::WeakImplHelper1<css::frame::XDispatch>
{
public:
    // Answers the listener once, at once, and does not keep it. The state never changes
    // afterwards, which is why removeStatusListener() has nothing to undo.
    void SAL_CALL addStatusListener(const Reference<css::frame::XStatusListener>& listener,
                                    const css::util::URL& url) override
    {
        if (!listener.is())
            return;
        css::frame::FeatureStateEvent state;
        // The cast picks one of the two XInterface bases, reached through OWeakObject and through
        // XDispatch; without it the conversion is ambiguous.
        state.Source = static_cast<cppu::OWeakObject*>(this);
        state.FeatureURL = url;
        state.IsEnabled = true;
        listener->statusChanged(state);
    }

    void SAL_CALL removeStatusListener(const Reference<css::frame::XStatusListener>&,
                                       const css::util::URL&) override
    {
    }
};

// Save and Close of the office, handed to our commands.
class HostDispatch : public EnabledDispatch
{
public:
    HostDispatch(std::shared_ptr<FrameLink> link, Notice::Kind kind) : m_link(std::move(link)), m_kind(kind)
    {
    }

    // Only posts, so the office gets its call back before anything has been saved or closed. The
    // URL and the arguments are dropped: Save and SaveAll end in the same notice, as do the
    // closing commands.
    void SAL_CALL dispatch(const css::util::URL&, const Sequence<css::beans::PropertyValue>&) override
    {
        Notice notice;
        notice.kind = m_kind;
        m_link->post(notice);
    }

private:
    std::shared_ptr<FrameLink> m_link;
    Notice::Kind m_kind;
};

// Runs another command of the office in place of the one asked for. The office's own dispatch
// objects run only the command they were made for, so the URL is swapped on every call.
class RedirectDispatch : public EnabledDispatch
{
public:
    // inner must be the dispatch object the office gave for this same url, and must not be null,
    // since dispatch() uses it unchecked. The status is inherited from EnabledDispatch, so inner
    // is not asked whether the command is available.
    RedirectDispatch(Reference<css::frame::XDispatch> inner, css::util::URL url)
        : m_inner(std::move(inner)), m_url(std::move(url))
    {
    }

    void SAL_CALL dispatch(const css::util::URL&, const Sequence<css::beans::PropertyValue>& args) override
    {
        m_inner->dispatch(m_url, args);
    }

private:
    Reference<css::frame::XDispatch> m_inner;
    css::util::URL m_url;
};

// One link in the office's chain of dispatch providers: what it does not decide itself goes to the
// slave, the next provider down.
class Interceptor
    : public cppu::WeakImplHelper2<css::frame::XDispatchProviderInterceptor, css::frame::XInterceptorInfo>
{
public:
    explicit Interceptor(std::shared_ptr<FrameLink> link) : m_link(std::move(link)) {}

    // The office asks us only about these. Asked about every command, the office's menus, tool
    // bars and sidebar call over the bridge hundreds of times while a document is shown.
    Sequence<rtl::OUString> SAL_CALL getInterceptedURLs() override
    {
        const QStringList patterns = interceptedPatterns();
        Sequence<rtl::OUString> result(patterns.size());
        rtl::OUString* out = result.getArray();
        for (const QString& p : patterns)
            *out++ = toOU(p);
        return result;
    }

    // Nothing runs here; the caller gets an object to run later, or an empty reference, which
    // makes the office show the command as disabled.
    Reference<css::frame::XDispatch> SAL_CALL queryDispatch(const css::util::URL& url,
                                                            const rtl::OUString& target,
                                                            sal_Int32 flags) override
    {
        switch (routeOf(toQ(url.Complete))) {
        case Route::HostSave:
            return new HostDispatch(m_link, Notice::Save);
        case Route::HostClose:
            return new HostDispatch(m_link, Notice::Close);
        case Route::Refuse:
            // The slave is not asked, so no provider further down can offer the command after all.
            return {};
        case Route::SaveCopy: {
            css::util::URL copy = url;
            // The parts of the URL are changed together, because a provider may read Complete or
            // only Path. Clearing Arguments drops what followed a question mark in the original
            // command; arguments given to dispatch() still go through.
            copy.Complete = copy.Main = ".uno:SaveACopy";
            copy.Protocol = ".uno:";
            copy.Path = "SaveACopy";
            copy.Arguments.clear();
            const Reference<css::frame::XDispatch> inner = passOn(copy, target, flags);
            // Without this check the command would show as enabled with nothing behind it, and
            // running it would call through an empty reference.
            if (!inner.is())
                return {};
            return new RedirectDispatch(inner, copy);
        }
        case Route::Pass:
            break;
        }
        return passOn(url, target, flags);
    }

    Sequence<Reference<css::frame::XDispatch>>
        SAL_CALL queryDispatches(const Sequence<css::frame::DispatchDescriptor>& requests) override
    {
        // The result has one entry per request in the same order, and a refused command keeps its
        // place as an empty entry. Going through queryDispatch() gives a batch the same routing as
        // a single question.
        Sequence<Reference<css::frame::XDispatch>> result(requests.getLength());
        Reference<css::frame::XDispatch>* out = result.getArray();
        for (const css::frame::DispatchDescriptor& r : requests)
            *out++ = queryDispatch(r.FeatureURL, r.FrameName, r.SearchFlags);
        return result;
    }

    Reference<css::frame::XDispatchProvider> SAL_CALL getSlaveDispatchProvider() override
    {
        std::lock_guard lock(m_mutex);
        return m_slave;
    }
    // The office sets slave and master as it links or unlinks interceptors, possibly while another
    // thread is in passOn(), hence the lock.
    void SAL_CALL setSlaveDispatchProvider(const Reference<css::frame::XDispatchProvider>& slave) override
    {
        std::lock_guard lock(m_mutex);
        m_slave = slave;
    }
    Reference<css::frame::XDispatchProvider> SAL_CALL getMasterDispatchProvider() override
    {
        std::lock_guard lock(m_mutex);
        return m_master;
    }
    void SAL_CALL setMasterDispatchProvider(const Reference<css::frame::XDispatchProvider>& master) override
    {
        std::lock_guard lock(m_mutex);
        m_master = master;
    }

private:
    Reference<css::frame::XDispatch> passOn(const css::util::URL& url, const rtl::OUString& target,
                                            sal_Int32 flags)
    {
        Reference<css::frame::XDispatchProvider> slave;
        {
            // The slave is copied under the lock and called after it is released. The call goes
            // into the office and may come back to this object; with the mutex held, that would
            // deadlock. The copied reference keeps the slave alive meanwhile.
            std::lock_guard lock(m_mutex);
            slave = m_slave;
        }
        return slave.is() ? slave->queryDispatch(url, target, flags) : Reference<css::frame::XDispatch>();
    }

    std::shared_ptr<FrameLink> m_link;
    std::mutex m_mutex;
    Reference<css::frame::XDispatchProvider> m_slave;
    Reference<css::frame::XDispatchProvider> m_master;
};

class KeyHandler : public cppu::WeakImplHelper1<css::awt::XKeyHandler>
{
public:
    explicit KeyHandler(std::shared_ptr<FrameLink> link) : m_link(std::move(link)) {}

    // Returning true consumes the key, so the office does not act on it as well; false leaves it
    // to the office's own handling.
    sal_Bool SAL_CALL keyPressed(const css::awt::KeyEvent& event) override
    {
        const QKeyCombination key = qtKeyOf(event.KeyCode, event.Modifiers);
        if (!isOurs(key))
            return false;
        Notice notice;
        notice.kind = Notice::Shortcut;
        notice.key = key;
        m_link->post(notice);
        return true;
    }

    // The release of a key we took is ours too.
    sal_Bool SAL_CALL keyReleased(const css::awt::KeyEvent& event) override
    {
        // A release posts nothing, so a shortcut is reported on presses only.
        return isOurs(qtKeyOf(event.KeyCode, event.Modifiers));
    }

    void SAL_CALL disposing(const css::lang::EventObject&) override {}

private:
    bool isOurs(QKeyCombination key)
    {
        // Unknown keys are turned away before the list is looked at, since many different keys
        // share that one value. While closing, the office keeps its keys.
        if (key.key() == Qt::Key_unknown || m_link->closing)
            return false;
        std::lock_guard lock(m_link->mutex);
        // The whole combination has to be equal: with Ctrl+Alt+B in the list, Ctrl+Alt+Shift+B
        // still goes to the office.
        return m_link->keys.contains(key);
    }

    std::shared_ptr<FrameLink> m_link;
};

class ClickHandler : public cppu::WeakImplHelper1<css::awt::XMouseClickHandler>
{
public:
    explicit ClickHandler(std::shared_ptr<FrameLink> link) : m_link(std::move(link)) {}

    // The office takes a click in its window inside ours without taking the X input focus (it
    // leaves it on our top level, from where keys follow the mouse). Set at once, from this
    // thread: our GUI thread may be busy.
    sal_Bool SAL_CALL mousePressed(const css::awt::MouseEvent&) override
    {
        if (!m_link->closing && m_link->x11 && m_link->officeWindow)
            m_link->x11->setInputFocus(m_link->officeWindow);
        // The click is not consumed, so it also places the cursor or presses the button it was
        // meant for.
        return false;
    }

    sal_Bool SAL_CALL mouseReleased(const css::awt::MouseEvent&) override { return false; }

    void SAL_CALL disposing(const css::lang::EventObject&) override {}

private:
    std::shared_ptr<FrameLink> m_link;
};

// One closing can pass here several times, from the model, the frame and its actions. Repeats are
// not filtered, so the receiver of the notices sees each of them.
void postLost(FrameLink& link, ViewLoss loss)
{
    if (link.closing)
        return;
    Notice notice;
    notice.kind = Notice::Lost;
    notice.loss = loss;
    link.post(notice);
}

class ModelWatcher : public cppu::WeakImplHelper1<css::util::XCloseListener>
{
public:
    explicit ModelWatcher(std::shared_ptr<FrameLink> link) : m_link(std::move(link)) {}

    // This is the last moment the document can still be stored; by notifyClosing() it is on its
    // way out. Returning without a CloseVetoException lets the closing proceed. When this program
    // closes the document, no copy is taken.
    void SAL_CALL queryClosing(const css::lang::EventObject&, sal_Bool) override
    {
        m_link->detachFromDesktop();
        if (!m_link->closing)
            rescue();
    }

    void SAL_CALL notifyClosing(const css::lang::EventObject&) override
    {
        // The flag is set before the notice is posted, so that whoever handles the notice already
        // finds the model marked as closed. It is set for our own closing too, where no notice
        // follows.
        m_link->modelClosed = true;
        postLost(*m_link, ViewLoss::DocumentClosed);
    }

    // Covers a model that goes away without a notifyClosing(); after one, it only repeats the same
    // result.
    void SAL_CALL disposing(const css::lang::EventObject&) override
    {
        m_link->modelClosed = true;
        postLost(*m_link, ViewLoss::DocumentClosed);
    }

private:
    // The office closes the document on its own: keep what it held, so that it is not lost.
    void rescue()
    {
        Reference<css::frame::XModel> model;
        QString filter;
        {
            // Model and filter are read together under the lock, which is released before storing:
            // that can take long and calls into the office.
            std::lock_guard lock(m_link->mutex);
            model = m_link->model;
            filter = m_link->filter;
        }
        // Without a filter name the format to write is not known, so rescued stays as it was.
        if (!model.is() || filter.isEmpty())
            return;
        try {
            const Reference<css::io::XSequenceOutputStream> out =
                css::io::SequenceOutputStream::create(m_link->session->context);
            // "private:stream" sends the output to the OutputStream property, here a buffer in
            // memory, so no file is touched. storeToURL() writes a copy and leaves the document's
            // own location alone. A model that cannot be stored throws in the query and ends in
            // the handler below.
            Reference<css::frame::XStorable>(model, UNO_QUERY_THROW)
                ->storeToURL(
                    "private:stream",
                    props({prop("FilterName", css::uno::Any(toOU(filter))),
                           prop("OutputStream", css::uno::Any(Reference<css::io::XOutputStream>(out.get()))),
                           prop("NoThumbnail", css::uno::Any(true))}));
            const Sequence<sal_Int8> bytes = out->getWrittenBytes();
            std::lock_guard lock(m_link->mutex);
            // QByteArray copies the bytes, so they outlive the sequence. The assignment comes only
            // after a complete store; a failed one leaves no partial document behind.
            m_link->rescued =
                QByteArray(reinterpret_cast<const char*>(bytes.getConstArray()), bytes.getLength());
        } catch (const css::uno::Exception&) {
            qCWarning(lcOffice) << "keeping the document the office closed:"
                                << messageOf(cppu::getCaughtException());
        }
    }

    std::shared_ptr<FrameLink> m_link;
};

class FrameWatcher : public cppu::WeakImplHelper2<css::util::XCloseListener, css::frame::XFrameActionListener>
{
public:
    explicit FrameWatcher(std::shared_ptr<FrameLink> link) : m_link(std::move(link)) {}

    // Takes no copy of the document; that is left to ModelWatcher, which is asked when the model
    // itself closes.
    void SAL_CALL queryClosing(const css::lang::EventObject&, sal_Bool) override
    {
        m_link->detachFromDesktop();
    }

    void SAL_CALL notifyClosing(const css::lang::EventObject&) override
    {
        m_link->frameClosed = true;
        postLost(*m_link, ViewLoss::DocumentClosed);
    }

    // The first loading of a document into the empty frame is reported as COMPONENT_ATTACHED and
    // is no loss. frameClosed stays unset here, because the frame itself still exists.
    void SAL_CALL frameAction(const css::frame::FrameActionEvent& event) override
    {
        // Our document leaves the frame, or something else takes its place.
        if (event.Action == css::frame::FrameAction_COMPONENT_DETACHING ||
            event.Action == css::frame::FrameAction_COMPONENT_REATTACHED)
            postLost(*m_link, ViewLoss::DocumentClosed);
    }

    // One override serves both listener interfaces, as both inherit it from XEventListener.
    void SAL_CALL disposing(const css::lang::EventObject&) override
    {
        m_link->frameClosed = true;
        postLost(*m_link, ViewLoss::DocumentClosed);
    }

private:
    std::shared_ptr<FrameLink> m_link;
};

class TerminateWatcher : public cppu::WeakImplHelper1<css::frame::XTerminateListener>
{
public:
    explicit TerminateWatcher(std::shared_ptr<FrameLink> link) : m_link(std::move(link)) {}

    // Out of the Desktop, our frame is not asked whether it may close: the office never asks its own
    // "Save changes?" on the way out.
    void SAL_CALL queryTermination(const css::lang::EventObject&) override { m_link->detachFromDesktop(); }

    // Called once the shutdown is certain, whereas queryTermination() may still be followed by
    // another listener's veto. A vetoed shutdown therefore posts no loss, though the frame stays
    // out of the Desktop.
    void SAL_CALL notifyTermination(const css::lang::EventObject&) override
    {
        postLost(*m_link, ViewLoss::OfficeQuit);
    }

    void SAL_CALL disposing(const css::lang::EventObject&) override {}

private:
    std::shared_ptr<FrameLink> m_link;
};

} // namespace

// The office holds the returned object by reference count and the object holds the link, so a late
// call from the office still finds a live link. The same goes for the other make functions.
Reference<css::frame::XDispatchProviderInterceptor> makeInterceptor(std::shared_ptr<FrameLink> link)
{
    return new Interceptor(std::move(link));
}

Reference<css::awt::XKeyHandler> makeKeyHandler(std::shared_ptr<FrameLink> link)
{
    return new KeyHandler(std::move(link));
}

Reference<css::awt::XMouseClickHandler> makeClickHandler(std::shared_ptr<FrameLink> link)
{
    return new ClickHandler(std::move(link));
}

Reference<css::util::XCloseListener> makeModelWatcher(std::shared_ptr<FrameLink> link)
{
    return new ModelWatcher(std::move(link));
}

Reference<css::util::XCloseListener> makeFrameWatcher(std::shared_ptr<FrameLink> link)
{
    // The returned type names only the close listener; the same object is also the
    // XFrameActionListener, which a UNO query on this reference yields.
    return static_cast<css::util::XCloseListener*>(new FrameWatcher(std::move(link)));
}

Reference<css::frame::XTerminateListener> makeTerminateWatcher(std::shared_ptr<FrameLink> link)
{
    return new TerminateWatcher(std::move(link));
}

} // namespace office::detail
