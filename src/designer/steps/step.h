#pragma once

// One design step is one transaction: when any statement of it fails, the archive is as it was.

#include "archive/engine.h"

#include <functional>

namespace dv::design {

// Input a step will not take (a name, a type, a key that names nothing); nothing was changed.
class Refused : public dv::Error
{
public:
    using dv::Error::Error;
};

enum class Rebuilds
{
    No,
    Yes, // the step rebuilds user tables (type changes, constraints); it needs no cascades
};

// Runs body in one transaction and commits it when body returns. A step that rebuilds tables runs
// with foreign keys off, switched before the transaction begins (the engine ignores the switch
// inside one), and the relations are checked before the commit.
void runStep(archive::Connection& db, Rebuilds rebuilds, const std::function<void()>& body);

// Runs a statement whose failure the step carries on after, in a savepoint of its own so that a
// half-done attempt leaves nothing behind.
void runIgnoringFailure(archive::Connection& db, const QString& sql);

} // namespace dv::design
