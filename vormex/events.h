// The controller's event log as the library writes it: what the calls did
// to the machine, background operations that finished, drives that failed.
//
// An event id is the kind of object it concerns in its upper 16 bits and
// what happened in its lower 16. The lower bits also carry the severity a
// reader derives from the id: (id & 6) == 6 is an error, else
// (id & 3) == 3 a warning, anything else information.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "vormex/library.h"
#include "vormex/machine.h"

namespace vx::events {

// What the id's upper half names.
enum Category : std::uint32_t {
  kController = 0x0001,
  kLogicalDrive = 0x0002,
  kInitialization = 0x0003,
  kMediaPatrol = 0x0004,
  kPhysicalDrive = 0x0005,
  kRedundancyCheck = 0x0006,
  kRebuild = 0x0007,
  kEnclosure = 0x0008,
  kBattery = 0x0009,
  kMigration = 0x000A,
  kExpansion = 0x000B,
  kSynchronization = 0x000C,
};

// Lower halves of the background operations' events.
enum OperationCode : std::uint32_t {
  kStarted = 0x00,
  kCompleted = 0x01,
  kPaused = 0x08,
  kResumed = 0x09,
  kRestarted = 0x0A,
  kStopped = 0x0B,  // a warning: the work is left undone
};

// Lower halves of the other events.
enum Code : std::uint32_t {
  kSettingsChanged = 0x01,  // of the controller
  kBuzzerOn = 0x10,
  kBuzzerOff = 0x11,
  kCreated = 0x00,          // logical drive
  kDeleted = 0x02,
  kOnline = 0x04,           // logical or physical drive
  kFailed = 0x06,           // physical drive, an error
  kCritical = 0x07,         // logical drive, an error
  kObjectSettingsChanged = 0x08,
  kOffline = 0x0E,          // logical drive, an error
  kGlobalSpare = 0x00,      // physical drive
  kDedicatedSpare = 0x01,
  kIdentifyOn = 0x10,
  kIdentifyOff = 0x11,
  kExtentSplit = 0x20,
  kExtentAdded = 0x21,
  kExtentFreed = 0x22,
  kExtentDeleted = 0x28,
  kMetadataRemoved = 0x30,
};

constexpr std::uint32_t id(std::uint32_t category, std::uint32_t code) { return category << 16 | code; }

// What hardware faults make the controller report, one id each (the
// parameters in brackets). Listed in vormex/README.md.
namespace fault {
inline constexpr std::uint32_t kDriveRemoved = id(kPhysicalDrive, 0x07);   // error [drive]
inline constexpr std::uint32_t kDriveBack = id(kPhysicalDrive, kOnline);   // [drive]
inline constexpr std::uint32_t kSmartTripped = id(kPhysicalDrive, 0x03);  // warning [drive, attribute, value]
inline constexpr std::uint32_t kDriveSlow = id(kPhysicalDrive, 0x13);     // warning [drive, milliseconds]
inline constexpr std::uint32_t kDriveInTime = id(kPhysicalDrive, 0x12);   // [drive]
inline constexpr std::uint32_t kBadSectorFound = id(kMediaPatrol, 0x03);  // warning [drive, LBA low, LBA high, count]
inline constexpr std::uint32_t kFanNormal = id(kEnclosure, 0x00);         // [enclosure, fan, rpm]
inline constexpr std::uint32_t kFanSlow = id(kEnclosure, 0x03);           // warning [enclosure, fan, rpm]
inline constexpr std::uint32_t kFanStopped = id(kEnclosure, 0x06);        // error [enclosure, fan, rpm]
inline constexpr std::uint32_t kTemperatureNormal = id(kEnclosure, 0x14);    // [enclosure, sensor, degrees C]
inline constexpr std::uint32_t kTemperatureHigh = id(kEnclosure, 0x13);      // warning [same]
inline constexpr std::uint32_t kTemperatureCritical = id(kEnclosure, 0x16);  // error [same]
inline constexpr std::uint32_t kVoltageNormal = id(kEnclosure, 0x24);     // [enclosure, sensor kind, millivolts]
inline constexpr std::uint32_t kVoltageOut = id(kEnclosure, 0x26);        // error [same]
inline constexpr std::uint32_t kBatteryCharging = id(kBattery, 0x00);     // [0, capacity]
inline constexpr std::uint32_t kBatteryCharged = id(kBattery, 0x01);      // [0, capacity]
inline constexpr std::uint32_t kBatteryWarning = id(kBattery, 0x03);      // warning [0, degrees C or millivolts]
inline constexpr std::uint32_t kBatteryNormal = id(kBattery, 0x04);       // [0, degrees C or millivolts]
inline constexpr std::uint32_t kBatteryFailed = id(kBattery, 0x06);       // error [0]
inline constexpr std::uint32_t kBatteryVoltage = id(kBattery, 0x07);      // error [0, millivolts]
inline constexpr std::uint32_t kBatteryMissing = id(kController, 0x17);   // error [0]
}  // namespace fault

// The severity a reader derives from an id: 0 information, 1 warning, 2 error.
constexpr int severity(std::uint32_t eventId) {
  return (eventId & 6) == 6 ? 2 : (eventId & 3) == 3 ? 1 : 0;
}

// The log keeps this many events; the oldest go first.
inline constexpr std::size_t kCapacity = 500;

// Appends an event to controller `index`'s log, unless its id is on the
// machine's ignore list.
void log(Machine& m, std::size_t index, std::uint32_t time, std::uint32_t eventId,
         std::initializer_list<std::uint32_t> parameters, const std::string& info, const std::string& arrayName);

// The category of a logical drive's activity (migration and expansion by
// whether the level changes).
std::uint32_t categoryOf(const LogicalDrive& ld);
// "Rebuild", "Redundancy check", ... for texts.
std::string nameOf(std::uint32_t category);

// Logs what call `fn` changed between `before` and `after`.
void recordChanges(const Machine& before, Machine& after, Fn fn, std::uint32_t time);

// "1.82 TB", "500 GB": 512-byte sectors in decimal units, as drive labels give them.
std::string humanSize(std::uint64_t sectors);
// "RAID 50" for level 80 and so on.
std::string levelName(std::uint32_t raidLevel);

}  // namespace vx::events
