#pragma once

namespace dv {

// Without TZ, the C library checks the system's zone file again (a file status read under its
// time zone lock) at every conversion of a time to local time; the zip library converts the time
// of every entry it reads or writes, so threads filling documents queue on that lock. Naming the
// system's zone file in TZ gives the same local times without the check (a change of the system's
// zone is then seen at the next start). Call first in main, before any thread starts.
void keepLocalTimeZone();

} // namespace dv
