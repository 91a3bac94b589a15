// Batch documents and their PDF files:
//  - 200 one-page documents made into PDF files by the pool of offices, from the pool's start (the
//    offices start cold on their profile copies) to the last file written, with 4 offices and with 1
//    (the goal is 20 documents per second with 4);
//  - a batch of documents into the archive: a template of 20 bookmarks tied to a client's field,
//    filled for each client of a folder and stored with its row, by the fill engine where it fills
//    the template, else by the office.
//   bench_pdfbatch [documents] [clients]

#include "archive/archive.h"
#include "archive/catalogue.h"
#include "archive/keys.h"
#include "batch/batch.h"
#include "common/benchstats.h"
#include "common/datafolder.h"
#include "wordhost/documentmaker.h"
#include "wordhost/office/office.h"
#include "wordhost/pdfpool.h"
#include "wordhost/wordhost.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QByteArray letter(office::Office& office, int number)
{
    const auto doc = office.newDocument();
    doc->appendParagraph(QStringLiteral("Letter number %1").arg(number));
    for (int p = 0; p < 25; ++p)
        doc->appendParagraph(QStringLiteral("Paragraph %1 of the letter: some words of an ordinary letter, long "
                                            "enough to fill a line or two of the page.")
                                 .arg(p));
    return doc->storeToBytes(office::Format::Odt);
}

void pdfPool(const QList<QByteArray>& documents, int processes, const QString& dataDir, const QString& out)
{
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    QElapsedTimer clock;
    clock.start();
    wordhost::PdfPoolOptions options;
    options.dataDir = dataDir;
    options.processes = processes;
    wordhost::PdfPool pool(options);
    for (int i = 0; i < documents.size(); ++i)
        pool.add(documents[i], QDir(out).filePath(QStringLiteral("%1.pdf").arg(i)), QStringLiteral("Letter %1").arg(i));
    pool.waitForAll();
    const double ms = bench::msSince(clock);
    if (pool.written() != documents.size())
        throw dv::Error(QStringLiteral("%1 PDF files of %2 written").arg(pool.written()).arg(documents.size()));
    std::printf("PDF files of %lld documents, %d offices, start to last file: %8.0f ms  = %5.1f documents/s\n",
                qlonglong(documents.size()), processes, ms, documents.size() * 1000.0 / ms);
    std::fflush(stdout);
}

// An archive with one folder of clients, each with a name in a user table, and a template of 20
// bookmarks tied to it.
struct BatchArchive
{
    QTemporaryDir dir;
    std::unique_ptr<archive::Connection> db;
    qint64 folder = 0;
    qint64 nameField = 0;

    qint64 key(const char* counter) { return archive::NextKey(*db, QLatin1String(counter)); }

    void exec(const char* sql, std::initializer_list<std::pair<const char*, QVariant>> values)
    {
        archive::ParamList p;
        for (const auto& [name, value] : values)
            p.set(QLatin1String(name), value);
        db->execute(QString::fromLatin1(sql), p);
    }

    explicit BatchArchive(int clients)
    {
        archive::createIfMissing(dir.filePath(QStringLiteral("Dorvalis.db")));
        db = archive::open(dir.filePath(QStringLiteral("Dorvalis.db")));
        const qint64 table = key("ID_Table");
        db->execute(archive::fillStatement(archive::SqlCreateTable, {QStringLiteral("Person"), QString::number(table)}));
        exec(archive::SqlInsertTable, {{"ID_Table", table}, {"Table_Name", QStringLiteral("Person")}});
        db->execute(archive::fillStatement(archive::SqlAddColumn,
                                           {QStringLiteral("Person"), QStringLiteral("Surname"), QStringLiteral("VARCHAR(80)")}));
        nameField = key("ID_Field");
        exec(archive::SqlInsertField, {{"ID_Field", nameField}, {"ID_Table", table}, {"Field_Name", QStringLiteral("Surname")}});
        folder = key("ID");
        exec(archive::SqlInsertClient, {{"ID", folder}, {"ID_Parent", 0}, {"Name", QStringLiteral("Folder")}, {"Client", 0}});
        archive::Transaction all(*db);
        for (int i = 0; i < clients; ++i) {
            const qint64 id = key("ID");
            exec(archive::SqlInsertClient,
                 {{"ID", id}, {"ID_Parent", folder}, {"Name", QStringLiteral("Client %1").arg(i)}, {"Client", 1}});
            exec("INSERT INTO Person (ID,Surname) VALUES (:ID,:S)", {{"ID", id}, {"S", QStringLiteral("Surname %1").arg(i)}});
        }
        all.commit();
    }
};

void batchIntoArchive(office::Office& office, int clients)
{
    BatchArchive a(clients);
    const int bookmarks = 20;
    office::LoadOptions trusted;
    trusted.trusted = true;
    const QString draft = a.dir.filePath(QStringLiteral("draft.ott"));
    office.loadBytes(bench::flatOdt(bench::bookmarkParagraphs(bookmarks)), trusted)->storeToFile(draft, office::Format::Ott);
    wordhost::WordHost host;
    host.setOffice(&office);
    host.setProgramDir(a.dir.path() + u'/');
    host.setDataDir(dv::userDataFolder());
    host.SetDotFileName(QStringLiteral("Folvane.ott"));
    host.LoadFromFile(draft);
    host.ActivateDocument();
    dv::StringList ties;
    for (int i = 0; i < bookmarks; ++i)
        ties.append(QStringLiteral("Mark%1=%2").arg(i).arg(a.nameField));
    host.SetBookMarksList(ties);
    const QString templ = a.dir.filePath(QStringLiteral("letter.ott"));
    host.SaveToFile(templ);
    host.DestroyDocument();
    const qint64 templateKey = a.key("ID_Template");
    a.exec(archive::SqlInsertTemplate, {{"ID_Template", templateKey}, {"ID_Parent", 0}, {"Template_Name", QStringLiteral("Letter")},
                                        {"Template_FileName", templ}, {"Template_ReadOnly", 0}, {"Template", 1}});

    batch::Options options;
    options.templatePath = templ;
    options.templateKey = templateKey;
    options.namePattern = QStringLiteral("Letter to %NAME%");
    options.archivePath = a.dir.filePath(QStringLiteral("Dorvalis.db"));
    const bool engine = wordhost::DocumentMaker(templ).engineCanFill();
    const QList<batch::Client> list = batch::clientsOfFolder(*a.db, a.folder);
    QElapsedTimer clock;
    clock.start();
    const batch::Result result = batch::run(*a.db, host, options, list, {});
    const double ms = bench::msSince(clock);
    if (result.made != clients)
        throw dv::Error(result.summary());
    std::printf("Batch of %d documents into the archive (%s): %8.0f ms  = %5.1f documents/s\n", clients,
                engine ? "fill engine" : "office", ms, clients * 1000.0 / ms);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false\ndorvalis.*.info=false"));
    const int documents = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int clients = argc > 2 ? std::max(1, atoi(argv[2])) : 100;
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    try {
        office::OfficeOptions options;
        options.dataDir = dv::userDataFolder();
        office::Office office(options);
        office.ensureRunning();
        QList<QByteArray> letters;
        for (int i = 0; i < documents; ++i)
            letters << letter(office, i);
        const QString out = data.filePath(QStringLiteral("pdf"));
        for (int processes : {4, 1})
            pdfPool(letters, processes, dv::userDataFolder(), out);
        batchIntoArchive(office, clients);
    } catch (const dv::Error& e) {
        std::fprintf(stderr, "bench_pdfbatch: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
