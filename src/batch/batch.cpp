/*
 * Makes one document for each client of a list from a template, stores it as a row of the archive
 * and, if a folder is given, hands it to a pool that writes PDF files. The client list comes from
 * a folder of the tree or from a filter query. The documents are filled either on worker threads
 * by the engine or one by one by the office, but rows, tally and progress are handled on the
 * calling thread alone. A failed client is noted and the rest go on; cancelling keeps what was
 * stored so far.
 */
#include "batch/batch.h"

#include "archive/archive.h"
#include "archive/catalogue.h"
#include "archive/engine.h"
#include "archive/keys.h"
#include "archive/query.h"
#include "common/dateformats.h"
#include "common/error.h"
#include "resolver/DB2List.h"
#include "resolver/params.h"
#include "wordhost/documentmaker.h"
#include "wordhost/pdfpool.h"
#include "wordhost/wordhost.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace batch {

namespace {

// The upper limit for fill threads, whatever the options or the number of processor cores ask for.
constexpr int kMaxWorkers = 8;

// The whole client tree in one flat list. childrenOf maps a parent's key to positions in rows, in
// the order the query gave them, so walking the tree needs no further queries.
struct ClientRows
{
    struct Row
    {
        Client client;
        bool isClient = false;
    };
    QList<Row> rows;
    QHash<qint64, QList<int>> childrenOf;
};

ClientRows readClients(archive::Connection& db)
{
    ClientRows all;
    archive::Query q(db);
    q.setSql(QString::fromLatin1(archive::SqlSelectClients));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        ClientRows::Row row;
        row.client.id = q.field(QStringLiteral("ID")).asInteger();
        row.client.idParent = q.field(QStringLiteral("ID_Parent")).asInteger();
        row.client.name = q.field(QStringLiteral("Name")).asString();
        row.isClient = q.field(QStringLiteral("Client")).asInteger() == 1;
        // The position is taken before the row is appended, so it is the index the row is about to
        // get.
        all.childrenOf[row.client.idParent].append(int(all.rows.size()));
        all.rows.append(row);
    }
    return all;
}

// Walks the tree depth first and appends the clients below folder in query order, a subfolder's
// clients standing where the subfolder stands. Rows that are clients are not descended into.
void collect(const ClientRows& all, qint64 folder, QSet<qint64>& seen, QList<Client>& out)
{
    // A damaged tree (a folder below itself) must not loop.
    if (seen.contains(folder))
        return;
    seen.insert(folder);
    for (const int i : all.childrenOf.value(folder)) {
        const ClientRows::Row& row = all.rows.at(i);
        if (row.isClient)
            out.append(row.client);
        else
            collect(all, row.client.id, seen, out);
    }
}

// The parameters of the documents tab with the client selected in the tree.
void selectClient(resolver::ResolverParams& params, const Client& client, const Options& options)
{
    // The same params object serves one client after another, so the whole selection is set anew
    // each time and nothing of the previous client is carried over.
    params.enterDocuments(options.today);
    params.clearClient();
    params.selectClient(client.id, client.idParent);
    params.setProfile(options.profile);
}

wordhost::Resolve resolveWith(resolver::TDB2List& resolver)
{
    // The function keeps a reference, so the resolver must outlive it and must not be used from
    // another thread meanwhile.
    return [&resolver](const dv::StringList& ties) { return resolver.resolveTies(ties); };
}

// The rows of the batch, committed every so many documents.
class RowWriter
{
public:
    RowWriter(archive::Connection& db, const Options& options) : m_db(db), m_options(options) {}

    // The row as New makes it, with the document's bytes as Save stores them; in one savepoint, so
    // that a refused document leaves nothing behind.
    void store(const Client& client, const QString& name, const QByteArray& bytes)
    {
        // The outer transaction is opened by the first row after a commit and stays open across
        // calls; the inner one covers this document alone.
        if (!m_open)
            m_open = std::make_unique<archive::Transaction>(m_db);
        archive::Transaction one(m_db);
        const qint64 key = archive::NextKey(m_db, QStringLiteral("ID_Document"));
        archive::ParamList row;
        row.set(QStringLiteral("ID_Document"), key);
        row.set(QStringLiteral("ID"), client.id);
        row.set(QStringLiteral("ID_Template"), m_options.templateKey);
        row.set(QStringLiteral("Document_Name"), name);
        row.set(QStringLiteral("Document_Date"), m_options.today);
        m_db.execute(QString::fromLatin1(archive::SqlInsertDocument), row);
        archive::ParamList blob;
        blob.set(QStringLiteral("Document_Blob"), bytes);
        blob.set(QStringLiteral("ID_Document"), key);
        m_db.execute(QStringLiteral("UPDATE Documents SET Document_Blob=:Document_Blob WHERE ID_Document=:ID_Document"),
                     blob);
        one.commit();
        // Only stored rows count towards the group. With commitEvery 50 the outer transaction is
        // committed at the 50th row; 0 or a negative value commits after each row.
        if (++m_pending >= std::max(1, m_options.commitEvery))
            commit();
    }

    // Ends the current group, and does nothing if no row was stored since the last one. It must
    // also be called at the end of a run, or the last unfilled group stays uncommitted.
    void commit()
    {
        if (m_open)
            m_open->commit();
        m_open.reset();
        m_pending = 0;
    }

private:
    archive::Connection& m_db;
    const Options& m_options;
    std::unique_ptr<archive::Transaction> m_open;
    int m_pending = 0;
};

// One run: the rows, the PDF files and the tally.
class Run
{
public:
    // Options, clients and the progress function are kept by reference and must outlive the run.
    // The PDF pool is made only when there is a folder to write to and at least one client.
    Run(archive::Connection& db, const Options& options, const QList<Client>& clients, const Progress& progress)
        : m_options(options), m_clients(clients), m_progress(progress), m_rows(db, options)
    {
        if (!options.pdfFolder.isEmpty() && !clients.isEmpty()) {
            wordhost::PdfPoolOptions pool;
            pool.dataDir = options.officeDataDir;
            pool.processes = options.pdfProcesses;
            m_pool = std::make_unique<wordhost::PdfPool>(pool);
        }
    }

    // Reports progress and says whether to go on. Once the callback has returned false the answer
    // stays false and the callback is not asked again.
    bool tell()
    {
        if (m_cancelled)
            return false;
        if (m_progress && !m_progress(m_done, int(m_clients.size())))
            m_cancelled = true;
        return !m_cancelled;
    }

    void made(const Client& client, const QByteArray& bytes)
    {
        const QString name = documentName(m_options.namePattern, client);
        // The row comes first: a document the archive refuses is counted as failed and gets no
        // PDF. Errors of other types are not caught here and end the run.
        try {
            m_rows.store(client, name, bytes);
        } catch (const dv::Error& e) {
            // This client's row alone (a name too long for the archive, say); the others go on.
            failed(client, e.message());
            return;
        }
        ++m_result.made;
        if (m_pool) {
            const QString path = QDir(m_options.pdfFolder).filePath(pdfName(client, name));
            // The pool reports failures by path; this finds the client's name again for the
            // result.
            m_pdfClients.insert(path, client.name);
            m_pool->add(bytes, path, QStringLiteral("The document \"%1\"").arg(name));
        }
        ++m_done;
    }

    void failed(const Client& client, const QString& reason)
    {
        // Failed clients count as done too, so that the progress can reach the total.
        m_result.failed.append({client.name, reason});
        ++m_done;
    }

    // Called once, after the last document. It commits the open group even after a cancel, then
    // waits for the PDF files and returns the tally.
    Result finish()
    {
        m_rows.commit();
        if (m_pool) {
            if (m_cancelled)
                m_pool->cancel();
            // The files still being written are waited for; the window stays responsive meanwhile.
            while (!m_pool->waitForAll(std::chrono::milliseconds(100))) {
                // The count no longer changes here; the call every 100 ms gives the caller a
                // chance to cancel while files are being written.
                if (!m_cancelled && m_progress && !m_progress(m_done, int(m_clients.size()))) {
                    m_cancelled = true;
                    m_pool->cancel();
                }
            }
            // The pool's results are read only after the wait has ended. A client whose document
            // was stored but whose PDF failed is counted in made and also listed in failed.
            m_result.pdfsWritten = m_pool->written();
            for (const wordhost::PdfPool::Failure& f : m_pool->failures())
                m_result.failed.append({m_pdfClients.value(f.path), f.message});
            m_pool.reset();
        }
        m_result.cancelled = m_cancelled;
        if (!m_cancelled && m_progress)
            m_progress(m_done, int(m_clients.size()));
        return m_result;
    }

    const Options& options() const { return m_options; }
    const QList<Client>& clients() const { return m_clients; }
    bool cancelled() const { return m_cancelled; }

private:
    // Unique within the batch: clients of the same name get their key added.
    QString pdfName(const Client& client, const QString& name)
    {
        QString file = wordhost::pdfFileName(client.name + QStringLiteral(" - ") + name);
        // Names are compared in lower case, so two that differ only in case count as the same. The
        // second client called Smith, with key 12, gets "Smith (12) - Letter" instead of "Smith -
        // Letter".
        if (m_pdfNames.contains(file.toLower()))
            file = wordhost::pdfFileName(QStringLiteral("%1 (%2) - %3").arg(client.name).arg(client.id).arg(name));
        m_pdfNames.insert(file.toLower());
        return file;
    }

    const Options& m_options;
    const QList<Client>& m_clients;
    const Progress& m_progress;
    RowWriter m_rows;
    std::unique_ptr<wordhost::PdfPool> m_pool;
    QHash<QString, QString> m_pdfClients;
    QSet<QString> m_pdfNames;
    Result m_result;
    int m_done = 0;
    bool m_cancelled = false;
};

QString messageOf(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const dv::Error*>(&e))
        return error->message();
    return QString::fromUtf8(e.what());
}

// By the office of host, one after the other on this thread.
void runByOffice(Run& run, wordhost::WordHost& host, wordhost::DocumentMaker& maker)
{
    resolver::ResolverParams params;
    resolver::TDB2List resolver;
    params.attach(resolver);
    resolver.SetConnectionString(archive::connectionStringFor(run.options().archivePath));
    const wordhost::Resolve resolve = resolveWith(resolver);
    for (const Client& client : run.clients()) {
        // Asked before each client, so a cancel takes effect between documents and never in the
        // middle of one.
        if (!run.tell())
            return;
        QByteArray bytes;
        try {
            selectClient(params, client, run.options());
            bytes = maker.fillByOffice(host, resolve).bytes;
        } catch (const std::exception& e) {
            run.failed(client, messageOf(e));
            continue;
        }
        run.made(client, bytes);
    }
}

// By the fill engine on worker threads, each with its own resolver and connection; the rows are
// written here, on the caller's connection, as the documents come in. What the engine refuses is
// made by the office here.
void runByEngine(Run& run, wordhost::WordHost& host, wordhost::DocumentMaker& maker)
{
    // What a worker hands over for one client. Results arrive in the order they are finished, so
    // index is needed to find the client again; made false sends the client to the office.
    struct Done
    {
        int index = 0;
        QByteArray bytes;
        QString error;
        bool made = false;
    };
    const QList<Client>& clients = run.clients();
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Done> done;
    // Shared by the workers: each takes the next index in one atomic step, so no client is filled
    // twice and a fast worker simply takes more.
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    const Options& options = run.options();

    const int wanted = options.threads > 0 ? options.threads : QThread::idealThreadCount();
    // Never more threads than clients: 16 wanted for 5 clients gives 5, for 100 clients 8. With no
    // clients one worker still starts, finds nothing to do and ends.
    const int count = std::clamp(std::min(wanted, int(clients.size())), 1, kMaxWorkers);
    std::vector<std::unique_ptr<QThread>> workers;
    for (int w = 0; w < count; ++w) {
        // The thread uses this function's locals by reference, so the function must not be left
        // before every worker has ended.
        workers.emplace_back(QThread::create([&] {
            resolver::ResolverParams params;
            resolver::TDB2List resolver;
            resolver.setRemembersFunctions(true);
            params.attach(resolver);
            resolver.SetConnectionString(archive::connectionStringFor(options.archivePath));
            const wordhost::Resolve resolve = resolveWith(resolver);
            for (;;) {
                const int i = next++;
                if (i >= clients.size() || stop)
                    return;
                Done result;
                result.index = i;
                try {
                    selectClient(params, clients.at(i), options);
                    result.bytes = maker.fillByEngine(resolve).bytes;
                    result.made = true;
                } catch (const std::exception& e) {
                    result.error = messageOf(e);
                } catch (...) {
                    // Nothing may leave a worker thread; the office gets its turn with this client.
                    result.error = QStringLiteral("The fill engine failed.");
                }
                // Held only to append the result; the filling itself runs without the lock.
                std::lock_guard lock(mutex);
                done.push_back(std::move(result));
                arrived.notify_one();
            }
        }));
        workers.back()->start();
    }
    // Workers look at stop only between documents, so this waits for the ones in hand to be
    // finished.
    const auto joinWorkers = [&] {
        stop = true;
        for (const auto& w : workers)
            w->wait();
    };

    // The office fallback has its own resolver on this thread, as those of the workers are in use
    // at the same time.
    resolver::ResolverParams officeParams;
    resolver::TDB2List officeResolver;
    officeParams.attach(officeResolver);
    officeResolver.SetConnectionString(archive::connectionStringFor(options.archivePath));
    try {
        // Each index yields exactly one result, made or not, so the loop ends when as many have
        // come in as there are clients.
        for (int received = 0; received < clients.size();) {
            if (!run.tell())
                break;
            std::deque<Done> batch;
            {
                std::unique_lock lock(mutex);
                // The wait is cut off after 50 ms so that progress and cancelling are looked at
                // even when no document is ready.
                arrived.wait_for(lock, std::chrono::milliseconds(50), [&] { return !done.empty(); });
                // Taking the whole queue at once frees the lock before the slow part, and workers
                // can go on delivering while rows are stored or the office is filling.
                batch.swap(done);
            }
            for (Done& d : batch) {
                ++received;
                const Client& client = clients.at(d.index);
                if (!d.made) {
                    try {
                        selectClient(officeParams, client, options);
                        d.bytes = maker.fillByOffice(host, resolveWith(officeResolver)).bytes;
                    } catch (const std::exception& e) {
                        run.failed(client, messageOf(e));
                        continue;
                    }
                }
                run.made(client, d.bytes);
            }
        }
    } catch (...) {
        // An error in storing or in the progress callback must not unwind the locals the threads
        // still use, so they are joined before it is passed on.
        joinWorkers();
        throw;
    }
    joinWorkers();
}

} // namespace

// Reads the whole tree afresh on each call; folder 0 stands for the top of the tree.
QList<Client> clientsOfFolder(archive::Connection& db, qint64 folder)
{
    const ClientRows all = readClients(db);
    QList<Client> out;
    QSet<qint64> seen;
    collect(all, folder, seen, out);
    return out;
}

// Asks the resolver for the filter's answer and reads it as one client key per line. The result
// follows the order of the tree, not of the answer; repeated keys count once, and keys of no
// client in the tree are dropped.
QList<Client> clientsOfFilter(archive::Connection& db, resolver::TDB2List& resolver, qint64 queryKey)
{
    resolver.InList().clear();
    resolver.InList().append(QStringLiteral("Filter=") + QString::number(queryKey));
    resolver.SetActive(true);
    QString answer = resolver.OutList().value(QStringLiteral("Filter"));
    answer.replace(QLatin1String("%CR%"), QLatin1String("\n"));
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QSet<qint64> keys;
    for (const QString& line : answer.split(lineBreak, Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 key = line.trimmed().toLongLong(&ok);
        // Lines that are not a whole number, such as a heading or a message, are passed over.
        if (ok)
            keys.insert(key);
    }
    QList<Client> out;
    for (const Client& c : clientsOfFolder(db, 0)) {
        if (keys.contains(c.id))
            out.append(c);
    }
    return out;
}

std::optional<qint64> filterQueryKey(archive::Connection& db, const QString& name)
{
    archive::Query q(db);
    q.setSql(QString::fromLatin1(archive::SqlSelectFilterQueries));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString field = q.field(QStringLiteral("Field_Name")).asString();
        // The name may be given in full or without the field's first character, whatever that is:
        // "Adults" finds "_Adults". The first match wins.
        if (field.compare(name, Qt::CaseInsensitive) == 0 || field.mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return q.field(QStringLiteral("ID_Field")).asInteger();
    }
    return std::nullopt;
}

QString defaultDocumentName(const QString& caption, const QDate& today)
{
    return caption + QStringLiteral(" - ") + dv::dateformats::shortDateText(today);
}

QString progressText(int done, int total, qint64 elapsedMs)
{
    QString text = QStringLiteral("%1 of %2").arg(done).arg(total);
    // Before the first document there is no speed to judge by, and at the end nothing is left to
    // wait for.
    if (done <= 0 || done >= total)
        return text;
    // The average time per document so far, times those left, rounded up to a full second. 3 of 10
    // done in 10000 ms gives 23333 ms, shown as 0:24. Minutes run on past 59.
    const qint64 left = (elapsedMs * (total - done) / done + 999) / 1000;
    return text + QStringLiteral(", %1:%2 left").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
}

QString documentName(const QString& pattern, const Client& client)
{
    // The placeholders are found in any case and may occur more than once; with a client Smith,
    // "Letter %name%" becomes "Letter Smith".
    QString name = pattern;
    name.replace(QLatin1String("%NAME%"), client.name, Qt::CaseInsensitive);
    name.replace(QLatin1String("%ID%"), QString::number(client.id), Qt::CaseInsensitive);
    return name;
}

QString Result::summary() const
{
    QString text = QStringLiteral("%1 documents made, %2 failed").arg(made).arg(failed.size());
    if (failed.isEmpty())
        return text + u'.';
    text += u':';
    // Both texts go in with one call, so a percent sign with a digit in a client's name is not
    // taken for a placeholder.
    for (const Failure& f : failed)
        text += QStringLiteral("\n%1: %2").arg(f.client, f.reason);
    return text;
}

Result run(archive::Connection& db, wordhost::WordHost& host, const Options& options,
           const QList<Client>& clients, const Progress& progress)
{
    // Checked before any transaction, thread or PDF pool exists, so a refusal leaves nothing to
    // undo.
    if (options.namePattern.trimmed().isEmpty())
        throw dv::Error(QStringLiteral("The documents need a name."));
    wordhost::DocumentMaker maker(options.templatePath);
    Run batch(db, options, clients, progress);
    // The first report, with 0 done, lets the caller cancel before any document is made.
    if (!batch.tell())
        return batch.finish();
    // The way of filling is chosen once for the whole batch; the engine's way still needs host for
    // the clients it fails on.
    if (maker.engineCanFill())
        runByEngine(batch, host, maker);
    else
        runByOffice(batch, host, maker);
    return batch.finish();
}

} // namespace batch
