#pragma once

#include "wordhost/office/document.h"
#include "wordhost/office/errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

namespace office {

struct OfficeOptions
{
    // Folder for the master profile and the profile copies of running offices.
    QString dataDir;
    // Without a window system; the embedding office runs with windows (and the X11 backend).
    bool headless = true;
    // How long a start may take until the office answers.
    std::chrono::milliseconds startTimeout{60000};
    // The office program (soffice.bin); empty means the one found when building.
    QString program;
};

struct LoadOptions
{
    // Make a new untitled document from the template instead of opening the template itself.
    bool asTemplate = false;
    // Macros of the document may run. Only for files the user put in the program's care (the macro
    // template, the library's templates, the archive's documents); everything else loads with
    // macros off.
    bool trusted = false;
    bool hidden = true;
};

// The private office process of this program. One per program process; it starts on first need
// with its own copy of a master profile and a pipe named for this process, so two programs never
// share an office. It ends with the Office object, and also when this process is killed.
//
// Use it from one thread, the one that created it, and let that thread live as long as the office:
// the office gets a parent-death signal when the thread that started it ends.
//
// A lost office (crashed or killed) makes the document operation that meets it fail with a
// dv::Error; documents of the lost office stay dead. The next operation of this class starts a new
// office.
class Office
{
public:
    explicit Office(OfficeOptions options);
    ~Office();
    Office(const Office&) = delete;
    Office& operator=(const Office&) = delete;

    // Starts the office process without waiting for it, so that it boots while the caller goes on.
    // Where the master profile must be made first, that starts on a thread of its own and launch()
    // returns at once: call it again once isPreparing() is false.
    void launch();
    // Whether the master profile is being made in the background.
    bool isPreparing();
    // Whether an office process was started (it may still be booting).
    bool isLaunched() const;
    // Starts the office if needed and waits until it answers. Throws dv::Error.
    void ensureRunning();
    // Whether an office is running and connected; never starts one.
    bool isRunning() const;
    // The office program's process id, 0 when none runs.
    qint64 processId() const;
    // Ends the office now (the next operation starts a new one).
    void shutdown();

    // An empty Writer document.
    std::unique_ptr<Document> newDocument(const LoadOptions& options = {});
    // A document or template file. With asTemplate the result is a new document made from it.
    std::unique_ptr<Document> loadFile(const QString& path, const LoadOptions& options = {});
    // A stored document from its bytes (any format of Format, or flat ODF).
    std::unique_ptr<Document> loadBytes(const QByteArray& bytes, const LoadOptions& options = {});

    // What the office asked our interaction handler, with the answer given, oldest first
    // (the last few hundred entries).
    QStringList interactionLog() const;

    // Showing documents inside our windows: EmbeddedFrame (frame.h), with an office started with
    // headless false.

    struct Private;
    Private& impl() const { return *d; }

private:
    std::unique_ptr<Private> d;
};

} // namespace office
