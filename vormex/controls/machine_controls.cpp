// Controls of the simulated machine that no management call reaches.
#include "vormex_control.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "raid_version.h"
#include "vormex/controls/control.h"
#include "vormex/forward.h"
#include "vormex/library.h"
#include "vormex/machine_json.h"
#include "vormex/paths.h"
#include "vormex/progress.h"
#include "vormex/redundancy.h"

using namespace vx;

using namespace vx::controls;

namespace {

// The refusal of a control whose controller or drive is not there.
i2_status refuseMissing(i2_status found, std::uint16_t controller, std::uint16_t drive) {
  return found == status::kNoController ? refuse(found, "no controller " + std::to_string(controller))
                                        : refuse(found, "no physical drive " + std::to_string(drive));
}

std::uint32_t nowSeconds(const Library& lib) {
  std::int64_t ms = machineClock(lib.machine, lib.testClock);
  return ms <= 0 ? 0 : static_cast<std::uint32_t>(ms / 1000);
}

}  // namespace

extern "C" int32_t VORMEX_CALL vx_control_fail_drive(uint16_t controller, uint16_t drive) {
  return control(Changes::kLogged, [&](Library& lib) {
    auto [c, d, found] = findOn(lib.machine, controller, drive, &Controller::physicalDrive);
    if (found != status::kOk) return refuseMissing(found, controller, drive);
    if (d->failed)
      return refuse(status::kInvalidState, "physical drive " + std::to_string(drive) + " has failed already");
    d->failed = true;
    for (Extent& e : d->extents) e.failed = true;
    if (d->patrol.state == 1 || d->patrol.state == 2) d->patrol.state = 3;
    d->locating = false;
    membersChanged(*c, drive, nowSeconds(lib));
    return status::kOk;
  });
}

extern "C" int32_t VORMEX_CALL vx_control_replace_drive(uint16_t controller, uint16_t drive) {
  return control(Changes::kLogged, [&](Library& lib) {
    auto [c, d, found] = findOn(lib.machine, controller, drive, &Controller::physicalDrive);
    if (found != status::kOk) return refuseMissing(found, controller, drive);
    if (!d->failed)
      return refuse(status::kInvalidState, "physical drive " + std::to_string(drive) + " has not failed");
    d->failed = false;
    for (Extent& e : d->extents) e.failed = false;
    d->patrol = MediaPatrol{};
    d->badSectors.clear();
    // The new drive holds none of its arrays' data.
    for (LogicalDrive& ld : c->logicalDrives)
      for (Member& m : ld.members)
        if (m.drive == drive) m.needsRebuild = true;
    membersChanged(*c, drive, nowSeconds(lib));
    return status::kOk;
  });
}

extern "C" int32_t VORMEX_CALL vx_control_advance_clock(int64_t milliseconds) {
  return control(Changes::kUnlogged, [&](Library& lib) {
    if (milliseconds < 0) return refuse(status::kBadArgument, "the clock does not go back");
    if (milliseconds > kMaxClockOffset - lib.machine.clockOffset)
      return refuse(status::kBadArgument, "the machine's clock cannot go beyond " +
                                              std::to_string(kMaxClockOffset / 1000) + " s ahead of the wall clock");
    lib.machine.clockOffset += milliseconds;
    // Operations catch up with the new time now, so that their completion
    // is logged as of when it happened.
    settle(lib.machine, machineClock(lib.machine, lib.testClock));
    return status::kOk;
  });
}

extern "C" int32_t VORMEX_CALL vx_control_set_speed(uint32_t megabytesPerSecond) {
  return control(Changes::kUnlogged, [&](Library& lib) {
    // What the operations did so far was at the old speed.
    checkpoint(lib.machine, machineClock(lib.machine, lib.testClock));
    lib.machine.operationSpeed = megabytesPerSecond;
    return status::kOk;
  });
}

extern "C" int32_t VORMEX_CALL vx_control_reset(void) {
  return guard([&]() -> i2_status {
    Library& lib = Library::instance();
    std::lock_guard<CallLock> lock(lib.mutex);
    lastError().clear();
    const std::optional<std::string> pathText = paths::environment("VORMEX_STATE");
    const char* path = pathText ? pathText->c_str() : nullptr;
    if (path == nullptr || *path == '\0') {
      lastError() = "VORMEX_STATE is not set";
      return status::kBadArgument;
    }
    if (!lib.loadClock()) {
      lastError() = "VORMEX_CLOCK is neither \"frozen\" nor milliseconds since 1970";
      return status::kBadArgument;
    }
    // A reset that fails leaves the machine as it was.
    Machine kept = lib.machine;
    std::vector<FailRule> keptFailures = lib.machineFailures;
    auto restore = [&] {
      lib.machine = std::move(kept);
      lib.machineFailures = std::move(keptFailures);
      if (!lib.state.active()) lib.loaded = false;
    };
    i2_status s = lib.loadDescription();
    if (s != status::kOk) {
      lastError() = "the machine description could not be read";
      restore();
      return s;
    }
    // A machine made anew under VORMEX_CLOCK=frozen holds its clock from
    // now on; otherwise its clock runs.
    std::optional<std::int64_t> hold;
    if (lib.freezeClock && !lib.ownClock) hold = wallClock();
    s = lib.state.create(path, lib.machine, lib.machineFailures, hold, lib.description);
    if (s != status::kOk) {
      lastError() = lib.state.error();
      restore();
      return s;
    }
    lib.loaded = true;
    lib.mayRun = true;
    lib.followHeldClock();
    return s;
  });
}

extern "C" int32_t VORMEX_CALL vx_control_machine(char* text, size_t capacity, size_t* length) {
  return guard([&]() -> i2_status {
    std::string written;
    i2_status s = control(Changes::kNone, [&](Library& lib) {
      written = machineText(lib.machine, lib.machineFailures);
      return status::kOk;
    });
    if (s != status::kOk) return s;
    if (length != nullptr) *length = written.size();
    if (text != nullptr && capacity > 0) {
      std::size_t n = std::min(capacity, written.size());
      std::memcpy(text, written.data(), n);
      if (n < capacity) text[n] = '\0';
    }
    return status::kOk;
  });
}

extern "C" int32_t VORMEX_CALL vx_control_state_info(char* path, size_t capacity, uint32_t* layout,
                                                     uint64_t* generation, int64_t* clock) {
  return control(Changes::kNone, [&](Library& lib) {
    const std::string& p = lib.state.path();
    if (path != nullptr && capacity > 0) {
      std::size_t n = std::min(capacity - 1, p.size());
      std::memcpy(path, p.data(), n);
      path[n] = '\0';
    }
    if (layout != nullptr) *layout = StateFile::kLayout;
    if (generation != nullptr) *generation = lib.state.generation();
    if (clock != nullptr) *clock = machineClock(lib.machine, lib.testClock);
    return status::kOk;
  });
}

extern "C" int32_t VORMEX_CALL vx_control_held_clock(int64_t* held) {
  return control(Changes::kNone, [&](Library& lib) {
    std::optional<std::int64_t> at = lib.state.active() ? lib.state.heldClock() : std::nullopt;
    if (held != nullptr) *held = at ? *at : -1;
    return status::kOk;
  });
}

extern "C" const char* VORMEX_CALL vx_control_last_error(void) { return lastError().c_str(); }

extern "C" const char* VORMEX_CALL vx_control_version(void) { return RAID_VERSION; }

extern "C" int32_t VORMEX_CALL vx_control_simulating(void) { return vx::forward::forwarding().active ? 0 : 1; }
