#pragma once

// PDF files of stored documents, made by the office: one document through a given office, or many
// at once by a small pool of offices of their own, each on its own thread with its own profile.

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <memory>

namespace office {
class Office;
}

namespace wordhost {

// The stored document's bytes as a PDF file. The document is opened hidden with its macros off and
// closed again. Throws dv::Error when the bytes are no document the office reads (what names them
// in the message: "The document \"Letter\"").
QByteArray pdfOfDocument(office::Office& office, const QByteArray& bytes, const QString& what);

// Writes the file whole or not at all; dv::Error naming the file otherwise.
void writePdfFile(const QString& path, const QByteArray& pdf);

// The file name of a document's PDF: its name with the characters no file name may hold (and those
// other systems refuse) replaced by "_", and ".pdf".
QString pdfFileName(const QString& documentName);

// One office per core, up to 4.
int defaultPdfProcesses();

struct PdfPoolOptions
{
    // The folder of the offices' master profile (each office runs on a copy of its own).
    QString dataDir;
    // How many offices; 0 for defaultPdfProcesses().
    int processes = 0;
    std::chrono::milliseconds startTimeout{60000};
};

// Documents to PDF files in parallel. The offices start at once, each on its own thread (an office
// must be used from the thread that started it and ends with it); add() queues, returns at once and
// may be called from any thread.
class PdfPool
{
public:
    explicit PdfPool(PdfPoolOptions options);
    // Drops what has not started, waits for what has, and ends the offices.
    ~PdfPool();
    PdfPool(const PdfPool&) = delete;
    PdfPool& operator=(const PdfPool&) = delete;

    int processes() const;

    // what names the document in a failure's message.
    void add(QByteArray document, QString path, QString what);
    // Returns once every document added has been written or has failed.
    void waitForAll();
    // The same for at most timeout: true when all are done.
    bool waitForAll(std::chrono::milliseconds timeout);
    // Drops the documents not yet started.
    void cancel();

    struct Failure
    {
        QString path;
        QString message;
    };
    // The files written and the failures so far.
    int written() const;
    QList<Failure> failures() const;
    // Documents added and not yet written or failed.
    int pending() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace wordhost
