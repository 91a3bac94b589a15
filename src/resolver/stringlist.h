#pragma once

#include "common/stringlist.h"

namespace resolver {
using dv::StringList;
}
