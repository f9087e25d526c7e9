// The zone model each thread converts ban times with: the innermost
// LocalZoneScope's, or one kept on the thread for the current TZ setting.
//
// No thread_local here has a destructor: with emulated TLS (mingw-w64's GCC)
// the storage of a thread_local is freed at thread exit before its destructor
// runs, which then reads freed memory. The kept model is freed by a hook of
// its own at thread exit instead.
#pragma once

#include "zone_model.h"

namespace qev {

// The model of the innermost LocalZoneScope on this thread, or null.
const ZoneModel*& ThreadScopedZone();

// The model this thread keeps for TZ as it is now (made anew when TZ has
// changed since the last call).
const ZoneModel& ThreadLooseZone();

}  // namespace qev
