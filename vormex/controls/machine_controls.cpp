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
#include "vormex/progress.h"

using namespace vx;

using namespace vx::controls;

namespace {

// The state an array is in with the members it has: offline once a group
// of members has lost more than its redundancy.
ArrayState arrayState(const Controller& c, const LogicalDrive& ld) {
  const std::size_t n = ld.members.size();
  std::vector<bool> failed(n);
  std::size_t total = 0;
  for (std::size_t i = 0; i < n; ++i) total += (failed[i] = memberFailed(c, ld.members[i])) ? 1 : 0;
  if (total == 0) return ArrayState::kOnline;
  // Members fall into groups of `size`, each surviving `spare` failures.
  std::size_t size = n, spare = 0;
  switch (ld.raidLevel) {
    case 1: spare = n - 1; break;
    case 5: spare = 1; break;
    case 6: spare = 2; break;
    case 16: size = 2, spare = 1; break;
    case 80: size = ld.subArrayCount > 0 ? n / ld.subArrayCount : n, spare = 1; break;
    case 96: size = ld.subArrayCount > 0 ? n / ld.subArrayCount : n, spare = 2; break;
    default: break;
  }
  if (size == 0) size = n;
  for (std::size_t start = 0; start < n; start += size) {
    std::size_t lost = 0;
    for (std::size_t i = start; i < std::min(n, start + size); ++i) lost += failed[i] ? 1 : 0;
    if (lost > spare) return ArrayState::kOffline;
  }
  return ArrayState::kCritical;
}

// A spare extent that can take the place of a member of `ld` needing
// `sectors`: one dedicated to it first, else a global one, on a working
// drive that holds no other member of it.
Extent* findSpare(Controller& c, const LogicalDrive& ld, std::uint64_t sectors, std::uint16_t& driveOut) {
  for (ExtentUse wanted : {ExtentUse::kDedicatedSpare, ExtentUse::kGlobalSpare}) {
    for (PhysicalDrive& d : c.physicalDrives) {
      if (d.failed) continue;
      bool member = std::any_of(ld.members.begin(), ld.members.end(), [&](const Member& m) { return m.drive == d.number; });
      if (member) continue;
      for (Extent& e : d.extents) {
        if (e.failed || e.use != wanted || e.sectors < sectors) continue;
        if (wanted == ExtentUse::kDedicatedSpare && e.array != ld.number) continue;
        driveOut = d.number;
        return &e;
      }
    }
  }
  return nullptr;
}

Extent* extentOf(Controller& c, const Member& m) {
  if (PhysicalDrive* d = c.physicalDrive(m.drive))
    for (Extent& e : d->extents)
      if (e.number == m.extent) return &e;
  return nullptr;
}

// With auto rebuild on, spares take the places of failed members of a
// critical array that runs nothing else, and a rebuild starts.
void autoRebuild(Controller& c, LogicalDrive& ld, std::uint32_t now) {
  if (!c.settings.autoRebuild || ld.state != ArrayState::kCritical || ld.task.kind != Activity::kNone) return;
  bool replaced = false;
  for (Member& m : ld.members) {
    if (!memberFailed(c, m)) continue;
    Extent* old = extentOf(c, m);
    std::uint64_t need = old != nullptr ? old->sectors : 0;
    if (need == 0)
      for (const Member& other : ld.members)
        if (Extent* e = extentOf(c, other)) need = std::max(need, e->sectors);
    std::uint16_t drive = 0;
    Extent* spare = findSpare(c, ld, need, drive);
    if (spare == nullptr) continue;
    if (old != nullptr) {
      old->use = ExtentUse::kFree;
      old->array = -1;
    }
    spare->use = ExtentUse::kArray;
    spare->array = ld.number;
    m = Member{drive, spare->number};
    replaced = true;
  }
  if (!replaced) return;
  ld.task = BackgroundTask{};
  ld.task.kind = Activity::kRebuild;
  ld.task.startTime = now;
  ld.task.lastResumeTime = now;
}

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
    const std::uint32_t now = nowSeconds(lib);
    for (LogicalDrive& ld : c->logicalDrives) {
      bool affected = std::any_of(ld.members.begin(), ld.members.end(), [&](const Member& m) { return m.drive == drive; });
      if (!affected) continue;
      ld.state = arrayState(*c, ld);
      // An array that lost its data, or its redundancy, stops what it was
      // doing; a rebuild onto other drives goes on while it can.
      bool keep = ld.state != ArrayState::kOffline && ld.task.kind == Activity::kRebuild;
      if (!keep) ld.task = BackgroundTask{};
      autoRebuild(*c, ld, now);
    }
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
    const char* path = std::getenv("VORMEX_STATE");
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

extern "C" const char* VORMEX_CALL vx_control_last_error(void) { return lastError().c_str(); }

extern "C" const char* VORMEX_CALL vx_control_version(void) { return RAID_VERSION; }

extern "C" int32_t VORMEX_CALL vx_control_simulating(void) { return vx::forward::forwarding().active ? 0 : 1; }
