#pragma once

// Private: the form fields of a document read from its flat ODF text in one pass. Walking the
// text portions over the bridge costs about a millisecond a call, seconds for a real form; the
// office writes the flat text of the same form in a few hundred milliseconds.

#include "wordhost/office/document.h"

#include <QByteArray>
#include <QList>

namespace office::detail {

// The fields of the body and its tables, in document order; frames, notes and comments are not
// looked into (the office's portion walk does not reach them either).
QList<FormField> formFieldsFromFlatOdf(const QByteArray& xml);

} // namespace office::detail
