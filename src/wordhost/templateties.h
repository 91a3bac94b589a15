#pragma once

// A template file's generated functions, read from the file itself: a stored document is filled
// with the ties its template has now, not with those it was made with.

#include <QString>
#include <optional>

namespace office {
class Office;
} // namespace office

namespace wordhost {

class MacroCalls;

struct TemplateFunctions
{
    std::optional<QString> bookMarksList;
    std::optional<QString> docReadOnly;
};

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

} // namespace wordhost
