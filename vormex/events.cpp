/*
 * Compares the machine before and after a call and writes an event for each difference it knows.
 * recordChanges() pairs controllers by position and drives by number, then hands each pair to
 * helpers that compare settings, states, extents and background tasks. Their findings end in
 * log(), which applies the ignore list and the size limit. The same log() is open to other
 * callers, as are the helpers that put sizes, RAID levels and operations into words. The
 * assertions at the top tie the id codes to the severity a reader works out from them, so a badly
 * chosen code stops the build.
 */
#include "vormex/events.h"

#include <algorithm>
#include <cstdio>

namespace vx::events {

// Only the low bits decide: the id is 0x00050006, and 6 & 6 is 6, so severity() gives 2. The
// category in the upper half plays no part.
static_assert(severity(id(kPhysicalDrive, kFailed)) == 2, "a failed drive is an error");
// 0x0E & 6 and 0x07 & 6 are both 6. 0x07 would pass the warning test too, but the error test comes
// first.
static_assert(severity(id(kLogicalDrive, kOffline)) == 2 && severity(id(kLogicalDrive, kCritical)) == 2,
              "an array that lost redundancy or data is an error");
// 0x0B & 6 is 2, so it is no error, but 0x0B & 3 is 3, which makes it a warning.
static_assert(severity(id(kRebuild, kStopped)) == 1, "a stopped operation is a warning");
// The codes 0x08 to 0x0A pass neither test: 0x0A, for one, gives 2 under both masks. A new
// operation code has to be picked with the same care.
static_assert(severity(id(kRebuild, kStarted)) == 0 && severity(id(kRebuild, kCompleted)) == 0 &&
                  severity(id(kRebuild, kPaused)) == 0 && severity(id(kRebuild, kResumed)) == 0 &&
                  severity(id(kRebuild, kRestarted)) == 0,
              "operation steps are information");
static_assert(severity(id(kController, kSettingsChanged)) == 0 && severity(id(kController, kBuzzerOff)) == 0 &&
                  severity(id(kLogicalDrive, kCreated)) == 0 && severity(id(kLogicalDrive, kDeleted)) == 0 &&
                  severity(id(kLogicalDrive, kObjectSettingsChanged)) == 0 &&
                  severity(id(kPhysicalDrive, kDedicatedSpare)) == 0 && severity(id(kPhysicalDrive, kOnline)) == 0 &&
                  severity(id(kPhysicalDrive, kIdentifyOff)) == 0 && severity(id(kPhysicalDrive, kExtentFreed)) == 0 &&
                  severity(id(kPhysicalDrive, kExtentDeleted)) == 0 && severity(id(kPhysicalDrive, kMetadataRemoved)) == 0,
              "changes are information");
static_assert(severity(fault::kDriveRemoved) == 2 && severity(fault::kFanStopped) == 2 &&
                  severity(fault::kTemperatureCritical) == 2 && severity(fault::kVoltageOut) == 2 &&
                  severity(fault::kBatteryFailed) == 2 && severity(fault::kBatteryVoltage) == 2 &&
                  severity(fault::kBatteryMissing) == 2,
              "a fault that stops hardware is an error");
// Warning codes end in binary 011: 0x13 & 6 is 2 and 0x13 & 3 is 3. Setting bit 2 as well, as in
// 0x17, would make an error of it.
static_assert(severity(fault::kSmartTripped) == 1 && severity(fault::kDriveSlow) == 1 &&
                  severity(fault::kBadSectorFound) == 1 && severity(fault::kFanSlow) == 1 &&
                  severity(fault::kTemperatureHigh) == 1 && severity(fault::kBatteryWarning) == 1,
              "a fault that puts hardware at risk is a warning");
static_assert(severity(fault::kDriveBack) == 0 && severity(fault::kDriveInTime) == 0 &&
                  severity(fault::kFanNormal) == 0 && severity(fault::kTemperatureNormal) == 0 &&
                  severity(fault::kVoltageNormal) == 0 && severity(fault::kBatteryCharging) == 0 &&
                  severity(fault::kBatteryCharged) == 0 && severity(fault::kBatteryNormal) == 0,
              "hardware back to normal is information");

// The one place here that adds to an event list. An index past the last controller and an ignored
// id are both dropped silently, so callers need not check either.
void log(Machine& m, std::size_t index, std::uint32_t time, std::uint32_t eventId,
         std::initializer_list<std::uint32_t> parameters, const std::string& info, const std::string& arrayName) {
  if (index >= m.controllers.size()) return;
  if (std::find(m.ignoredEvents.begin(), m.ignoredEvents.end(), eventId) != m.ignoredEvents.end()) return;
  Event e;
  e.time = time;
  e.id = eventId;
  std::size_t k = 0;
  // Parameters beyond the event's fixed array are dropped; places not filled keep the value a new
  // Event has.
  for (std::uint32_t p : parameters)
    if (k < e.parameters.size()) e.parameters[k++] = p;
  e.info = info;
  e.arrayName = arrayName;
  auto& list = m.controllers[index].events;
  list.push_back(std::move(e));
  // Trims from the front, where the oldest events are. Normally one goes, but a list that was
  // already too long is cut in one step: 600 events plus this one lose 101.
  if (list.size() > kCapacity) list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - kCapacity));
}

std::string humanSize(std::uint64_t sectors) {
  static const char* const kUnits[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
  double bytes = static_cast<double>(sectors) * 512.0;
  std::size_t unit = 0;
  // Stops at the last unit, so even the largest sector count stays inside kUnits. 976773168
  // sectors are 500107862016 bytes, which three divisions turn into about 500.1 GB.
  while (bytes >= 1000.0 && unit + 1 < sizeof kUnits / sizeof kUnits[0]) {
    bytes /= 1000.0;
    ++unit;
  }
  char text[32];
  // From 100 up, whole numbers are printed, because %.3g would turn 999.9 into "1e+03". Below
  // that, %.3g keeps three digits and drops trailing zeros, so 2.0004 TB reads "2 TB". A single
  // sector is "512 B".
  if (unit == 0 || bytes >= 100.0)
    std::snprintf(text, sizeof text, "%.0f %s", bytes, kUnits[unit]);
  else
    std::snprintf(text, sizeof text, "%.3g %s", bytes, kUnits[unit]);
  return text;
}

// Levels 16, 80 and 96 are the nested ones whose code differs from the usual name; any other
// number is printed as it is.
std::string levelName(std::uint32_t raidLevel) {
  switch (raidLevel) {
    case 16: return "RAID 10";
    case 80: return "RAID 50";
    case 96: return "RAID 60";
    default: return "RAID " + std::to_string(raidLevel);
  }
}

// Reads the task of the drive passed in, so to name a task that has ended, pass the drive as it
// was before. An idle drive gives kLogicalDrive, for which nameOf() has just the general
// "Operation".
std::uint32_t categoryOf(const LogicalDrive& ld) {
  switch (ld.task.kind) {
    case Activity::kRebuild: return kRebuild;
    case Activity::kRedundancyCheck: return kRedundancyCheck;
    case Activity::kSynchronization: return kSynchronization;
    case Activity::kInitialization: return kInitialization;
    case Activity::kMigration:
      return ld.targetRaidMode != ld.raidLevel ? kMigration : kExpansion;
    case Activity::kNone: break;
  }
  return kLogicalDrive;
}

std::string nameOf(std::uint32_t category) {
  switch (category) {
    case kInitialization: return "Initialization";
    case kMediaPatrol: return "Media patrol";
    case kRedundancyCheck: return "Redundancy check";
    case kSynchronization: return "Synchronization";
    case kRebuild: return "Rebuild";
    case kMigration: return "Migration";
    case kExpansion: return "Expansion";
    default: return "Operation";
  }
}

namespace {

std::string drive(const LogicalDrive& ld) { return "logical drive " + std::to_string(ld.number); }

// Appends to `out`, and both lambdas put a comma first unless it is empty, so the caller starts
// with an empty string. A rebuild rate going from 30 to 50 with SMART switched off gives "rebuild
// rate from 30 to 50, SMART off". A setting not compared here changes without an event.
void settingsChanges(const ControllerSettings& a, const ControllerSettings& b, std::string& out) {
  auto number = [&](const char* name, unsigned x, unsigned y) {
    if (x != y)
      out += std::string(out.empty() ? "" : ", ") + name + " from " + std::to_string(x) + " to " + std::to_string(y);
  };
  auto flag = [&](const char* name, bool x, bool y) {
    if (x != y) out += std::string(out.empty() ? "" : ", ") + name + (y ? " on" : " off");
  };
  number("rebuild rate", a.rebuildRate, b.rebuildRate);
  number("synchronization rate", a.synchronizationRate, b.synchronizationRate);
  number("media patrol rate", a.mediaPatrolRate, b.mediaPatrolRate);
  number("initialization rate", a.initializationRate, b.initializationRate);
  number("migration rate", a.migrationRate, b.migrationRate);
  flag("auto rebuild", a.autoRebuild, b.autoRebuild);
  flag("media patrol", a.mediaPatrol, b.mediaPatrol);
  number("SMART poll interval", a.smartCheckPollInterval, b.smartCheckPollInterval);
  flag("SMART", a.smart, b.smart);
  number("enclosure poll interval", a.enclosurePollInterval, b.enclosurePollInterval);
  number("auto rebuild policy", a.autoRebuildPolicy, b.autoRebuildPolicy);
  number("reserved setting", a.reserved49, b.reserved49);
}

// Answers only whether something differs: the event built on it does not say which setting
// changed.
bool driveSettingsDiffer(const PhysicalDrive& a, const PhysicalDrive& b) {
  return a.writeCacheEnabled != b.writeCacheEnabled || a.smartEnabled != b.smartEnabled ||
         a.tcqEnabled != b.tcqEnabled || a.ncqEnabled != b.ncqEnabled || a.transfer3GState != b.transfer3GState ||
         a.transferSpeed != b.transferSpeed;
}

// Limits the extent comparison to these calls; extents that change under any other call give no
// extent events.
bool isExtentCall(Fn fn) {
  return fn == Fn::i2_spareHBAExtent || fn == Fn::i2_addHBAExtentToArray || fn == Fn::i2_freeHBAExtent ||
         fn == Fn::i2_deleteHBAExtent || fn == Fn::i2_splitHBAExtentEx;
}

// The pointer leads into d.extents and is good only while that list is left alone. Null means the
// drive has no extent of that number.
const Extent* extentOf(const PhysicalDrive& d, std::uint16_t number) {
  for (const Extent& e : d.extents)
    if (e.number == number) return &e;
  return nullptr;
}

void physicalDriveChanges(Machine& m, std::size_t ci, const PhysicalDrive& a, const PhysicalDrive& b, Fn fn,
                          std::uint32_t t) {
  // Made only for an event: most calls change nothing of most drives.
  auto name = [&b] { return "Physical drive " + std::to_string(b.number); };
  const std::uint32_t n = b.number;
  if (!a.failed && b.failed) log(m, ci, t, id(kPhysicalDrive, kFailed), {n}, name() + " failed", "");
  // Failed and missing are compared separately, and coming back from either logs the same id,
  // since fault::kDriveBack is id(kPhysicalDrive, kOnline). A drive that leaves both states in one
  // call gets two such events.
  if (a.failed && !b.failed) log(m, ci, t, id(kPhysicalDrive, kOnline), {n}, name() + " online", "");
  if (!a.missing && b.missing) log(m, ci, t, fault::kDriveRemoved, {n}, name() + " removed", "");
  if (a.missing && !b.missing) log(m, ci, t, fault::kDriveBack, {n}, name() + " online", "");
  if (a.locating != b.locating)
    log(m, ci, t, id(kPhysicalDrive, b.locating ? kIdentifyOn : kIdentifyOff), {n},
        name() + (b.locating ? ": identify indicator on" : ": identify indicator off"), "");
  if (driveSettingsDiffer(a, b))
    log(m, ci, t, id(kPhysicalDrive, kObjectSettingsChanged), {n}, name() + " settings changed", "");
  if (fn == Fn::i2_removeHBADiskMDD)
    log(m, ci, t, id(kPhysicalDrive, kMetadataRemoved), {n}, name() + ": array information removed", "");

  if (isExtentCall(fn)) {
    for (const Extent& e : b.extents) {
      const Extent* old = extentOf(a, e.number);
      const std::string what = "Extent " + std::to_string(e.number) + " of physical drive " + std::to_string(n);
      // An extent that is new gets no event of its own; a split is told by the extent that was
      // divided.
      if (old == nullptr) continue;
      // A changed size alone is not enough, as the number of extents must have grown too. Extent 0
      // of 1000 sectors cut into 600 and 400 leaves two extents, so the split is logged for number
      // 0.
      if (old->sectors != e.sectors && b.extents.size() > a.extents.size())
        log(m, ci, t, id(kPhysicalDrive, kExtentSplit), {n, e.number}, what + " split", "");
      // Tested apart from the size, so an extent that was split and also given a new use in one
      // call gets both events.
      if (old->use != e.use) {
        switch (e.use) {
          case ExtentUse::kFree: log(m, ci, t, id(kPhysicalDrive, kExtentFreed), {n, e.number}, what + " freed", ""); break;
          case ExtentUse::kGlobalSpare:
            log(m, ci, t, id(kPhysicalDrive, kGlobalSpare), {n, e.number}, what + " assigned as global spare", "");
            break;
          case ExtentUse::kDedicatedSpare:
            log(m, ci, t, id(kPhysicalDrive, kDedicatedSpare), {n, e.number, static_cast<std::uint32_t>(e.array)},
                what + " assigned as spare of logical drive " + std::to_string(e.array), "");
            break;
          case ExtentUse::kArray:
            log(m, ci, t, id(kPhysicalDrive, kExtentAdded), {n, e.number, static_cast<std::uint32_t>(e.array)},
                what + " added to logical drive " + std::to_string(e.array), "");
            break;
        }
      }
    }
    // Goes through the old list, as deleted extents are no longer in the new one.
    for (const Extent& e : a.extents)
      if (extentOf(b, e.number) == nullptr)
        log(m, ci, t, id(kPhysicalDrive, kExtentDeleted), {n, e.number},
            "Extent " + std::to_string(e.number) + " of physical drive " + std::to_string(n) + " deleted", "");
  }

  const MediaPatrol& p = a.patrol;
  const MediaPatrol& q = b.patrol;
  // A new start time counts only while the patrol runs (state 1), which is how a restart shows
  // when the state stays 1.
  if (p.state != q.state || (q.state == 1 && p.startTime != q.startTime)) {
    std::uint32_t code = kStarted;
    std::string text;
    bool wasActive = p.state == 1 || p.state == 2;
    // Checked first, so going from paused (2) to running (1) is a resume even if the start time
    // moved as well.
    if (q.state == 1 && p.state == 2) {
      code = kResumed, text = "resumed";
    } else if (q.state == 1) {
      code = wasActive ? kRestarted : kStarted, text = wasActive ? "restarted" : "started";
    } else if (q.state == 2 && p.state == 1) {
      code = kPaused, text = "paused";
    } else if (q.state == 3 && wasActive) {
      code = kStopped, text = "stopped";
    }
    // An empty text marks a change with no event here, such as leaving state 1 or 2 for a state
    // other than 1, 2 or 3.
    if (!text.empty())
      log(m, ci, t, id(kMediaPatrol, code), {n}, "Media patrol " + text + " on physical drive " + std::to_string(n), "");
  }
}

void logicalDriveTaskChanges(Machine& m, std::size_t ci, const LogicalDrive* a, const LogicalDrive& b,
                             std::uint32_t t) {
  // Stands in for the old task of a drive just created, when `a` is null. Its kind has to be kNone
  // by default: a different default would lead to *a being used below.
  const BackgroundTask none;
  const BackgroundTask& p = a != nullptr ? a->task : none;
  const BackgroundTask& q = b.task;
  const std::uint32_t n = b.number;
  // Takes the drive as a parameter because a stopped task is described from the old drive and the
  // others from the new one. A migration to level 96 starts as "Migration started on logical drive
  // 2 (to RAID 60)".
  auto say = [&](const LogicalDrive& ld, std::uint32_t code, const std::string& verb, const std::string& more = "") {
    std::uint32_t category = categoryOf(ld);
    std::string text = nameOf(category) + " " + verb + " on " + drive(ld) + more;
    if (category == kMigration && code == kStarted) text += " (to " + levelName(ld.targetRaidMode) + ")";
    log(m, ci, t, id(category, code), {n}, text, ld.name);
  };
  // One kind replacing another gives two events, the old one stopped and then the new one started.
  // There is no completed event here: a task that is gone from the new machine reads as stopped.
  if (p.kind != Activity::kNone && (q.kind != p.kind)) say(*a, kStopped, "stopped");
  if (q.kind == Activity::kNone) return;
  // The members a rebuild writes (on a restart, those it did not write before).
  auto onto = [&](const LogicalDrive* earlier) {
    std::string text;
    for (const Member& mb : b.members) {
      if (!mb.needsRebuild) continue;
      // Drive and extent must both match a member that was already being rebuilt. If drive 3 was
      // being written before and now 3 and 5 are, the text is " onto physical drive 5".
      if (earlier != nullptr && std::any_of(earlier->members.begin(), earlier->members.end(), [&](const Member& o) {
            return o.drive == mb.drive && o.extent == mb.extent && o.needsRebuild;
          }))
        continue;
      text += std::string(text.empty() ? " onto physical drive " : ", ") + std::to_string(mb.drive);
    }
    return text;
  };
  const bool rebuild = q.kind == Activity::kRebuild;
  // Filled only when a rebuild was running before and still is, so `a` is not null when onto()
  // reads it. A text here means a further member has joined.
  const std::string joined = rebuild && p.kind == Activity::kRebuild ? onto(a) : "";
  if (q.kind != p.kind) {
    say(b, kStarted, "started", rebuild ? onto(nullptr) : "");
  } else if (q.startTime != p.startTime || q.percent < p.percent || !joined.empty()) {
    say(b, kRestarted, "restarted", joined);
  } else if (q.paused != p.paused) {
    say(b, q.paused ? kPaused : kResumed, q.paused ? "paused" : "resumed");
  }
}

void logicalDriveChanges(Machine& m, std::size_t ci, const LogicalDrive& a, const LogicalDrive& b, std::uint32_t t) {
  const std::uint32_t n = b.number;
  if (a.state != b.state) {
    // The event tells the state reached, not the one left, so critical to online and offline to
    // online read the same.
    switch (b.state) {
      case ArrayState::kCritical:
        log(m, ci, t, id(kLogicalDrive, kCritical), {n}, "Logical drive " + std::to_string(n) + " critical", b.name);
        break;
      case ArrayState::kOffline:
        log(m, ci, t, id(kLogicalDrive, kOffline), {n}, "Logical drive " + std::to_string(n) + " offline", b.name);
        break;
      case ArrayState::kOnline:
        log(m, ci, t, id(kLogicalDrive, kOnline), {n}, "Logical drive " + std::to_string(n) + " online", b.name);
        break;
    }
  }
  if (a.name != b.name || a.cacheFlags != b.cacheFlags) {
    std::string text = "Logical drive " + std::to_string(n) + " settings changed";
    // The old name goes into the text, as the event itself carries the new one. A change of cache
    // flags alone adds no detail.
    if (a.name != b.name) text += " (renamed from \"" + a.name + "\")";
    log(m, ci, t, id(kLogicalDrive, kObjectSettingsChanged), {n}, text, b.name);
  }
  logicalDriveTaskChanges(m, ci, &a, b, t);
}

}  // namespace

// `before` must be a separate copy taken ahead of the call, since `after` gains events while the
// two are compared. All events carry the same time `t`, so their order in the log is the order of
// the steps here.
void recordChanges(const Machine& before, Machine& after, Fn fn, std::uint32_t t) {
  // Controllers that exist on one side only are not compared.
  std::size_t count = std::min(before.controllers.size(), after.controllers.size());
  for (std::size_t ci = 0; ci < count; ++ci) {
    const Controller& a = before.controllers[ci];
    // Logging only grows the event lists, so references into the drive lists stay valid.
    std::string changes;
    settingsChanges(a.settings, after.controllers[ci].settings, changes);
    if (!changes.empty())
      log(after, ci, t, id(kController, kSettingsChanged), {}, "Controller settings changed: " + changes, "");
    if (a.buzzer != after.controllers[ci].buzzer)
      log(after, ci, t, id(kController, after.controllers[ci].buzzer ? kBuzzerOn : kBuzzerOff), {},
          after.controllers[ci].buzzer ? "Buzzer turned on" : "Buzzer turned off", "");

    for (std::size_t k = 0; k < after.controllers[ci].physicalDrives.size(); ++k) {
      const PhysicalDrive& b = after.controllers[ci].physicalDrives[k];
      // Matched by number, as positions in the list may shift. A drive that is in just one of the
      // machines gives no event; removal is told by its missing flag.
      for (const PhysicalDrive& old : a.physicalDrives)
        if (old.number == b.number) physicalDriveChanges(after, ci, old, b, fn, t);
    }

    // Deletions are logged before creations. A number deleted and used again within one call
    // counts as kept, and is compared as the same drive.
    for (const LogicalDrive& old : a.logicalDrives) {
      bool kept = false;
      for (const LogicalDrive& ld : after.controllers[ci].logicalDrives) kept = kept || ld.number == old.number;
      if (!kept)
        log(after, ci, t, id(kLogicalDrive, kDeleted), {old.number},
            "Logical drive " + std::to_string(old.number) + " deleted", old.name);
    }
    for (std::size_t k = 0; k < after.controllers[ci].logicalDrives.size(); ++k) {
      const LogicalDrive& b = after.controllers[ci].logicalDrives[k];
      const LogicalDrive* old = nullptr;
      for (const LogicalDrive& ld : a.logicalDrives)
        if (ld.number == b.number) old = &ld;
      if (old != nullptr) {
        logicalDriveChanges(after, ci, *old, b, t);
      } else {
        log(after, ci, t, id(kLogicalDrive, kCreated), {b.number},
            "Logical drive " + std::to_string(b.number) + " created (" + levelName(b.raidLevel) + ", " +
                std::to_string(b.members.size()) + " members, " + humanSize(b.sectors) + ")",
            b.name);
        // A new drive may already have a task, so "created" can be followed at once by, say,
        // "Initialization started". The null tells the helper there is no earlier drive.
        logicalDriveTaskChanges(after, ci, nullptr, b, t);
      }
    }
  }
}

}  // namespace vx::events
