/*
 * Runs one office program as a child process and obtains its UNO component context over a named
 * pipe. The constructor only prepares arguments, environment and log redirection; start() spawns
 * the child, and connect() then polls the pipe until the office answers. start() has to come
 * first, because connect() takes a process that is not running for one that ended during its
 * start. The same pipe name goes into the office's accept argument and into the URL that connect()
 * resolves through localContext(). stop() asks for an orderly end before it kills, while the
 * destructor kills at once.
 */
#include "wordhost/office/process.h"

#include "wordhost/office/errors.h"

#include "common/error.h"
#include "wordhost/office/unoutil.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/XDesktop.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <csignal>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace office::detail {

using css::uno::Reference;
using css::uno::UNO_QUERY;

namespace {

// Exit codes with which the office asks to be started again.
constexpr int restartCode = 81;
constexpr int restartAfterCrashCode = 79;
// The count runs over the life of an OfficeProcess and is not reset, so one object launches the
// office at most four times through connect(): the first start and three restarts.
constexpr int maxRestarts = 3;

} // namespace

Reference<css::uno::XComponentContext> localContext()
{
    // When the lambda throws, the static stays uninitialised and the next call tries again.
    // Threads that arrive during the first call wait for its result.
    static const Reference<css::uno::XComponentContext>* context = [] {
        // Without it the first remote call crashes: the URE finds its type libraries through it.
        if (qEnvironmentVariableIsEmpty("URE_BOOTSTRAP")) {
            rtl::Bootstrap::set(
                "URE_BOOTSTRAP",
                toOU(QStringLiteral("vnd.sun.star.pathname:" DORVALIS_LO_PROGRAM_DIR "/fundamentalrc")));
        }
        try {
            // Kept to the end of the process: tearing UNO down at exit is not safe.
            return new Reference<css::uno::XComponentContext>(
                cppu::defaultBootstrap_InitialComponentContext());
        } catch (const css::uno::Exception&) {
            throw dv::Error(QStringLiteral("The UNO runtime could not be started: %1")
                                .arg(messageOf(cppu::getCaughtException())));
        }
    }();
    return *context;
}

OfficeProcess::OfficeProcess(QString program, QString profileUrl, QString pipeName, bool headless,
                             QString logFile)
    : m_program(std::move(program)), m_pipeName(std::move(pipeName)), m_logFile(std::move(logFile))
{
    if (headless)
        m_arguments << QStringLiteral("--headless") << QStringLiteral("--invisible");
    // The profile is given as a file URL, not as a path. The pipe name is read from the member
    // because the parameter was already moved from in the initialiser list.
    m_arguments << QStringLiteral("--norestore") << QStringLiteral("--nologo")
                << QStringLiteral("--nodefault") << QStringLiteral("--nolockcheck")
                << QStringLiteral("-env:UserInstallation=") + profileUrl
                << QStringLiteral("--accept=pipe,name=%1;urp;").arg(m_pipeName);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SAL_ENABLE_FILE_LOCKING"), QStringLiteral("1"));
    if (headless) {
        // A backend set in the user's own environment would otherwise be inherited by the office
        // that runs without windows.
        env.remove(QStringLiteral("SAL_USE_VCLPLUGIN"));
    } else {
        // Embedding needs the office's own X11 backend.
        env.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), QStringLiteral("gen"));
        // X11 programs find the desktop's session manager through this variable; without it the
        // embedded office does not register there as a program of its own.
        env.remove(QStringLiteral("SESSION_MANAGER"));
    }
    m_process.setProcessEnvironment(env);
    m_process.setProgram(m_program);
    m_process.setArguments(m_arguments);
    m_process.setStandardInputFile(QProcess::nullDevice());
    // Appending keeps the output of an earlier run when connect() starts the office again, and
    // lets both channels share one file.
    m_process.setStandardOutputFile(m_logFile, QIODevice::Append);
    m_process.setStandardErrorFile(m_logFile, QIODevice::Append);
    // Taken before the fork: inside the modifier, getpid() would already give the child's own id.
    const pid_t parent = ::getpid();
    m_process.setChildProcessModifier([parent] {
        // The office must not outlive us, also when we are killed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If we died between the fork and the prctl call, the signal would never come; a changed
        // parent id reveals that. _exit skips the exit handlers and buffers that the child
        // inherited from us.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

OfficeProcess::~OfficeProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void OfficeProcess::start()
{
    m_process.start();
    // Success means only that the program was executed. Whether it listens on its pipe is found
    // out by connect().
    if (!m_process.waitForStarted(10000)) {
        throw dv::Error(QStringLiteral("The office program \"%1\" could not be started: %2")
                            .arg(m_program, m_process.errorString()));
    }
    qCInfo(lcOffice) << "office started, process" << m_process.processId() << "pipe" << m_pipeName;
}

bool OfficeProcess::isRunning()
{
    if (m_process.state() != QProcess::Running)
        return false;
    // Lets QProcess notice an exit without an event loop.
    return !m_process.waitForFinished(0);
}

qint64 OfficeProcess::pid() const
{
    return m_process.processId();
}

QString OfficeProcess::logTail() const
{
    QFile f(m_logFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Reads at most the last 2000 bytes: a log of 5000 bytes is read from offset 3000. The cut may
    // fall inside a UTF-8 character, which then shows as a replacement character.
    const qint64 size = f.size();
    if (size > 2000)
        f.seek(size - 2000);
    return QString::fromUtf8(f.readAll()).trimmed();
}

// Each round first checks that the process lives, then tries the pipe, and only then looks at the
// deadline. So a running office gets at least one attempt even when the deadline has passed, and a
// restart does not extend the deadline.
Reference<css::uno::XComponentContext> OfficeProcess::connect(std::chrono::steady_clock::time_point deadline)
{
    const Reference<css::bridge::XUnoUrlResolver> resolver =
        css::bridge::UnoUrlResolver::create(localContext());
    const rtl::OUString url =
        toOU(QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(m_pipeName));
    QString lastProblem;
    for (;;) {
        if (!isRunning()) {
            const int code = m_process.exitCode();
            // The exit code means something only after a normal exit, so a crash is never taken
            // for a wish to restart.
            const bool asksRestart = m_process.exitStatus() == QProcess::NormalExit &&
                                     (code == restartCode || code == restartAfterCrashCode);
            if (asksRestart && m_restarts < maxRestarts) {
                ++m_restarts;
                qCInfo(lcOffice) << "office asked to be started again, exit code" << code;
                start();
                continue;
            }
            // What it printed (often a native stack trace) is for developers, not for the message.
            const QString tail = logTail();
            if (!tail.isEmpty())
                qCWarning(lcOffice).noquote() << "the office ended during its start; its output:\n" << tail;
            throw OfficeLost(QStringLiteral("The office ended during its start (%1).")
                                .arg(m_process.exitStatus() == QProcess::CrashExit
                                         ? QStringLiteral("it crashed")
                                         : QStringLiteral("exit code %1").arg(code)));
        }
        // NoConnectException is the normal answer while the office boots, and it must be caught
        // ahead of its base class Exception. It leaves lastProblem alone, so the timeout message
        // still names the last real failure.
        try {
            Reference<css::uno::XComponentContext> context(resolver->resolve(url), UNO_QUERY);
            if (context.is())
                return context;
            lastProblem = QStringLiteral("the office gave no component context");
        } catch (const css::connection::NoConnectException&) {
            // Not listening yet.
        } catch (const css::uno::Exception&) {
            lastProblem = messageOf(cppu::getCaughtException());
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            throw dv::Error(QStringLiteral("The office did not answer in time%1.")
                                .arg(lastProblem.isEmpty() ? QString() : QStringLiteral(": ") + lastProblem));
        }
        QThread::msleep(20);
    }
}

// Without a desktop nothing is asked: the office gets the grace time to end by itself and is then
// killed.
void OfficeProcess::stop(const Reference<css::uno::XInterface>& desktop, std::chrono::milliseconds grace)
{
    if (!isRunning())
        return;
    std::thread asking;
    const Reference<css::frame::XDesktop> d(desktop, UNO_QUERY);
    if (d.is()) {
        // On a thread of its own: an office that hangs must not hang us; killing it ends the call.
        asking = std::thread([d] {
            // The call can fail simply because the connection breaks as the office ends. An
            // exception leaving the thread function would end our whole program.
            try {
                d->terminate();
            } catch (...) {
            }
        });
    }
    if (!m_process.waitForFinished(int(grace.count()))) {
        qCWarning(lcOffice) << "office did not end in time; killing process" << m_process.processId();
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Joined only after the wait or the kill, since terminate() may block for as long as the
    // office lives. Destroying a thread that is still joinable would abort the program.
    if (asking.joinable())
        asking.join();
}

} // namespace office::detail
