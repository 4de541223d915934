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
  kController = 0x0000,
  kLogicalDrive = 0x0002,
  kInitialization = 0x0003,
  kMediaPatrol = 0x0004,
  kRedundancyCheck = 0x0006,
  kPhysicalDrive = 0x0007,
  kRebuild = 0x0008,
  kMigration = 0x0009,
  kExpansion = 0x000A,
  kSynchronization = 0x000B,
};

// Lower halves of the background operations' events.
enum OperationCode : std::uint32_t {
  kStarted = 0x01,
  kPaused = 0x02,
  kResumed = 0x04,
  kCompleted = 0x05,
  kRestarted = 0x08,
  kStopped = 0x0B,  // a warning: the work is left undone
};

// Lower halves of the other events.
enum Code : std::uint32_t {
  kSettingsChanged = 0x20,
  kBuzzerOn = 0x21,
  kBuzzerOff = 0x22,
  kCreated = 0x01,
  kDeleted = 0x02,
  kCritical = 0x03,  // warning
  kObjectSettingsChanged = 0x04,
  kOffline = 0x06,   // error
  kDriveFailed = 0x07,  // error
  kOnline = 0x08,
  kIdentifyOn = 0x10,
  kIdentifyOff = 0x12,
  kExtentSplit = 0x20,
  kExtentAdded = 0x21,
  kExtentFreed = 0x22,
  kExtentSpare = 0x24,
  kExtentDeleted = 0x28,
  kMetadataRemoved = 0x30,
};

constexpr std::uint32_t id(std::uint32_t category, std::uint32_t code) { return category << 16 | code; }

// The severity a reader derives from an id: 0 information, 1 warning, 2 error.
constexpr int severity(std::uint32_t eventId) {
  return (eventId & 6) == 6 ? 2 : (eventId & 3) == 3 ? 1 : 0;
}

// The log keeps this many events; the oldest go first.
inline constexpr std::size_t kCapacity = 1000;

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
