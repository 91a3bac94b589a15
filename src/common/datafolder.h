#pragma once

#include <QString>

namespace dv {

// The user's data folder of the program (~/.local/share/Dorvalis): the archive where the program's
// folder cannot be written, the office profiles, the macro template then. The same for the program
// and dorvalis-cli, whatever application name each sets.
QString userDataFolder();

} // namespace dv
