/*
 * Turns stored documents into PDF files, one at a time through a given office or in parallel
 * through a pool. Each pool thread runs work(): it starts its own office, takes jobs from the
 * shared queue until the pool ends, and records every result as written or failed. The queue,
 * counters and failures are guarded by one mutex. The condition wake tells workers of new jobs or
 * the end, while settled tells waiters that the queue or the number of busy workers has changed.
 */
#include "wordhost/pdfpool.h"

#include "common/error.h"
#include "wordhost/office/office.h"
#include "wordhost/packagecheck.h"

#include <QDir>
#include <QSaveFile>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace wordhost {

QByteArray pdfOfDocument(office::Office& office, const QByteArray& bytes, const QString& what)
{
    if (bytes.isEmpty())
        throw dv::Error(QStringLiteral("%1 holds nothing to export.").arg(what));
    checkPackage(bytes, what);
    office::LoadOptions options;
    options.trusted = false;
    std::unique_ptr<office::Document> doc;
    try {
        doc = office.loadBytes(bytes, options);
    } catch (const office::OfficeLost&) {
        throw;
    } catch (const dv::Error& e) {
        // The document is blamed only while the office still runs; otherwise the error passes on
        // unchanged, since the cause may be the office.
        if (!office.isRunning())
            throw;
        throw dv::Error(QStringLiteral("%1 cannot be read by the office: %2").arg(what, e.message()));
    }
    return doc->exportPdf();
}

void writePdfFile(const QString& path, const QByteArray& pdf)
{
    QSaveFile file(path);
    // The order matters: commit() is reached only after a complete write. Without it QSaveFile
    // drops its temporary file and leaves an existing file at path as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
        throw dv::Error(QStringLiteral("The PDF file %1 could not be written: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

// For example, " a/b:c " becomes "a_b_c.pdf", and "..", which would name a folder, becomes
// "Document.pdf".
QString pdfFileName(const QString& documentName)
{
    QString name = documentName.trimmed();
    for (QChar& c : name) {
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("Document");
    return name + QStringLiteral(".pdf");
}

int defaultPdfProcesses()
{
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

namespace {

struct Job
{
    QByteArray document;
    QString path;
    QString what;
};

} // namespace

struct PdfPool::Private
{
    PdfPoolOptions options;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable settled;
    std::deque<Job> queue;
    // Jobs taken from the queue whose result is not recorded yet.
    int busy = 0;
    // Workers that are starting or running. At 0 nobody will take a job any more.
    int alive = 0;
    bool ending = false;
    int written = 0;
    QList<Failure> failures;
    QString startError;
    std::vector<std::unique_ptr<QThread>> threads;

    // Under the lock.
    bool allDone() const { return queue.empty() && busy == 0; }

    // Under the lock: nothing can take the queue's documents any more.
    void failQueued(const QString& message)
    {
        for (const Job& job : queue)
            failures.append({job.path, QStringLiteral("%1: %2").arg(job.what, message)});
        queue.clear();
    }

    void work()
    {
        office::OfficeOptions officeOptions;
        officeOptions.dataDir = options.dataDir;
        officeOptions.headless = true;
        officeOptions.startTimeout = options.startTimeout;
        office::Office office(officeOptions);
        try {
            office.ensureRunning();
        } catch (const dv::Error& e) {
            // One office failing to start is no failure of a document, as the other workers can
            // still serve the queue. Only the last one to fail gives up the queued jobs, with its
            // own message, and wakes the waiters.
            std::lock_guard lock(mutex);
            startError = e.message();
            if (--alive == 0) {
                failQueued(startError);
                settled.notify_all();
            }
            return;
        }
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return ending || !queue.empty(); });
                // With jobs left the worker goes on even when ending is set; the destructor
                // therefore empties the queue first.
                if (queue.empty())
                    break;
                job = std::move(queue.front());
                queue.pop_front();
                // Raised under the same lock that removes the job; otherwise allDone() could see
                // an empty queue and no busy worker while a document is still to be exported.
                ++busy;
            }
            QString error;
            // Caught per job, so that a bad document costs only itself and the worker goes on with
            // the next.
            try {
                writePdfFile(job.path, pdfOfDocument(office, job.document, job.what));
            } catch (const dv::Error& e) {
                error = e.message();
            } catch (const std::exception& e) {
                error = QStringLiteral("%1: %2").arg(job.what, QString::fromUtf8(e.what()));
            }
            std::lock_guard lock(mutex);
            --busy;
            if (error.isEmpty())
                ++written;
            else
                failures.append({job.path, error});
            settled.notify_all();
        }
        // Done here because an office has to be used from the thread that started it.
        office.shutdown();
        std::lock_guard lock(mutex);
        --alive;
    }
};

PdfPool::PdfPool(PdfPoolOptions options) : d(std::make_unique<Private>())
{
    d->options = std::move(options);
    const int count = d->options.processes > 0 ? d->options.processes : defaultPdfProcesses();
    // Set to the full count before any thread starts. Counted up in the loop instead, a first
    // office failing quickly could bring it to 0 and fail the queue while others are still to
    // come.
    d->alive = count;
    for (int i = 0; i < count; ++i) {
        d->threads.emplace_back(QThread::create([this] { d->work(); }));
        d->threads.back()->start();
    }
}

PdfPool::~PdfPool()
{
    {
        std::lock_guard lock(d->mutex);
        d->queue.clear();
        d->ending = true;
    }
    d->wake.notify_all();
    // Waits for exports in progress too; a QThread must not be destroyed while it runs.
    for (const auto& thread : d->threads)
        thread->wait();
}

int PdfPool::processes() const
{
    // Needs no lock: the vector does not change after the constructor.
    return int(d->threads.size());
}

void PdfPool::add(QByteArray document, QString path, QString what)
{
    {
        std::lock_guard lock(d->mutex);
        d->queue.push_back({std::move(document), std::move(path), std::move(what)});
        // No office is left, so the document fails at once. Waiters need no signal, because the
        // lock is held from the push until the queue is empty again.
        if (d->alive == 0)
            d->failQueued(d->startError);
    }
    d->wake.notify_one();
}

void PdfPool::waitForAll()
{
    std::unique_lock lock(d->mutex);
    d->settled.wait(lock, [this] { return d->allDone(); });
}

bool PdfPool::waitForAll(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(d->mutex);
    return d->settled.wait_for(lock, timeout, [this] { return d->allDone(); });
}

void PdfPool::cancel()
{
    std::lock_guard lock(d->mutex);
    d->queue.clear();
    // An emptied queue may be all that waitForAll() was waiting for. Dropped documents count
    // neither as written nor as failures, and exports in progress still finish.
    d->settled.notify_all();
}

int PdfPool::written() const
{
    std::lock_guard lock(d->mutex);
    return d->written;
}

QList<PdfPool::Failure> PdfPool::failures() const
{
    std::lock_guard lock(d->mutex);
    return d->failures;
}

int PdfPool::pending() const
{
    std::lock_guard lock(d->mutex);
    return int(d->queue.size()) + d->busy;
}

} // namespace wordhost
