#pragma once

// What the host tests share: one office per test executable, hosts set up in a temporary program
// folder with the program's macro template, templates made the way the template workspace makes
// them, an owner that answers fill values, and documents read back from their stored bytes.

#include "macrotemplate/macrotest.h"
#include "officetest.h"
#include "wordhost/wordhost.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace hosttest {

// A fill value line as the resolver answers it.
struct Answer
{
    QString line;
    int kind = wordhost::FillValue;
};

class HostFixture
{
public:
    QTemporaryDir dir;
    std::unique_ptr<office::Office> office;

    // headless false: an office with windows, for showing documents in place.
    void start(bool headless = true)
    {
        QVERIFY(dir.isValid());
        office::OfficeOptions options;
        options.dataDir = dir.filePath(QStringLiteral("data"));
        options.headless = headless;
        office = std::make_unique<office::Office>(options);
        office->ensureRunning();
    }

    void stop() { office.reset(); }

    QString path(const QString& name) const { return dir.filePath(name); }

    // A host as the main window sets one up, its program folder the temporary folder.
    std::unique_ptr<wordhost::WordHost> host() const
    {
        auto h = std::make_unique<wordhost::WordHost>();
        h->setOffice(office.get());
        h->setProgramDir(dir.path());
        h->setDataDir(dir.filePath(QStringLiteral("data")));
        h->SetDotFileName(QStringLiteral("Folvane.ott"));
        return h;
    }

    // The owner's side of OnGetBookMarks: records what it was asked, answers the given lines.
    static void answerWith(wordhost::WordHost& host, const QList<Answer>& answers,
                           dv::StringList* asked = nullptr)
    {
        host.SetOnGetBookMarks(
            [answers, asked](wordhost::WordHost*, const dv::StringList& source, dv::StringList& dest) {
                if (asked)
                    asked->assign(source);
                for (const Answer& a : answers)
                    dest.append(a.line, a.kind);
            });
    }

    // A template made as the template workspace makes one: the body opened in the host, the ties
    // set, saved to the file (whose suffix names its format). hooks: Basic of ThisDocument;
    // protect: the user protected the template for form fields before saving it.
    QString makeTemplate(const QString& name, const macrotest::FlatDoc& body, const QStringList& ties,
                         const QString& hooks = {}, bool protect = false) const
    {
        office::LoadOptions trusted;
        trusted.trusted = true;
        const std::unique_ptr<office::Document> doc = office->loadBytes(body.bytes(), trusted);
        if (!hooks.isEmpty())
            doc->setBasicModule(QStringLiteral("ThisDocument"), hooks);
        const QString draft =
            path(QStringLiteral("draft-") + QFileInfo(name).completeBaseName() + QStringLiteral(".ott"));
        doc->storeToFile(draft, office::Format::Ott);
        const std::unique_ptr<wordhost::WordHost> workspace = host();
        workspace->LoadFromFile(draft);
        workspace->ActivateDocument();
        setTies(*workspace, ties);
        if (protect)
            workspace->DocumentObject()->setProtectForm(true);
        const QString file = path(name);
        workspace->SaveToFile(file);
        workspace->CloseDocument();
        workspace->DestroyDocument();
        QFile::remove(draft);
        return file;
    }

    static void setTies(wordhost::WordHost& host, const QStringList& ties)
    {
        dv::StringList list;
        for (const QString& t : ties)
            list.append(t);
        host.SetBookMarksList(list);
    }

    // The document's body as text, however it is stored (see macrotest::Body).
    macrotest::Body body(const QByteArray& stored) const
    {
        if (wordhost::zip::readEntry(stored, QStringLiteral("mimetype")) ==
            QByteArray("application/vnd.oasis.opendocument.text"))
            return macrotest::bodyOf(stored);
        return macrotest::bodyOf(office->loadBytes(stored)->storeToBytes(office::Format::Odt));
    }

    std::unique_ptr<office::Document> reopen(const QByteArray& stored) const
    {
        return office->loadBytes(stored);
    }
};

// Of two markers at one place the office keeps either first; either is right.
inline QString markersInOrder(QString body)
{
    static const QRegularExpression swapped(QStringLiteral("\\{(\\w+)_End\\}\\{\\1_Start\\}"));
    return body.replace(swapped, QStringLiteral("{\\1_Start}{\\1_End}"));
}

} // namespace hosttest

Q_DECLARE_METATYPE(hosttest::Answer)
