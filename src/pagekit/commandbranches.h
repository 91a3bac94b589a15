#pragma once

// A sub-page's branches of the shared commands, written as a table: each command runs its member;
// a command without a branch does nothing.

#include "pagekit/page.h"

#include <initializer_list>

namespace dv {

template <class Owner> struct CommandBranch
{
    Command command;
    void (Owner::*run)();
};

template <class Owner>
void runBranch(Owner* owner, Command c, std::initializer_list<CommandBranch<Owner>> branches)
{
    for (const CommandBranch<Owner>& branch : branches) {
        if (branch.command == c) {
            (owner->*branch.run)();
            return;
        }
    }
}

} // namespace dv
