#include "vormex/machine_json.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <utility>

#include "raidlib/records.h"
#include "vormex/fault_command.h"
#include "vormex/names.h"
#include "vormex/redundancy.h"

namespace vx {

using nlohmann::json;

namespace {

// Builds the document like nlohmann's own parser, but keeps the parse
// error's message instead of throwing it.
class QuietDomParser : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  QuietDomParser(json& out, std::string& error)
      : nlohmann::detail::json_sax_dom_parser<json>(out, false), error_(error) {}
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& ex) {
    error_ = ex.what();
    // "[json.exception.parse_error.101] parse error at line 1, ..." reads
    // better without its tag.
    if (auto tag = error_.find("] "); error_.rfind("[json.exception.", 0) == 0 && tag != std::string::npos)
      error_.erase(0, tag + 2);
    return false;
  }

 private:
  std::string& error_;
};

// The record widths that the texts of a description end up in: longer
// texts would be cut when they are written into a record, so they are
// refused when read. Fields written with their terminating NUL hold one
// byte less than their width.
namespace width {
constexpr std::size_t kControllerSerial = raidlib::controller_info::SerialNumber::width - 1;
constexpr std::size_t kDriveModel = raidlib::physical_drive_info::Model::width;
constexpr std::size_t kDriveSerial = raidlib::physical_drive_info::SerialNumber::width;
constexpr std::size_t kDriveFirmware = raidlib::physical_drive_info::Firmware::width;
constexpr std::size_t kArrayName = raidlib::logical_drive_info::Name::width;
constexpr std::size_t kArraySerial = raidlib::logical_drive_info::SerialNumber::width - 1;
constexpr std::size_t kEventInfo = raidlib::event_record::Info::width;
constexpr std::size_t kEventArrayName = raidlib::event_record::ArrayName::width;
constexpr std::size_t kFunctionName = 64;
}  // namespace width

bool parseNumberText(const std::string& s, long long& out) {
  if (s.empty() || s[0] == '+' || (s[0] != '-' && (s[0] < '0' || s[0] > '9'))) return false;
  const char* p = s.c_str();
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(p, &end, 0);
  return errno == 0 && end != p && *end == '\0';
}

// Reads a machine description field by field. The first problem is kept
// and every read after it does nothing, so that the reader stops at the
// first field that is wrong.
class Reader {
 public:
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  void refuse(const std::string& message) {
    if (error_.empty()) error_ = message;
  }

  // A whole number within [min, max], as a JSON number or a text.
  bool integer(const json& j, const std::string& where, std::int64_t min, std::uint64_t max, std::int64_t& outSigned,
               std::uint64_t& outUnsigned) {
    if (failed()) return false;
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (j.is_number_unsigned()) {
      magnitude = j.get<std::uint64_t>();
    } else if (j.is_number_integer()) {
      std::int64_t v = j.get<std::int64_t>();
      negative = v < 0;
      magnitude = negative ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
    } else if (j.is_string()) {
      long long v = 0;
      if (!parseNumberText(j.get_ref<const std::string&>(), v)) {
        refuse(where + ": \"" + j.get_ref<const std::string&>() + "\" is not a whole number (accepted: " + range + ")");
        return false;
      }
      negative = v < 0;
      magnitude = negative ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
    } else {
      refuse(where + ": expected a whole number from " + range);
      return false;
    }
    const std::uint64_t lowest = min < 0 ? static_cast<std::uint64_t>(-(min + 1)) + 1 : 0;
    bool fits = negative ? (min < 0 && magnitude <= lowest)
                         : (magnitude <= max && (min <= 0 || magnitude >= static_cast<std::uint64_t>(min)));
    if (!fits) {
      refuse(where + ": " + (negative ? "-" : "") + std::to_string(magnitude) + " is outside the accepted range " +
             range);
      return false;
    }
    outUnsigned = negative ? 0 : magnitude;
    outSigned = negative ? -static_cast<std::int64_t>(magnitude - 1) - 1 : static_cast<std::int64_t>(magnitude);
    return true;
  }

  // `obj[key]` into `out` when present, within the type's range or
  // [min, max].
  template <typename T>
  void number(const json& obj, const char* key, const std::string& where, T& out,
              std::int64_t min = static_cast<std::int64_t>(std::numeric_limits<T>::min()),
              std::uint64_t max = static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    std::int64_t s = 0;
    std::uint64_t u = 0;
    if (!integer(*it, where + "." + key, min, max, s, u)) return;
    if constexpr (std::is_signed_v<T>)
      out = static_cast<T>(s);
    else
      out = static_cast<T>(u);
  }

  void flag(const json& obj, const char* key, const std::string& where, bool& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (it->is_boolean()) {
      out = it->get<bool>();
      return;
    }
    std::uint8_t v = 0;
    number(obj, key, where, v, 0, 1);
    if (!failed()) out = v != 0;
  }

  void text(const json& obj, const char* key, const std::string& where, std::string& out, std::size_t maxBytes) {
    auto it = obj.find(key);
    if (it == obj.end() || failed()) return;
    if (!it->is_string()) return refuse(where + "." + key + ": expected a text");
    const std::string& s = it->get_ref<const std::string&>();
    if (s.size() > maxBytes)
      return refuse(where + "." + key + ": a text of " + std::to_string(s.size()) +
                    " bytes; its record field holds at most " + std::to_string(maxBytes));
    out = s;
  }

  void version(const json& obj, const char* key, const std::string& where, Version& out) {
    auto it = obj.find(key);
    if (it == obj.end() || failed()) return;
    if (!it->is_array() || it->size() != 4) return refuse(where + "." + key + ": expected four numbers");
    for (std::size_t i = 0; i < 4; ++i) {
      std::int64_t s = 0;
      std::uint64_t u = 0;
      if (!integer((*it)[i], where + "." + key + "[" + std::to_string(i) + "]", 0, 0xFFFFFFFFu, s, u)) return;
      out[i] = static_cast<std::uint32_t>(u);
    }
  }

  template <class E, std::size_t N>
  void choice(const json& j, const char* key, const std::string& where, const Named<E> (&names)[N], E& out) {
    auto it = j.find(key);
    if (it == j.end() || failed()) return;
    if (!it->is_string() || !valueOf(names, it->get_ref<const std::string&>(), out))
      refuse(where + "." + key + ": expected one of " + namesOf(names));
  }

  template <class T, class Read>
  void list(const json& j, const char* key, const std::string& where, std::size_t max, std::vector<T>& out,
            Read read) {
    auto it = j.find(key);
    if (it == j.end() || failed()) return;
    std::string here = where + "." + key;
    if (!it->is_array()) return refuse(here + ": expected a list");
    if (it->size() > max) return refuse(here + ": more than " + std::to_string(max) + " entries");
    out.clear();
    for (std::size_t i = 0; i < it->size() && !failed(); ++i) {
      const json& e = (*it)[i];
      std::string at = here + "[" + std::to_string(i) + "]";
      if (!e.is_object()) return refuse(at + ": expected an object");
      T item{};
      (this->*read)(e, at, item);
      out.push_back(std::move(item));
    }
  }

  template <class T, class Read>
  void object(const json& j, const char* key, const std::string& where, T& out, Read read) {
    auto it = j.find(key);
    if (it == j.end() || failed()) return;
    std::string here = where + "." + key;
    if (!it->is_object()) return refuse(here + ": expected an object");
    (this->*read)(*it, here, out);
  }

  void battery(const json& j, const std::string& w, Battery& b) {
    flag(j, "present", w, b.present);
    number(j, "state", w, b.state, 0, 127);
    number(j, "temperature", w, b.temperature);
    number(j, "voltage", w, b.voltage);
    number(j, "capacity", w, b.capacity);
  }

  void extent(const json& j, const std::string& w, Extent& e) {
    number(j, "number", w, e.number);
    number(j, "startLba", w, e.startLba, 0, kMaxSectors);
    number(j, "sectors", w, e.sectors, 0, kMaxSectors);
    choice(j, "use", w, kExtentUseNames, e.use);
    number(j, "array", w, e.array);
    flag(j, "failed", w, e.failed);
  }

  void patrol(const json& j, const std::string& w, MediaPatrol& p) {
    number(j, "state", w, p.state, 0, 4);
    number(j, "progress", w, p.progress, 0, 100);
    number(j, "loops", w, p.loops);
    number(j, "errors", w, p.errors);
    number(j, "watermark", w, p.watermark, 0, kMaxSectors);
    number(j, "startTime", w, p.startTime);
    number(j, "lastResumeTime", w, p.lastResumeTime);
  }

  void badSector(const json& j, const std::string& w, BadSector& b) {
    number(j, "lba", w, b.lba, 0, kMaxSectors);
    number(j, "count", w, b.count);
    number(j, "status", w, b.status);
    number(j, "flags", w, b.flags);
  }

  void physicalDrive(const json& j, const std::string& w, PhysicalDrive& d) {
    number(j, "number", w, d.number);
    number(j, "port", w, d.port);
    number(j, "targetId", w, d.targetId);
    number(j, "enclosure", w, d.enclosure);
    number(j, "carrier", w, d.carrier);
    text(j, "model", w, d.model, width::kDriveModel);
    text(j, "serialNumber", w, d.serialNumber, width::kDriveSerial);
    text(j, "firmware", w, d.firmware, width::kDriveFirmware);
    number(j, "sectors", w, d.sectors, 0, kMaxSectors);
    number(j, "cylinders", w, d.cylinders);
    number(j, "heads", w, d.heads);
    number(j, "sectorsPerTrack", w, d.sectorsPerTrack);
    number(j, "driveType", w, d.driveType);
    flag(j, "writeCacheSupport", w, d.writeCacheSupport);
    flag(j, "writeCacheEnabled", w, d.writeCacheEnabled);
    flag(j, "smartSupport", w, d.smartSupport);
    flag(j, "smartEnabled", w, d.smartEnabled);
    number(j, "multiwordDmaSupport", w, d.multiwordDmaSupport);
    number(j, "multiwordDmaMode", w, d.multiwordDmaMode);
    number(j, "pioMode", w, d.pioMode);
    number(j, "ultraDmaSupport", w, d.ultraDmaSupport);
    number(j, "ultraDmaMode", w, d.ultraDmaMode);
    flag(j, "transfer3GSupported", w, d.transfer3GSupported);
    flag(j, "transfer3GState", w, d.transfer3GState);
    number(j, "transferSpeed", w, d.transferSpeed);
    flag(j, "tcqSupported", w, d.tcqSupported);
    flag(j, "ncqSupported", w, d.ncqSupported);
    flag(j, "tcqEnabled", w, d.tcqEnabled);
    flag(j, "ncqEnabled", w, d.ncqEnabled);
    flag(j, "failed", w, d.failed);
    flag(j, "missing", w, d.missing);
    flag(j, "locating", w, d.locating);
    flag(j, "smartTripped", w, d.smartTripped);
    list(j, "extents", w, 16, d.extents, &Reader::extent);
    if (d.cylinders == 0 && d.heads != 0 && d.sectorsPerTrack != 0) {
      std::uint64_t c = d.sectors / (std::uint64_t{d.heads} * d.sectorsPerTrack);
      d.cylinders = c > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(c);
    }
    object(j, "patrol", w, d.patrol, &Reader::patrol);
    list(j, "badSectors", w, 64, d.badSectors, &Reader::badSector);
    list(j, "mediumErrors", w, 64, d.mediumErrors, &Reader::badSector);
  }

  void member(const json& j, const std::string& w, Member& m) {
    number(j, "drive", w, m.drive);
    number(j, "extent", w, m.extent);
    flag(j, "needsRebuild", w, m.needsRebuild);
  }

  void task(const json& j, const std::string& w, BackgroundTask& t) {
    choice(j, "kind", w, kActivityNames, t.kind);
    flag(j, "paused", w, t.paused);
    number(j, "detail", w, t.detail);
    number(j, "percent", w, t.percent, 0, 100);
    number(j, "startTime", w, t.startTime);
    number(j, "lastResumeTime", w, t.lastResumeTime);
  }

  void logicalDrive(const json& j, const std::string& w, LogicalDrive& d) {
    number(j, "number", w, d.number);
    text(j, "name", w, d.name, width::kArrayName);
    text(j, "serialNumber", w, d.serialNumber, width::kArraySerial);
    number(j, "raidLevel", w, d.raidLevel);
    number(j, "targetRaidMode", w, d.targetRaidMode);
    choice(j, "state", w, kArrayStateNames, d.state);
    number(j, "sectors", w, d.sectors, 0, kMaxSectors);
    number(j, "stripeSize", w, d.stripeSize);
    number(j, "sectorSize", w, d.sectorSize);
    number(j, "parityCount", w, d.parityCount);
    number(j, "subArrayCount", w, d.subArrayCount);
    list(j, "members", w, 28, d.members, &Reader::member);
    number(j, "cacheFlags", w, d.cacheFlags);
    object(j, "task", w, d.task, &Reader::task);
  }

  void sensor(const json& j, const std::string& w, Sensor& s) {
    number(j, "kind", w, s.kind);
    number(j, "reading", w, s.reading);
  }

  void enclosure(const json& j, const std::string& w, Enclosure& e) {
    number(j, "number", w, e.number);
    number(j, "type", w, e.type);
    number(j, "fans", w, e.fans);
    number(j, "carriers", w, e.carriers);
    number(j, "temperatureSensors", w, e.temperatureSensors);
    number(j, "voltageSensors", w, e.voltageSensors);
    list(j, "sensors", w, 6, e.sensors, &Reader::sensor);
  }

  void event(const json& j, const std::string& w, Event& e) {
    number(j, "time", w, e.time);
    number(j, "id", w, e.id);
    if (auto it = j.find("parameters"); it != j.end() && !failed()) {
      if (!it->is_array() || it->size() > 6) return refuse(w + ".parameters: expected up to six numbers");
      for (std::size_t i = 0; i < it->size(); ++i) {
        std::int64_t s = 0;
        std::uint64_t u = 0;
        if (!integer((*it)[i], w + ".parameters[" + std::to_string(i) + "]", 0, 0xFFFFFFFFu, s, u)) return;
        e.parameters[i] = static_cast<std::uint32_t>(u);
      }
    }
    text(j, "info", w, e.info, width::kEventInfo);
    text(j, "arrayName", w, e.arrayName, width::kEventArrayName);
  }

  void settings(const json& j, const std::string& w, ControllerSettings& s) {
    number(j, "rebuildRate", w, s.rebuildRate);
    number(j, "synchronizationRate", w, s.synchronizationRate);
    number(j, "mediaPatrolRate", w, s.mediaPatrolRate);
    number(j, "reserved49", w, s.reserved49);
    number(j, "initializationRate", w, s.initializationRate);
    number(j, "migrationRate", w, s.migrationRate);
    flag(j, "autoRebuild", w, s.autoRebuild);
    flag(j, "mediaPatrol", w, s.mediaPatrol);
    number(j, "smartCheckPollInterval", w, s.smartCheckPollInterval);
    flag(j, "smart", w, s.smart);
    number(j, "enclosurePollInterval", w, s.enclosurePollInterval);
    number(j, "autoRebuildPolicy", w, s.autoRebuildPolicy);
  }

  void operation(const json& j, const std::string& w, Operation& o) {
    choice(j, "target", w, kOperationTargetNames, o.target);
    number(j, "controller", w, o.controller);
    number(j, "object", w, o.object);
    choice(j, "kind", w, kActivityNames, o.kind);
    number(j, "startTime", w, o.startTime);
    number(j, "done", w, o.done, 0, 1000000);
    number(j, "checkpoint", w, o.checkpoint, 0, static_cast<std::uint64_t>(kMaxClock));
    number(j, "rate", w, o.rate);
    number(j, "percent", w, o.percent, 0, 100);
    flag(j, "paused", w, o.paused);
  }

  void controller(const json& j, const std::string& w, Controller& c) {
    number(j, "deviceId", w, c.deviceId);
    number(j, "subsystemId", w, c.subsystemId);
    number(j, "slot", w, c.slot);
    text(j, "serialNumber", w, c.serialNumber, width::kControllerSerial);
    version(j, "driverVersion", w, c.driverVersion);
    version(j, "biosVersion", w, c.biosVersion);
    version(j, "firmwareVersion", w, c.firmwareVersion);
    number(j, "memoryType", w, c.memoryType);
    number(j, "memoryEccType", w, c.memoryEccType);
    number(j, "memorySpeed", w, c.memorySpeed);
    number(j, "memorySize", w, c.memorySize);
    number(j, "maxLogicalDrives", w, c.maxLogicalDrives);
    number(j, "maxPhysicalDrives", w, c.maxPhysicalDrives);
    number(j, "enclosureSlots", w, c.enclosureSlots);
    number(j, "maxExtentsPerDisk", w, c.maxExtentsPerDisk);
    number(j, "portCount", w, c.portCount);
    object(j, "settings", w, c.settings, &Reader::settings);
    flag(j, "buzzer", w, c.buzzer);
    number(j, "transferSpeedTX", w, c.transferSpeedTX);
    object(j, "battery", w, c.battery, &Reader::battery);
    list(j, "physicalDrives", w, 256, c.physicalDrives, &Reader::physicalDrive);
    list(j, "logicalDrives", w, 256, c.logicalDrives, &Reader::logicalDrive);
    list(j, "enclosures", w, 256, c.enclosures, &Reader::enclosure);
    list(j, "events", w, 1000, c.events, &Reader::event);
    if (!failed()) markRebuildTargets(c);
  }

  void failure(const json& f, const std::string& where, FailRule& rule) {
    std::string name;
    text(f, "function", where, name, width::kFunctionName);
    if (failed()) return;
    auto fn = functionByName(name);
    if (!fn) return refuse(where + ".function: unknown function \"" + name + "\"");
    rule = FailRule{*fn, 0, -1, -1};
    number(f, "status", where, rule.status);
    if (!failed() && rule.status == 0) return refuse(where + ".status: a failure needs a non-zero status");
    number(f, "controller", where, rule.controller);
    number(f, "object", where, rule.object);
  }

  // A fault to come: "run" holds its command; "at" the seconds after the
  // description is loaded, or "time" the machine time in milliseconds.
  void fault(const json& j, const std::string& w, ScheduledFault& f) {
    text(j, "run", w, f.command, 256);
    if (failed()) return;
    FaultCommand command;
    std::string why;
    if (!parseFault(f.command, command, why)) return refuse(w + ".run: " + why);
    bool at = j.find("at") != j.end(), time = j.find("time") != j.end();
    if (at == time) return refuse(w + ": give either \"at\" (seconds after loading) or \"time\" (milliseconds)");
    if (at) {
      std::uint32_t seconds = 0;
      number(j, "at", w, seconds);
      f.time = std::int64_t{seconds} * 1000;
      f.relative = true;
    } else {
      number(j, "time", w, f.time, 0, static_cast<std::uint64_t>(kMaxClock));
    }
  }

  void callRule(const json& j, const std::string& w, CallRule& r) {
    number(j, "controller", w, r.controller);
    text(j, "functions", w, r.functions, width::kFunctionName);
    number(j, "object", w, r.object);
    number(j, "status", w, r.status);
    if (!failed() && r.status == 0) refuse(w + ".status: a failure needs a non-zero status");
  }

  void slowDrive(const json& j, const std::string& w, SlowDrive& s) {
    number(j, "controller", w, s.controller);
    number(j, "drive", w, s.drive);
    number(j, "milliseconds", w, s.milliseconds, 0, 60000);
  }

  void port(const json& p, const std::string& w, Machine& m) {
    std::uint8_t at = 0;
    number(p, "port", w, at);
    number(p, "alpe", w, m.portAlpe[at]);
    number(p, "hotPlug", w, m.portHotPlug[at]);
  }

  void machine(const json& doc, Machine& m, std::vector<FailRule>& failures) {
    if (!doc.is_object()) return refuse("expected an object at the top");
    auto ctrls = doc.find("controllers");
    if (ctrls != doc.end()) {
      if (!ctrls->is_array()) return refuse("controllers: expected a list");
      if (ctrls->size() > 0xFFFF) return refuse("controllers: more than 65535");
      for (std::size_t i = 0; i < ctrls->size() && !failed(); ++i) {
        std::string where = "controllers[" + std::to_string(i) + "]";
        if (!(*ctrls)[i].is_object()) return refuse(where + ": expected an object");
        Controller c;
        controller((*ctrls)[i], where, c);
        m.controllers.push_back(std::move(c));
      }
    }
    if (auto it = doc.find("ignoredEvents"); it != doc.end() && !failed()) {
      if (!it->is_array() || it->size() > 256) return refuse("ignoredEvents: expected up to 256 numbers");
      for (std::size_t i = 0; i < it->size(); ++i) {
        std::int64_t s = 0;
        std::uint64_t u = 0;
        if (!integer((*it)[i], "ignoredEvents[" + std::to_string(i) + "]", 0, 0xFFFFFFFFu, s, u)) return;
        m.ignoredEvents.push_back(static_cast<std::uint32_t>(u));
      }
    }
    if (auto it = doc.find("ports"); it != doc.end() && !failed()) {
      if (!it->is_array()) return refuse("ports: expected a list");
      for (std::size_t i = 0; i < it->size() && !failed(); ++i) {
        std::string where = "ports[" + std::to_string(i) + "]";
        if (!(*it)[i].is_object()) return refuse(where + ": expected an object");
        port((*it)[i], where, m);
      }
    }
    number(doc, "operationSpeed", "machine", m.operationSpeed);
    number(doc, "clockOffset", "machine", m.clockOffset, -kMaxClockOffset, static_cast<std::uint64_t>(kMaxClockOffset));
    list(doc, "operations", "machine", 4096, m.operations, &Reader::operation);
    list(doc, "faults", "machine", 4096, m.faults, &Reader::fault);
    list(doc, "callRules", "machine", 256, m.callRules, &Reader::callRule);
    list(doc, "slowDrives", "machine", 4096, m.slowDrives, &Reader::slowDrive);
    failures.clear();
    std::vector<FailRule> rules;
    list(doc, "failures", "machine", 4096, rules, &Reader::failure);
    if (!failed()) failures = std::move(rules);
  }

 private:
  std::string error_;
};

}  // namespace

bool parseJson(std::string_view text, json& out, std::string& error) {
  out = json();
  error.clear();
  QuietDomParser parser(out, error);
  bool ok = json::sax_parse(text.begin(), text.end(), &parser);
  if (!ok || parser.is_errored()) {
    if (error.empty()) error = "not valid JSON";
    out = json();
    return false;
  }
  return true;
}

std::unique_ptr<Machine> parseMachineOnHeap(const json& doc, std::vector<FailRule>& failures, std::string& error) {
  auto reader = std::make_unique<Reader>();
  auto m = std::make_unique<Machine>();
  std::vector<FailRule> rules;
  reader->machine(doc, *m, rules);
  if (reader->failed()) {
    error = reader->error();
    return nullptr;
  }

  failures = std::move(rules);
  return m;
}

std::optional<Machine> parseMachine(const json& doc, std::vector<FailRule>& failures, std::string& error) {
  std::unique_ptr<Machine> m = parseMachineOnHeap(doc, failures, error);
  if (!m) return std::nullopt;
  return std::move(*m);
}

}  // namespace vx
