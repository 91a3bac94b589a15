#pragma once

// What a run of dorvalis-cli gave back.

#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QString>

struct Run
{
    int exitCode = -1; // -1 when it crashed
    QString out;
    QString err;
};

// Waits for a started dorvalis-cli, its standard input written and closed, and collects the run.
inline Run finishedRun(QProcess& p, int timeoutMs = 60000)
{
    if (!p.waitForFinished(timeoutMs))
        qFatal("dorvalis-cli did not finish");
    Run r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The text with each hole ("{archive}") replaced by its value.
inline QString fillHoles(QString text, const QHash<QString, QString>& holes)
{
    for (auto it = holes.cbegin(); it != holes.cend(); ++it)
        text.replace(it.key(), it.value());
    return text;
}

// Runs dorvalis-cli with the holes of its arguments filled, the office's profile under dataHome
// (the user's data folder), nothing on standard input.
inline Run runOfficeCli(const QStringList& args, const QHash<QString, QString>& holes, const QString& dataHome,
                        int timeoutMs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    p.setProcessEnvironment(env);
    QStringList filled;
    for (const QString& a : args)
        filled << fillHoles(a, holes);
    p.start(QStringLiteral(DORVALIS_CLI), filled);
    if (!p.waitForStarted())
        qFatal("dorvalis-cli did not start");
    p.closeWriteChannel();
    return finishedRun(p, timeoutMs);
}
