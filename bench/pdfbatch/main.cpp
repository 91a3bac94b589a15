// Batch documents and their PDF files:
//  - 200 one-page documents made into PDF files by the pool of offices, from the pool's start (the
//    offices start cold on their profile copies) to the last file written, with 4 offices and with 1
//    (the goal is 20 documents per second with 4);
//  - a batch of documents into the archive: a template of 20 bookmarks tied to a client's field,
//    filled for each client of a folder and stored with its row, by the fill engine where it fills
//    the template, else by the office;
//  - the same batch with the benchmark template (50 bookmarks, 2 tables of 20 rows, 2 linked files)
//    as .ott and as .dotx, tied to the archive's fields, queries and link lists, 8 workers, from the
//    start of the batch to the last row committed (the goal is 1,000 documents per second).
//   bench_pdfbatch [documents] [clients] [template clients]

#include "archive/archive.h"
#include "archive/catalogue.h"
#include "archive/keys.h"
#include "archive/query.h"
#include "batch/batch.h"
#include "common/benchstats.h"
#include "common/datafolder.h"
#include "common/filltemplate.h"
#include "common/localtime.h"
#include "fill/package.h"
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
        doc->appendParagraph(
            QStringLiteral("Paragraph %1 of the letter: some words of an ordinary letter, long "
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
        pool.add(documents[i], QDir(out).filePath(QStringLiteral("%1.pdf").arg(i)),
                 QStringLiteral("Letter %1").arg(i));
    pool.waitForAll();
    const double ms = bench::msSince(clock);
    if (pool.written() != documents.size())
        throw dv::Error(
            QStringLiteral("%1 PDF files of %2 written").arg(pool.written()).arg(documents.size()));
    std::printf(
        "PDF files of %lld documents, %d offices, start to last file: %8.0f ms  = %5.1f documents/s\n",
        qlonglong(documents.size()), processes, ms, documents.size() * 1000.0 / ms);
    std::fflush(stdout);
}

// An archive with one folder of clients, each with a name in a user table.
struct BatchArchive
{
    QTemporaryDir dir;
    std::unique_ptr<archive::Connection> db;
    qint64 folder = 0;
    qint64 nameField = 0;
    QList<qint64> clientKeys;

    qint64 key(const char* counter) { return archive::NextKey(*db, QLatin1String(counter)); }

    void exec(const char* sql, std::initializer_list<std::pair<const char*, QVariant>> values)
    {
        archive::ParamList p;
        for (const auto& [name, value] : values)
            p.set(QLatin1String(name), value);
        db->execute(QString::fromLatin1(sql), p);
    }

    // A user table as the designer makes one; its fields' keys in the columns' order.
    QList<qint64> addUserTable(const QString& name, const QList<std::pair<QString, QString>>& columns)
    {
        const qint64 table = key("ID_Table");
        db->execute(archive::fillStatement(archive::SqlCreateTable, {name, QString::number(table)}));
        exec(archive::SqlInsertTable, {{"ID_Table", table}, {"Table_Name", name}});
        QList<qint64> fields;
        for (const auto& [column, type] : columns) {
            db->execute(archive::fillStatement(archive::SqlAddColumn, {name, column, type}));
            fields.append(key("ID_Field"));
            exec(archive::SqlInsertField,
                 {{"ID_Field", fields.last()}, {"ID_Table", table}, {"Field_Name", column}});
        }
        return fields;
    }

    // A stored query or a link list (table: its pseudo table; place: the statement of its tree row)
    // at the top of its tree, without its text.
    qint64 addFunction(qint64 table, const char* place, const QString& name)
    {
        const qint64 f = key("ID_Field");
        exec(archive::SqlInsertField, {{"ID_Field", f}, {"ID_Table", table}, {"Field_Name", name}});
        exec(place, {{"ID_Field", f}, {"ID_Parent", 0}, {"Dir", 0}});
        return f;
    }
    qint64 addQuery(const QString& name, const QString& text)
    {
        const qint64 f = addFunction(1000000, archive::SqlInsertQueryPlace, name);
        exec(archive::SqlInsertQueryText, {{"ID_Field", f}, {"Query", text}});
        return f;
    }

    explicit BatchArchive(int clients)
    {
        archive::createIfMissing(dir.filePath(QStringLiteral("Dorvalis.db")));
        db = archive::open(dir.filePath(QStringLiteral("Dorvalis.db")));
        nameField = addUserTable(QStringLiteral("Person"),
                                 {{QStringLiteral("Surname"), QStringLiteral("VARCHAR(80)")}})
                        .first();
        folder = key("ID");
        exec(archive::SqlInsertClient,
             {{"ID", folder}, {"ID_Parent", 0}, {"Name", QStringLiteral("Folder")}, {"Client", 0}});
        archive::Transaction all(*db);
        for (int i = 0; i < clients; ++i) {
            const qint64 id = key("ID");
            exec(archive::SqlInsertClient, {{"ID", id},
                                            {"ID_Parent", folder},
                                            {"Name", QStringLiteral("Client %1").arg(i)},
                                            {"Client", 1}});
            clientKeys.append(id);
            exec("INSERT INTO Person (ID,Surname) VALUES (:ID,:S)",
                 {{"ID", id}, {"S", QStringLiteral("Surname %1").arg(i)}});
        }
        all.commit();
    }
};

// The host of the office that makes what the fill engine does not, as the program sets one up.
std::unique_ptr<wordhost::WordHost> batchHost(office::Office& office, const BatchArchive& a)
{
    auto host = bench::benchHost(office, a.dir.path() + u'/');
    host->setDataDir(dv::userDataFolder());
    return host;
}

// The batch of the template for every client of the folder, in ms from its start to the last row
// committed.
double timedBatch(BatchArchive& a, wordhost::WordHost& host, const QString& templ, int threads)
{
    const qint64 templateKey = a.key("ID_Template");
    a.exec(archive::SqlInsertTemplate, {{"ID_Template", templateKey},
                                        {"ID_Parent", 0},
                                        {"Template_Name", QStringLiteral("Letter")},
                                        {"Template_FileName", templ},
                                        {"Template_ReadOnly", 0},
                                        {"Template", 1}});
    batch::Options options;
    options.templatePath = templ;
    options.templateKey = templateKey;
    options.namePattern = QStringLiteral("Letter to %NAME%");
    options.archivePath = a.dir.filePath(QStringLiteral("Dorvalis.db"));
    options.threads = threads;
    const QList<batch::Client> list = batch::clientsOfFolder(*a.db, a.folder);
    QElapsedTimer clock;
    clock.start();
    const batch::Result result = batch::run(*a.db, host, options, list, {});
    const double ms = bench::msSince(clock);
    if (result.made != list.size() || !result.failed.isEmpty())
        throw dv::Error(result.summary());
    return ms;
}

void batchIntoArchive(office::Office& office, int clients)
{
    BatchArchive a(clients);
    const int bookmarks = 20;
    office::LoadOptions trusted;
    trusted.trusted = true;
    const QString draft = a.dir.filePath(QStringLiteral("draft.ott"));
    office.loadBytes(bench::flatOdt(bench::bookmarkParagraphs(bookmarks)), trusted)
        ->storeToFile(draft, office::Format::Ott);
    const auto host = batchHost(office, a);
    host->LoadFromFile(draft);
    host->ActivateDocument();
    dv::StringList ties;
    for (int i = 0; i < bookmarks; ++i)
        ties.append(QStringLiteral("Mark%1=%2").arg(i).arg(a.nameField));
    host->SetBookMarksList(ties);
    const QString templ = a.dir.filePath(QStringLiteral("letter.ott"));
    host->SaveToFile(templ);
    host->DestroyDocument();
    const bool engine = wordhost::DocumentMaker(templ).engineCanFill();
    const double ms = timedBatch(a, *host, templ, 0);
    std::printf("Batch of %d documents into the archive (%s): %8.0f ms  = %5.1f documents/s\n", clients,
                engine ? "fill engine" : "office", ms, clients * 1000.0 / ms);
    std::fflush(stdout);
}

// The benchmark template's values for every client: a user table of one text field per bookmark, a
// child table of rows the two table queries read, and a link list for each linked file (its text
// written once the files are made). Gives the ties to them.
dv::StringList addTemplateValues(BatchArchive& a, int bookmarks, int rows, std::pair<qint64, qint64>& links)
{
    QList<std::pair<QString, QString>> columns;
    QStringList names = {QStringLiteral("ID")};
    QStringList params = {QStringLiteral(":ID")};
    for (int i = 0; i < bookmarks; ++i) {
        columns.append({QStringLiteral("Value%1").arg(i), QStringLiteral("VARCHAR(80)")});
        names.append(columns.last().first);
        params.append(u':' + columns.last().first);
    }
    const QList<qint64> fields = a.addUserTable(QStringLiteral("ClientValues"), columns);
    a.addUserTable(QStringLiteral("Lines"), {{QStringLiteral("Pos"), QStringLiteral("LONG")},
                                             {QStringLiteral("Label"), QStringLiteral("VARCHAR(40)")},
                                             {QStringLiteral("Cell"), QStringLiteral("VARCHAR(40)")},
                                             {QStringLiteral("Amount"), QStringLiteral("DOUBLE")}});
    const QString insertValues =
        QStringLiteral("INSERT INTO ClientValues (%1) VALUES (%2)").arg(names.join(u','), params.join(u','));
    archive::Transaction all(*a.db);
    for (const qint64 id : a.clientKeys) {
        archive::ParamList values;
        values.set(QStringLiteral("ID"), id);
        for (int i = 0; i < bookmarks; ++i)
            values.set(QStringLiteral("Value%1").arg(i),
                       QStringLiteral("Value number %1 for the client").arg(i));
        a.db->execute(insertValues, values);
        for (int r = 0; r < rows; ++r) {
            a.exec("INSERT INTO Lines (ID,Pos,Label,Cell,Amount) VALUES (:ID,:Pos,:Label,:Cell,:Amount)",
                   {{"ID", id},
                    {"Pos", r},
                    {"Label", QStringLiteral("row %1").arg(r)},
                    {"Cell", QStringLiteral("cell %1.2").arg(r)},
                    {"Amount", r * 1.5}});
        }
    }
    const QString lines = QStringLiteral("SELECT Label,Cell,Amount FROM Lines WHERE ID=%ID% ORDER BY Pos");
    dv::StringList ties;
    for (int i = 0; i < bookmarks; ++i)
        ties.append(QStringLiteral("Mark%1=%2").arg(i).arg(fields[i]));
    ties.append(QStringLiteral("TableA=%1").arg(a.addQuery(QStringLiteral("Table A"), lines)));
    ties.append(QStringLiteral("TableB=%1")
                    .arg(a.addQuery(QStringLiteral("Table B"), lines + QStringLiteral(" DESC"))));
    links = {a.addFunction(2000000, archive::SqlInsertLinkPlace, QStringLiteral("Linked file A")),
             a.addFunction(2000000, archive::SqlInsertLinkPlace, QStringLiteral("Linked file B"))};
    ties.append(QStringLiteral("LinkA=%1").arg(links.first));
    ties.append(QStringLiteral("LinkB=%1").arg(links.second));
    all.commit();
    return ties;
}

// The stored document of the folder's last client holds its values, its table cells and the linked
// files' contents.
void checkStored(BatchArchive& a, bool word)
{
    archive::Query row(*a.db);
    row.setSql(QStringLiteral("SELECT Document_Blob FROM Documents WHERE ID=%1").arg(a.clientKeys.last()));
    row.open();
    if (row.eof())
        throw dv::Error(QStringLiteral("The last client has no stored document."));
    const fill::Package document(row.field(QStringLiteral("Document_Blob")).asBytes(),
                                 QStringLiteral("the stored document"));
    const QString body = QString::fromUtf8(
        document.read(word ? QStringLiteral("word/document.xml") : QStringLiteral("content.xml")));
    for (const char* text : {"Value number 49 for the client", "cell 19.2", "The content of linked1",
                             "The content of linked2"}) {
        if (!body.contains(QLatin1String(text)))
            throw dv::Error(QStringLiteral("The stored document lacks \"%1\".").arg(QLatin1String(text)));
    }
}

// The benchmark template as .ott (linked .odt files) and as its .dotx twin (linked .docx files), each
// in an archive of its own.
void benchmarkTemplateBatch(office::Office& office, int clients, int threads)
{
    const int bookmarks = 50;
    const int rows = 20;
    for (const bool word : {false, true}) {
        BatchArchive a(clients);
        std::pair<qint64, qint64> links;
        const dv::StringList ties = addTemplateValues(a, bookmarks, rows, links);
        const bench::FillTemplate t = bench::makeFillTemplate(
            office, a.dir.path(), QStringLiteral("bench"), bookmarks, rows,
            [&] { return batchHost(office, a); }, ties);
        const QStringList& linked = word ? t.wordFiles : t.files;
        a.exec(archive::SqlInsertLinkText, {{"ID_Field", links.first}, {"Link", linked[0]}});
        a.exec(archive::SqlInsertLinkText, {{"ID_Field", links.second}, {"Link", linked[1]}});
        const QString templ = word ? t.dotx : t.ott;
        wordhost::DocumentMaker probe(templ);
        const bool engine = probe.engineCanFill();
        if (!engine)
            std::printf("The fill engine does not fill %s: %s\n", word ? ".dotx" : ".ott",
                        qPrintable(probe.engineRefusal()));
        const auto host = batchHost(office, a);
        const double ms = timedBatch(a, *host, templ, threads);
        checkStored(a, word);
        std::printf(
            "Batch of %d documents into the archive, benchmark template %s (%s, %d workers): %8.0f ms  = "
            "%6.1f documents/s\n",
            clients, word ? ".dotx to .docx" : ".ott to .odt", engine ? "fill engine" : "office", threads, ms,
            clients * 1000.0 / ms);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    dv::keepLocalTimeZone();
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false\ndorvalis.*.info=false"));
    const int documents = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int clients = argc > 2 ? std::max(1, atoi(argv[2])) : 100;
    const int templateClients = argc > 3 ? std::max(1, atoi(argv[3])) : 1000;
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
        benchmarkTemplateBatch(office, templateClients, 8);
    } catch (const dv::Error& e) {
        std::fprintf(stderr, "bench_pdfbatch: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
