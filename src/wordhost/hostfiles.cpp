/*
 * Tells one state of a file from another by its stat data, and chooses the folder for a workspace
 * file.
 */
#include "wordhost/hostfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace wordhost {

QString fileStamp(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Nanoseconds are padded to nine digits: 5 ns after second 100 reads 100.000000005.
    return QStringLiteral("%1:%2:%3:%4.%5")
        .arg(qulonglong(st.st_dev))
        .arg(qulonglong(st.st_ino))
        .arg(qlonglong(st.st_size))
        .arg(qlonglong(st.st_mtim.tv_sec))
        .arg(qlonglong(st.st_mtim.tv_nsec), 9, 10, QLatin1Char('0'));
}

QString workspaceFilePath(const QString& programDir, const QString& dataDir, const QString& fileName)
{
    const QString nextToProgram = QDir(programDir).filePath(fileName);
    // An existing file wins even in a folder that cannot be written; an empty dataDir leaves no
    // other choice.
    if (QFileInfo::exists(nextToProgram) || dataDir.isEmpty() || QFileInfo(programDir).isWritable())
        return nextToProgram;
    return QDir(dataDir).filePath(fileName);
}

} // namespace wordhost
