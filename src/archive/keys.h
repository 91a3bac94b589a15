#pragma once

#include "archive/engine.h"

namespace archive {

// Draws the next key of a counter of the Sequence row (ID, ID_Document, ID_Template, ID_Field,
// ID_Table, ID_Profile; case-insensitive). One atomic statement: two processes never get one key.
qint64 NextKey(Connection& db, const QString& counter);

// The order number for a field appended to a profile: its largest ID_Order plus 1 (1 when empty).
qint64 NextOrder(Connection& db, qint64 profile);

} // namespace archive
