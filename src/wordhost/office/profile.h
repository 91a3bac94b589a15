#pragma once

// Private: the office user profiles. A master profile is prepared once in the data folder; every
// office process runs on a copy of its own, removed when that office ends (or, after a crash, by
// the next program that starts an office there).

#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>

namespace office::detail {

class ProfileCopy
{
public:
    ProfileCopy(QString dir, std::unique_ptr<QLockFile> lock);
    ~ProfileCopy();
    ProfileCopy(const ProfileCopy&) = delete;
    ProfileCopy& operator=(const ProfileCopy&) = delete;

    QString dir() const { return m_dir; }
    QString url() const;
    QString logFile() const;

private:
    QString m_dir;
    std::unique_ptr<QLockFile> m_lock;
};

class ProfileStore
{
public:
    // program: the office program, recorded so that another office build gets a new master.
    ProfileStore(QString dataDir, QString program);

    // Makes sure the master profile exists. initialise runs an office once on a new master (given
    // its folder) so that the office's own first-start work is done there and not in every copy.
    void ensureMaster(const std::function<void(const QString& profileDir)>& initialise);
    // Whether the master profile is there and made for these settings and this office.
    bool masterIsCurrent() const;
    // A fresh copy of the master for an office with this pipe name. Removes copies left behind by
    // offices of programs that were killed.
    std::unique_ptr<ProfileCopy> makeCopy(const QString& name);

    QString masterDir() const;

private:
    QString officeDir() const;
    QString stamp() const;
    void removeStaleCopies();

    QString m_dataDir;
    QString m_program;
};

// The settings our profiles start with (registrymodifications.xcu).
QByteArray registryModifications(const QString& trustedFolderUrl);

} // namespace office::detail
