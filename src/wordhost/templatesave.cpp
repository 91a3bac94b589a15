// Saving a template in a Word format: the office's Word export renames bookmarks whose names Word
// refuses (spaces, more than 40 characters, some signs), so a tied bookmark could reach the file
// under another name and its documents would never be filled there.

#include "common/error.h"
#include "wordhost/office/office.h"
#include "wordhost/wordhost.h"

#include <QFileInfo>

namespace wordhost {

QList<std::pair<QString, QString>> WordHost::BookmarksRenamedByWordFormat(const QString& FileName)
{
    if (!m_doc || m_bookMarksList.isEmpty())
        return {};
    QList<std::pair<QString, QString>> renamed;
    watchingOffice([&] {
        const office::Format family = office::formatFromFileName(FileName).value_or(m_doc->format());
        if (office::documentFormat(family) == office::Format::Odt)
            return;
        const QStringList before = m_doc->bookmarks();
        QStringList tied;
        for (int i = 0; i < m_bookMarksList.count(); ++i) {
            if (before.contains(m_bookMarksList.name(i)))
                tied << m_bookMarksList.name(i);
        }
        if (tied.isEmpty())
            return;
        // What the file would hold, read back as the road of a document reads it.
        const QStringList after =
            officeForUse().loadBytes(m_doc->storeToBytes(office::templateFormat(family)))->bookmarks();
        for (const QString& name : tied) {
            if (after.contains(name))
                continue;
            // The export keeps the bookmarks' order; with the same count it tells the new name.
            const QString kept = after.size() == before.size() ? after.at(before.indexOf(name)) : QString();
            renamed.append({name, before.contains(kept) ? QString() : kept});
        }
    });
    return renamed;
}

void WordHost::RenameBookmark(const QString& Name, const QString& NewName)
{
    if (!m_doc)
        return;
    watchingOffice([&] { m_doc->renameBookmark(Name, NewName); });
    for (int i = 0; i < m_bookMarksList.count(); ++i) {
        if (m_bookMarksList.name(i) == Name)
            m_bookMarksList.set(i, NewName + QLatin1Char('=') + m_bookMarksList.valueFromIndex(i));
    }
    markBookMarksListChanged();
}

void WordHost::checkWordFormatKeepsTies(const QString& FileName)
{
    const QList<std::pair<QString, QString>> renamed = BookmarksRenamedByWordFormat(FileName);
    if (renamed.isEmpty())
        return;
    QStringList lost;
    for (const auto& [name, kept] : renamed) {
        lost << (kept.isEmpty() ? QStringLiteral("\"%1\"").arg(name)
                                : QStringLiteral("\"%1\" (it would become \"%2\")").arg(name, kept));
    }
    throw dv::Error(
        QStringLiteral("The Word template \"%1\" cannot keep the tied bookmark %2 under its name, so the "
                       "documents made from it would not be filled there. Rename the bookmark in the "
                       "template (letters, digits and \"_\", at most 40 characters) and tie it again, or "
                       "save the template as .ott. The template has not been saved.")
            .arg(QFileInfo(FileName).fileName(), lost.join(QStringLiteral(", "))));
}

} // namespace wordhost
