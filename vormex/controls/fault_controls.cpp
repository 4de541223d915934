// The fault catalogue as C controls (include/vormex_faults.h).
#include "vormex_faults.h"

#include <algorithm>

#include "vormex/controls/control.h"
#include "vormex/faults.h"
#include "vormex/machine_json.h"
#include "vormex/progress.h"

using namespace vx;
using namespace vx::controls;

namespace {

std::int64_t nowMs(const Library& lib) { return machineClock(lib.machine, lib.testClock); }

i2_status scheduleAt(const char* command, bool relative, std::int64_t milliseconds) {
  return control(Changes::kUnlogged, [&](Library& lib) {
    if (command == nullptr) return refuse(status::kBadArgument, "no fault named");
    if (relative && milliseconds < 0) return refuse(status::kBadArgument, "a fault cannot happen in the past");
    const std::int64_t now = nowMs(lib);
    std::int64_t when = relative ? now + std::min<std::int64_t>(milliseconds, kMaxClock) : milliseconds;
    // A moment already past is the next call's.
    when = std::clamp<std::int64_t>(when, std::min(now, kMaxClock), kMaxClock);
    std::string error;
    i2_status s = faults::schedule(lib.machine, command, when, error);
    return s == status::kOk ? s : refuse(s, error);
  });
}

}  // namespace

extern "C" int32_t VORMEX_CALL vx_fault_run(const char* command) {
  return control(Changes::kLogged, [&](Library& lib) {
    if (command == nullptr) return refuse(status::kBadArgument, "no fault named");
    FaultCommand f;
    std::string error;
    if (!parseFault(command, f, error)) return refuse(status::kBadArgument, error);
    std::int64_t ms = nowMs(lib);
    i2_status s = faults::run(lib.machine, f, ms <= 0 ? 0 : static_cast<std::uint32_t>(ms / 1000), error);
    return s == status::kOk ? s : refuse(s, error);
  });
}

extern "C" int32_t VORMEX_CALL vx_fault_after(int64_t milliseconds, const char* command) {
  return scheduleAt(command, true, milliseconds);
}

extern "C" int32_t VORMEX_CALL vx_fault_at(int64_t milliseconds, const char* command) {
  return scheduleAt(command, false, milliseconds);
}

extern "C" int32_t VORMEX_CALL vx_fault_clear_schedule(void) {
  return control(Changes::kUnlogged, [&](Library& lib) {
    lib.machine.faults.clear();
    return status::kOk;
  });
}

extern "C" const char* VORMEX_CALL vx_fault_last_error(void) { return lastError().c_str(); }
