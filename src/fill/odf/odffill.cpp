#include "fill/families.h"

namespace fill {

std::shared_ptr<const Template> loadOdf(std::shared_ptr<const Package> package)
{
    throw Unsupported(QStringLiteral("%1: OpenDocument files are not filled by the engine yet.").arg(package->name()));
}

} // namespace fill
