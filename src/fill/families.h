#pragma once

// The families' own loaders behind fill::Template::load. Each takes the package once it is known
// to be of its family and throws fill::Unsupported for what it cannot fill.

#include "fill/fill.h"
#include "fill/package.h"

#include <QLoggingCategory>

// Linked files left out, and why.
Q_DECLARE_LOGGING_CATEGORY(lcLinkedFiles)

namespace fill {

std::shared_ptr<const Template> loadOdf(std::shared_ptr<const Package> package);
std::shared_ptr<const Template> loadOoxml(std::shared_ptr<const Package> package);

// A linked file's bytes in the family: the file itself when it is one of the family's text
// documents, else what the caller's converter gives; nothing when there is neither (a file that
// cannot be read is logged).
std::optional<QByteArray> linkedFileBytes(const QString& path, Family into, const Options& options);

} // namespace fill
