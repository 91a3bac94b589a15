#pragma once

// Read-only folders for tests that run as root (as in CI): root writes everywhere through its right
// to override file permissions, so such a test runs its program, or itself, without that right.
// Root keeps its other rights, and its own home folder stays usable.

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace withoutoverride {

// Whether this process writes into a folder that is read-only for it.
inline bool canWriteEverywhere()
{
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const bool writable = QFileInfo(dir.path()).isWritable();
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return writable;
}

// Starts program with args, without the rights to override file permissions when this process has
// them. False when there is no tool here that drops them.
inline bool start(QProcess& process, const QString& program, const QStringList& args)
{
    if (!canWriteEverywhere()) {
        process.start(program, args);
        return true;
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        return false;
    const QString rights = QStringLiteral("-dac_override,-dac_read_search");
    process.start(setpriv,
                  QStringList{QStringLiteral("--bounding-set=") + rights,
                              QStringLiteral("--inh-caps=") + rights, QStringLiteral("--"), program} +
                      args);
    return true;
}

// Runs the current test function and data row again in a process without those rights, when this
// one has them; true when it did, after checking that the run passed. The run sees
// DORVALIS_WITHOUT_OVERRIDE set.
inline bool rerunCurrentTest()
{
    if (!canWriteEverywhere())
        return false;
    if (qEnvironmentVariableIsSet("DORVALIS_WITHOUT_OVERRIDE"))
        qFatal("the rights to write everywhere were not dropped");
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        function += u':' + QString::fromLatin1(QTest::currentDataTag());
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DORVALIS_WITHOUT_OVERRIDE"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    if (!start(process, QCoreApplication::applicationFilePath(), {function}))
        QTest::qSkip("root writes everywhere, and setpriv, which drops that right, is missing", __FILE__,
                     __LINE__);
    else if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit ||
             process.exitCode() != 0)
        QTest::qFail(qPrintable(QStringLiteral("without the rights to write everywhere:\n") +
                                QString::fromLocal8Bit(process.readAll())),
                     __FILE__, __LINE__);
    return true;
}

} // namespace withoutoverride
