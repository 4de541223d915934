/*
 * Turns one line of text into a checked FaultCommand, and matches function names against wildcard
 * patterns. parseFault splits the line at white space, finds the first word in kCommands and
 * checks the words after it by position, stopping at the first that does not fit. That table also
 * supplies faultUsage and the error texts about arguments, so a new kind needs a row there as well
 * as a case in the switch.
 */
#include "vormex/fault_command.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "vormex/library.h"

namespace vx {

namespace {

// Two names may share a kind: parseFault tells fan-stop from fan by its name, while
// controller-online and clear-calls do exactly the same.
struct Syntax {
  const char* name;
  FaultKind kind;
  const char* arguments;
};

// Every command with the arguments it takes, as the usage text shows them.
constexpr Syntax kCommands[] = {
    {"fail-drive", FaultKind::kFailDrive, "CTRL DRIVE"},
    {"replace-drive", FaultKind::kReplaceDrive, "CTRL DRIVE"},
    {"pull-drive", FaultKind::kPullDrive, "CTRL DRIVE"},
    {"insert-drive", FaultKind::kInsertDrive, "CTRL DRIVE"},
    {"smart-fail", FaultKind::kSmartFail, "CTRL DRIVE [ATTRIBUTE [VALUE]]"},
    {"medium-error", FaultKind::kMediumError, "CTRL DRIVE LBA [SECTORS]"},
    {"slow-drive", FaultKind::kSlowDrive, "CTRL DRIVE MILLISECONDS"},
    {"battery", FaultKind::kBattery, "CTRL ready|charging|discharging|failed|missing"},
    {"battery-temperature", FaultKind::kBatteryTemperature, "CTRL CELSIUS"},
    {"battery-voltage", FaultKind::kBatteryVoltage, "CTRL MILLIVOLTS"},
    {"fan", FaultKind::kFan, "CTRL ENCLOSURE FAN RPM"},
    {"fan-stop", FaultKind::kFan, "CTRL ENCLOSURE FAN"},
    {"temperature", FaultKind::kTemperature, "CTRL ENCLOSURE SENSOR CELSIUS"},
    {"voltage", FaultKind::kVoltage, "CTRL ENCLOSURE 3.3|5|12 MILLIVOLTS"},
    {"controller-offline", FaultKind::kControllerOffline, "CTRL"},
    {"fail-calls", FaultKind::kFailCalls, "CTRL STATUS FUNCTIONS [OBJECT]"},
    {"clear-calls", FaultKind::kClearCalls, "CTRL"},
    {"controller-online", FaultKind::kClearCalls, "CTRL"},
};

// Accepts the whole word or nothing. Base 0 lets strtoll read the prefixes, so "0x10" is 16 and
// "010" is 8, not ten. out is untouched on failure.
bool number(const std::string& text, std::int64_t min, std::int64_t max, std::int64_t& out) {
  if (text.empty()) return false;
  const char* p = text.c_str();
  char* end = nullptr;
  // strtoll reports overflow through errno but does not clear it on success, so a value left by an
  // earlier call would make a good number fail.
  errno = 0;
  long long v = std::strtoll(p, &end, 0);
  if (errno != 0 || end == p || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

}  // namespace

// Scans once and remembers only the last star; on a mismatch that star takes one more character
// and matching resumes behind it. For "a*c" and "abcc" the star first holds nothing, then "b",
// then "bc", and the last c matches.
bool globMatch(const std::string& pattern, const std::string& name) {
  std::size_t p = 0, n = 0, star = std::string::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Built on the first call and kept in a static string, so the caller must not free the pointer.
const char* faultUsage() {
  static const std::string text = [] {
    std::string out;
    for (const Syntax& s : kCommands) out += std::string("  ") + s.name + " " + s.arguments + "\n";
    return out;
  }();
  return text.c_str();
}

// Fills a local f and copies it to out only at the end, so a refused command leaves out as it was.
bool parseFault(const std::string& command, FaultCommand& out, std::string& error) {
  std::istringstream in(command);
  std::vector<std::string> w;
  for (std::string word; in >> word;) w.push_back(word);
  if (w.empty()) {
    error = "no fault named";
    return false;
  }
  const Syntax* syntax = nullptr;
  for (const Syntax& s : kCommands)
    if (w[0] == s.name) syntax = &s;
  if (syntax == nullptr) {
    error = "unknown fault: " + w[0];
    return false;
  }
  FaultCommand f;
  f.kind = syntax->kind;
  auto usage = [&] {
    error = std::string(syntax->name) + " takes " + syntax->arguments;
    return false;
  };
  // Reads w[i] without checking that it exists, so each use must come after a test of n.
  auto take = [&](std::size_t i, std::int64_t min, std::int64_t max, std::int64_t& v, const char* what) {
    if (number(w[i], min, max, v)) return true;
    error = std::string(syntax->name) + ": not " + what + " (" + std::to_string(min) + " to " + std::to_string(max) +
            "): " + w[i];
    return false;
  };
  const std::size_t n = w.size() - 1;
  std::int64_t v = 0;
  if (n < 1) return usage();
  if (!take(1, 0, 0xFFFF, v, "a controller index")) return false;
  f.controller = static_cast<std::uint16_t>(v);
  const std::string name = syntax->name;
  switch (f.kind) {
    case FaultKind::kFailDrive:
    case FaultKind::kReplaceDrive:
    case FaultKind::kPullDrive:
    case FaultKind::kInsertDrive:
    case FaultKind::kSmartFail:
    case FaultKind::kMediumError:
    case FaultKind::kSlowDrive: {
      const bool smart = f.kind == FaultKind::kSmartFail;
      const bool medium = f.kind == FaultKind::kMediumError;
      const bool slow = f.kind == FaultKind::kSlowDrive;
      if (n < 2 || (smart && n > 4) || (medium && (n < 3 || n > 4)) || (slow && n != 3) ||
          (!smart && !medium && !slow && n != 2))
        return usage();
      if (!take(2, 0, 0xFFFF, v, "a physical drive number")) return false;
      f.drive = static_cast<std::uint16_t>(v);
      if (smart) {
        f.index = 5;  // reallocated sectors
        if (n >= 3 && !take(3, 1, 255, v, "a SMART attribute")) return false;
        if (n >= 3) f.index = static_cast<std::uint16_t>(v);
        if (n >= 4 && !take(4, 0, 0xFFFFFFFF, f.number, "an attribute value")) return false;
      }
      if (medium) {
        if (!take(3, 0, std::int64_t{1} << 48, f.number, "a block address")) return false;
        // Capped at 0xFFFF because the count is later stored in 16 bits; left out, it stays 1.
        if (n == 4 && !take(4, 1, 0xFFFF, v, "a sector count")) return false;
        if (n == 4) f.count = static_cast<std::uint32_t>(v);
      }
      if (slow && !take(3, 0, 60000, f.number, "milliseconds")) return false;
      break;
    }
    case FaultKind::kBattery:
      if (n != 2) return usage();
      if (w[2] != "ready" && w[2] != "charging" && w[2] != "discharging" && w[2] != "failed" && w[2] != "missing")
        return usage();
      f.text = w[2];
      break;
    case FaultKind::kBatteryTemperature:
      if (n != 2) return usage();
      // The top keeps the stored value, tenths of a kelvin in 16 bits, from wrapping: 6280 * 10 +
      // 2731 = 65531, while 6281 would give 65541.
      if (!take(2, -273, 6280, f.number, "degrees Celsius")) return false;
      break;
    case FaultKind::kBatteryVoltage:
      if (n != 2) return usage();
      if (!take(2, 0, 65535, f.number, "millivolts")) return false;
      break;
    case FaultKind::kFan:
    case FaultKind::kTemperature:
    case FaultKind::kVoltage: {
      const bool stop = name == "fan-stop";
      if (n != (stop ? 3u : 4u)) return usage();
      if (!take(2, 0, 0xFFFF, v, "an enclosure number")) return false;
      f.drive = static_cast<std::uint16_t>(v);
      if (f.kind == FaultKind::kVoltage) {
        // Compared as text, so "5.0" is refused. The numbers are the sensor kinds that faults.cpp
        // searches for.
        if (w[3] == "3.3") f.index = 2;
        else if (w[3] == "5") f.index = 3;
        else if (w[3] == "12") f.index = 4;
        else return usage();
      } else {
        if (!take(3, 0, 5, v, f.kind == FaultKind::kFan ? "a fan" : "a temperature sensor")) return false;
        f.index = static_cast<std::uint16_t>(v);
      }
      // fan-stop has no speed to read: number keeps its default of 0, which is 0 rpm.
      if (!stop) {
        std::int64_t lowest = f.kind == FaultKind::kTemperature ? -273 : 0;
        if (!take(4, lowest, 1000000, f.number, f.kind == FaultKind::kFan ? "rpm" : f.kind == FaultKind::kTemperature
                                                                                  ? "degrees Celsius"
                                                                                  : "millivolts"))
          return false;
      }
      break;
    }
    case FaultKind::kControllerOffline:
      if (n != 1) return usage();
      f.status = 0x2004;  // the library's "no controller"
      // With object left at -1, this pattern makes the rule cover all functions and objects of the
      // controller.
      f.text = "*";
      break;
    case FaultKind::kFailCalls: {
      if (n < 3 || n > 4) return usage();
      // The range joins signed and unsigned 32-bit values, so a status may be written either way:
      // -1 and 0xFFFFFFFF both end as -1 after the casts below.
      if (!take(2, INT32_MIN, 0xFFFFFFFF, v, "a status")) return false;
      if (v == 0) {
        error = name + ": a failure needs a non-zero status";
        return false;
      }
      f.status = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
      f.text = w[3];
      // A pattern that fits no function is refused here, since the rule would otherwise be
      // accepted and have no effect.
      bool any = false;
      for (std::size_t i = 0; i < kFunctionCount && !any; ++i)
        any = globMatch(f.text, functionName(static_cast<Fn>(i)));
      if (!any) {
        error = name + ": no library function matches " + f.text;
        return false;
      }
      if (n == 4 && !take(4, 0, INT32_MAX, v, "an object number")) return false;
      if (n == 4) f.object = static_cast<std::int32_t>(v);
      break;
    }
    case FaultKind::kClearCalls:
      if (n != 1) return usage();
      break;
  }
  out = f;
  return true;
}

}  // namespace vx
