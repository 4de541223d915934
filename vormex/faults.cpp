/*
 * Carries fault commands out on the machine model and answers, call by call, whether a fault
 * should fail or delay it. run looks the objects up through locate, changes their state and logs
 * events, while schedule keeps a checked command as text in m.faults, in time order, for fireOne
 * to parse and run later. Call rules and slow drives are left in the machine as lists; callRule
 * and latency only read them. Entries marked relative hold an offset until anchor turns it into a
 * time.
 */
#include "vormex/faults.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <chrono>
#include <thread>
#include <utility>

#include "vormex/events.h"
#include "vormex/progress.h"
#include "vormex/redundancy.h"

namespace vx::faults {

namespace {

namespace fe = events::fault;

// Thresholds a controller reports against.
constexpr std::int32_t kFanSlowRpm = 2000;
constexpr std::int32_t kTemperatureHigh = 50;      // degrees Celsius, enclosure sensors
constexpr std::int32_t kTemperatureCritical = 60;
constexpr std::int32_t kBatteryHot = 40;           // degrees Celsius
constexpr std::int32_t kBatteryLowMv = 3600;
constexpr std::int32_t kBatteryHighMv = 4300;
constexpr std::uint16_t kKelvinTenths = 2731;      // 0 degrees Celsius in tenths of a kelvin

// Battery state codes of the battery record.
constexpr std::uint8_t kBatteryReady = 0;
constexpr std::uint8_t kBatteryCharging = 1;
constexpr std::uint8_t kBatteryDischarging = 2;
// A missing unit has no code: battery clears its present flag instead and leaves the state as it
// was.
constexpr std::uint8_t kBatteryFailedState = 3;

std::string str(std::uint32_t v) { return std::to_string(v); }

std::string volts(std::int64_t millivolts) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f V", static_cast<double>(millivolts) / 1000.0);
  return text;
}

// A kind other than 2 and 3 counts as 12 V here and in railNominal, which holds as parseFault sets
// only 2, 3 or 4.
const char* railName(std::uint16_t kind) { return kind == 2 ? "3.3 V" : kind == 3 ? "5 V" : "12 V"; }
std::int32_t railNominal(std::uint16_t kind) { return kind == 2 ? 3300 : kind == 3 ? 5000 : 12000; }

std::string smartName(std::uint16_t attribute) {
  switch (attribute) {
    case 5: return "reallocated sectors";
    case 187: return "uncorrectable errors";
    case 194: return "temperature";
    case 197: return "pending sectors";
    case 198: return "offline uncorrectable sectors";
    default: return "attribute " + std::to_string(attribute);
  }
}

// The `ordinal`-th sensor of `kind`, counted as the enclosure reader counts them.
Sensor* sensorOf(Enclosure& e, std::uint8_t kind, std::uint16_t ordinal) {
  std::uint16_t seen = 0;
  // seen grows only on sensors of the right kind, as && skips it for others: with kinds 1, 5, 1,
  // ordinal 1 of kind 1 is the third sensor.
  for (Sensor& s : e.sensors)
    if (s.kind == kind && seen++ == ordinal) return &s;
  return nullptr;
}

// Borrowed pointers into the machine. d is set for the drive faults and e for the enclosure faults
// alone; both are null for battery and call faults.
struct Where {
  Controller* c = nullptr;
  std::size_t index = 0;
  PhysicalDrive* d = nullptr;
  Enclosure* e = nullptr;
};

// Checks from the outside in: controller, then drive or enclosure, then sensor. After kOk, run
// dereferences these pointers and the result of sensorOf without testing them, so a new fault kind
// must be added here too if it names an object.
i2_status locate(Machine& m, const FaultCommand& f, Where& w, std::string& error) {
  w.c = m.controller(f.controller);
  if (w.c == nullptr) {
    error = "no controller " + str(f.controller);
    return status::kNoController;
  }
  w.index = f.controller;
  switch (f.kind) {
    case FaultKind::kFailDrive:
    case FaultKind::kReplaceDrive:
    case FaultKind::kPullDrive:
    case FaultKind::kSmartFail:
    case FaultKind::kMediumError:
    case FaultKind::kSlowDrive:
    case FaultKind::kInsertDrive:
      // A pulled drive is there to be put back, and nothing else.
      w.d = f.kind == FaultKind::kInsertDrive ? w.c->anyPhysicalDrive(f.drive) : w.c->physicalDrive(f.drive);
      if (w.d == nullptr) {
        error = "no physical drive " + str(f.drive) + " on controller " + str(f.controller);
        return status::kNoObject;
      }
      break;
    case FaultKind::kFan:
    case FaultKind::kTemperature:
    case FaultKind::kVoltage: {
      w.e = w.c->enclosure(f.drive);
      if (w.e == nullptr) {
        error = "no enclosure " + str(f.drive) + " on controller " + str(f.controller);
        return status::kNoObject;
      }
      // Fans are sensor kind 1 and temperatures kind 5, while a voltage fault already carries its
      // kind, 2 to 4, in index. That leaves no ordinal for a rail, so the first sensor of its kind
      // is used.
      std::uint8_t kind = f.kind == FaultKind::kFan ? 1 : f.kind == FaultKind::kTemperature ? 5 : static_cast<std::uint8_t>(f.index);
      std::uint16_t ordinal = f.kind == FaultKind::kVoltage ? 0 : f.index;
      if (sensorOf(*w.e, kind, ordinal) == nullptr) {
        error = "enclosure " + str(f.drive) + " has no " +
                (f.kind == FaultKind::kFan ? "fan " + str(ordinal)
                 : f.kind == FaultKind::kTemperature ? "temperature sensor " + str(ordinal)
                                                     : std::string(railName(f.index)) + " rail");
        return status::kNoObject;
      }
      break;
    }
    default:
      break;
  }
  return status::kOk;
}

i2_status refuse(std::string& error, const std::string& why) {
  error = why;
  return status::kInvalidState;
}

std::string driveName(const PhysicalDrive& d) { return "physical drive " + str(d.number); }

// Marks the drive's extents along with the drive, and moves a patrol in state 1 or 2 to 3.
// membersChanged comes last because it gets only the controller, the drive number and the time,
// and so has to find the new flags already set.
void failDrive(Controller& c, PhysicalDrive& d, std::uint32_t t) {
  d.failed = true;
  for (Extent& e : d.extents) e.failed = true;
  if (d.patrol.state == 1 || d.patrol.state == 2) d.patrol.state = 3;
  d.locating = false;
  membersChanged(c, d.number, t);
}

// The class of a reading: 0 normal, 1 a warning, 2 an error.
int fanClass(std::int32_t rpm) { return rpm <= 0 ? 2 : rpm < kFanSlowRpm ? 1 : 0; }
int temperatureClass(std::int32_t c) { return c >= kTemperatureCritical ? 2 : c >= kTemperatureHigh ? 1 : 0; }
// A tenth either way is allowed, ends included: the 3.3 V rail is good from 2970 to 3630 mV. There
// is no warning class, so the result is 0 or 2.
int railClass(std::uint16_t kind, std::int32_t mv) {
  std::int32_t nominal = railNominal(kind);
  return mv < nominal - nominal / 10 || mv > nominal + nominal / 10 ? 2 : 0;
}

// Each word but "missing" also puts the unit back. The final else takes whatever is left, which is
// "failed" because parseFault admits only five words.
i2_status battery(Machine& m, Where& w, const FaultCommand& f, std::uint32_t t, std::string& error) {
  Battery& b = w.c->battery;
  const std::string& s = f.text;
  if (s == "missing") {
    if (!b.present) return refuse(error, "the battery backup unit of controller " + str(f.controller) + " is missing already");
    b.present = false;
    events::log(m, w.index, t, fe::kBatteryMissing, {0}, "Battery backup unit not detected", "");
    return status::kOk;
  }
  const bool back = !b.present;
  b.present = true;
  if (s == "ready") {
    b.state = kBatteryReady;
    events::log(m, w.index, t, fe::kBatteryCharged, {0, 100}, "Battery backup unit fully charged", "");
  } else if (s == "charging") {
    b.state = kBatteryCharging;
    events::log(m, w.index, t, fe::kBatteryCharging, {0, 0},
                back ? "Battery backup unit detected, charging started" : "Battery backup unit charging", "");
  } else if (s == "discharging") {
    b.state = kBatteryDischarging;
    events::log(m, w.index, t, fe::kBatteryWarning, {0, 0}, "Battery backup unit discharging", "");
  } else {
    b.state = kBatteryFailedState;
    events::log(m, w.index, t, fe::kBatteryFailed, {0}, "Battery backup unit failed", "");
  }
  return status::kOk;
}

// Drops fail-calls and controller-offline rules alike, as both live in one list; so
// controller-online also ends single failures.
void removeCallRules(Machine& m, std::uint16_t controller) {
  m.callRules.erase(std::remove_if(m.callRules.begin(), m.callRules.end(),
                                   [&](const CallRule& r) { return r.controller == controller; }),
                    m.callRules.end());
}

}  // namespace

// Confirms only that the objects exist. Failing a drive that has failed already passes here and is
// refused by run; its state may have changed by the time a scheduled command fires.
i2_status check(Machine& m, const FaultCommand& f, std::string& error) {
  Where w;
  return locate(m, f, w, error);
}

i2_status run(Machine& m, const FaultCommand& f, std::uint32_t t, std::string& error) {
  Where w;
  if (i2_status s = locate(m, f, w, error); s != status::kOk) return s;
  Controller& c = *w.c;
  const std::size_t ci = w.index;
  switch (f.kind) {
    case FaultKind::kFailDrive:
      if (w.d->failed) return refuse(error, driveName(*w.d) + " has failed already");
      failDrive(c, *w.d, t);
      return status::kOk;
    case FaultKind::kReplaceDrive: {
      PhysicalDrive& d = *w.d;
      if (!d.failed) return refuse(error, driveName(d) + " has not failed");
      // Clears what belonged to the old disk: its failure, SMART trip, patrol and sector lists.
      // The extents stay, so the arrays keep their places on the new one.
      d.failed = false;
      d.smartTripped = false;
      for (Extent& e : d.extents) e.failed = false;
      d.patrol = MediaPatrol{};
      d.badSectors.clear();
      d.mediumErrors.clear();
      // The new drive holds none of its arrays' data.
      for (LogicalDrive& ld : c.logicalDrives)
        for (Member& mb : ld.members)
          if (mb.drive == d.number) mb.needsRebuild = true;
      membersChanged(c, d.number, t);
      return status::kOk;
    }
    case FaultKind::kPullDrive: {
      PhysicalDrive& d = *w.d;
      // The drive is only marked, not erased, so its extents and members remain and insert-drive
      // can find it again.
      d.missing = true;
      d.locating = false;
      if (d.patrol.state == 1 || d.patrol.state == 2) d.patrol.state = 3;
      // Slow entries are keyed by drive number; one left behind would slow the drive again after
      // it is put back.
      m.slowDrives.erase(std::remove_if(m.slowDrives.begin(), m.slowDrives.end(),
                                        [&](const SlowDrive& s) { return s.controller == f.controller && s.drive == d.number; }),
                         m.slowDrives.end());
      membersChanged(c, d.number, t);
      return status::kOk;
    }
    case FaultKind::kInsertDrive: {
      PhysicalDrive& d = *w.d;
      if (!d.missing) return refuse(error, driveName(d) + " is in its slot");
      // Only missing is cleared, so a drive that had failed before it was pulled comes back
      // failed.
      d.missing = false;
      // An array that ran on without the drive wrote what it does not hold.
      for (LogicalDrive& ld : c.logicalDrives)
        if (ld.state != ArrayState::kOffline)
          for (Member& mb : ld.members)
            if (mb.drive == d.number) mb.needsRebuild = true;
      membersChanged(c, d.number, t);
      return status::kOk;
    }
    case FaultKind::kSmartFail: {
      PhysicalDrive& d = *w.d;
      d.smartTripped = true;
      events::log(m, ci, t, fe::kSmartTripped, {d.number, f.index, static_cast<std::uint32_t>(f.number)},
                  "SMART threshold exceeded on physical drive " + str(d.number) + ": " + smartName(f.index), "");
      return status::kOk;
    }
    case FaultKind::kMediumError: {
      PhysicalDrive& d = *w.d;
      const auto lba = static_cast<std::uint64_t>(f.number);
      if (lba >= d.sectors)
        return refuse(error, "LBA " + std::to_string(lba) + " is beyond the " + std::to_string(d.sectors) +
                                 " sectors of " + driveName(d));
      if (d.mediumErrors.size() >= 64) return refuse(error, driveName(d) + " has 64 unread medium errors already");
      BadSector b;
      b.lba = lba;
      b.count = static_cast<std::uint16_t>(f.count);
      b.status = 1;
      // Keeps the list sorted by address. An equal address goes behind those already there: 20 put
      // into 10, 20, 30 lands just before 30.
      auto at = std::find_if(d.mediumErrors.begin(), d.mediumErrors.end(), [&](const BadSector& x) { return x.lba > lba; });
      d.mediumErrors.insert(at, b);
      return status::kOk;
    }
    case FaultKind::kSlowDrive: {
      PhysicalDrive& d = *w.d;
      auto it = std::find_if(m.slowDrives.begin(), m.slowDrives.end(),
                             [&](const SlowDrive& s) { return s.controller == f.controller && s.drive == d.number; });
      const bool was = it != m.slowDrives.end();
      // Zero milliseconds ends the slowness rather than storing an entry of 0. A drive that was
      // not slow gives success with no event.
      if (f.number == 0) {
        if (!was) return status::kOk;
        m.slowDrives.erase(it);
        events::log(m, ci, t, fe::kDriveInTime, {d.number}, "Physical drive " + str(d.number) + " answers in time again", "");
        return status::kOk;
      }
      if (was)
        it->milliseconds = static_cast<std::uint32_t>(f.number);
      else
        m.slowDrives.push_back({f.controller, d.number, static_cast<std::uint32_t>(f.number)});
      events::log(m, ci, t, fe::kDriveSlow, {d.number, static_cast<std::uint32_t>(f.number)},
                  "Physical drive " + str(d.number) + " answers slowly: " + std::to_string(f.number) + " ms a command", "");
      return status::kOk;
    }
    case FaultKind::kBattery:
      return battery(m, w, f, t, error);
    case FaultKind::kBatteryTemperature: {
      Battery& b = c.battery;
      if (!b.present) return refuse(error, "controller " + str(f.controller) + " has no battery backup unit");
      // Taken from the stored tenths of a kelvin before they are overwritten: 3131 gives (3131 -
      // 2731) / 10 = 40.
      const std::int32_t before = (static_cast<std::int32_t>(b.temperature) - kKelvinTenths) / 10;
      b.temperature = static_cast<std::uint16_t>(f.number * 10 + kKelvinTenths);
      const auto now = static_cast<std::int32_t>(f.number);
      // Logs only when the limit is crossed: 39 to 41 warns, 41 to 45 is silent and 45 to 39
      // reports normal.
      if (now >= kBatteryHot && before < kBatteryHot)
        events::log(m, ci, t, fe::kBatteryWarning, {0, static_cast<std::uint32_t>(now)},
                    "Battery backup unit temperature high: " + std::to_string(now) + " C", "");
      else if (now < kBatteryHot && before >= kBatteryHot)
        events::log(m, ci, t, fe::kBatteryNormal, {0, static_cast<std::uint32_t>(now)},
                    "Battery backup unit temperature normal: " + std::to_string(now) + " C", "");
      return status::kOk;
    }
    case FaultKind::kBatteryVoltage: {
      Battery& b = c.battery;
      if (!b.present) return refuse(error, "controller " + str(f.controller) + " has no battery backup unit");
      auto out = [](std::int64_t mv) { return mv < kBatteryLowMv || mv > kBatteryHighMv; };
      const bool was = out(b.voltage);
      b.voltage = static_cast<std::uint16_t>(f.number);
      if (out(f.number) && !was)
        events::log(m, ci, t, fe::kBatteryVoltage, {0, b.voltage},
                    "Battery backup unit voltage out of range: " + volts(f.number), "");
      else if (!out(f.number) && was)
        events::log(m, ci, t, fe::kBatteryNormal, {0, b.voltage}, "Battery backup unit voltage normal: " + volts(f.number), "");
      return status::kOk;
    }
    case FaultKind::kFan: {
      Sensor& s = *sensorOf(*w.e, 1, f.index);
      // The event follows the class, not the speed: from 2500 to 1500 rpm logs a slow fan, on to
      // 1200 nothing, and 0 a stopped one.
      const int before = fanClass(s.reading), after = fanClass(static_cast<std::int32_t>(f.number));
      s.reading = static_cast<std::int32_t>(f.number);
      if (before == after) return status::kOk;
      const std::string fan = "Enclosure " + str(w.e->number) + " fan " + str(f.index);
      const std::initializer_list<std::uint32_t> p = {w.e->number, f.index, static_cast<std::uint32_t>(f.number)};
      if (after == 2)
        events::log(m, ci, t, fe::kFanStopped, p, fan + " stopped", "");
      else if (after == 1)
        events::log(m, ci, t, fe::kFanSlow, p, fan + " below " + std::to_string(kFanSlowRpm) + " rpm", "");
      else
        events::log(m, ci, t, fe::kFanNormal, p, fan + " back to normal speed", "");
      return status::kOk;
    }
    case FaultKind::kTemperature: {
      Sensor& s = *sensorOf(*w.e, 5, f.index);
      const auto now = static_cast<std::int32_t>(f.number);
      // Falling can log too: from 62 to 55 the class drops from 2 to 1 and the event says high,
      // not normal.
      const int before = temperatureClass(s.reading), after = temperatureClass(now);
      s.reading = now;
      if (before == after) return status::kOk;
      const std::string what = "Enclosure " + str(w.e->number) + " temperature sensor " + str(f.index);
      const std::initializer_list<std::uint32_t> p = {w.e->number, f.index, static_cast<std::uint32_t>(now)};
      const std::string degrees = ": " + std::to_string(now) + " C";
      if (after == 2)
        events::log(m, ci, t, fe::kTemperatureCritical, p, what + " critical" + degrees, "");
      else if (after == 1)
        events::log(m, ci, t, fe::kTemperatureHigh, p, what + " high" + degrees, "");
      else
        events::log(m, ci, t, fe::kTemperatureNormal, p, what + " normal" + degrees, "");
      return status::kOk;
    }
    case FaultKind::kVoltage: {
      Sensor& s = *sensorOf(*w.e, static_cast<std::uint8_t>(f.index), 0);
      const auto mv = static_cast<std::int32_t>(f.number);
      const int before = railClass(f.index, s.reading), after = railClass(f.index, mv);
      s.reading = mv;
      if (before == after) return status::kOk;
      const std::string what = "Enclosure " + str(w.e->number) + " " + railName(f.index) + " rail";
      const std::initializer_list<std::uint32_t> p = {w.e->number, f.index, static_cast<std::uint32_t>(mv)};
      if (after == 2)
        events::log(m, ci, t, fe::kVoltageOut, p, what + " out of range: " + volts(mv), "");
      else
        events::log(m, ci, t, fe::kVoltageNormal, p, what + " normal: " + volts(mv), "");
      return status::kOk;
    }
    case FaultKind::kControllerOffline:
    case FaultKind::kFailCalls: {
      CallRule r;
      r.controller = f.controller;
      r.functions = f.text;
      r.object = f.object;
      r.status = f.status;
      // callRule takes the first match, so older rules must go or they would answer before this
      // one. A fail-calls rule added afterwards comes behind it and has no effect until the rules
      // are cleared.
      if (f.kind == FaultKind::kControllerOffline) removeCallRules(m, f.controller);
      if (m.callRules.size() >= 256) return refuse(error, "256 call rules are in force already");
      m.callRules.push_back(std::move(r));
      return status::kOk;
    }
    case FaultKind::kClearCalls:
      removeCallRules(m, f.controller);
      return status::kOk;
  }
  // Reached only by a kind outside the enumeration, as each case returns.
  return status::kBadArgument;
}

// Parses and checks at once, so a misspelt command or unknown drive is reported to the caller now;
// fireOne returns nothing. The text is stored, not the parsed form, and is parsed again when it
// fires.
i2_status schedule(Machine& m, const std::string& command, std::int64_t when, std::string& error) {
  FaultCommand f;
  if (!parseFault(command, f, error)) return status::kBadArgument;
  if (i2_status s = check(m, f, error); s != status::kOk) return s;
  if (m.faults.size() >= 4096) {
    error = "4096 faults are waiting already";
    return status::kInvalidState;
  }
  ScheduledFault sf;
  sf.time = when;
  sf.command = command;
  // In time order; faults of one moment in the order they were given.
  auto at = std::find_if(m.faults.begin(), m.faults.end(), [&](const ScheduledFault& x) { return x.time > when; });
  m.faults.insert(at, std::move(sf));
  return status::kOk;
}

void anchor(Machine& m, std::int64_t now) {
  for (ScheduledFault& f : m.faults)
    if (f.relative) {
      f.time = now + f.time;
      // With the mark cleared, a second call leaves converted entries alone.
      f.relative = false;
    }
  // Offsets and absolute times may be mixed, so adding now can break the order: with now 1000, the
  // entries 50 (relative) and 900 become 1050 and 900 and must swap. Equal times keep their order.
  std::stable_sort(m.faults.begin(), m.faults.end(),
                   [](const ScheduledFault& a, const ScheduledFault& b) { return a.time < b.time; });
}

// Failures stay silent: text that does not parse is dropped, and recordChanges is called only if
// run succeeds.
void fireOne(Machine& m, const ScheduledFault& f) {
  FaultCommand command;
  std::string error;
  if (!parseFault(f.command, command, error)) return;
  // The machine before, without its event logs (they only grow).
  std::vector<std::vector<Event>> logs(m.controllers.size());
  for (std::size_t i = 0; i < logs.size(); ++i) logs[i].swap(m.controllers[i].events);
  Machine before = m;
  // The logs go back before run, which appends to them. Swapping them out and in means the copy
  // above is made with empty logs and does not duplicate them.
  for (std::size_t i = 0; i < logs.size(); ++i) logs[i].swap(m.controllers[i].events);
  // Scheduled times are divided by 1000 for the event time, so 2500 gives 2; zero and negative
  // times give 0.
  const std::uint32_t t = f.time <= 0 ? 0 : static_cast<std::uint32_t>(f.time / 1000);
  // A fault that no longer fits the machine (its drive failed already, say) does nothing.
  if (run(m, command, t, error) == status::kOk) events::recordChanges(before, m, Fn::i2_initialize, t);
}

namespace {

enum class Scope : std::uint8_t { kNone, kDrive, kArray };

// What the object of each function is: a physical drive, a logical drive, or neither.
const std::array<Scope, kFunctionCount>& scopes() {
  // Built once, on first use, from the function names. Entries start as kNone, so a function whose
  // name holds none of these parts is not delayed.
  static const std::array<Scope, kFunctionCount> table = [] {
    std::array<Scope, kFunctionCount> out{};
    for (std::size_t i = 0; i < kFunctionCount; ++i) {
      std::string_view n = functionName(static_cast<Fn>(i));
      auto has = [&](std::string_view part) { return n.find(part) != std::string_view::npos; };
      // Tested first, so a name holding parts from both lists counts as an array function.
      if (has("LogDrv") || has("Rebuild") || has("RedundancyCheck") || has("Migration") || has("DiskArray") ||
          has("migrateHBAArray"))
        out[i] = Scope::kArray;
      else if (has("PhyDrv") || has("MediaPatrol") || has("HBABSL") || has("DiskMDD") || has("Extent"))
        out[i] = Scope::kDrive;
    }
    return out;
  }();
  return table;
}

}  // namespace

// Gives the status a fault imposes on a call, or kOk if no rule fits. A negative controller
// matches no rule, a rule with a negative object covers all objects, and the oldest fitting rule
// decides.
i2_status callRule(const Machine& m, Fn fn, std::int32_t controller, std::int32_t object) {
  if (controller < 0) return status::kOk;
  const char* name = functionName(fn);
  for (const CallRule& r : m.callRules)
    if (r.controller == controller && (r.object < 0 || r.object == object) && globMatch(r.functions, name))
      return r.status;
  return status::kOk;
}

// An array function is slowed by its member drives, and the delay is the longest one, not the sum:
// members at 200 and 500 ms give 500.
std::uint32_t latency(const Machine& m, Fn fn, std::int32_t controller, std::int32_t object) {
  if (controller < 0 || object < 0) return 0;
  const Scope scope = scopes()[static_cast<std::size_t>(fn)];
  if (scope == Scope::kNone) return 0;
  std::uint32_t most = 0;
  for (const SlowDrive& s : m.slowDrives) {
    if (s.controller != controller) continue;
    if (scope == Scope::kDrive) {
      if (s.drive == object) most = std::max(most, s.milliseconds);
      continue;
    }
    if (static_cast<std::size_t>(controller) >= m.controllers.size()) continue;
    for (const LogicalDrive& ld : m.controllers[static_cast<std::size_t>(controller)].logicalDrives)
      if (ld.number == static_cast<std::uint32_t>(object))
        for (const Member& mb : ld.members)
          if (mb.drive == s.drive) most = std::max(most, s.milliseconds);
  }
  return most;
}

}  // namespace vx::faults

namespace vx::detail {
// Blocks the calling thread alone, for at least the time given.
void wait(std::uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
}  // namespace vx::detail
