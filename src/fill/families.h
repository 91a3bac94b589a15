#pragma once

// The families' own loaders behind fill::Template::load. Each takes the package once it is known
// to be of its family and throws fill::Unsupported for what it cannot fill.

#include "fill/fill.h"
#include "fill/package.h"

namespace fill {

std::shared_ptr<const Template> loadOdf(std::shared_ptr<const Package> package);
std::shared_ptr<const Template> loadOoxml(std::shared_ptr<const Package> package);

} // namespace fill
