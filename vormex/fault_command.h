// The fault catalogue's commands as words ("pull-drive 0 3"): the form
// vormexctl, the C controls and a machine description's "faults" share.
// Reading one checks its words and ranges only; whether the machine has
// the objects it names is checked when it is run (faults.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

enum class FaultKind : std::uint8_t {
  kFailDrive,
  kReplaceDrive,
  kPullDrive,
  kInsertDrive,
  kSmartFail,
  kMediumError,
  kSlowDrive,
  kBattery,             // state: text
  kBatteryTemperature,  // number: degrees Celsius
  kBatteryVoltage,      // number: millivolts
  kFan,                 // enclosure, index: fan, number: rpm
  kTemperature,         // enclosure, index: sensor, number: degrees Celsius
  kVoltage,             // enclosure, index: sensor kind (2, 3, 4), number: millivolts
  kControllerOffline,   // status
  kFailCalls,           // status, text: functions, object
  kClearCalls,
};

struct FaultCommand {
  FaultKind kind = FaultKind::kFailDrive;
  std::uint16_t controller = 0;
  std::uint16_t drive = 0;      // or the enclosure
  std::uint16_t index = 0;      // fan or sensor ordinal, sensor kind, SMART attribute
  std::int64_t number = 0;      // rpm, degrees, millivolts, milliseconds, SMART value, LBA
  std::uint32_t count = 1;      // sectors of a medium error
  std::int32_t status = 0;
  std::int32_t object = -1;
  std::string text;             // battery state, function pattern
};

// Reads `command`; false with `error` set ("pull-drive takes CONTROLLER DRIVE").
bool parseFault(const std::string& command, FaultCommand& out, std::string& error);

// Whether `name` matches `pattern`, in which * stands for any text and ?
// for one character.
bool globMatch(const std::string& pattern, const std::string& name);

// The commands, one line each, for usage texts.
const char* faultUsage();

}  // namespace vx
