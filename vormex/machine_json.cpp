#include "vormex/machine_json.h"

#include <cerrno>
#include <cstdlib>

namespace vx {

using nlohmann::json;

namespace {

bool parseNumberText(const std::string& s, bool allowSign, long long& out) {
  if (s.empty()) return false;
  const char* p = s.c_str();
  char* end = nullptr;
  errno = 0;
  if (!allowSign && (s[0] == '-' || s[0] == '+')) return false;
  out = std::strtoll(p, &end, 0);
  return errno == 0 && end != p && *end == '\0';
}

}  // namespace

std::uint64_t readUnsigned(const json& j, const std::string& where, std::uint64_t max) {
  std::uint64_t v = 0;
  if (j.is_number_unsigned()) {
    v = j.get<std::uint64_t>();
  } else if (j.is_number_integer()) {
    if (j.get<std::int64_t>() < 0) throw MachineError(where + ": must not be negative");
    v = static_cast<std::uint64_t>(j.get<std::int64_t>());
  } else if (j.is_string()) {
    long long parsed = 0;
    if (!parseNumberText(j.get<std::string>(), false, parsed) || parsed < 0)
      throw MachineError(where + ": \"" + j.get<std::string>() + "\" is not a number");
    v = static_cast<std::uint64_t>(parsed);
  } else {
    throw MachineError(where + ": expected a number");
  }
  if (v > max) throw MachineError(where + ": " + std::to_string(v) + " is above " + std::to_string(max));
  return v;
}

std::int64_t readSigned(const json& j, const std::string& where, std::int64_t min, std::int64_t max) {
  std::int64_t v = 0;
  if (j.is_number_integer()) {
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

void optionalBool(const json& obj, const char* key, const std::string& where, bool& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return;
  if (it->is_boolean())
    out = it->get<bool>();
  else
    out = readUnsigned(*it, where + "." + key, 1) != 0;
}

void optionalText(const json& obj, const char* key, const std::string& where, std::string& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return;
  if (!it->is_string()) throw MachineError(where + "." + key + ": expected a text");
  out = it->get<std::string>();
}

void optionalVersion(const json& obj, const char* key, const std::string& where, Version& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return;
  if (!it->is_array() || it->size() != 4) throw MachineError(where + "." + key + ": expected four numbers");
  for (std::size_t i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint32_t>(readUnsigned((*it)[i], where + "." + key, 0xFFFFFFFFu));
}

void readBattery(const json& j, const std::string& where, Battery& b) {
  if (!j.is_object()) throw MachineError(where + ": expected an object");
  optionalBool(j, "present", where, b.present);
  optionalNumber(j, "state", where, b.state);
  if (b.state > 127) throw MachineError(where + ".state: above 127");
  optionalNumber(j, "temperature", where, b.temperature);
  optionalNumber(j, "voltage", where, b.voltage);
  optionalNumber(j, "capacity", where, b.capacity);
}

void readController(const json& j, const std::string& where, Controller& c) {
  if (!j.is_object()) throw MachineError(where + ": expected an object");
  optionalNumber(j, "deviceId", where, c.deviceId);
  optionalNumber(j, "subsystemId", where, c.subsystemId);
  optionalNumber(j, "slot", where, c.slot);
  optionalText(j, "serialNumber", where, c.serialNumber);
  optionalVersion(j, "driverVersion", where, c.driverVersion);
  if (auto it = j.find("battery"); it != j.end()) readBattery(*it, where + ".battery", c.battery);
}

Machine parseMachine(const json& doc, std::vector<FailRule>& failures) {
  if (!doc.is_object()) throw MachineError("expected an object at the top");
  Machine m;
  auto ctrls = doc.find("controllers");
  if (ctrls != doc.end()) {
    if (!ctrls->is_array()) throw MachineError("controllers: expected a list");
    if (ctrls->size() > 0xFFFF) throw MachineError("controllers: more than 65535");
    for (std::size_t i = 0; i < ctrls->size(); ++i) {
      Controller c;
      readController((*ctrls)[i], "controllers[" + std::to_string(i) + "]", c);
      m.controllers.push_back(std::move(c));
    }
  }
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
      FailRule rule{*fn, 0, -1, -1};
      optionalNumber(f, "status", where, rule.status);
      if (rule.status == 0) throw MachineError(where + ".status: a failure needs a non-zero status");
      optionalNumber(f, "controller", where, rule.controller);
      optionalNumber(f, "object", where, rule.object);
      failures.push_back(rule);
    }
  }
  return m;
}

}  // namespace vx
