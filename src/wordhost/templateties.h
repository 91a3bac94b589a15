#pragma once

// A template file's generated functions and Basic, read from the file itself: a stored document
// is filled with the ties and hooks its template has now, not with those it was made with.

#include <QMap>
#include <QString>
#include <optional>

namespace office {
class Document;
class Office;
} // namespace office

namespace wordhost {

class MacroCalls;

struct TemplateFunctions
{
    std::optional<QString> bookMarksList;
    std::optional<QString> docReadOnly;
    // The modules of the template's Standard library by name (its hooks and what they call);
    // nothing when they cannot be read.
    std::optional<QMap<QString, QString>> standardModules;
};

// What a template (or a document just made from it) carries. Throws only when the office has
// ended.
TemplateFunctions templateFunctionsOf(office::Office& office, MacroCalls& calls, office::Document& doc);

// Reads a template file's functions in the office and keeps the answer until the file changes.
class TemplateTiesReader
{
public:
    // Throws dv::Error when the file cannot be read or the office cannot open it.
    TemplateFunctions read(office::Office& office, MacroCalls& calls, const QString& path);
    // Whether the answer for this version of the file is known (stamp: fileStamp of the file).
    bool knows(const QString& path, const QString& stamp) const;
    // A document just made from the file carries the file's functions: they answer for it.
    void remember(const QString& path, const QString& stamp, const TemplateFunctions& functions);

private:
    QString m_path;
    QString m_stamp;
    TemplateFunctions m_functions;
};

// Gives the document the template's modules where its own copy differs, so that the template's
// hooks, which act on the document they are in, run as the template has them now. Throws
// dv::Error when a module cannot be written.
void takeTemplateModules(office::Document& doc, const QMap<QString, QString>& modules);

} // namespace wordhost
