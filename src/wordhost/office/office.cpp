/*
 * Runs an office process for the host and loads documents through it. The process works on a copy
 * of a master profile, and making that master takes a separate office run on a thread of its own.
 * Once the master exists, launch() starts the process, ensureRunning() connects to it and creates
 * the Session, and load() uses that Session for files, byte arrays and new documents alike.
 * Documents share the Session, so marking it lost tells them that their office is gone. Private
 * keeps its state without a lock, so calls into it must not overlap on several threads.
 */
#include "wordhost/office/office.h"

#include "wordhost/office/documentprivate.h"
#include "wordhost/office/officeprivate.h"
#include "wordhost/office/process.h"
#include "wordhost/office/profile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/io/SequenceInputStream.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <future>

#include <unistd.h>

namespace office {

using namespace detail;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;

namespace detail {
std::unique_ptr<Document> makeDocument(std::shared_ptr<Session> session, std::shared_ptr<InteractionLog> log,
                                       const Reference<css::lang::XComponent>& component,
                                       const LoadOptions& options, const QString& doing, const QString& what);
}

// The state moves in steps: nothing, then profile and process together (launched), then session as
// well (connected). discard() and shutdown() both lead back to nothing, from where a new office
// can be started.
struct Office::Private
{
    OfficeOptions options;
    // Must stay between options and profiles: members are initialised in the order of declaration,
    // program reads options, and profiles is built from program.
    QString program;
    ProfileStore profiles;
    // Declared before process, so that on destruction the process goes first and the folder it
    // works in afterwards. The explicit resets below keep the same order.
    std::unique_ptr<ProfileCopy> profile;
    std::unique_ptr<OfficeProcess> process;
    std::shared_ptr<Session> session;
    std::shared_ptr<InteractionLog> log = std::make_shared<InteractionLog>();
    int starts = 0;
    // The master profile, made once per data folder by a whole office started and stopped: seconds
    // of work, done on a thread of its own so that the window stays responsive meanwhile.
    std::future<void> preparing;

    explicit Private(OfficeOptions o)
        : options(std::move(o)),
          program(options.program.isEmpty() ? QStringLiteral(DORVALIS_SOFFICE_BIN) : options.program),
          profiles(options.dataDir, program)
    {
    }

    // Gives names such as "dorvalis-4711-2-00a3f2": our process id, the number of this start, and
    // 24 random bits as six hex digits. The counter alone keeps names apart within one run of the
    // host.
    QString newPipeName()
    {
        return QStringLiteral("dorvalis-%1-%2-%3")
            .arg(::getpid())
            .arg(++starts)
            .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
    }

    // Runs on the preparing thread: touches nothing but its arguments, the options and the program.
    void initialiseMaster(const QString& dir, const QString& pipeName)
    {
        // One deadline covers the whole boot, measured on the steady clock so that a change of the
        // system time does not shift it.
        const auto deadline = std::chrono::steady_clock::now() + options.startTimeout;
        // Started and stopped on this one thread, which the office's parent-death signal is tied to.
        OfficeProcess first(program, fileUrl(dir), pipeName, true, dir + QStringLiteral(".log"));
        first.start();
        const Reference<css::uno::XComponentContext> context = first.connect(deadline);
        // Declared outside the try block because stop() needs it either way; it stays empty when
        // the Desktop could not be created.
        Reference<css::uno::XInterface> desktop;
        try {
            desktop = css::frame::Desktop::create(context);
        } catch (const css::uno::Exception&) {
            // Only logged, not thrown on: the office is running by now and still has to be stopped
            // below.
            qCWarning(lcOffice) << "preparing the profile:" << messageOf(cppu::getCaughtException());
        }
        first.stop(desktop, std::chrono::seconds(10));
        // The log lies beside the profile folder, not in it. When start() or connect() throws,
        // this line is not reached and the log stays.
        QFile::remove(dir + QStringLiteral(".log"));
    }

    // Starts preparing the master profile when it is missing. True while that goes on.
    bool preparingMaster()
    {
        if (options.dataDir.isEmpty())
            throw dv::Error(QStringLiteral("No data folder was given for the office profile."));
        // A valid future means that a preparation is running, or has ended and its result is not
        // collected yet. In both cases no second one may be started.
        if (!preparing.valid()) {
            if (profiles.masterIsCurrent())
                return false;
            // Named here and not on the new thread, because newPipeName() changes starts, which
            // has no lock.
            const QString pipe = newPipeName() + QStringLiteral("-master");
            preparing = std::async(std::launch::async, [this, pipe] {
                profiles.ensureMaster([this, pipe](const QString& dir) { initialiseMaster(dir, pipe); });
            });
        }
        // Waiting for zero seconds only polls. A finished preparation gives false but leaves the
        // future valid, so that finishPreparing() can still fetch its failure.
        return preparing.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    }

    // Waits for a preparation under way; its failure is thrown here, once.
    void finishPreparing()
    {
        // Moved out first, so that preparing is empty even when get() throws; the next call can
        // then try again instead of meeting a spent future.
        if (preparing.valid()) {
            std::future<void> done = std::move(preparing);
            done.get();
        }
    }

    // Does not wait for the master profile: while that is being made it returns with nothing
    // started, and has to be called again later. Does nothing when there is already a process.
    void launch()
    {
        if (process)
            return;
        if (preparingMaster())
            return;
        // The preparation has ended by now, so this does not block; it only throws on a failure.
        finishPreparing();
        const QString name = newPipeName();
        // The profile copy and the pipe share one name, which is new for each start.
        profile = profiles.makeCopy(name);
        process = std::make_unique<OfficeProcess>(program, profile->url(), name, options.headless,
                                                  profile->logFile());
        try {
            process->start();
        } catch (...) {
            // A process left here after a failed start would make every later launch() return at
            // its first check.
            process.reset();
            profile.reset();
            throw;
        }
    }

    // Forgets an office that is gone; its documents keep their lost session.
    void discard()
    {
        if (session)
            session->lost = true;
        session.reset();
        // There is no Desktop to ask for an orderly end and nothing worth waiting for, hence the
        // empty reference and the zero timeout.
        if (process)
            process->stop({}, std::chrono::milliseconds(0));
        process.reset();
        profile.reset();
    }

    bool connected() { return session && !session->lost && process && process->isRunning(); }

    // Blocks until the office can be used, or throws. It returns at once when connected, replaces
    // an office that has ended, and connects to one that launch() has already started.
    void ensureRunning()
    {
        if (connected())
            return;
        if (session) {
            qCWarning(lcOffice) << "the office has ended; starting a new one";
            discard();
        }
        // A profile still being prepared is waited for here: a document needs the office now.
        preparingMaster();
        // Without this wait launch() could find the preparation still going on and return without
        // a process, which the connect below needs.
        finishPreparing();
        // An office launched earlier may still be booting (or have asked to be started again);
        // connecting copes with both.
        launch();
        try {
            const auto deadline = std::chrono::steady_clock::now() + options.startTimeout;
            auto s = std::make_shared<Session>();
            s->context = process->connect(deadline);
            s->desktop = css::frame::Desktop::create(s->context);
            s->pid = process->pid();
            // Stored only when context, desktop and pid are all set, so nobody sees a half-filled
            // Session; a failure before this leaves session empty.
            session = std::move(s);
        } catch (const css::uno::Exception&) {
            const QString reason = messageOf(cppu::getCaughtException());
            discard();
            throw dv::Error(QStringLiteral("The office could not be started: %1").arg(reason));
        } catch (const OfficeLost& e) {
            // Thrown again as OfficeLost, so that callers can still tell this case from other
            // errors.
            discard();
            throw OfficeLost(QStringLiteral("The office could not be started: %1").arg(e.message()));
        } catch (const dv::Error& e) {
            discard();
            throw dv::Error(QStringLiteral("The office could not be started: %1").arg(e.message()));
        }
    }

    // May be called at any stage, also with nothing running. It leaves a preparation of the master
    // profile alone; the destructor waits for that.
    void shutdown()
    {
        if (session) {
            // Both flags are set before the process is stopped, so documents holding the Session
            // can see that the end is intended while it is under way.
            session->shutDown = true;
            session->lost = true;
        }
        // An office that was launched but never connected has no Desktop yet; stop() then gets an
        // empty reference.
        if (process)
            process->stop(session ? session->desktop : Reference<css::uno::XInterface>(),
                          std::chrono::seconds(3));
        session.reset();
        process.reset();
        profile.reset();
    }

    // Every load gets its own interaction handler, because doing is written into each log entry;
    // the log itself is shared by all of them.
    css::uno::Sequence<css::beans::PropertyValue>
    loadArguments(const LoadOptions& o, const QString& doing,
                  const Reference<css::io::XInputStream>& input = {})
    {
        std::vector<css::beans::PropertyValue> args = {
            prop("Hidden", Any(o.hidden)),
            prop("AsTemplate", Any(o.asTemplate)),
            prop("MacroExecutionMode", Any(o.trusted ? css::document::MacroExecMode::ALWAYS_EXECUTE_NO_WARN
                                                     : css::document::MacroExecMode::NEVER_EXECUTE)),
            // Never ask whether to take over the template's changed styles.
            prop("UpdateDocMode", Any(css::document::UpdateDocMode::NO_UPDATE)),
            prop("InteractionHandler", Any(makeInteractionHandler(log, doing))),
        };
        if (input.is())
            args.push_back(prop("InputStream", Any(input)));
        return css::uno::Sequence<css::beans::PropertyValue>(args.data(), sal_Int32(args.size()));
    }

    // what: the document named for messages ("The stored document"). With a frame the document is
    // loaded into that frame (and shown there), else into a new frame of the Desktop; loaded runs
    // on the component before it becomes a Document.
    std::unique_ptr<Document> load(const QString& url, const LoadOptions& o, const QString& doing,
                                   const QString& what, const QByteArray* bytes = nullptr,
                                   const FrameTarget& into = {})
    {
        ensureRunning();
        // A copy of the pointer keeps this Session alive for the whole load, even if the member is
        // reset meanwhile.
        const std::shared_ptr<Session> s = session;
        // Marks where this load begins in the log: if 12 entries exist now, since(12) later
        // returns only what was asked after this point.
        const qsizetype asked = log->count();
        try {
            const Reference<css::lang::XComponent> component = guarded(*s, doing, [&] {
                Reference<css::io::XInputStream> input;
                if (bytes) {
                    const css::uno::Sequence<sal_Int8> data(
                        reinterpret_cast<const sal_Int8*>(bytes->constData()), sal_Int32(bytes->size()));
                    input = css::io::SequenceInputStream::createStreamFromSequence(s->context, data).get();
                }
                // The query throws when the frame or Desktop is no loader, so loader is never
                // empty below.
                const Reference<css::frame::XComponentLoader> loader(
                    into.frame.is() ? into.frame : s->desktop, css::uno::UNO_QUERY_THROW);
                const Reference<css::lang::XComponent> loaded = loader->loadComponentFromURL(
                    toOU(url), into.frame.is() ? rtl::OUString("_self") : rtl::OUString("_blank"), 0,
                    loadArguments(o, doing, input));
                // Runs within the guarded call, so an exception from the hook is treated like one
                // from the load itself.
                if (loaded.is() && into.loaded)
                    into.loaded(loaded);
                return loaded;
            });
            // A load can fail without an exception, by returning nothing. The reason is then
            // looked for in the log, where describe() has written the type name of each request.
            if (!component.is()) {
                const bool damaged =
                    log->since(asked).join(QLatin1Char('\n')).contains(QLatin1String("BrokenPackageRequest"));
                throw dv::Error(QStringLiteral("%1 could not be opened: %2.")
                                    .arg(what, damaged ? QStringLiteral("the file is damaged")
                                                       : QStringLiteral("the office cannot read it")));
            }
            return makeDocument(s, log, component, o, doing, what);
        } catch (const dv::Error& e) {
            // Adds the office's questions to the log for whoever looks into the failure; the error
            // itself goes on unchanged.
            const QStringList said = log->since(asked);
            if (!said.isEmpty())
                qCWarning(lcOffice).noquote()
                    << e.message() << "- the office asked:" << said.join(QStringLiteral("; "));
            throw;
        }
    }
};

Office::Office(OfficeOptions options) : d(std::make_unique<Private>(std::move(options))) {}

// Uses wait() and not get(), so that a failed preparation is not thrown out of the destructor. The
// preparing thread also works on Private, which therefore has to live until it ends.
Office::~Office()
{
    d->shutdown();
    // A preparation under way finishes first: its office must not outlive us.
    if (d->preparing.valid())
        d->preparing.wait();
}

// Only looks: unlike preparingMaster() it never starts a preparation. False means that none was
// started or that it has finished, with or without success.
bool Office::isPreparing()
{
    return d->preparing.valid() &&
           d->preparing.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

// True from the moment a process object exists, even while the office is still booting;
// isRunning() also needs the connection.
bool Office::isLaunched() const
{
    return d->process != nullptr;
}

void Office::launch()
{
    d->launch();
}

void Office::ensureRunning()
{
    d->ensureRunning();
}

bool Office::isRunning() const
{
    return d->connected();
}

// Already gives the id of a launched office that is not connected yet; 0 when no process is
// running.
qint64 Office::processId() const
{
    return d->process && d->process->isRunning() ? d->process->pid() : 0;
}

void Office::shutdown()
{
    d->shutdown();
}

std::unique_ptr<Document> Office::newDocument(const LoadOptions& options)
{
    LoadOptions o = options;
    // The address names a factory and not a file, so there is no template to make the document
    // from.
    o.asTemplate = false;
    return d->load(QStringLiteral("private:factory/swriter"), o, QStringLiteral("making a new document"),
                   QStringLiteral("The new document"));
}

std::unique_ptr<Document> Office::loadFile(const QString& path, const LoadOptions& options)
{
    return detail::loadFile(*this, path, options, {});
}

// Serves both Office::loadFile(), which passes an empty target, and callers that want the document
// in a given frame.
std::unique_ptr<Document> detail::loadFile(Office& office, const QString& path, const LoadOptions& options,
                                           const FrameTarget& into)
{
    Office::Private* const d = &office.impl();
    const QFileInfo info(path);
    // Checked before load() so that a wrong path fails without starting an office. A folder is
    // refused here too.
    if (!info.isFile())
        throw dv::Error(
            QStringLiteral("The file \"%1\" does not exist.").arg(QDir::toNativeSeparators(path)));
    const QString doing =
        options.asTemplate
            ? QStringLiteral("making a document from \"%1\"").arg(QDir::toNativeSeparators(path))
            : QStringLiteral("opening \"%1\"").arg(QDir::toNativeSeparators(path));
    std::unique_ptr<Document> doc =
        d->load(fileUrl(info.absoluteFilePath()), options, doing,
                QStringLiteral("The file \"%1\"").arg(QDir::toNativeSeparators(path)), nullptr, into);
    // Compared as files and not as text, so a relative and an absolute path to the same template
    // count as equal.
    if (options.asTemplate && QFileInfo(doc->attachedTemplate()) != info) {
        // The office links a new document to its template for some formats only; Word always does.
        const bool wasModified = doc->isModified();
        doc->setAttachedTemplate(info.absoluteFilePath());
        // Attaching the template may mark the document as changed; a document that was unmodified
        // before is put back to that state.
        if (!wasModified)
            doc->setModified(false);
    }
    return doc;
}

std::unique_ptr<Document> Office::loadBytes(const QByteArray& bytes, const LoadOptions& options)
{
    return detail::loadBytes(*this, bytes, options, {});
}

// The bytes are passed on as a pointer, which is enough because load() has finished with them when
// it returns.
std::unique_ptr<Document> detail::loadBytes(Office& office, const QByteArray& bytes,
                                            const LoadOptions& options, const FrameTarget& into)
{
    if (bytes.isEmpty())
        throw dv::Error(QStringLiteral("The stored document is empty."));
    // This address only says that the content comes from a stream; the bytes travel in the
    // InputStream argument.
    return office.impl().load(QStringLiteral("private:stream"), options,
                              QStringLiteral("opening the stored document"),
                              QStringLiteral("The stored document"), &bytes, into);
}

// May start an office and wait for it, and throws when that fails; currentSession() starts nothing
// and may return null.
std::shared_ptr<Session> detail::runningSession(Office& office)
{
    office.ensureRunning();
    return office.impl().session;
}

std::shared_ptr<Session> detail::currentSession(const Office& office)
{
    return office.impl().session;
}

bool detail::runsHeadless(const Office& office)
{
    return office.impl().options.headless;
}

// Tied to the process of this moment: after a new office has been launched it must be called
// again. Without a process the returned connection is empty and ended never runs. Destroying
// context ends the connection.
QMetaObject::Connection detail::whenOfficeEnds(Office& office, QObject* context, std::function<void()> ended)
{
    Office::Private& d = office.impl();
    if (!d.process)
        return {};
    return QObject::connect(&d.process->qprocess(), &QProcess::finished, context,
                            [ended = std::move(ended)] { ended(); });
}

QStringList Office::interactionLog() const
{
    return d->log->entries();
}

} // namespace office
