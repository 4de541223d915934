// Background operations that move with time.
//
// A running operation (a logical drive's rebuild, redundancy check,
// synchronisation, initialisation, migration or expansion, or a drive's
// media patrol) covers the machine's operation speed, scaled by the
// controller's rate for that kind of work, each second it is not paused.
// Nothing runs between calls: each call first brings every operation up to
// the machine's clock (settle), so that progress is worked out from time
// stamps whenever someone asks, and an operation that finished since is
// completed as a controller would complete it, at the time it finished.
#pragma once

#include <cstdint>
#include <optional>

#include "vormex/machine.h"
#include "vormex/redundancy.h"

namespace vx {

// Milliseconds since 1970-01-01 UTC on the wall clock.
std::int64_t wallClock();

// The machine's time: the test clock when one is set, else the wall clock,
// plus the machine's clock offset.
std::int64_t machineClock(const Machine& m, std::optional<std::int64_t> testClock);

// The machine's time in seconds, for the time stamps the library's calls
// write (start and resume times); called from inside a call.
std::uint32_t machineSeconds();

// Brings every operation of the machine to `now`: follows the drives'
// tasks (adopting ones that were started, restarted, paused, resumed,
// stopped or re-rated since the last settle), sets their progress, and
// completes those that are done, logging the completion. True when it
// changed anything.
bool settle(Machine& m, std::int64_t now);

// Whether any operation runs (or is paused): only then does settling have
// anything to do.
bool anyRunning(const Machine& m);

// Counts every running operation's work up to `now` and counts on from
// there: for a change of pace that applies from now on only.
void checkpoint(Machine& m, std::int64_t now);


// Sectors of usable capacity of `ld` from its members and RAID level, or 0
// when a member's extent is missing or the level is unknown.
std::uint64_t arrayCapacity(const Controller& c, const LogicalDrive& ld);

}  // namespace vx
