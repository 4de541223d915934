/*
 * Turns a parsed JSON document into the machine model, checking types and ranges as it goes.
 * parseMachine walks the document from the top and hands each nested object to its own reader.
 * Those readers rest on small helpers that look up one key, leave the field as it was when the key
 * is absent, and throw MachineError when the value does not fit. A path such as
 * controllers[0].physicalDrives[2].port grows on the way down, so that the message can name the
 * field. Keys that no reader asks for are ignored, and references between objects, such as the
 * drive a member names, are not checked.
 */
#include "vormex/machine_json.h"

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace vx {

using nlohmann::json;

namespace {

// Base 0 lets strtoll choose the base from the prefix: "0x8350" gives 33616, "33616" gives the
// same, and a leading zero means octal, so "010" gives 8.
bool parseNumberText(const std::string& s, bool allowSign, long long& out) {
  if (s.empty()) return false;
  const char* p = s.c_str();
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would otherwise make a good number fail.
  errno = 0;
  if (!allowSign && (s[0] == '-' || s[0] == '+')) return false;
  out = std::strtoll(p, &end, 0);
  // Three separate failures end here: a value outside long long (errno), text without digits (end
  // has not moved), and text after the number, as in "12x" (end is not at the terminator).
  return errno == 0 && end != p && *end == '\0';
}

}  // namespace

// Accepts a JSON integer or a text and brings both to one unsigned value before the single check
// against max. Fractions such as 3.5, booleans and null end in the "expected a number" branch.
std::uint64_t readUnsigned(const json& j, const std::string& where, std::uint64_t max) {
  std::uint64_t v = 0;
  // The unsigned test must come first, because is_number_integer is also true for unsigned values,
  // and those above the int64 maximum would be misread by the signed branch.
  if (j.is_number_unsigned()) {
    v = j.get<std::uint64_t>();
  } else if (j.is_number_integer()) {
    if (j.get<std::int64_t>() < 0) throw MachineError(where + ": must not be negative");
    v = static_cast<std::uint64_t>(j.get<std::int64_t>());
  } else if (j.is_string()) {
    long long parsed = 0;
    // The test for a negative result is still needed with signs refused: strtoll skips leading
    // blanks, so " -5" passes the look at the first character and parses as -5. Text goes through
    // long long and therefore ends at 2^63 - 1, while a JSON number may use all 64 bits.
    if (!parseNumberText(j.get<std::string>(), false, parsed) || parsed < 0)
      throw MachineError(where + ": \"" + j.get<std::string>() + "\" is not a number");
    v = static_cast<std::uint64_t>(parsed);
  } else {
    throw MachineError(where + ": expected a number");
  }
  if (v > max) throw MachineError(where + ": " + std::to_string(v) + " is above " + std::to_string(max));
  return v;
}

// The signed counterpart of readUnsigned. It takes min and max so that optionalNumber can serve
// every signed width with it; max must not be negative, since it is also compared as an unsigned
// value.
std::int64_t readSigned(const json& j, const std::string& where, std::int64_t min, std::int64_t max) {
  std::int64_t v = 0;
  if (j.is_number_integer()) {
    // This has to be compared before the conversion: 2^63 read as int64 would turn negative and
    // could then slip through the range check below.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(max))
      throw MachineError(where + ": out of range");
    v = j.get<std::int64_t>();
  } else if (j.is_string()) {
    long long parsed = 0;
    if (!parseNumberText(j.get<std::string>(), true, parsed))
      throw MachineError(where + ": \"" + j.get<std::string>() + "\" is not a number");
    v = parsed;
  } else {
    throw MachineError(where + ": expected a number");
  }
  if (v < min || v > max) throw MachineError(where + ": " + std::to_string(v) + " is out of range");
  return v;
}

// Takes true or false, and also 0 or 1 as a number or a text, since other values go through
// readUnsigned with a maximum of 1. So "1" means true, while 2 throws.
void optionalBool(const json& obj, const char* key, const std::string& where, bool& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return;
  if (it->is_boolean())
    out = it->get<bool>();
  else
    out = readUnsigned(*it, where + "." + key, 1) != 0;
}

// No conversion from other types takes place: a serial number written as 1234 without quotes
// throws.
void optionalText(const json& obj, const char* key, const std::string& where, std::string& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return;
  if (!it->is_string()) throw MachineError(where + "." + key + ": expected a text");
  out = it->get<std::string>();
}

// A version is given in full or not at all. The parts are stored one by one, so if the third is
// malformed the first two have already replaced the old ones when the exception leaves.
void optionalVersion(const json& obj, const char* key, const std::string& where, Version& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return;
  if (!it->is_array() || it->size() != 4) throw MachineError(where + "." + key + ": expected four numbers");
  for (std::size_t i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint32_t>(readUnsigned((*it)[i], where + "." + key, 0xFFFFFFFFu));
}

void readBattery(const json& j, const std::string& where, Battery& b) {
  // Without this test a battery given as a number or a list would pass unnoticed, because find on
  // a json value that is not an object reports every key as absent.
  if (!j.is_object()) throw MachineError(where + ": expected an object");
  optionalBool(j, "present", where, b.present);
  optionalNumber(j, "state", where, b.state);
  // A narrower limit than the field's type may set, hence the extra check after optionalNumber.
  // 127 passes and 128 throws.
  if (b.state > 127) throw MachineError(where + ".state: above 127");
  optionalNumber(j, "temperature", where, b.temperature);
  optionalNumber(j, "voltage", where, b.voltage);
  optionalNumber(j, "capacity", where, b.capacity);
}

namespace {

// Replaces a whole list. An absent key keeps the entries already in `out`, an empty list removes
// them, and a list with entries never merges with the old ones. If entry 3 is malformed, `out`
// holds entries 0 to 2 when the exception leaves.
template <class T, class Read>
void readList(const json& j, const char* key, const std::string& where, std::size_t max, std::vector<T>& out, Read read) {
  auto it = j.find(key);
  if (it == j.end()) return;
  std::string here = where + "." + key;
  if (!it->is_array()) throw MachineError(here + ": expected a list");
  // The limit is inclusive and tested before the old entries are dropped, so an oversized list
  // leaves `out` untouched. With a maximum of 16, 16 entries pass and 17 throw.
  if (it->size() > max) throw MachineError(here + ": more than " + std::to_string(max) + " entries");
  out.clear();
  for (std::size_t i = 0; i < it->size(); ++i) {
    const json& e = (*it)[i];
    std::string at = here + "[" + std::to_string(i) + "]";
    if (!e.is_object()) throw MachineError(at + ": expected an object");
    // Made anew for each entry, so that a key missing from one entry does not take its value from
    // the entry before.
    T item;
    read(e, at, item);
    out.push_back(std::move(item));
  }
}

// Maps a word to an enum value by exact, case-sensitive comparison. An unknown word and a value
// that is not a text both fall through to the same error, which lists the accepted words.
template <class E>
void optionalChoice(const json& j, const char* key, const std::string& where,
                    std::initializer_list<std::pair<const char*, E>> names, E& out) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if (it->is_string())
    for (const auto& [name, value] : names)
      if (it->get<std::string>() == name) {
        out = value;
        return;
      }
  std::string choices;
  // The separator goes in front of each name but the first, giving for example "online, critical,
  // offline".
  for (const auto& n : names) choices += std::string(choices.empty() ? "" : ", ") + n.first;
  throw MachineError(where + "." + key + ": expected one of " + choices);
}

// The background work a logical drive's task or a running operation does.
void optionalActivity(const json& j, const char* key, const std::string& where, Activity& out) {
  // These spellings are also produced by activityName in machine_writer.cpp. A new activity needs
  // the same word in both places, or a written machine cannot be read back.
  optionalChoice<Activity>(j, key, where,
                           {{"none", Activity::kNone},
                            {"rebuild", Activity::kRebuild},
                            {"redundancyCheck", Activity::kRedundancyCheck},
                            {"synchronization", Activity::kSynchronization},
                            {"migration", Activity::kMigration},
                            {"initialization", Activity::kInitialization}},
                           out);
}

// Reads the object at `key`, when there is one, with `read`.
template <class T, class Read>
void optionalObject(const json& j, const char* key, const std::string& where, T& out, Read read) {
  // Unlike readList, this reads into the object that is already there, so keys missing from the
  // nested object keep their present values.
  auto it = j.find(key);
  if (it == j.end()) return;
  std::string here = where + "." + key;
  if (!it->is_object()) throw MachineError(here + ": expected an object");
  read(*it, here, out);
}

void readExtent(const json& j, const std::string& w, Extent& e) {
  optionalNumber(j, "number", w, e.number);
  optionalNumber(j, "startLba", w, e.startLba);
  optionalNumber(j, "sectors", w, e.sectors);
  optionalChoice<ExtentUse>(j, "use", w,
                            {{"free", ExtentUse::kFree},
                             {"array", ExtentUse::kArray},
                             {"globalSpare", ExtentUse::kGlobalSpare},
                             {"dedicatedSpare", ExtentUse::kDedicatedSpare}},
                            e.use);
  // -1 stands for no array: the extent calls in physical.cpp store it when they free an extent,
  // and the drive record shows it as 0xFFFF.
  optionalNumber(j, "array", w, e.array);
  optionalBool(j, "failed", w, e.failed);
}

// The state is stored as a plain number, checked for its type's range alone. stepPatrol in
// physical.cpp gives the numbers their meaning: 1 running, 2 paused, 3 stopped, 4 finished.
void readPatrol(const json& j, const std::string& w, MediaPatrol& p) {
  optionalNumber(j, "state", w, p.state);
  optionalNumber(j, "progress", w, p.progress);
  optionalNumber(j, "loops", w, p.loops);
  optionalNumber(j, "errors", w, p.errors);
  optionalNumber(j, "watermark", w, p.watermark);
  optionalNumber(j, "startTime", w, p.startTime);
  optionalNumber(j, "lastResumeTime", w, p.lastResumeTime);
}

void readBadSector(const json& j, const std::string& w, BadSector& b) {
  optionalNumber(j, "lba", w, b.lba);
  optionalNumber(j, "count", w, b.count);
  optionalNumber(j, "status", w, b.status);
  optionalNumber(j, "flags", w, b.flags);
}

// Fills one drive, then works out a cylinder count if none was given. That step needs the sectors,
// heads and sectors per track, so it must stay behind the lines that read them.
void readPhysicalDrive(const json& j, const std::string& w, PhysicalDrive& d) {
  optionalNumber(j, "number", w, d.number);
  optionalNumber(j, "port", w, d.port);
  optionalNumber(j, "targetId", w, d.targetId);
  optionalNumber(j, "enclosure", w, d.enclosure);
  optionalNumber(j, "carrier", w, d.carrier);
  optionalText(j, "model", w, d.model);
  optionalText(j, "serialNumber", w, d.serialNumber);
  optionalText(j, "firmware", w, d.firmware);
  optionalNumber(j, "sectors", w, d.sectors);
  optionalNumber(j, "cylinders", w, d.cylinders);
  optionalNumber(j, "heads", w, d.heads);
  optionalNumber(j, "sectorsPerTrack", w, d.sectorsPerTrack);
  optionalNumber(j, "driveType", w, d.driveType);
  optionalBool(j, "writeCacheSupport", w, d.writeCacheSupport);
  optionalBool(j, "writeCacheEnabled", w, d.writeCacheEnabled);
  optionalBool(j, "smartSupport", w, d.smartSupport);
  optionalBool(j, "smartEnabled", w, d.smartEnabled);
  optionalNumber(j, "multiwordDmaSupport", w, d.multiwordDmaSupport);
  optionalNumber(j, "multiwordDmaMode", w, d.multiwordDmaMode);
  optionalNumber(j, "pioMode", w, d.pioMode);
  optionalNumber(j, "ultraDmaSupport", w, d.ultraDmaSupport);
  optionalNumber(j, "ultraDmaMode", w, d.ultraDmaMode);
  optionalBool(j, "transfer3GSupported", w, d.transfer3GSupported);
  optionalBool(j, "transfer3GState", w, d.transfer3GState);
  optionalNumber(j, "transferSpeed", w, d.transferSpeed);
  optionalBool(j, "tcqSupported", w, d.tcqSupported);
  optionalBool(j, "ncqSupported", w, d.ncqSupported);
  optionalBool(j, "tcqEnabled", w, d.tcqEnabled);
  optionalBool(j, "ncqEnabled", w, d.ncqEnabled);
  optionalBool(j, "failed", w, d.failed);
  optionalBool(j, "locating", w, d.locating);
  readList(j, "extents", w, 16, d.extents, readExtent);
  // The two non-zero tests keep the division below from dividing by zero. With no usable geometry
  // the count simply stays 0.
  if (d.cylinders == 0 && d.heads != 0 && d.sectorsPerTrack != 0) {
    // Widened to 64 bits before multiplying, so a large geometry does not overflow. 1000000
    // sectors with 16 heads and 63 sectors per track give 1000000 / 1008 = 992, and the incomplete
    // last cylinder is dropped.
    std::uint64_t c = d.sectors / (std::uint64_t{d.heads} * d.sectorsPerTrack);
    // A huge drive with a tiny geometry is held at the 32-bit maximum; a plain cast would wrap to
    // a small count.
    d.cylinders = c > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(c);
  }
  optionalObject(j, "patrol", w, d.patrol, readPatrol);
  readList(j, "badSectors", w, 64, d.badSectors, readBadSector);
}

// `extent` is matched against an extent's number, not its position in the table (see
// refuseUnlessFitsArray in physical.cpp). Nothing here checks that the drive or the extent exists.
void readMember(const json& j, const std::string& w, Member& m) {
  optionalNumber(j, "drive", w, m.drive);
  optionalNumber(j, "extent", w, m.extent);
}

void readTask(const json& j, const std::string& w, BackgroundTask& t) {
  optionalActivity(j, "kind", w, t.kind);
  optionalBool(j, "paused", w, t.paused);
  optionalNumber(j, "detail", w, t.detail);
  optionalNumber(j, "percent", w, t.percent);
  // Exactly 100 is allowed. As the value is stored before it is tested, a default is covered by
  // the check too.
  if (t.percent > 100) throw MachineError(w + ".percent: above 100");
  optionalNumber(j, "startTime", w, t.startTime);
  optionalNumber(j, "lastResumeTime", w, t.lastResumeTime);
}

void readLogicalDrive(const json& j, const std::string& w, LogicalDrive& d) {
  optionalNumber(j, "number", w, d.number);
  optionalText(j, "name", w, d.name);
  optionalText(j, "serialNumber", w, d.serialNumber);
  optionalNumber(j, "raidLevel", w, d.raidLevel);
  optionalNumber(j, "targetRaidMode", w, d.targetRaidMode);
  optionalChoice<ArrayState>(j, "state", w,
                             {{"online", ArrayState::kOnline},
                              {"critical", ArrayState::kCritical},
                              {"offline", ArrayState::kOffline}},
                             d.state);
  optionalNumber(j, "sectors", w, d.sectors);
  optionalNumber(j, "stripeSize", w, d.stripeSize);
  optionalNumber(j, "sectorSize", w, d.sectorSize);
  optionalNumber(j, "parityCount", w, d.parityCount);
  optionalNumber(j, "subArrayCount", w, d.subArrayCount);
  // An array with more than 28 members is refused as a whole.
  readList(j, "members", w, 28, d.members, readMember);
  optionalNumber(j, "cacheFlags", w, d.cacheFlags);
  optionalObject(j, "task", w, d.task, readTask);
}

void readSensor(const json& j, const std::string& w, Sensor& s) {
  optionalNumber(j, "kind", w, s.kind);
  optionalNumber(j, "reading", w, s.reading);
}

void readEnclosure(const json& j, const std::string& w, Enclosure& e) {
  optionalNumber(j, "number", w, e.number);
  optionalNumber(j, "type", w, e.type);
  optionalNumber(j, "fans", w, e.fans);
  optionalNumber(j, "carriers", w, e.carriers);
  // The two sensor counts are values of their own and are not compared with the length of the
  // sensors list read below.
  optionalNumber(j, "temperatureSensors", w, e.temperatureSensors);
  optionalNumber(j, "voltageSensors", w, e.voltageSensors);
  readList(j, "sensors", w, 6, e.sensors, readSensor);
}

void readEvent(const json& j, const std::string& w, Event& e) {
  optionalNumber(j, "time", w, e.time);
  optionalNumber(j, "id", w, e.id);
  if (auto it = j.find("parameters"); it != j.end()) {
    // The size must be tested before the loop, which writes into the event's own parameter slots
    // by index and would run past the sixth with a longer list.
    if (!it->is_array() || it->size() > 6) throw MachineError(w + ".parameters: expected up to six numbers");
    // Fewer than six numbers fill the front slots: [7, 9] sets slots 0 and 1 and leaves the others
    // as they were.
    for (std::size_t i = 0; i < it->size(); ++i)
      e.parameters[i] = static_cast<std::uint32_t>(readUnsigned((*it)[i], w + ".parameters", 0xFFFFFFFFu));
  }
  optionalText(j, "info", w, e.info);
  optionalText(j, "arrayName", w, e.arrayName);
}

void readSettings(const json& j, const std::string& w, ControllerSettings& s) {
  optionalNumber(j, "rebuildRate", w, s.rebuildRate);
  optionalNumber(j, "synchronizationRate", w, s.synchronizationRate);
  optionalNumber(j, "mediaPatrolRate", w, s.mediaPatrolRate);
  optionalNumber(j, "reserved49", w, s.reserved49);
  optionalNumber(j, "initializationRate", w, s.initializationRate);
  optionalNumber(j, "migrationRate", w, s.migrationRate);
  optionalBool(j, "autoRebuild", w, s.autoRebuild);
  optionalBool(j, "mediaPatrol", w, s.mediaPatrol);
  optionalNumber(j, "smartCheckPollInterval", w, s.smartCheckPollInterval);
  optionalBool(j, "smart", w, s.smart);
  optionalNumber(j, "enclosurePollInterval", w, s.enclosurePollInterval);
  optionalNumber(j, "autoRebuildPolicy", w, s.autoRebuildPolicy);
}

void readOperation(const json& j, const std::string& w, Operation& o) {
  optionalChoice<OperationTarget>(j, "target", w,
                                  {{"logicalDrive", OperationTarget::kLogicalDrive},
                                   {"mediaPatrol", OperationTarget::kMediaPatrol}},
                                  o.target);
  optionalNumber(j, "controller", w, o.controller);
  optionalNumber(j, "object", w, o.object);
  optionalActivity(j, "kind", w, o.kind);
  optionalNumber(j, "startTime", w, o.startTime);
  optionalNumber(j, "done", w, o.done);
  // `done` has its own scale up to and including 1000000. `percent` is a separate field and is not
  // derived from it here.
  if (o.done > 1000000) throw MachineError(w + ".done: above 1000000");
  optionalNumber(j, "checkpoint", w, o.checkpoint);
  optionalNumber(j, "rate", w, o.rate);
  optionalNumber(j, "percent", w, o.percent);
  optionalBool(j, "paused", w, o.paused);
}

}  // namespace

// Reads into the controller it is given, so absent keys keep their values. An exception can leave
// it half changed; a caller that needs all or nothing should read into a copy.
void readController(const json& j, const std::string& where, Controller& c) {
  if (!j.is_object()) throw MachineError(where + ": expected an object");
  const std::string& w = where;
  optionalNumber(j, "deviceId", w, c.deviceId);
  optionalNumber(j, "subsystemId", w, c.subsystemId);
  optionalNumber(j, "slot", w, c.slot);
  optionalText(j, "serialNumber", w, c.serialNumber);
  optionalVersion(j, "driverVersion", w, c.driverVersion);
  optionalVersion(j, "biosVersion", w, c.biosVersion);
  optionalVersion(j, "firmwareVersion", w, c.firmwareVersion);
  optionalNumber(j, "memoryType", w, c.memoryType);
  optionalNumber(j, "memoryEccType", w, c.memoryEccType);
  optionalNumber(j, "memorySpeed", w, c.memorySpeed);
  optionalNumber(j, "memorySize", w, c.memorySize);
  optionalNumber(j, "maxLogicalDrives", w, c.maxLogicalDrives);
  optionalNumber(j, "maxPhysicalDrives", w, c.maxPhysicalDrives);
  optionalNumber(j, "enclosureSlots", w, c.enclosureSlots);
  optionalNumber(j, "maxExtentsPerDisk", w, c.maxExtentsPerDisk);
  optionalNumber(j, "portCount", w, c.portCount);
  optionalObject(j, "settings", w, c.settings, readSettings);
  optionalBool(j, "buzzer", w, c.buzzer);
  optionalNumber(j, "transferSpeedTX", w, c.transferSpeedTX);
  // Calls readBattery directly, not through optionalObject, because readBattery makes its own
  // check for an object and throws with the same path.
  if (auto it = j.find("battery"); it != j.end()) readBattery(*it, w + ".battery", c.battery);
  readList(j, "physicalDrives", w, 256, c.physicalDrives, readPhysicalDrive);
  readList(j, "logicalDrives", w, 256, c.logicalDrives, readLogicalDrive);
  readList(j, "enclosures", w, 256, c.enclosures, readEnclosure);
  readList(j, "events", w, 1000, c.events, readEvent);
}

// Builds a new Machine and returns it at the very end, so a malformed description never yields a
// partial one. `failures` is changed in place: an error before the failures section leaves the old
// rules alone, while one inside it leaves the rules read so far.
Machine parseMachine(const json& doc, std::vector<FailRule>& failures) {
  if (!doc.is_object()) throw MachineError("expected an object at the top");
  Machine m;
  auto ctrls = doc.find("controllers");
  if (ctrls != doc.end()) {
    if (!ctrls->is_array()) throw MachineError("controllers: expected a list");
    // The library's calls name a controller with a 16-bit number, and this keeps the list within
    // that range.
    if (ctrls->size() > 0xFFFF) throw MachineError("controllers: more than 65535");
    for (std::size_t i = 0; i < ctrls->size(); ++i) {
      Controller c;
      readController((*ctrls)[i], "controllers[" + std::to_string(i) + "]", c);
      m.controllers.push_back(std::move(c));
    }
  }
  if (auto it = doc.find("ignoredEvents"); it != doc.end()) {
    if (!it->is_array() || it->size() > 256) throw MachineError("ignoredEvents: expected up to 256 numbers");
    for (const json& id : *it)
      m.ignoredEvents.push_back(static_cast<std::uint32_t>(readUnsigned(id, "ignoredEvents", 0xFFFFFFFFu)));
  }
  if (auto it = doc.find("ports"); it != doc.end()) {
    if (!it->is_array()) throw MachineError("ports: expected a list");
    for (std::size_t i = 0; i < it->size(); ++i) {
      const json& p = (*it)[i];
      std::string w = "ports[" + std::to_string(i) + "]";
      if (!p.is_object()) throw MachineError(w + ": expected an object");
      // The 8-bit type is what bounds the index: optionalNumber refuses a port above 255 before it
      // reaches the arrays below. An entry without a port key applies to port 0.
      std::uint8_t port = 0;
      optionalNumber(p, "port", w, port);
      // Must follow the reading of `port`, which selects the slot. When two entries name the same
      // port, the later one overrides just the keys it has.
      optionalNumber(p, "alpe", w, m.portAlpe[port]);
      optionalNumber(p, "hotPlug", w, m.portHotPlug[port]);
    }
  }
  optionalNumber(doc, "operationSpeed", "machine", m.operationSpeed);
  optionalNumber(doc, "clockOffset", "machine", m.clockOffset);
  readList(doc, "operations", "machine", 4096, m.operations, readOperation);
  // Cleared even when the document has no failures key, so rules from an earlier description do
  // not live on.
  failures.clear();
  auto fails = doc.find("failures");
  if (fails != doc.end()) {
    if (!fails->is_array()) throw MachineError("failures: expected a list");
    for (std::size_t i = 0; i < fails->size(); ++i) {
      const json& f = (*fails)[i];
      std::string where = "failures[" + std::to_string(i) + "]";
      if (!f.is_object()) throw MachineError(where + ": expected an object");
      std::string name;
      optionalText(f, "function", where, name);
      auto fn = functionByName(name);
      if (!fn) throw MachineError(where + ".function: unknown function \"" + name + "\"");
      // Status starts at 0 so that a missing key can be noticed below. Controller and object stay
      // -1 unless the entry names them.
      FailRule rule{*fn, 0, -1, -1};
      optionalNumber(f, "status", where, rule.status);
      // 0 is the success status, as the callers' `if (status) return` pattern shows, so such a
      // rule would describe no failure. A missing key and an explicit 0 both end here.
      if (rule.status == 0) throw MachineError(where + ".status: a failure needs a non-zero status");
      optionalNumber(f, "controller", where, rule.controller);
      optionalNumber(f, "object", where, rule.object);
      failures.push_back(rule);
    }
  }
  return m;
}

}  // namespace vx
