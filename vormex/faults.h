// The fault catalogue run on a machine: drives failing, pulled, predicted
// to fail, with unreadable sectors or slow; battery states; fans, enclosure
// temperatures and supply rails; a controller offline or answering errors.
// Each logs what a controller reports (events.h, fault ids) and changes the
// machine as it would; changes of drive and array states are logged by the
// caller, which compares the machine before and after (recordChanges).
#pragma once

#include <cstdint>
#include <string>

#include "vormex/fault_command.h"
#include "vormex/library.h"
#include "vormex/machine.h"

namespace vx::faults {

// Runs `f` on `m` at machine time `seconds`. 0, or a status with the
// reason in `error` (a controller, drive or enclosure it names is not
// there, or is in no state for it).
i2_status run(Machine& m, const FaultCommand& f, std::uint32_t seconds, std::string& error);

// Whether `f` could run on `m` now: the objects it names are there.
i2_status check(Machine& m, const FaultCommand& f, std::string& error);

// Schedules `command` (checked) for machine time `when`, in milliseconds.
i2_status schedule(Machine& m, const std::string& command, std::int64_t when, std::string& error);

// Gives the faults of a description ("at": seconds after loading) their
// machine time, `now` being the moment it is loaded.
void anchor(Machine& m, std::int64_t now);

// Runs every scheduled fault due by `now` (milliseconds), each at its own
// time: `settleTo(t)` first brings the operations to it, and the changes it
// makes are logged as of then. True when one ran.
template <class SettleTo>
bool fireDue(Machine& m, std::int64_t now, SettleTo&& settleTo);

// The status a call of `fn` about `controller` and `object` answers by a
// call rule, or 0.
i2_status callRule(const Machine& m, Fn fn, std::int32_t controller, std::int32_t object);

// Milliseconds a call of `fn` about `controller` and `object` takes longer
// for a slow drive (the drive's own calls and those of its arrays).
std::uint32_t latency(const Machine& m, Fn fn, std::int32_t controller, std::int32_t object);

// Runs the fault due first; its events are logged at its own time.
void fireOne(Machine& m, const ScheduledFault& f);

template <class SettleTo>
bool fireDue(Machine& m, std::int64_t now, SettleTo&& settleTo) {
  bool fired = false;
  while (!m.faults.empty() && !m.faults.front().relative && m.faults.front().time <= now) {
    ScheduledFault f = m.faults.front();
    m.faults.erase(m.faults.begin());
    settleTo(f.time);
    fireOne(m, f);
    fired = true;
  }
  return fired;
}

}  // namespace vx::faults
