/*
 * Keeps the office user profiles in the "office" folder of the data folder: one finished master,
 * and under "run" a copy for each running office. ensureMaster() builds a new master under a
 * temporary name, lets the callback initialise it, stamps it and renames it into place. makeCopy()
 * does not check the master, so ensureMaster() has to succeed first. Lock files keep programs that
 * share the data folder apart, and a ProfileCopy holds its lock until its folder has been removed.
 */
#include "wordhost/office/profile.h"

#include "common/error.h"
#include "wordhost/office/unoutil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace office::detail {

namespace {

// Raise it whenever registryModifications() changes, so that existing masters are rebuilt.
constexpr int settingsRevision = 1;

// This file holds the stamp() text in the master folder; masterIsCurrent() compares it to decide
// whether the master can be used.
const char* const stampName = "dorvalis-profile";

// Each entry keeps its path relative to the source: "user/a.xcu" below from becomes "user/a.xcu"
// below to. QFile::copy does not overwrite, so the target folder must be new or empty. A failure
// throws and leaves the part copied so far.
void copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        throw dv::Error(QStringLiteral("Cannot create the folder \"%1\".").arg(to));
    // Without the Hidden flag, files whose names start with a dot would be missing from the copy.
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(path);
        if (info.isDir()) {
            if (!QDir().mkpath(target))
                throw dv::Error(QStringLiteral("Cannot create the folder \"%1\".").arg(target));
        } else if (!QFile::copy(path, target)) {
            throw dv::Error(QStringLiteral("Cannot copy \"%1\" to \"%2\".").arg(path, target));
        }
    }
}

QByteArray xmlEscaped(const QString& s)
{
    return s.toHtmlEscaped().toUtf8();
}

// All three parts go into the XML as they are. That lets a value carry markup, such as the list
// element of SecureURL, but plain text has to pass through xmlEscaped() first.
QByteArray item(const char* path, const char* name, const QByteArray& value)
{
    return QByteArray("<item oor:path=\"") + path + "\"><prop oor:name=\"" + name +
           "\" oor:op=\"fuse\"><value>" + value + "</value></prop></item>\n";
}

} // namespace

QByteArray registryModifications(const QString& trustedFolderUrl)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                     "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
    const char* misc = "/org.openoffice.Office.Common/Misc";
    xml += item(misc, "FirstRun", "false");
    xml += item(misc, "ShowTipOfTheDay", "false");
    xml += item(misc, "CrashReport", "false");
    xml += item(misc, "ShowLinkWarningDialog", "false");
    xml += item("/org.openoffice.Office.Common/Save/Document", "WarnAlienFormat", "false");
    xml += item("/org.openoffice.Office.Recovery/AutoSave", "Enabled", "false");
    xml += item("/org.openoffice.Office.Recovery/AutoSave", "UserAutoSaveEnabled", "false");
    xml += item("/org.openoffice.Office.Recovery/RecoveryInfo", "Enabled", "false");
    // Word macros come in as Basic source to read, never to run.
    const char* vba = "/org.openoffice.Office.Writer/Filter/Import/VBA";
    xml += item(vba, "Load", "true");
    xml += item(vba, "Executable", "false");
    xml += item(vba, "Save", "true");
    // Each load says whether its macros may run; a document the user opens in the office by hand
    // runs macros only from our data folder (or when signed).
    const char* scripting = "/org.openoffice.Office.Common/Security/Scripting";
    xml += item(scripting, "MacroSecurityLevel", "2");
    xml += item(scripting, "DisableMacrosExecution", "false");
    // The setting is a list, so its single entry sits in an "it" element. A file URL may contain
    // an ampersand: "a&b" has to be written as "a&amp;b" or the XML would be malformed.
    xml += item(scripting, "SecureURL", "<it>" + xmlEscaped(trustedFolderUrl) + "</it>");
    xml += "</oor:items>\n";
    return xml;
}

ProfileCopy::ProfileCopy(QString dir, std::unique_ptr<QLockFile> lock)
    : m_dir(std::move(dir)), m_lock(std::move(lock))
{
}

ProfileCopy::~ProfileCopy()
{
    // The folder and the log go before the lock is released, so no other program can take over
    // this name while its files are being deleted. A failed removal is only logged;
    // removeStaleCopies() tries again later.
    if (!QDir(m_dir).removeRecursively())
        qCWarning(lcOffice) << "could not remove the office profile copy" << m_dir;
    QFile::remove(logFile());
    m_lock.reset();
}

QString ProfileCopy::url() const
{
    return fileUrl(m_dir);
}

QString ProfileCopy::logFile() const
{
    // The log lies beside the folder, "run/x.log" for "run/x", and so stays out of the profile.
    // removeStaleCopies() and makeCopy() build the same name themselves, so the suffix must match
    // there.
    return m_dir + QStringLiteral(".log");
}

ProfileStore::ProfileStore(QString dataDir, QString program)
    : m_dataDir(std::move(dataDir)), m_program(std::move(program))
{
}

QString ProfileStore::officeDir() const
{
    return QDir(m_dataDir).absoluteFilePath(QStringLiteral("office"));
}

QString ProfileStore::masterDir() const
{
    return officeDir() + QStringLiteral("/master");
}

QString ProfileStore::stamp() const
{
    // The first arg() fills %1 with the revision; the second fills %2 and %3 in one pass, so a
    // percent sign with a digit in the program path is not taken for a placeholder. Moving the
    // data folder changes the stamp too, as its path is part of the trusted folder setting.
    return QStringLiteral("%1\n%2\n%3\n")
        .arg(settingsRevision)
        .arg(m_program, QDir(m_dataDir).absolutePath());
}

bool ProfileStore::masterIsCurrent() const
{
    QFile f(masterDir() + QLatin1Char('/') + QLatin1String(stampName));
    return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()) == stamp();
}

void ProfileStore::ensureMaster(const std::function<void(const QString& profileDir)>& initialise)
{
    const QString master = masterDir();
    // The usual case returns here without touching the lock.
    if (masterIsCurrent())
        return;

    if (!QDir().mkpath(officeDir()))
        throw dv::Error(QStringLiteral("Cannot create the office folder \"%1\".").arg(officeDir()));
    // Two programs starting at once prepare the master one after the other.
    QLockFile lock(officeDir() + QStringLiteral("/master.lock"));
    // Zero means that a lock does not go stale by age, so a slow preparation keeps it. The lock of
    // a program that no longer runs is still recognised as stale.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(120000))
        throw dv::Error(QStringLiteral("The office profile in \"%1\" is being prepared by another program.")
                            .arg(officeDir()));
    // Another program may have finished the master while this one waited for the lock.
    if (masterIsCurrent())
        return;

    // Building under another name keeps an unfinished profile from being taken for the master.
    // What an interrupted attempt left there is dropped first.
    const QString fresh = officeDir() + QStringLiteral("/master.new");
    QDir(fresh).removeRecursively();
    if (!QDir().mkpath(fresh + QStringLiteral("/user")))
        throw dv::Error(QStringLiteral("Cannot create the folder \"%1\".").arg(fresh));
    // Written before initialise(), so that the office's first run already finds these settings.
    QSaveFile xcu(fresh + QStringLiteral("/user/registrymodifications.xcu"));
    if (!xcu.open(QIODevice::WriteOnly) ||
        xcu.write(registryModifications(fileUrl(QDir(m_dataDir).absolutePath()))) < 0 || !xcu.commit()) {
        throw dv::Error(QStringLiteral("Cannot write the office settings \"%1\": %2")
                            .arg(xcu.fileName(), xcu.errorString()));
    }
    // When this throws, the old master is untouched and the lock is released; the next call starts
    // again with an empty folder.
    initialise(fresh);
    // The office leaves these behind in its profile; a copy must not inherit them.
    QFile::remove(fresh + QStringLiteral("/user/.lock"));
    QDir(fresh + QStringLiteral("/user/backup")).removeRecursively();

    QSaveFile stampFile(fresh + QLatin1Char('/') + QLatin1String(stampName));
    if (!stampFile.open(QIODevice::WriteOnly) || stampFile.write(stamp().toUtf8()) < 0 || !stampFile.commit())
        throw dv::Error(
            QStringLiteral("Cannot write \"%1\": %2").arg(stampFile.fileName(), stampFile.errorString()));
    // A rename does not replace a folder that has content, so the old master goes first. If the
    // program dies between the two steps, no master exists and the next ensureMaster() builds one.
    QDir(master).removeRecursively();
    if (!QDir().rename(fresh, master))
        throw dv::Error(QStringLiteral("Cannot rename \"%1\" to \"%2\".").arg(fresh, master));
}

void ProfileStore::removeStaleCopies()
{
    const QDir run(officeDir() + QStringLiteral("/run"));
    // A missing "run" folder gives an empty list. A folder that has no lock file counts as left
    // behind too.
    for (const QFileInfo& info : run.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QLockFile lock(info.absoluteFilePath() + QStringLiteral(".lock"));
        lock.setStaleLockTime(0);
        // A lock held by a living program fails; one of a dead program is stale and taken over.
        if (!lock.tryLock(0))
            continue;
        QDir(info.absoluteFilePath()).removeRecursively();
        QFile::remove(info.absoluteFilePath() + QStringLiteral(".log"));
    }
}

std::unique_ptr<ProfileCopy> ProfileStore::makeCopy(const QString& name)
{
    removeStaleCopies();
    const QString dir = officeDir() + QStringLiteral("/run/") + name;
    if (!QDir().mkpath(officeDir() + QStringLiteral("/run")))
        throw dv::Error(QStringLiteral("Cannot create the folder \"%1\".").arg(officeDir()));
    auto lock = std::make_unique<QLockFile>(dir + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    // The lock comes before the deletions below, because only its holder may clear this name.
    if (!lock->tryLock(0))
        throw dv::Error(QStringLiteral("The office profile \"%1\" is in use.").arg(dir));
    QDir(dir).removeRecursively();
    QFile::remove(dir + QStringLiteral(".log"));
    // If copying throws, the lock is released and the partial folder stays until a later
    // removeStaleCopies() finds it.
    copyTree(masterDir(), dir);
    QFile::remove(dir + QLatin1Char('/') + QLatin1String(stampName));
    return std::make_unique<ProfileCopy>(dir, std::move(lock));
}

} // namespace office::detail
