// Record layouts exchanged with the RAID library. Offsets and sizes are the
// library's binary contract; every field the bridge or the replacement
// library touches is named here. All integers are little-endian.
#pragma once

#include <cstdint>

#include "raidlib/record.h"

namespace raidlib {

// Library session -----------------------------------------------------------

namespace init_block {
inline constexpr std::size_t kSize = 256;
inline constexpr std::uint32_t kMagicValue = 0xBABA0001u;
inline constexpr std::uint32_t kVersionValue = 30;
using Magic = Field<std::uint32_t, 8>;
using Version = Field<std::uint32_t, 16>;
using Record = raidlib::Record<kSize>;
}  // namespace init_block

// Query descriptor of the controller information and settings calls:
// two words (which the library may write back) and a record kind.
namespace controller_query {
inline constexpr std::size_t kSize = 10;
using First = Field<std::uint32_t, 0>;
using Second = Field<std::uint32_t, 4>;
using Kind = Field<std::uint16_t, 8>;
inline constexpr std::uint16_t kInformation = 0;
inline constexpr std::uint16_t kFirmware = 2;
using Record = raidlib::Record<kSize>;
}  // namespace controller_query

// A version in four u32 parts, major first ("%d.%d.%d.%d").
namespace version_part {
using Word = Field<std::uint32_t, 0>;
template <std::size_t Off>
using Parts = EntryField<Off, 4, 4>;
}  // namespace version_part

// Controller information record (query kind 0).
#define RAIDLIB_FIELDS_controller_info(F, E, K)                                               \
  F(SlotNumber, U16, 0x44, 2, "", RAIDLIB_AS_IS)                                              \
  F(DeviceId, U16, 0x48, 2, "", RAIDLIB_AS_IS)                                                \
  F(SubsystemId, U16, 0x4C, 2, "", RAIDLIB_AS_IS)                                             \
  F(SerialNumber, TEXT, 0x88, 0x12C - 0x88, "", RAIDLIB_AS_IS)                                \
  F(BiosVersion, WORDS, 0x12C, 16, "", RAIDLIB_AS_IS)                                         \
  F(RebuildRate, U8, 0x13C, 1, "percent", RAIDLIB_AS_IS)                                      \
  F(SynchronizationRate, U8, 0x13D, 1, "percent", RAIDLIB_AS_IS)                              \
  F(MediaPatrolRate, U8, 0x13E, 1, "percent", RAIDLIB_AS_IS)                                  \
  F(OnlineExpansionRate, U8, 0x13F, 1, "percent", RAIDLIB_AS_IS)                              \
  F(InitializationRate, U8, 0x140, 1, "percent", RAIDLIB_AS_IS)                               \
  F(MigrationRate, U8, 0x141, 1, "percent", RAIDLIB_AS_IS)                                    \
  F(AutoRebuildEnabled, U8, 0x142, 1, "0 off, else on", RAIDLIB_AS_IS)                        \
  F(MediaPatrolEnabled, U8, 0x143, 1, "0 off, else on", RAIDLIB_AS_IS)                        \
  F(SmartEnabled, U8, 0x144, 1, "0 off, else on", RAIDLIB_AS_IS)                              \
  F(SmartCheckPollInterval, U8, 0x145, 1, "", RAIDLIB_AS_IS)                                  \
  F(EnclosurePollInterval, U8, 0x147, 1, "", RAIDLIB_AS_IS)                                   \
  F(MemoryType, U8, 0x148, 1, "", RAIDLIB_AS_IS)                                              \
  F(MemoryEccType, U8, 0x149, 1, "", RAIDLIB_AS_IS)                                           \
  F(MemorySpeed, U16, 0x14A, 2, "MHz", RAIDLIB_AS_IS)                                         \
  F(MemorySize, I32, 0x14C, 4, "megabytes", RAIDLIB_AS_IS)                                    \
  F(MaxLogicalDrives, U16, 0x150, 2, "", RAIDLIB_AS_IS)                                       \
  F(MaxPhysicalDrives, U16, 0x15A, 2, "", RAIDLIB_AS_IS)                                      \
  F(EnclosureSlots, U16, 0x164, 2, "", RAIDLIB_AS_IS)                                         \
  F(MaxExtentsPerDisk, U16, 0x178, 2, "", RAIDLIB_ZERO_READS(2))                              \
  F(PortCount, U8, 0x17A, 1, "", RAIDLIB_ZERO_READS_FIELD(EnclosureSlots))                    \
  K(MemoryBusWidth, unsigned, 32) /* the record has no field for it: the bus is 32 bits wide */
namespace controller_info {
inline constexpr std::size_t kSize = 0x1B0;
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_controller_info)
using Record = raidlib::Record<kSize>;
}  // namespace controller_info

// Firmware record (controller query kind 2).
#define RAIDLIB_FIELDS_firmware_info(F, E, K) F(Version, WORDS, 0x48, 16, "", RAIDLIB_AS_IS)
namespace firmware_info {
inline constexpr std::size_t kSize = 0x58;
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_firmware_info)
using Record = raidlib::Record<kSize>;
}  // namespace firmware_info

// Driver information record. The third version word doubles as the driver
// variant that is added to the subsystem number.
#define RAIDLIB_FIELDS_driver_info(F, E, K)    \
  F(Version, WORDS, 0, 16, "", RAIDLIB_AS_IS) \
  F(Variant, U32, 8, 4, "", RAIDLIB_AS_IS)
namespace driver_info {
inline constexpr std::size_t kSize = 0x40;
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_driver_info)
using Record = raidlib::Record<kSize>;
}  // namespace driver_info

// Controller settings record.
#define RAIDLIB_FIELDS_controller_settings(F, E, K)                                             \
  F(RebuildRate, U8, 0x46, 1, "percent", RAIDLIB_AS_IS)                                         \
  F(SynchronizationRate, U8, 0x47, 1, "percent", RAIDLIB_AS_IS)                                 \
  F(MediaPatrolRate, U8, 0x48, 1, "percent", RAIDLIB_AS_IS)                                     \
  F(Reserved49, U8, 0x49, 1, "kept by the library, never written by the bridge", RAIDLIB_AS_IS) \
  F(InitializationRate, U8, 0x4A, 1, "percent", RAIDLIB_AS_IS)                                  \
  F(MigrationRate, U8, 0x4B, 1, "percent; online expansion shares it", RAIDLIB_AS_IS)           \
  F(AutoRebuildEnabled, U8, 0x4C, 1, "0 off, else on", RAIDLIB_AS_IS)                           \
  F(MediaPatrolEnabled, U8, 0x4D, 1, "0 off, else on", RAIDLIB_AS_IS)                           \
  F(SmartCheckPollInterval, U8, 0x4E, 1, "", RAIDLIB_AS_IS)                                     \
  F(SmartEnabled, U8, 0x4F, 1, "0 off, else on", RAIDLIB_AS_IS)                                 \
  F(EnclosurePollInterval, U8, 0x50, 1, "", RAIDLIB_AS_IS)                                      \
  F(AutoRebuildPolicy, U8, 0x52, 1, "", RAIDLIB_AS_IS)
namespace controller_settings {
inline constexpr std::size_t kSize = 0x58;
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_controller_settings)
using Record = raidlib::Record<kSize>;
}  // namespace controller_settings

// Ignore-event list: up to 256 event ids, ended by the first 0.
#define RAIDLIB_FIELDS_ignore_events(F, E, K) \
  E(Entries, 0, 4, kEntries)                  \
  K(BatteryDetection, std::uint32_t, 0x10017)
// An entry of the list: an event id.
#define RAIDLIB_FIELDS_ignore_entry(F, E, K) F(Id, W32, 0, 4, "an event id", RAIDLIB_AS_IS)
namespace ignore_events {
inline constexpr std::size_t kEntries = 256;
inline constexpr std::size_t kSize = kEntries * 4;
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_ignore_events)
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_ignore_entry)
using Record = raidlib::Record<kSize>;
}  // namespace ignore_events

// Drive lists (logical and physical): a 64-byte header, then entries laid
// out like the single-drive information records from their offset 0x40 on.
namespace drive_list {
inline constexpr std::size_t kHeaderSize = 64;
using UsedBytes = Field<std::uint32_t, 0x24>;  // header plus entries
inline constexpr std::size_t kLogicalEntrySize = 200;
inline constexpr std::size_t kLogicalIdOffset = 0x30;
inline constexpr std::size_t kPhysicalEntrySize = 664;
inline constexpr std::size_t kPhysicalIdOffset = 0x04;
inline constexpr std::size_t kMaxIdentifiers = 256;
// The entries, at most kMaxIdentifiers of them, and each one's identifier.
using LogicalEntries = EntryField<kHeaderSize, kLogicalEntrySize, kMaxIdentifiers>;
using LogicalId = Field<std::uint16_t, kLogicalIdOffset>;
using PhysicalEntries = EntryField<kHeaderSize, kPhysicalEntrySize, kMaxIdentifiers>;
using PhysicalId = Field<std::uint16_t, kPhysicalIdOffset>;
}  // namespace drive_list

// Drive list / single drive query target: first drive number, count.
namespace drive_query {
inline constexpr std::size_t kSize = 10;
using Number = Field<std::uint32_t, 0>;
using Count = Field<std::uint32_t, 4>;
using Selector = Field<std::uint16_t, 8>;  // physical drives: 0xFF information, 1 settings
inline constexpr std::uint16_t kInformation = 0xFF;
inline constexpr std::uint16_t kSettings = 1;
using Record = raidlib::Record<kSize>;
}  // namespace drive_query

// Enclosure and battery targets: two u16 words.
namespace enclosure_target {
inline constexpr std::size_t kSize = 4;
using Number = Field<std::uint16_t, 0>;
using One = Field<std::uint16_t, 2>;
using Record = raidlib::Record<kSize>;
}  // namespace enclosure_target

#define RAIDLIB_FIELDS_enclosure_info(F, E, K)                         \
  F(FanCount, U8, 0x40, 1, "", RAIDLIB_AS_IS)                         \
  F(CarrierCount, U8, 0x42, 1, "", RAIDLIB_AS_IS)                     \
  F(TemperatureCount, U8, 0x44, 1, "", RAIDLIB_AS_IS)                 \
  F(VoltageCount, U8, 0x48, 1, "", RAIDLIB_AS_IS)                     \
  F(TypeCode, U8, 0x4E, 1, "non-zero when present", RAIDLIB_AS_IS)
namespace enclosure_info {
inline constexpr std::size_t kSize = 0x50;
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_enclosure_info)
using Record = raidlib::Record<kSize>;
}  // namespace enclosure_info

// The record ends in a table of sensors, each a kind and a reading (a
// 32-bit word: signed for fans and temperatures, millivolts for supplies).
#define RAIDLIB_FIELDS_enclosure_status(F, E, K)  \
  E(Sensors, 0x44, kSensorSize, kSensorCount)    \
  K(Fan, std::uint8_t, 1)                        \
  K(Voltage3, std::uint8_t, 2)                   \
  K(Voltage5, std::uint8_t, 3)                   \
  K(Voltage12, std::uint8_t, 4)                  \
  K(Temperature, std::uint8_t, 5)
#define RAIDLIB_FIELDS_enclosure_sensor(F, E, K) \
  F(SensorKind, U8, 0, 1, "", RAIDLIB_AS_IS)    \
  F(SensorReading, W32, 4, 4, "", RAIDLIB_AS_IS)
namespace enclosure_status {
inline constexpr std::size_t kSize = 0x74;
inline constexpr std::size_t kSensorSize = 8;
inline constexpr std::size_t kSensorCount = 6;
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_enclosure_status)
inline constexpr std::size_t kSensorsOffset = Sensors::offset;
// of a sensor entry
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_enclosure_sensor)
using Record = raidlib::Record<kSize>;
}  // namespace enclosure_status

// Battery information record.
#define RAIDLIB_FIELDS_battery_info(F, E, K)                                           \
  F(Temperature, U16, 0x64, 2, "tenths of a kelvin", RAIDLIB_AS_IS)                   \
  F(Capacity, U16, 0x68, 2, "raw units", RAIDLIB_THOUSANDTHS)                         \
  F(Voltage, U16, 0x6A, 2, "millivolts", RAIDLIB_AS_IS)                               \
  F(PresenceState, U8, 0x6E, 1, "bit 7 present, bits 0-6 the state", RAIDLIB_AS_IS)  \
  K(Present, std::uint8_t, 0x80)
namespace battery_info {
inline constexpr std::size_t kSize = 0x70;
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_battery_info)
using Record = raidlib::Record<kSize>;
}  // namespace battery_info

// Event log: pair of words {first, count}, then a buffer of 64-byte header
// and up to 51 records.
namespace event_log {
inline constexpr std::size_t kHeaderSize = 64;
inline constexpr std::size_t kRecordSize = 0x198;
inline constexpr std::size_t kMaxRecords = 51;
inline constexpr std::size_t kBufferSize = kHeaderSize + kMaxRecords * kRecordSize;
static_assert(kBufferSize == 0x5188, "event buffer is 20872 bytes");
inline constexpr std::uint32_t kAllEvents = 0xFFFFFFFFu;
using Records = EntryField<kHeaderSize, kRecordSize, kMaxRecords>;
using Buffer = raidlib::Record<kBufferSize>;
}  // namespace event_log

// One record of the event log.
#define RAIDLIB_FIELDS_event_record(F, E, K)                                  \
  F(Time, U32, 0x00, 4, "seconds since 1970", RAIDLIB_AS_IS)                 \
  F(Id, U32, 0x0C, 4, "", RAIDLIB_AS_IS)                                     \
  E(Parameters, 0x10, 4, 6)                                                  \
  F(Severity, U8, 0x50, 1, "", RAIDLIB_AS_IS)                                \
  F(Info, TEXT, 0x54, 0x158 - 0x54, "", RAIDLIB_AS_IS)                       \
  F(ArrayName, TEXT, 0x158, event_log::kRecordSize - 0x158, "", RAIDLIB_AS_IS)
// A Parameters entry.
#define RAIDLIB_FIELDS_event_parameter(F, E, K) F(Parameter, U32, 0, 4, "", RAIDLIB_AS_IS)
namespace event_record {
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_event_record)
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_event_parameter)
static_assert(ArrayName::offset + ArrayName::width == event_log::kRecordSize, "the array name ends the record");
}  // namespace event_record

// Logical drives ------------------------------------------------------------

#define RAIDLIB_FIELDS_logical_drive_info(F, E, K)                                    \
  F(RaidLevel, U8, 0x42, 1, "the library's RAID code", RAIDLIB_AS_IS)                 \
  F(TargetRaidMode, U8, 0x43, 1, "", RAIDLIB_AS_IS)                                   \
  F(Status, W32, 0x44, 4, "status bits", RAIDLIB_AS_IS)                               \
  F(Sectors, U64, 0x4C, 8, "512-byte sectors", RAIDLIB_AS_IS)                         \
  F(MemberCount, U16, 0x66, 2, "", RAIDLIB_AS_IS)                                     \
  F(StripeSize, W32, 0x6C, 4, "KiB", RAIDLIB_AS_IS)                                   \
  F(Number, U16, 0x70, 2, "the list entry's identifier", RAIDLIB_AS_IS)               \
  F(Name, TEXT, 0x74, 32, "", RAIDLIB_AS_IS)                                          \
  F(SerialNumber, TEXT, 0x94, 56, "", RAIDLIB_AS_IS)                                  \
  E(Members, 0xCC, 1, 28) /* each a physical drive number (u8) */                     \
  F(ParityCount, U8, 0xE8, 1, "", RAIDLIB_AS_IS)                                      \
  F(SubArrayCount, U8, 0xEC, 1, "", RAIDLIB_AS_IS)                                    \
  F(ActivityStart, U32, 0xF0, 4, "seconds since 1970", RAIDLIB_AS_IS)                 \
  F(ActivityLastResume, U32, 0xF4, 4, "seconds since 1970", RAIDLIB_AS_IS)            \
  F(SectorSize, W32, 0xF8, 4, "bytes", RAIDLIB_AS_IS)                                 \
  K(Configured, std::uint32_t, 1u << 0) /* status bits */                             \
  K(Rebuilding, std::uint32_t, 1u << 8)                                               \
  K(Initializing, std::uint32_t, 1u << 9)                                             \
  K(Synchronizing, std::uint32_t, 1u << 10)                                           \
  K(RedundancyCheck, std::uint32_t, 1u << 11)                                         \
  K(Migrating, std::uint32_t, 1u << 12)                                               \
  K(Online, std::uint32_t, 1u << 24)                                                  \
  K(Critical, std::uint32_t, 1u << 25)                                                \
  K(Offline, std::uint32_t, 1u << 26)
namespace logical_drive_info {
inline constexpr std::size_t kSize = 0x108;
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_logical_drive_info)
inline constexpr std::size_t kMembersOffset = Members::offset;
inline constexpr std::size_t kMaxMembers = Members::count;
// A Members entry.
#define RAIDLIB_FIELDS_logical_member(F, E, K) F(Member, U8, 0, 1, "a physical drive number", RAIDLIB_AS_IS)
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_logical_member)
using Record = raidlib::Record<kSize>;
}  // namespace logical_drive_info

// Target record of the per-logical-drive calls.
namespace logical_target {
inline constexpr std::size_t kSize = 16;
using Number = Field<std::uint32_t, 0>;
using One = Field<std::uint32_t, 4>;
using Kind = Field<std::uint8_t, 4>;  // redundancy check kind
using Reserved = Field<std::uint32_t, 8>;
using Record = raidlib::Record<kSize>;
}  // namespace logical_target

#define RAIDLIB_FIELDS_rebuild_progress(F, E, K) \
  F(State, U8, 0x40, 1, "", RAIDLIB_AS_IS) \
  F(Percent, U8, 0x42, 1, "percent", RAIDLIB_AS_IS)
namespace rebuild_progress {
inline constexpr std::size_t kSize = 0x58;
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_rebuild_progress)
using Record = raidlib::Record<kSize>;
}  // namespace rebuild_progress

#define RAIDLIB_FIELDS_redundancy_progress(F, E, K) \
  F(State, U8, 0x46, 1, "", RAIDLIB_AS_IS) \
  F(Percent, U8, 0x47, 1, "percent", RAIDLIB_AS_IS)
namespace redundancy_progress {
inline constexpr std::size_t kSize = 0x48;
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_redundancy_progress)
using Record = raidlib::Record<kSize>;
}  // namespace redundancy_progress

#define RAIDLIB_FIELDS_migration_progress(F, E, K) \
  F(Percent, U16, 0x44, 2, "percent", RAIDLIB_AS_IS) \
  F(State, U8, 0x46, 1, "", RAIDLIB_AS_IS)
namespace migration_progress {
inline constexpr std::size_t kSize = 0xD0;
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_migration_progress)
using Record = raidlib::Record<kSize>;
}  // namespace migration_progress

#define RAIDLIB_FIELDS_init_progress(F, E, K) \
  F(State, U8, 0x46, 1, "", RAIDLIB_AS_IS) \
  F(Percent, U8, 0x47, 1, "percent", RAIDLIB_AS_IS)
namespace init_progress {
inline constexpr std::size_t kSize = 0x20C;
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_init_progress)
using Record = raidlib::Record<kSize>;
}  // namespace init_progress

#define RAIDLIB_FIELDS_logical_settings(F, E, K)                          \
  F(CacheFlags, W32, 0x44, 4, "cache bits", RAIDLIB_AS_IS)               \
  K(WriteThrough, std::uint32_t, 1u << 0) /* write-cache value 1 */      \
  K(ReadAhead, std::uint32_t, 1u << 1)                                   \
  K(WriteBack, std::uint32_t, 1u << 2)  /* write-cache value 4 */        \
  K(AutoSwitch, std::uint32_t, 1u << 3) /* write-cache value 8 */        \
  F(Name, TEXT, 0x50, kSize - 0x50, "", RAIDLIB_AS_IS)
namespace logical_settings {
inline constexpr std::size_t kSize = 0xB3;
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_logical_settings)
using Record = raidlib::Record<kSize>;
}  // namespace logical_settings

// An entry of the drive lists of the creation and migration records.
namespace drive_entry {
inline constexpr std::size_t kSize = 8;
using Extent = Field<std::uint32_t, 0>;
using Drive = Field<std::uint32_t, 4>;
}  // namespace drive_entry

// Array creation record.
namespace array_create {
inline constexpr std::size_t kSize = 0x870;
using StripeBlockSize = Field<std::uint32_t, 0x00>;
using WriteCache = Field<std::uint32_t, 0x04>;
using ArraySize = Field<std::uint64_t, 0x10>;
using Name = TextField<0x18, 64>;  // not terminated when it fills the field
using RaidLevel = Field<std::uint16_t, 0x58>;
using InitMethod = Field<std::uint8_t, 0x5A>;
using One = Field<std::uint8_t, 0x5B>;
using GigabyteBoundary = Field<std::uint8_t, 0x5C>;
using Mode = Field<std::uint8_t, 0x5D>;
using DriveCount = Field<std::uint8_t, 0x5E>;
using ParityCount = Field<std::uint8_t, 0x5F>;
using ByExtentRaid60 = Field<std::uint8_t, 0x60>;
using Raid60Marker = Field<std::uint16_t, 0x62>;
using SubArrayCount = Field<std::uint8_t, 0x64>;
using SectorSize = Field<std::uint32_t, 0x6C>;
inline constexpr std::size_t kDrivesOffset = 0x70;
inline constexpr std::size_t kDriveEntrySize = 8;  // u32 extent, u32 physical drive
inline constexpr std::size_t kDriveEntries = 256;
inline constexpr std::size_t kMaxDrives = 16;
using Drives = EntryField<kDrivesOffset, drive_entry::kSize, kDriveEntries>;
inline constexpr std::uint8_t kModeByExtent = 0;
inline constexpr std::uint8_t kModeBySize = 3;
using Record = raidlib::Record<kSize>;
}  // namespace array_create
static_assert(array_create::kDrivesOffset + array_create::kDriveEntrySize * array_create::kDriveEntries == array_create::kSize,
              "the drive list ends the creation record");

namespace delete_request {
inline constexpr std::size_t kSize = 8;
using One = Field<std::uint32_t, 0>;
using Number = Field<std::uint32_t, 4>;
using Record = raidlib::Record<kSize>;
}  // namespace delete_request

namespace rebuild_entry {
inline constexpr std::size_t kSize = 16;
inline constexpr std::size_t kLogicalDrive = 0;
inline constexpr std::size_t kPhysicalDrive = 4;
inline constexpr std::size_t kExtent = 8;
inline constexpr std::size_t kMaxTargets = 16;
using LogicalDrive = Field<std::uint32_t, kLogicalDrive>;
using PhysicalDrive = Field<std::uint32_t, kPhysicalDrive>;
using Extent = Field<std::uint32_t, kExtent>;
}  // namespace rebuild_entry

// The targets of a rebuild: one entry per target drive.
namespace rebuild_list {
using Entries = EntryField<0, rebuild_entry::kSize, rebuild_entry::kMaxTargets>;
using Record = raidlib::Record<rebuild_entry::kSize * rebuild_entry::kMaxTargets>;
}  // namespace rebuild_list

namespace init_request {
inline constexpr std::size_t kSize = 0x20C;
using Number = Field<std::uint32_t, 0>;
using Kind = Field<std::uint8_t, 4>;
using MarkerA = Field<std::uint16_t, 6>;
using MarkerB = Field<std::uint16_t, 8>;
using Record = raidlib::Record<kSize>;
}  // namespace init_request

namespace migration_request {
inline constexpr std::size_t kSize = 0x810;
using Number = Field<std::uint16_t, 0x00>;
using DriveCount = Field<std::uint16_t, 0x02>;
using RaidLevel = Field<std::uint16_t, 0x04>;
using StripeSize = Field<std::uint16_t, 0x06>;
using SubArrayCount = Field<std::uint8_t, 0x08>;
using ParityCount = Field<std::uint8_t, 0x09>;
using Raid60Flag = Field<std::uint8_t, 0x0A>;
using Raid60Marker = Field<std::uint16_t, 0x0C>;
inline constexpr std::size_t kDrivesOffset = 0x10;
inline constexpr std::size_t kDriveEntrySize = 8;
inline constexpr std::size_t kDriveEntries = 256;
inline constexpr std::size_t kMaxExpansionDrives = 8;
using Drives = EntryField<kDrivesOffset, drive_entry::kSize, kDriveEntries>;
using Record = raidlib::Record<kSize>;
}  // namespace migration_request
static_assert(migration_request::kDrivesOffset + migration_request::kDriveEntrySize * migration_request::kDriveEntries ==
                  migration_request::kSize,
              "the drive list ends the migration record");

// Physical drives -----------------------------------------------------------

#define RAIDLIB_FIELDS_physical_drive_info(F, E, K)                               \
  F(Number, U16, 0x44, 2, "the list entry's identifier", RAIDLIB_AS_IS)         \
  F(Port, U16, 0x4A, 2, "counted from 0", RAIDLIB_AS_IS)                        \
  F(TargetId, U16, 0x4C, 2, "", RAIDLIB_AS_IS)                                  \
  F(EnclosureId, U16, 0x4E, 2, "", RAIDLIB_AS_IS)                               \
  F(Carrier, U16, 0x50, 2, "", RAIDLIB_AS_IS)                                   \
  F(WriteCacheSupport, U8, 0x54, 1, "", RAIDLIB_AS_IS)                          \
  F(WriteCacheEnabled, U8, 0x55, 1, "", RAIDLIB_AS_IS)                          \
  F(SmartSupport, U8, 0x56, 1, "", RAIDLIB_AS_IS)                               \
  F(SmartEnabled, U8, 0x57, 1, "", RAIDLIB_AS_IS)                               \
  F(Sectors, U64, 0x58, 8, "512-byte sectors", RAIDLIB_AS_IS)                   \
  F(Cylinders, U32, 0x74, 4, "", RAIDLIB_AS_IS)                                 \
  F(Heads, U16, 0x78, 2, "", RAIDLIB_AS_IS)                                     \
  F(SectorsPerTrack, U16, 0x7A, 2, "", RAIDLIB_AS_IS)                           \
  F(DriveType, W32, 0x7C, 4, "", RAIDLIB_AS_IS)                                 \
  K(SataType, std::uint32_t, 0x10000)                                           \
  F(Model, TEXT, 0x80, 0x96 - 0x80, "", RAIDLIB_AS_IS)                          \
  F(SerialNumber, TEXT, 0x96, 0xAE - 0x96, "", RAIDLIB_AS_IS)                   \
  F(Firmware, TEXT, 0xAE, 0xD0 - 0xAE, "", RAIDLIB_AS_IS)                       \
  F(MultiwordDmaSupport, U8, 0xD0, 1, "", RAIDLIB_AS_IS)                        \
  F(MultiwordDmaMode, U8, 0xD1, 1, "", RAIDLIB_AS_IS)                           \
  F(PioMode, U8, 0xD2, 1, "", RAIDLIB_AS_IS)                                    \
  F(UltraDmaSupport, U8, 0xD3, 1, "", RAIDLIB_AS_IS)                            \
  F(UltraDmaMode, U8, 0xD4, 1, "", RAIDLIB_AS_IS)                               \
  F(Transfer3GSupported, U8, 0xD5, 1, "", RAIDLIB_AS_IS)                        \
  F(Transfer3GState, U8, 0xD6, 1, "", RAIDLIB_AS_IS)                            \
  F(ExtentCount, U8, 0xD7, 1, "", RAIDLIB_AS_IS)                                \
  E(Extents, 0xD8, 32, 16)
namespace physical_drive_info {
inline constexpr std::size_t kSize = 0x2D8;
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_physical_drive_info)
inline constexpr std::size_t kExtentsOffset = Extents::offset;
inline constexpr std::size_t kExtentSize = Extents::entrySize;
inline constexpr std::size_t kMaxExtents = Extents::count;
using Record = raidlib::Record<kSize>;
}  // namespace physical_drive_info
static_assert(physical_drive_info::kExtentsOffset + physical_drive_info::kExtentSize * physical_drive_info::kMaxExtents ==
                  physical_drive_info::kSize,
              "the extent entries end the physical drive record");
static_assert(drive_list::kHeaderSize + drive_list::kPhysicalEntrySize == physical_drive_info::kSize,
              "a single-drive answer is a one-entry list");
static_assert(drive_list::kHeaderSize + drive_list::kLogicalEntrySize == logical_drive_info::kSize,
              "a single-drive answer is a one-entry list");

// One extent entry inside the physical drive information record.
#define RAIDLIB_FIELDS_extent_entry(F, E, K)                          \
  F(Number, U16, 0x00, 2, "", RAIDLIB_AS_IS)                         \
  F(Flags, W32, 0x04, 4, "flag bits", RAIDLIB_AS_IS)                 \
  F(Array, U16, 0x08, 2, "", RAIDLIB_AS_IS)                          \
  F(StartLba, U64, 0x10, 8, "", RAIDLIB_AS_IS)                       \
  F(Sectors, U64, 0x18, 8, "512-byte sectors", RAIDLIB_AS_IS)        \
  K(InArray, std::uint32_t, 1u << 0) /* flag bits */                 \
  K(Spare, std::uint32_t, 1u << 1)                                   \
  K(DedicatedSpare, std::uint32_t, 1u << 2)                          \
  K(Rebuilding, std::uint32_t, 1u << 8)                              \
  K(Initializing, std::uint32_t, 1u << 9)                            \
  K(Synchronizing, std::uint32_t, 1u << 12)                          \
  K(Patrolling, std::uint32_t, 1u << 14)                             \
  K(Free, std::uint32_t, 1u << 21)                                   \
  K(Valid, std::uint32_t, 1u << 22)                                  \
  K(Functional, std::uint32_t, 1u << 24)                             \
  K(Failed, std::uint32_t, 1u << 27)                                 \
  K(Pfa, std::uint32_t, 1u << 28)
namespace extent_entry {
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_extent_entry)
}  // namespace extent_entry

#define RAIDLIB_FIELDS_physical_settings(F, E, K)    \
  F(WriteCacheEnabled, U8, 0x48, 1, "", RAIDLIB_AS_IS) \
  F(SmartEnabled, U8, 0x49, 1, "", RAIDLIB_AS_IS)      \
  F(TcqSupported, U8, 0x4A, 1, "", RAIDLIB_AS_IS)      \
  F(NcqSupported, U8, 0x4B, 1, "", RAIDLIB_AS_IS)      \
  F(TcqEnabled, U8, 0x4C, 1, "", RAIDLIB_AS_IS)        \
  F(NcqEnabled, U8, 0x4D, 1, "", RAIDLIB_AS_IS)
namespace physical_settings {
inline constexpr std::size_t kSize = 0x50;
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_physical_settings)
using Record = raidlib::Record<kSize>;
}  // namespace physical_settings

// Target of the media patrol and metadata calls: {drive, 1}.
namespace patrol_target {
inline constexpr std::size_t kSize = 8;
using Number = Field<std::uint32_t, 0>;
using One = Field<std::uint32_t, 4>;
using Record = raidlib::Record<kSize>;
}  // namespace patrol_target

#define RAIDLIB_FIELDS_patrol_progress(F, E, K)                                  \
  F(RecordSize, U32, 0x20, 4, "bytes", RAIDLIB_AS_IS)                         \
  F(Watermark, U64, 0x4C, 8, "", RAIDLIB_AS_IS)                               \
  F(State, U16, 0x56, 2, "", RAIDLIB_AS_IS)                                   \
  F(Loops, U16, 0x58, 2, "", RAIDLIB_AS_IS)                                   \
  F(Errors, U16, 0x5A, 2, "", RAIDLIB_AS_IS)                                  \
  F(Progress, U16, 0x5C, 2, "percent", RAIDLIB_AS_IS)                         \
  F(StartTime, U32, 0x64, 4, "seconds since 1970", RAIDLIB_AS_IS)             \
  F(LastResumeTime, U32, 0x68, 4, "seconds since 1970", RAIDLIB_AS_IS)
namespace patrol_progress {
inline constexpr std::size_t kSize = 0x7C;
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_patrol_progress)
using Record = raidlib::Record<kSize>;
}  // namespace patrol_progress

// The length covers the header and the entries, in bytes (read as signed:
// a length below the header's holds no entry).
#define RAIDLIB_FIELDS_bad_sector_log(F, E, K)                      \
  F(Length, I32, 0x24, 4, "bytes", RAIDLIB_AS_IS)                  \
  E(Entries, kHeaderSize, 16, (kSize - kHeaderSize) / 16)
namespace bad_sector_log {
inline constexpr std::size_t kSize = 0x220;
inline constexpr std::size_t kHeaderSize = 64;
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_bad_sector_log)
inline constexpr std::size_t kEntrySize = Entries::entrySize;
inline constexpr std::size_t kMaxEntries = Entries::count;
static_assert(kMaxEntries == 30, "the log holds 30 entries");
using Record = raidlib::Record<kSize>;
}  // namespace bad_sector_log

// One entry of the bad-sector log; the LBA is two words, high half first.
#define RAIDLIB_FIELDS_bad_sector_entry(F, E, K) \
  F(Count, U16, 0x02, 2, "", RAIDLIB_AS_IS)     \
  F(Status, U16, 0x04, 2, "", RAIDLIB_AS_IS)    \
  F(Flags, U16, 0x06, 2, "", RAIDLIB_AS_IS)     \
  F(LbaHigh, U32, 0x08, 4, "", RAIDLIB_AS_IS)   \
  F(LbaLow, U32, 0x0C, 4, "", RAIDLIB_AS_IS)
namespace bad_sector_entry {
RAIDLIB_DECLARE_FIELDS(RAIDLIB_FIELDS_bad_sector_entry)
}  // namespace bad_sector_entry

// Extent calls: {extent, drive}; assignments: {extent, drive, logical drive}.
namespace extent_target {
inline constexpr std::size_t kSize = 8;
using Extent = Field<std::uint32_t, 0>;
using Drive = Field<std::uint32_t, 4>;
using Record = raidlib::Record<kSize>;
}  // namespace extent_target

namespace extent_assignment {
inline constexpr std::size_t kSize = 6;
using Extent = Field<std::uint16_t, 0>;
using Drive = Field<std::uint16_t, 2>;
using LogicalDrive = Field<std::uint16_t, 4>;
using Record = raidlib::Record<kSize>;
}  // namespace extent_assignment

}  // namespace raidlib
