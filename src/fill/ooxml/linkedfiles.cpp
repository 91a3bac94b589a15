#include "fill/ooxml/linkedfiles.h"

namespace fill::ooxml {

void appendLinkedFile(const QString&, pugi::xml_node, LinkTarget&)
{
}

} // namespace fill::ooxml
