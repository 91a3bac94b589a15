#pragma once

// What goes with a table, a field, a query or a link list when it is dropped: the clients' values
// in it, the bookmark ties of the library's templates that name it, and the data-sheet links that
// take their choices from it.

#include "archive/engine.h"
#include "designer/steps/design.h"

namespace dv::design {

struct Usage
{
    qint64 clients = 0;  // clients with a value in it
    int templates = 0;   // templates that tie a bookmark to it
    int unreadFiles = 0; // template files that could not be read: templates is a lower bound then
    int links = 0;       // other fields whose choices come from it
};

// Where the library's template files are: a bare file name is in the program's folder.
struct TemplateFiles
{
    QString programFolder;
    QString pathOf(const QString& fileName) const;
};

Usage tableUsage(archive::Connection& db, qint64 table, const TemplateFiles& files);
Usage fieldUsage(archive::Connection& db, qint64 field, const TemplateFiles& files);
Usage functionUsage(archive::Connection& db, FunctionKind kind, qint64 key, const TemplateFiles& files);

// The counts as sentences to add to the question before a drop; zero counts are left out, so
// an unused item gives an empty text.
QString usageText(const Usage& usage);

} // namespace dv::design
