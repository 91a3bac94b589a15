#pragma once

// What a run of dorvalis-cli gave back.

#include <QProcess>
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
