#include "fill/ooxml/wordforms.h"

namespace fill::ooxml {

QList<WordFormField> formFields(const pugi::xml_node&)
{
    return {};
}

void setFormFields(pugi::xml_node, const QList<Answers::FormField>&)
{
}

} // namespace fill::ooxml
