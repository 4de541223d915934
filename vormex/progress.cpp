#include "vormex/progress.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "vormex/events.h"
#include "vormex/faults.h"
#include "vormex/library.h"
#include "vormex/machine_json.h"
#include "vormex/redundancy.h"

namespace vx {

namespace {

// Whole-number millionths give 10000 steps per percent, so slow work still advances between two
// percentages.
constexpr std::uint32_t kWhole = 1000000;  // millionths

// The target is tested first because settle() passes kNone as the kind for a patrol. A redundancy
// check has no rate of its own and runs at the synchronization rate.
std::uint8_t rateFor(const ControllerSettings& s, OperationTarget target, Activity kind) {
  if (target == OperationTarget::kMediaPatrol) return s.mediaPatrolRate;
  switch (kind) {
    case Activity::kRebuild: return s.rebuildRate;
    case Activity::kRedundancyCheck:
    case Activity::kSynchronization: return s.synchronizationRate;
    case Activity::kInitialization: return s.initializationRate;
    case Activity::kMigration: return s.migrationRate;
    case Activity::kNone: break;
  }
  return 0;
}

// Millionths of the work done per millisecond of running.
double pace(const Machine& m, std::uint8_t rate, std::uint64_t workSectors) {
  if (m.operationSpeed == 0) return 0.0;
  if (workSectors == 0) return static_cast<double>(kWhole);  // nothing to do: done at once
  // The speed acts as megabytes per second (1 MB/s is 1000 bytes per ms) and the rate as a
  // percentage of it, with 0 raised to 1 so that work never stalls on its rate. Speed 100 at rate
  // 50 gives 50000 bytes per ms; over 1000000 sectors (512000000 bytes) that is about 97.7
  // millionths per ms, or some 10.2 seconds in all.
  double bytesPerMs = static_cast<double>(m.operationSpeed) * 1000.0 * std::max<std::uint8_t>(rate, 1) / 100.0;
  return bytesPerMs / (static_cast<double>(workSectors) * 512.0) * kWhole;
}

// Leaves the operation untouched, so repeated calls from one checkpoint don't add up rounding
// losses. While paused, without a pace, or at a time not after the checkpoint, the stored amount
// stands.
std::uint32_t doneAt(const Operation& o, double perMs, std::int64_t now) {
  if (o.paused || now <= o.checkpoint || perMs <= 0.0) return o.done;
  double done = o.done + static_cast<double>(now - o.checkpoint) * perMs;
  return done >= kWhole ? kWhole : static_cast<std::uint32_t>(done);
}

// When an operation that is done by `now` reached the end.
std::int64_t finishedAt(const Operation& o, double perMs, std::int64_t now) {
  if (o.paused || perMs <= 0.0 || o.done >= kWhole) return std::min(now, std::max(o.checkpoint, std::int64_t{0}));
  double ms = std::ceil((kWhole - o.done) / perMs);
  // Done by `now`, so the time it took fits between the checkpoint and now.
  if (!(ms < static_cast<double>(now - o.checkpoint))) return now;
  return std::min(now, o.checkpoint + static_cast<std::int64_t>(ms));
}

std::uint32_t seconds(std::int64_t ms) { return ms <= 0 ? 0 : static_cast<std::uint32_t>(ms / 1000); }

// Sectors an operation of a logical drive goes through: a rebuild, check,
// synchronisation or initialisation works on all members at once, so it
// takes as long as one member's share; a migration or expansion lays out
// the whole array anew.
std::uint64_t workOf(const LogicalDrive& ld) {
  return ld.task.kind == Activity::kMigration ? ld.sectors : memberSectors(ld);
}

bool sameOperation(const Operation& a, const Operation& b) {
  return a.target == b.target && a.controller == b.controller && a.object == b.object && a.kind == b.kind &&
         a.startTime == b.startTime && a.done == b.done && a.checkpoint == b.checkpoint && a.rate == b.rate &&
         a.percent == b.percent && a.paused == b.paused;
}

// The result points into the given list and is valid only while that list is unchanged; follow()
// copies the entry.
const Operation* findOperation(const std::vector<Operation>& ops, OperationTarget target, std::size_t controller,
                               std::uint16_t object) {
  for (const Operation& o : ops)
    if (o.target == target && o.controller == controller && o.object == object) return &o;
  return nullptr;
}

void completeLogicalDrive(Machine& m, std::size_t ci, LogicalDrive& ld, std::uint32_t when) {
  Controller& c = m.controllers[ci];
  const std::uint32_t category = events::categoryOf(ld);
  std::string text = events::nameOf(category) + " completed on logical drive " + std::to_string(ld.number);
  switch (ld.task.kind) {
    case Activity::kRebuild: {
      // The members it wrote hold the array's data now.
      for (Member& mb : ld.members)
        if (mb.needsRebuild && !memberFailed(c, mb)) mb.needsRebuild = false;
      ld.task = BackgroundTask{};
      events::log(m, ci, when, events::id(category, events::kCompleted), {ld.number}, text, ld.name);
      ArrayState now = stateFromMembers(c, ld);
      if (now == ArrayState::kOnline && ld.state != ArrayState::kOnline)
        events::log(m, ci, when, events::id(events::kLogicalDrive, events::kOnline), {ld.number},
                    "Logical drive " + std::to_string(ld.number) + " online", ld.name);
      ld.state = now;
      return;
    }
    case Activity::kMigration: {
      std::uint8_t from = ld.raidLevel;
      // The target mode names the level being built (the current one for
      // an expansion) and stays as the drive's mode.
      ld.raidLevel = ld.targetRaidMode;
      if (std::uint64_t size = arrayCapacity(c, ld); size != 0) ld.sectors = size;
      ld.task = BackgroundTask{};
      if (category == events::kMigration)
        text += " (" + events::levelName(from) + " to " + events::levelName(ld.raidLevel) + ")";
      text += ", " + events::humanSize(ld.sectors);
      events::log(m, ci, when, events::id(category, events::kCompleted), {ld.number}, text, ld.name);
      return;
    }
    default:
      ld.task = BackgroundTask{};
      events::log(m, ci, when, events::id(category, events::kCompleted), {ld.number}, text, ld.name);
      return;
  }
}

void completePatrol(Machine& m, std::size_t ci, PhysicalDrive& d, std::uint32_t when) {
  MediaPatrol& p = d.patrol;
  // Any state other than 1 or 2 makes settle() pass over the patrol, so the completion is logged
  // once.
  p.state = 4;
  p.progress = 100;
  p.watermark = d.sectors;
  ++p.loops;
  events::log(m, ci, when, events::id(events::kMediaPatrol, events::kCompleted), {d.number, p.errors},
              "Media patrol completed on physical drive " + std::to_string(d.number) + ", " +
                  std::to_string(p.errors) + " errors",
              "");
}

// The operation that follows a task of controller `ci`, made to agree with
// what the task says now (`percent`, `paused`) and with the controller's
// rate, and its pace. `fresh` names the task (target, object, kind, start
// time); it is the operation when the machine follows none like it yet.
struct Follow {
  Operation op;
  double perMs = 0.0;
};

Follow follow(const Machine& m, std::size_t ci, Operation fresh, std::uint16_t percent, bool paused, std::uint64_t work,
              std::int64_t now) {
  const Operation* known = findOperation(m.operations, fresh.target, ci, fresh.object);
  const std::uint8_t rate = rateFor(m.controllers[ci].settings, fresh.target, fresh.kind);
  Follow f;
  // A task that was started or restarted, or whose progress was set from
  // outside (a machine description), starts a new count from where it says.
  bool same = known != nullptr && known->kind == fresh.kind && known->startTime == fresh.startTime &&
              known->percent == percent;
  if (same) {
    f.op = *known;
    f.perMs = pace(m, f.op.rate, work);
    // A clock set back (by hand or by a test) counts from its new time.
    if (now < f.op.checkpoint) f.op.checkpoint = now;
  } else {
    f.op = fresh;
    f.op.done = std::min<std::uint32_t>(percent, 100) * 10000u;
    f.op.checkpoint = now;
    f.op.rate = rate;
    f.op.paused = paused;
    f.perMs = pace(m, rate, work);
    return f;
  }
  if (f.op.paused != paused || (!paused && f.op.rate != rate)) {
    f.op.done = doneAt(f.op, f.perMs, now);
    f.op.checkpoint = now;
    f.op.paused = paused;
    f.op.rate = rate;
    f.perMs = pace(m, rate, work);
  }
  return f;
}

}  // namespace

std::int64_t wallClock() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t machineClock(const Machine& m, std::optional<std::int64_t> testClock) {
  // Both parts are bounded (the offset by the machine reader and the clock
  // controls), so their sum cannot overflow.
  std::int64_t base = std::clamp<std::int64_t>(testClock ? *testClock : wallClock(), 0, kMaxClock);
  return base + std::clamp<std::int64_t>(m.clockOffset, -kMaxClockOffset, kMaxClockOffset);
}

std::uint32_t machineSeconds() {
  const Library& lib = Library::instance();
  std::int64_t ms = machineClock(lib.machine, lib.testClock);
  return ms <= 0 ? 0 : static_cast<std::uint32_t>(ms / 1000);
}

std::uint64_t arrayCapacity(const Controller& c, const LogicalDrive& ld) {
  std::uint64_t smallest = 0;
  for (const Member& mb : ld.members) {
    const Extent* found = nullptr;
    for (const PhysicalDrive& d : c.physicalDrives)
      if (d.number == mb.drive)
        for (const Extent& e : d.extents)
          if (e.number == mb.extent) found = &e;
    if (found == nullptr) return 0;
    smallest = smallest == 0 ? found->sectors : std::min(smallest, found->sectors);
  }
  const std::uint64_t data = dataMembers(ld.raidLevel, ld.members.size(), ld.subArrayCount);
  return data * smallest;
}

bool anyRunning(const Machine& m) {
  if (!m.operations.empty() || !m.faults.empty()) return true;
  for (const Controller& c : m.controllers) {
    for (const LogicalDrive& ld : c.logicalDrives)
      if (ld.task.kind != Activity::kNone) return true;
    for (const PhysicalDrive& d : c.physicalDrives)
      if (d.patrol.state == 1 || d.patrol.state == 2) return true;
  }
  return false;
}

void checkpoint(Machine& m, std::int64_t now) {
  for (Operation& o : m.operations) {
    if (o.controller >= m.controllers.size()) continue;
    const Controller& c = m.controllers[o.controller];
    std::uint64_t work = 0;
    if (o.target == OperationTarget::kMediaPatrol) {
      for (const PhysicalDrive& d : c.physicalDrives)
        if (d.number == o.object) work = d.sectors;
    } else {
      for (const LogicalDrive& ld : c.logicalDrives)
        if (ld.number == o.object) work = workOf(ld);
    }
    o.done = doneAt(o, pace(m, o.rate, work), now);
    o.checkpoint = now;
  }
}

namespace {

// Media patrol finds the unread medium errors of `d` it passed between
// watermarks `from` and `to`: each goes to the bad-sector log and counts as
// an error, logged as of when the patrol reached it.
void findMediumErrors(Machine& m, std::size_t ci, PhysicalDrive& d, const Follow& f, std::uint64_t from,
                      std::uint64_t to, std::int64_t now) {
  if (d.mediumErrors.empty() || d.sectors == 0) return;
  auto& list = d.mediumErrors;
  for (auto it = list.begin(); it != list.end();) {
    if (it->lba < from || it->lba >= to) {
      ++it;
      continue;
    }
    double reached = static_cast<double>(it->lba) / static_cast<double>(d.sectors) * kWhole;
    std::int64_t when = now;
    if (f.perMs > 0.0 && reached > f.op.done)
      when = std::min(now, f.op.checkpoint + static_cast<std::int64_t>((reached - f.op.done) / f.perMs));
    MediaPatrol& p = d.patrol;
    if (p.errors < 0xFFFF) ++p.errors;
    if (d.badSectors.size() < 64) d.badSectors.push_back(*it);
    const auto lba = it->lba;
    events::log(m, ci, seconds(std::max(when, f.op.checkpoint)), events::fault::kBadSectorFound,
                {d.number, static_cast<std::uint32_t>(lba), static_cast<std::uint32_t>(lba >> 32), it->count},
                "Media patrol found a bad sector on physical drive " + std::to_string(d.number) + " at LBA " +
                    std::to_string(lba),
                "");
    it = list.erase(it);
  }
}

bool settleOperations(Machine& m, std::int64_t now);

}  // namespace

bool settle(Machine& m, std::int64_t now) {
  bool fired = false;
  // Faults due by now happen each at its own time, between the operations'
  // progress up to it and after it.
  if (!m.faults.empty()) fired = faults::fireDue(m, now, [&](std::int64_t t) { settleOperations(m, t); });
  return settleOperations(m, now) || fired;
}

namespace {

bool settleOperations(Machine& m, std::int64_t now) {
  bool changed = false;
  // The operations that go on are gathered in a list kept from call to
  // call, which then trades places with the machine's: after the first
  // calls settling allocates nothing. Settling runs under the library's
  // lock, so one list serves every thread (a thread-local one would live
  // in the dynamic TLS of a library loaded with dlopen, which the leak
  // checker's scan of thread storage trips over).
  static std::vector<Operation> kept;
  kept.clear();
  for (std::size_t ci = 0; ci < m.controllers.size(); ++ci) {
    Controller& c = m.controllers[ci];
    const auto controller = static_cast<std::uint16_t>(ci);
    for (std::size_t k = 0; k < c.logicalDrives.size(); ++k) {
      LogicalDrive& ld = c.logicalDrives[k];
      BackgroundTask& t = ld.task;
      if (t.kind == Activity::kNone) continue;
      Follow f = follow(m, ci, Operation{OperationTarget::kLogicalDrive, controller, ld.number, t.kind, t.startTime},
                        t.percent, t.paused, workOf(ld), now);
      std::uint32_t done = doneAt(f.op, f.perMs, now);
      if (done >= kWhole) {
        completeLogicalDrive(m, ci, ld, seconds(finishedAt(f.op, f.perMs, now)));
        changed = true;
        continue;
      }
      changed = changed || t.percent != done / 10000;
      t.percent = static_cast<std::uint16_t>(done / 10000);
      f.op.percent = t.percent;
      kept.push_back(f.op);
    }
    for (std::size_t k = 0; k < c.physicalDrives.size(); ++k) {
      PhysicalDrive& d = c.physicalDrives[k];
      MediaPatrol& p = d.patrol;
      if (p.state != 1 && p.state != 2) continue;
      Follow f =
          follow(m, ci, Operation{OperationTarget::kMediaPatrol, controller, d.number, Activity::kNone, p.startTime},
                 p.progress, p.state == 2, d.sectors, now);
      std::uint32_t done = doneAt(f.op, f.perMs, now);
      if (done >= kWhole) {
        findMediumErrors(m, ci, d, f, p.watermark, d.sectors, now);
        completePatrol(m, ci, d, seconds(finishedAt(f.op, f.perMs, now)));
        changed = true;
        continue;
      }
      const auto watermark = static_cast<std::uint64_t>(static_cast<double>(d.sectors) * done / kWhole);
      if (watermark > p.watermark && !d.mediumErrors.empty()) {
        findMediumErrors(m, ci, d, f, p.watermark, watermark, now);
        changed = true;
      }
      changed = changed || p.progress != done / 10000 || p.watermark != watermark;
      p.progress = static_cast<std::uint16_t>(done / 10000);
      p.watermark = watermark;
      f.op.percent = p.progress;
      kept.push_back(f.op);
    }
  }
  changed = changed || kept.size() != m.operations.size() ||
            !std::equal(kept.begin(), kept.end(), m.operations.begin(), sameOperation);
  m.operations.swap(kept);
  return changed;
}

}  // namespace

}  // namespace vx
