#pragma once

// Private: one office program process and the connection to it.

#include <QProcess>
#include <QString>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <chrono>

namespace office::detail {

// This process's own UNO context, made once and kept for the life of the process.
css::uno::Reference<css::uno::XComponentContext> localContext();

// soffice.bin itself, not the soffice script: the script hands over to oosplash, which forks the
// office, and a parent-death signal on our child would then not reach the office. The office asks
// to be started again (exit code 81) on the first start with a new profile, as oosplash would.
class OfficeProcess
{
public:
    OfficeProcess(QString program, QString profileUrl, QString pipeName, bool headless, QString logFile);
    ~OfficeProcess();
    OfficeProcess(const OfficeProcess&) = delete;
    OfficeProcess& operator=(const OfficeProcess&) = delete;

    void start();
    // Waits until the office answers on its pipe; gives its component context.
    css::uno::Reference<css::uno::XComponentContext> connect(std::chrono::steady_clock::time_point deadline);
    bool isRunning();
    qint64 pid() const;
    // For watching the process end.
    QProcess& qprocess() { return m_process; }
    // Asks the office to end (when a desktop is given), and kills it when it has not ended in time.
    void stop(const css::uno::Reference<css::uno::XInterface>& desktop, std::chrono::milliseconds grace);

private:
    QString logTail() const;

    QProcess m_process;
    QString m_program;
    QStringList m_arguments;
    QString m_pipeName;
    QString m_logFile;
    int m_restarts = 0;
};

} // namespace office::detail
