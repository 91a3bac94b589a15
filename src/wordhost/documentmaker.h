#pragma once

// Making filled documents from one template for any number of owners: by the fill engine where it
// can (bytes to bytes, no office, any thread), else by the office through a host, as New does.
// The documents tab's New and Refresh bookmarks, batch documents and dorvalis-cli fill and batch
// go through it.

#include "common/error.h"
#include "common/stringlist.h"
#include "fill/fill.h"
#include "wordhost/office/formats.h"
#include "wordhost/templateties.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace office {
class Office;
}

namespace wordhost {

class WordHost;

struct FilledDocument
{
    QByteArray bytes;
    office::Format format = office::Format::Odt;
    // Made by the fill engine (false: by the office).
    bool byEngine = false;
    // The engine had something to write (the owner's answer was not empty).
    bool changed = false;
};

// No document can be made from the template in the office (it cannot read the file, or the file
// is refused before the office sees it); the office itself still runs.
class TemplateRefused : public dv::Error
{
public:
    using dv::Error::Error;
};

// Gives the owner's answer for the template's ties (bookmark name=function key): name=value lines,
// each with its kind (FillKind) in the object slot, as TConvertList's Dest.
using Resolve = std::function<dv::StringList(const dv::StringList& ties)>;

// The owner's answer as the fill engine takes it: the same values, tables, files and form fields
// the filling macros get (files in the order they go into the document).
fill::Answers engineAnswers(const dv::StringList& answer);

// A linked file's contents in the family asked for; nothing skips the file.
using Converter = std::function<std::optional<QByteArray>(const QString& path, fill::Family into)>;

class DocumentMaker
{
public:
    // templatePath: an existing template file. Nothing is read yet.
    explicit DocumentMaker(QString templatePath);
    // Filling again a document filled before (its bytes; documentName tells its format): with the
    // ties and hooks of its template when templatePath is a file, else with its own.
    DocumentMaker(QString templatePath, QByteArray document, QString documentName);
    ~DocumentMaker();
    DocumentMaker(const DocumentMaker&) = delete;
    DocumentMaker& operator=(const DocumentMaker&) = delete;

    const QString& templatePath() const { return m_templatePath; }

    // Linked files of the other family (or binary Word files) go through it, called on the filling
    // thread; its answers are kept for the whole process until the file changes. Without one, such
    // a file leaves the document to the office.
    void setConverter(Converter converter);
    // Converts through the office given (started when needed) on the thread that made the
    // converter, which must keep its event loop running while other threads fill.
    static Converter officeConverter(std::function<office::Office&()> office);

    // Whether the engine fills documents of this template (reads the template once). False for
    // binary Word templates, templates with hooks and what the engine cannot read.
    bool engineCanFill();
    // Why engineCanFill() said false, for the log.
    const QString& engineRefusal() const { return m_refusal; }
    // The template's ties and DocReadOnly as the office would read them; once engineCanFill()
    // said true.
    const dv::StringList& ties() const;
    bool docReadOnly() const;
    // What the template file's functions were read as; null until engineCanFill() said true.
    const TemplateFunctions* templateFunctions() const;
    // Thread-safe once engineCanFill() said true. Throws dv::Error when this owner's document
    // cannot be made by the engine (the caller may then use the office); fill::Unsupported when
    // the engine cannot do what it asks.
    FilledDocument fillByEngine(const Resolve& resolve) const;

    // Through the office of host, on the host's thread: made, activated and filled, stored, and
    // dropped from the host again. Throws dv::Error as the host does, TemplateRefused when the
    // template gives no document.
    FilledDocument fillByOffice(WordHost& host, const Resolve& resolve);

    // The engine where it can, else the office.
    FilledDocument fill(WordHost& host, const Resolve& resolve);
    // The same with a host asked for only when the office must make the document.
    FilledDocument fill(const std::function<WordHost&()>& host, const Resolve& resolve);

    // The engine's loader for tests (fill::Template::load when empty).
    using EngineLoader =
        std::function<std::shared_ptr<const fill::Template>(QByteArray bytes, const QString& fileName)>;
    static void setEngineLoaderForTests(EngineLoader loader);

private:
    struct EngineState;

    bool checkEngine();

    QString m_templatePath;
    std::optional<QByteArray> m_document;
    QString m_documentName;
    Converter m_converter;
    std::unique_ptr<EngineState> m_engine;
    bool m_engineChecked = false;
    QString m_refusal;
};

} // namespace wordhost
