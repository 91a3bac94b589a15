#pragma once

// The design as text: tables with their fields, types and links; queries and link lists by
// folder; profiles with their fields in order. Every item carries its key in brackets.

#include "designer/steps/design.h"

namespace dv::design {

// How the type box shows a column: "Text(30)", "Integer", ...; a type outside the six in
// parentheses as declared.
QString shownType(const FieldInfo& field);

QString designText(const Design& design);

} // namespace dv::design
