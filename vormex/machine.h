// The simulated machine that the replacement RAID library answers from.
//
// A machine is a list of controllers in enumeration order; each controller
// owns the objects behind it: physical drives with their extents, logical
// drives (arrays) built from extents, enclosures, a battery and an event
// log. Every field is what the library's records report; the calls in the
// other files of this folder translate between these fields and the record
// layouts of raidlib/records.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vx {

using Version = std::array<std::uint32_t, 4>;

struct Battery {
  bool present = false;
  std::uint8_t state = 0;            // 0-127
  std::uint16_t temperature = 2981;  // tenths of a kelvin
  std::uint16_t voltage = 0;         // millivolts
  std::uint16_t capacity = 0;        // raw units, shown x 0.001
};

// What an extent is used for.
enum class ExtentUse : std::uint8_t { kFree, kArray, kGlobalSpare, kDedicatedSpare };

// A slice of a physical drive's capacity.
struct Extent {
  std::uint16_t number = 0;
  std::uint64_t startLba = 0;
  std::uint64_t sectors = 0;  // 512-byte sectors
  ExtentUse use = ExtentUse::kFree;
  std::int32_t array = -1;  // logical drive number (array member or dedicated spare), else -1
  bool failed = false;
};

// Media patrol of one drive. States: 0 never run, 1 running, 2 paused,
// 3 stopped, 4 finished.
struct MediaPatrol {
  std::uint16_t state = 0;
  std::uint16_t progress = 0;  // percent
  std::uint16_t loops = 0;
  std::uint16_t errors = 0;
  std::uint64_t watermark = 0;  // sectors patrolled in the current loop
  std::uint32_t startTime = 0;
  std::uint32_t lastResumeTime = 0;
};

struct BadSector {
  std::uint64_t lba = 0;
  std::uint16_t count = 1;
  std::uint16_t status = 0;
  std::uint16_t flags = 0;
};

struct PhysicalDrive {
  std::uint16_t number = 0;
  std::uint16_t port = 0;  // counted from 0
  std::uint16_t targetId = 0;
  std::uint16_t enclosure = 0;
  std::uint16_t carrier = 0;
  std::string model;
  std::string serialNumber;
  std::string firmware;
  std::uint64_t sectors = 0;  // 512-byte sectors
  std::uint32_t cylinders = 0;
  std::uint16_t heads = 16;
  std::uint16_t sectorsPerTrack = 63;
  std::uint32_t driveType = 0x10000;  // 0x10000: SATA
  bool writeCacheSupport = true;
  bool writeCacheEnabled = true;
  bool smartSupport = true;
  bool smartEnabled = true;
  std::uint8_t multiwordDmaSupport = 7;
  std::uint8_t multiwordDmaMode = 2;
  std::uint8_t pioMode = 4;
  std::uint8_t ultraDmaSupport = 0x7F;
  std::uint8_t ultraDmaMode = 6;
  bool transfer3GSupported = true;
  bool transfer3GState = true;
  std::uint32_t transferSpeed = 1;  // the speed setting of i2_get/setDataTransferSpeed
  bool tcqSupported = false;
  bool ncqSupported = true;
  bool tcqEnabled = false;
  bool ncqEnabled = true;
  bool failed = false;
  // Pulled from its slot: the controller no longer lists it, and its
  // arrays have lost its members; it comes back as it went.
  bool missing = false;
  bool locating = false;  // identify indicator
  // SMART predicts the drive's failure (the drive still works).
  bool smartTripped = false;
  std::vector<Extent> extents;  // at most 16
  MediaPatrol patrol;
  std::vector<BadSector> badSectors;  // at most 30 reported
  // Unreadable sectors nobody read yet: media patrol finds them and moves
  // them to the bad-sector log.
  std::vector<BadSector> mediumErrors;
};

// The background operation of a logical drive.
enum class Activity : std::uint8_t { kNone, kRebuild, kRedundancyCheck, kSynchronization, kMigration, kInitialization };

struct BackgroundTask {
  Activity kind = Activity::kNone;
  bool paused = false;
  std::uint8_t detail = 0;     // redundancy check or initialisation kind
  std::uint16_t percent = 0;   // 0-100
  std::uint32_t startTime = 0;
  std::uint32_t lastResumeTime = 0;
};

enum class ArrayState : std::uint8_t { kOnline, kCritical, kOffline };

// A member of a logical drive: an extent of a physical drive.
struct Member {
  std::uint16_t drive = 0;
  std::uint16_t extent = 0;
  // Holds none of the array's data until a rebuild writes it: a spare that
  // took a failed member's place, or a replaced drive.
  bool needsRebuild = false;
};

struct LogicalDrive {
  std::uint16_t number = 0;
  std::string name;
  std::string serialNumber;
  std::uint8_t raidLevel = 0;  // levels 50 and 60 are 80 and 96
  std::uint8_t targetRaidMode = 0;
  ArrayState state = ArrayState::kOnline;
  std::uint64_t sectors = 0;    // usable size in 512-byte sectors
  std::uint32_t stripeSize = 64;
  std::uint32_t sectorSize = 512;
  std::uint8_t parityCount = 0;
  std::uint8_t subArrayCount = 0;
  std::vector<Member> members;  // in member order
  std::uint32_t cacheFlags = 0;  // settings record bits: 1 write-through, 2 read-ahead, 4 write-back, 8 auto switch
  BackgroundTask task;
};

// Sensor kinds: 1 fan, 2 3.3 V rail, 3 5 V rail, 4 12 V rail, 5 temperature.
struct Sensor {
  std::uint8_t kind = 0;
  std::int32_t reading = 0;  // rpm, degrees Celsius or millivolts
};

struct Enclosure {
  std::uint16_t number = 0;  // probed from 0 below the controller's enclosure slots
  std::uint8_t type = 1;
  std::uint8_t fans = 0;
  std::uint8_t carriers = 0;
  std::uint8_t temperatureSensors = 0;
  std::uint8_t voltageSensors = 0;
  std::vector<Sensor> sensors;  // at most 6
};

struct Event {
  std::uint32_t time = 0;  // seconds since 1970-01-01 UTC
  std::uint32_t id = 0;
  std::array<std::uint32_t, 6> parameters{};
  std::string info;
  std::string arrayName;
};

// The bytes of the controller settings record the bridge changes.
struct ControllerSettings {
  std::uint8_t rebuildRate = 80;
  std::uint8_t synchronizationRate = 50;
  std::uint8_t mediaPatrolRate = 20;
  std::uint8_t reserved49 = 0;  // the settings byte between media patrol and initialisation
  std::uint8_t initializationRate = 60;
  std::uint8_t migrationRate = 40;  // also the online expansion rate
  bool autoRebuild = true;
  bool mediaPatrol = true;
  std::uint8_t smartCheckPollInterval = 10;
  bool smart = true;
  std::uint8_t enclosurePollInterval = 15;
  std::uint8_t autoRebuildPolicy = 1;
};

struct Controller {
  std::uint16_t deviceId = 0;
  std::uint16_t subsystemId = 0;
  std::uint16_t slot = 0;
  std::string serialNumber;
  Version driverVersion{};  // the third part is the driver variant
  Version biosVersion{};
  Version firmwareVersion{};
  std::uint8_t memoryType = 2;
  std::uint8_t memoryEccType = 1;
  std::uint16_t memorySpeed = 533;
  std::uint32_t memorySize = 256;  // megabytes
  std::uint16_t maxLogicalDrives = 32;
  std::uint16_t maxPhysicalDrives = 16;
  std::uint16_t enclosureSlots = 1;  // enclosure numbers probed; also the port count when portCount is 0
  std::uint16_t maxExtentsPerDisk = 4;
  std::uint8_t portCount = 8;
  ControllerSettings settings;
  bool buzzer = true;
  std::uint32_t transferSpeedTX = 1;
  Battery battery;
  std::vector<PhysicalDrive> physicalDrives;
  std::vector<LogicalDrive> logicalDrives;
  std::vector<Enclosure> enclosures;
  std::vector<Event> events;

  // The drive the controller lists with that number (a pulled one it does not).
  PhysicalDrive* physicalDrive(std::uint32_t number) {
    PhysicalDrive* d = anyPhysicalDrive(number);
    return d != nullptr && !d->missing ? d : nullptr;
  }
  // The drive with that number, pulled or not.
  PhysicalDrive* anyPhysicalDrive(std::uint32_t number) {
    for (auto& d : physicalDrives)
      if (d.number == number) return &d;
    return nullptr;
  }
  LogicalDrive* logicalDrive(std::uint32_t number) {
    for (auto& d : logicalDrives)
      if (d.number == number) return &d;
    return nullptr;
  }
  Enclosure* enclosure(std::uint32_t number) {
    for (auto& e : enclosures)
      if (e.number == number) return &e;
    return nullptr;
  }
};

// The bookkeeping behind a running background operation: how much of it
// was done at its last checkpoint and at which controller rate it has run
// since. Progress is worked out from these whenever the machine is asked.
enum class OperationTarget : std::uint8_t { kLogicalDrive, kMediaPatrol };

struct Operation {
  OperationTarget target = OperationTarget::kLogicalDrive;
  std::uint16_t controller = 0;
  std::uint16_t object = 0;      // logical or physical drive number
  Activity kind = Activity::kNone;  // of a logical drive operation
  std::uint32_t startTime = 0;   // the task's start time, to tell a restart
  std::uint32_t done = 0;        // millionths of the work, at the checkpoint
  std::int64_t checkpoint = 0;   // milliseconds since 1970-01-01 UTC
  std::uint8_t rate = 0;         // controller rate in force since the checkpoint
  std::uint16_t percent = 0;     // progress last shown in the task
  bool paused = false;
};

// A fault that happens when the machine's clock reaches `time`: the words
// of its command, as vormexctl takes them ("fail-drive 0 3").
struct ScheduledFault {
  std::int64_t time = 0;  // milliseconds since 1970-01-01 UTC, machine time
  bool relative = false;  // `time` counts from when the description is loaded (a description's "at")
  std::string command;
};

// Calls of the functions `functions` names (a name, or a pattern with * and
// ?) about controller `controller` (and object `object`, or any when -1)
// answer `status`: a controller offline, or answering errors.
struct CallRule {
  std::uint16_t controller = 0;
  std::string functions;
  std::int32_t object = -1;
  std::int32_t status = 0;
};

// A drive that answers slowly: its calls, and those of the arrays it is a
// member of, take `milliseconds` longer.
struct SlowDrive {
  std::uint16_t controller = 0;
  std::uint16_t drive = 0;
  std::uint32_t milliseconds = 0;
};

struct Machine {
  std::vector<Controller> controllers;
  // Settings the library keeps for the whole machine, not per controller.
  std::vector<std::uint32_t> ignoredEvents;
  std::array<std::uint32_t, 256> portAlpe{};
  std::array<std::uint32_t, 256> portHotPlug{};
  // Megabytes a background operation covers per second at controller rate
  // 100; 0 keeps every operation where it stands.
  std::uint32_t operationSpeed = 0;
  // Milliseconds added to the wall clock: the machine's own idea of now.
  std::int64_t clockOffset = 0;
  std::vector<Operation> operations;
  // Faults yet to happen, in time order; faults in force.
  std::vector<ScheduledFault> faults;
  std::vector<CallRule> callRules;
  std::vector<SlowDrive> slowDrives;

  Controller* controller(std::uint32_t index) {
    return index < controllers.size() ? &controllers[index] : nullptr;
  }
};

// Keeps a drive's extent table in disk order and numbers every extent by
// its position, so that the number the table lists is also the index the
// extent calls take. Array members follow their extent to its new number.
void settleExtents(Controller& c, PhysicalDrive& d);

}  // namespace vx
