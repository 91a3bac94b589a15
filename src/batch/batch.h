#pragma once

// Batch documents: one document from one template for each of many clients, stored in the archive
// as New stores one (a Documents row with the document's bytes), optionally with a PDF file of each.
// The documents tab's "Make documents..." and dorvalis-cli batch go through it. No widgets.

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace archive {
class Connection;
}
namespace resolver {
class TDB2List;
}
namespace wordhost {
class WordHost;
}

namespace batch {

struct Client
{
    qint64 id = 0;
    qint64 idParent = 0;
    QString name;
};

// The clients below the folder (in its subfolders too), in the client tree's order. folder 0 is the
// root: every client.
QList<Client> clientsOfFolder(archive::Connection& db, qint64 folder);
// The clients a filter query ("$" query) names, as the client tree's filter finds them: resolver
// answers "Filter=key" with the parameters its owner has set up.
QList<Client> clientsOfFilter(archive::Connection& db, resolver::TDB2List& resolver, qint64 queryKey);
// The key of the "$" query of that name (with or without its "$", without regard to case).
std::optional<qint64> filterQueryKey(archive::Connection& db, const QString& name);

// The name "New documents" proposes for a document made from a template of that caption.
QString defaultDocumentName(const QString& caption, const QDate& today = QDate::currentDate());

// "12 of 200, 0:41 left": the time left guessed from the pace so far (none before the first).
QString progressText(int done, int total, qint64 elapsedMs);

// The name of the client's document: the pattern with %NAME% and %ID% replaced by the client's name
// and key (without regard to case).
QString documentName(const QString& pattern, const Client& client);

struct Options
{
    // The template file and its Templates row.
    QString templatePath;
    qint64 templateKey = 0;
    QString namePattern;
    // Where the PDF files go; empty for none.
    QString pdfFolder;
    // The archive file, for the connections of the worker threads.
    QString archivePath;
    // The profile the ties are resolved with (as chosen on the client tab); none when not given.
    std::optional<qint64> profile;
    // Rows are committed every so many documents, and at the end.
    int commitEvery = 50;
    // Worker threads of the fill engine (up to 8); 0 for one per core.
    int threads = 0;
    // The offices of the PDF files: their profiles' folder and how many (0: one per core, up to 4).
    QString officeDataDir;
    int pdfProcesses = 0;
    QDate today = QDate::currentDate();
};

struct Failure
{
    QString client;
    QString reason;
};

struct Result
{
    int made = 0;
    QList<Failure> failed;
    int pdfsWritten = 0;
    bool cancelled = false;
    // "n documents made, m failed:" and a line per failure (name: reason).
    QString summary() const;
};

// Told after each client (done of total); returning false cancels the batch. The documents stored
// so far stay; a document is stored whole or not at all.
using Progress = std::function<bool(int done, int total)>;

// Makes the documents on db (the caller's connection, on the caller's thread). Where the fill engine
// fills the template, worker threads fill the documents, each with its own resolver and archive
// connection; else host (its office) makes them one by one on this thread. Failing clients are
// skipped and listed, also those whose row the archive refuses. Throws dv::Error only for what
// stops the whole batch (a commit that fails).
Result run(archive::Connection& db, wordhost::WordHost& host, const Options& options,
           const QList<Client>& clients, const Progress& progress);

} // namespace batch
