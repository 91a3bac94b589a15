#pragma once

// The benchmarks' fill template: bookmarks Mark0, Mark1, ..., two tables (TableA, TableB) and two
// linked files (LinkA, LinkB), tied as the template workspace ties them and saved by a host as
// .ott and as its .dotx twin; and the owner's answer that fills all of it.

#include "common/benchstats.h"
#include "wordhost/office/office.h"
#include "wordhost/wordhost.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <functional>
#include <memory>

namespace bench {

inline QString tableText(int rows)
{
    QStringList lines;
    for (int r = 0; r < rows; ++r)
        lines.append(QStringLiteral("row %1%TAB%cell %1.2%TAB%%2").arg(r).arg(r * 1.5));
    return lines.join(QStringLiteral("%CR%"));
}

struct FillTemplate
{
    QString ott;
    QString dotx;
    // The linked files, as .odt and as .docx.
    QStringList files;
    QStringList wordFiles;
    int bookmarks = 0;
    int rowsPerTable = 0;

    // marks: the bookmarks too (else tables and links only); word: the linked files as .docx.
    dv::StringList answer(bool marks = true, bool word = false) const
    {
        dv::StringList a;
        if (marks) {
            for (int i = 0; i < bookmarks; ++i)
                a.append(QStringLiteral("Mark%1=Value number %1 for the client").arg(i), wordhost::FillValue);
        }
        const QStringList& linked = word ? wordFiles : files;
        a.append(QStringLiteral("TableA=") + tableText(rowsPerTable), wordhost::FillTable);
        a.append(QStringLiteral("TableB=") + tableText(rowsPerTable), wordhost::FillTable);
        a.append(QStringLiteral("LinkA=") + linked[0], wordhost::FillLinks);
        a.append(QStringLiteral("LinkB=") + linked[1], wordhost::FillLinks);
        return a;
    }
};

// A host on the office as the program sets one up, its program folder dir.
inline std::unique_ptr<wordhost::WordHost> benchHost(office::Office& office, const QString& dir)
{
    auto h = std::make_unique<wordhost::WordHost>();
    h->setOffice(&office);
    h->setProgramDir(dir);
    h->SetDotFileName(QStringLiteral("Folvane.ott"));
    return h;
}

// Made in dir with the name stem (stem.ott, stem.dotx); host gives a host on office as the
// program sets one up. The linked files are made once per folder. ties (bookmark=function key)
// replace the template's own ties: Mark<i>=100+i, the tables and links 9.
inline FillTemplate makeFillTemplate(office::Office& office, const QString& dir, const QString& stem,
                                     int bookmarks, int rowsPerTable,
                                     const std::function<std::unique_ptr<wordhost::WordHost>()>& host,
                                     const dv::StringList& ties = dv::StringList())
{
    FillTemplate t;
    t.bookmarks = bookmarks;
    t.rowsPerTable = rowsPerTable;
    const QDir folder(dir);
    for (const char* name : {"linked1", "linked2"}) {
        t.files.append(folder.filePath(QLatin1String(name) + QStringLiteral(".odt")));
        t.wordFiles.append(folder.filePath(QLatin1String(name) + QStringLiteral(".docx")));
        if (QFile::exists(t.files.last()))
            continue;
        const auto doc = office.newDocument();
        doc->appendParagraph(QStringLiteral("The content of %1").arg(QLatin1String(name)));
        doc->appendParagraph(QStringLiteral("A second paragraph."));
        doc->storeToFile(t.files.last(), office::Format::Odt);
        doc->storeToFile(t.wordFiles.last(), office::Format::Docx);
        // Written before the fills: the macros keep a Word file's conversion only when it was
        // changed before the second it is read in.
        QFile word(t.wordFiles.last());
        if (word.open(QIODevice::ReadWrite))
            word.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    }

    office::LoadOptions trusted;
    trusted.trusted = true;
    const QString draft = folder.filePath(stem + QStringLiteral("-draft.ott"));
    office.loadBytes(flatOdt(bookmarkParagraphs(bookmarks, {"TableA", "TableB", "LinkA", "LinkB"})), trusted)
        ->storeToFile(draft, office::Format::Ott);
    const auto workspace = host();
    workspace->LoadFromFile(draft);
    workspace->ActivateDocument();
    dv::StringList own;
    for (int i = 0; i < bookmarks; ++i)
        own.append(QStringLiteral("Mark%1=%2").arg(i).arg(100 + i));
    for (const char* name : {"TableA", "TableB", "LinkA", "LinkB"})
        own.append(QStringLiteral("%1=9").arg(QLatin1String(name)));
    workspace->SetBookMarksList(ties.isEmpty() ? own : ties);
    t.ott = folder.filePath(stem + QStringLiteral(".ott"));
    workspace->SaveToFile(t.ott);
    t.dotx = folder.filePath(stem + QStringLiteral(".dotx"));
    workspace->SaveToFile(t.dotx);
    workspace->DestroyDocument();
    QFile::remove(draft);
    return t;
}

} // namespace bench
