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
namespace controller_info {
inline constexpr std::size_t kSize = 0x1B0;
using SlotNumber = Field<std::uint16_t, 0x44>;
using DeviceId = Field<std::uint16_t, 0x48>;
using SubsystemId = Field<std::uint16_t, 0x4C>;
using SerialNumber = TextField<0x88, 0x12C - 0x88>;
using BiosVersion = version_part::Parts<0x12C>;
using RebuildRate = Field<std::uint8_t, 0x13C>;
using SynchronizationRate = Field<std::uint8_t, 0x13D>;
using MediaPatrolRate = Field<std::uint8_t, 0x13E>;
using OnlineExpansionRate = Field<std::uint8_t, 0x13F>;
using InitializationRate = Field<std::uint8_t, 0x140>;
using MigrationRate = Field<std::uint8_t, 0x141>;
using AutoRebuildEnabled = Field<std::uint8_t, 0x142>;
using MediaPatrolEnabled = Field<std::uint8_t, 0x143>;
using SmartEnabled = Field<std::uint8_t, 0x144>;
using SmartCheckPollInterval = Field<std::uint8_t, 0x145>;
using EnclosurePollInterval = Field<std::uint8_t, 0x147>;
using MemoryType = Field<std::uint8_t, 0x148>;
using MemoryEccType = Field<std::uint8_t, 0x149>;
using MemorySpeed = Field<std::uint16_t, 0x14A>;
using MemorySize = Field<std::uint32_t, 0x14C>;
using MaxLogicalDrives = Field<std::uint16_t, 0x150>;
using MaxPhysicalDrives = Field<std::uint16_t, 0x15A>;
using EnclosureSlots = Field<std::uint16_t, 0x164>;  // also the port count when PortCount is 0
using MaxExtentsPerDisk = Field<std::uint16_t, 0x178>;
using PortCount = Field<std::uint8_t, 0x17A>;
using Record = raidlib::Record<kSize>;
}  // namespace controller_info

// Firmware record (controller query kind 2).
namespace firmware_info {
inline constexpr std::size_t kSize = 0x58;
using Version = version_part::Parts<0x48>;
using Record = raidlib::Record<kSize>;
}  // namespace firmware_info

// Driver information record. The third version word doubles as the driver
// variant that is added to the subsystem number.
namespace driver_info {
inline constexpr std::size_t kSize = 0x40;
using Version = version_part::Parts<0>;
using Variant = Field<std::uint32_t, 8>;
using Record = raidlib::Record<kSize>;
}  // namespace driver_info

// Controller settings record.
namespace controller_settings {
inline constexpr std::size_t kSize = 0x58;
using RebuildRate = Field<std::uint8_t, 0x46>;
using SynchronizationRate = Field<std::uint8_t, 0x47>;
using MediaPatrolRate = Field<std::uint8_t, 0x48>;
using Reserved49 = Field<std::uint8_t, 0x49>;  // kept by the library, never written by the bridge
using InitializationRate = Field<std::uint8_t, 0x4A>;
using MigrationRate = Field<std::uint8_t, 0x4B>;  // online expansion shares it
using AutoRebuildEnabled = Field<std::uint8_t, 0x4C>;
using MediaPatrolEnabled = Field<std::uint8_t, 0x4D>;
using SmartCheckPollInterval = Field<std::uint8_t, 0x4E>;
using SmartEnabled = Field<std::uint8_t, 0x4F>;
using EnclosurePollInterval = Field<std::uint8_t, 0x50>;
using AutoRebuildPolicy = Field<std::uint8_t, 0x52>;
using Record = raidlib::Record<kSize>;
}  // namespace controller_settings

// Ignore-event list: up to 256 event ids, ended by the first 0.
namespace ignore_events {
inline constexpr std::size_t kEntries = 256;
inline constexpr std::size_t kSize = kEntries * 4;
inline constexpr std::uint32_t kBatteryDetection = 0x10017;
using Entries = EntryField<0, 4, kEntries>;
using Id = Field<std::uint32_t, 0>;  // of an entry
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

namespace enclosure_info {
inline constexpr std::size_t kSize = 0x50;
using FanCount = Field<std::uint8_t, 0x40>;
using CarrierCount = Field<std::uint8_t, 0x42>;
using TemperatureCount = Field<std::uint8_t, 0x44>;
using VoltageCount = Field<std::uint8_t, 0x48>;
using TypeCode = Field<std::uint8_t, 0x4E>;  // non-zero when present
using Record = raidlib::Record<kSize>;
}  // namespace enclosure_info

namespace enclosure_status {
inline constexpr std::size_t kSize = 0x74;
inline constexpr std::size_t kSensorsOffset = 0x44;
inline constexpr std::size_t kSensorSize = 8;
inline constexpr std::size_t kSensorCount = 6;
inline constexpr std::size_t kSensorKind = 0;     // u8
inline constexpr std::size_t kSensorReading = 4;  // 32-bit
inline constexpr std::uint8_t kFan = 1;
inline constexpr std::uint8_t kVoltage3 = 2;
inline constexpr std::uint8_t kVoltage5 = 3;
inline constexpr std::uint8_t kVoltage12 = 4;
inline constexpr std::uint8_t kTemperature = 5;
using Sensors = EntryField<kSensorsOffset, kSensorSize, kSensorCount>;
// of a sensor entry
using SensorKind = Field<std::uint8_t, kSensorKind>;
using SensorReading = Field<std::uint32_t, kSensorReading>;
using Record = raidlib::Record<kSize>;
}  // namespace enclosure_status

// Battery information record.
namespace battery_info {
inline constexpr std::size_t kSize = 0x70;
using Temperature = Field<std::uint16_t, 0x64>;  // tenths of a kelvin
using Capacity = Field<std::uint16_t, 0x68>;     // raw units, shown x 0.001
using Voltage = Field<std::uint16_t, 0x6A>;      // millivolts
using PresenceState = Field<std::uint8_t, 0x6E>;  // bit 7 present, bits 0-6 state
inline constexpr std::uint8_t kPresent = 0x80;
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
// offsets inside one event record
inline constexpr std::size_t kTime = 0x00;        // u32
inline constexpr std::size_t kId = 0x0C;          // u32
inline constexpr std::size_t kParameters = 0x10;  // 6 x u32
inline constexpr std::size_t kParameterCount = 6;
inline constexpr std::size_t kSeverity = 0x50;  // u8
inline constexpr std::size_t kInfo = 0x54;
inline constexpr std::size_t kInfoWidth = 0x158 - 0x54;
inline constexpr std::size_t kArrayName = 0x158;
inline constexpr std::size_t kArrayNameWidth = kRecordSize - 0x158;
using Records = EntryField<kHeaderSize, kRecordSize, kMaxRecords>;
using Buffer = raidlib::Record<kBufferSize>;
}  // namespace event_log

// One record of the event log.
namespace event_record {
using Time = Field<std::uint32_t, event_log::kTime>;
using Id = Field<std::uint32_t, event_log::kId>;
using Parameters = EntryField<event_log::kParameters, 4, event_log::kParameterCount>;
using Parameter = Field<std::uint32_t, 0>;  // of a Parameters entry
using Severity = Field<std::uint8_t, event_log::kSeverity>;
using Info = TextField<event_log::kInfo, event_log::kInfoWidth>;
using ArrayName = TextField<event_log::kArrayName, event_log::kArrayNameWidth>;
static_assert(ArrayName::offset + ArrayName::width == event_log::kRecordSize, "the array name ends the record");
}  // namespace event_record

// Logical drives ------------------------------------------------------------

namespace logical_drive_info {
inline constexpr std::size_t kSize = 0x108;
using Number = Field<std::uint16_t, 0x70>;  // the list entry's identifier
using RaidLevel = Field<std::uint8_t, 0x42>;
using TargetRaidMode = Field<std::uint8_t, 0x43>;
using Status = Field<std::uint32_t, 0x44>;
using Sectors = Field<std::uint64_t, 0x4C>;
using MemberCount = Field<std::uint16_t, 0x66>;
using StripeSize = Field<std::uint32_t, 0x6C>;
using Name = TextField<0x74, 32>;
using SerialNumber = TextField<0x94, 56>;
inline constexpr std::size_t kMembersOffset = 0xCC;
inline constexpr std::size_t kMaxMembers = 28;
using Members = EntryField<kMembersOffset, 1, kMaxMembers>;
using Member = Field<std::uint8_t, 0>;  // of a Members entry: a physical drive
using ParityCount = Field<std::uint8_t, 0xE8>;
using SubArrayCount = Field<std::uint8_t, 0xEC>;
using ActivityStart = Field<std::uint32_t, 0xF0>;
using ActivityLastResume = Field<std::uint32_t, 0xF4>;
using SectorSize = Field<std::uint32_t, 0xF8>;
// status bits
inline constexpr std::uint32_t kConfigured = 1u << 0;
inline constexpr std::uint32_t kRebuilding = 1u << 8;
inline constexpr std::uint32_t kInitializing = 1u << 9;
inline constexpr std::uint32_t kSynchronizing = 1u << 10;
inline constexpr std::uint32_t kRedundancyCheck = 1u << 11;
inline constexpr std::uint32_t kMigrating = 1u << 12;
inline constexpr std::uint32_t kOnline = 1u << 24;
inline constexpr std::uint32_t kCritical = 1u << 25;
inline constexpr std::uint32_t kOffline = 1u << 26;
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

namespace rebuild_progress {
inline constexpr std::size_t kSize = 0x58;
using State = Field<std::uint8_t, 0x40>;
using Percent = Field<std::uint8_t, 0x42>;
using Record = raidlib::Record<kSize>;
}  // namespace rebuild_progress

namespace redundancy_progress {
inline constexpr std::size_t kSize = 0x48;
using State = Field<std::uint8_t, 0x46>;
using Percent = Field<std::uint8_t, 0x47>;
using Record = raidlib::Record<kSize>;
}  // namespace redundancy_progress

namespace migration_progress {
inline constexpr std::size_t kSize = 0xD0;
using Percent = Field<std::uint16_t, 0x44>;
using State = Field<std::uint8_t, 0x46>;
using Record = raidlib::Record<kSize>;
}  // namespace migration_progress

namespace init_progress {
inline constexpr std::size_t kSize = 0x20C;
using State = Field<std::uint8_t, 0x46>;
using Percent = Field<std::uint8_t, 0x47>;
using Record = raidlib::Record<kSize>;
}  // namespace init_progress

namespace logical_settings {
inline constexpr std::size_t kSize = 0xB3;
using CacheFlags = Field<std::uint32_t, 0x44>;
inline constexpr std::uint32_t kWriteThrough = 1u << 0;  // write-cache value 1
inline constexpr std::uint32_t kReadAhead = 1u << 1;
inline constexpr std::uint32_t kWriteBack = 1u << 2;   // write-cache value 4
inline constexpr std::uint32_t kAutoSwitch = 1u << 3;  // write-cache value 8
using Name = TextField<0x50, kSize - 0x50>;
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

namespace physical_drive_info {
inline constexpr std::size_t kSize = 0x2D8;
using Number = Field<std::uint16_t, 0x44>;  // the list entry's identifier
using Port = Field<std::uint16_t, 0x4A>;
using TargetId = Field<std::uint16_t, 0x4C>;
using EnclosureId = Field<std::uint16_t, 0x4E>;
using Carrier = Field<std::uint16_t, 0x50>;
using WriteCacheSupport = Field<std::uint8_t, 0x54>;
using WriteCacheEnabled = Field<std::uint8_t, 0x55>;
using SmartSupport = Field<std::uint8_t, 0x56>;
using SmartEnabled = Field<std::uint8_t, 0x57>;
using Sectors = Field<std::uint64_t, 0x58>;
using Cylinders = Field<std::uint32_t, 0x74>;
using Heads = Field<std::uint16_t, 0x78>;
using SectorsPerTrack = Field<std::uint16_t, 0x7A>;
using DriveType = Field<std::uint32_t, 0x7C>;
inline constexpr std::uint32_t kSataType = 0x10000;
using Model = TextField<0x80, 0x96 - 0x80>;
using SerialNumber = TextField<0x96, 0xAE - 0x96>;
using Firmware = TextField<0xAE, 0xD0 - 0xAE>;
using MultiwordDmaSupport = Field<std::uint8_t, 0xD0>;
using MultiwordDmaMode = Field<std::uint8_t, 0xD1>;
using PioMode = Field<std::uint8_t, 0xD2>;
using UltraDmaSupport = Field<std::uint8_t, 0xD3>;
using UltraDmaMode = Field<std::uint8_t, 0xD4>;
using Transfer3GSupported = Field<std::uint8_t, 0xD5>;
using Transfer3GState = Field<std::uint8_t, 0xD6>;
using ExtentCount = Field<std::uint8_t, 0xD7>;
inline constexpr std::size_t kExtentsOffset = 0xD8;
inline constexpr std::size_t kExtentSize = 32;
inline constexpr std::size_t kMaxExtents = 16;
using Extents = EntryField<kExtentsOffset, kExtentSize, kMaxExtents>;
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
namespace extent_entry {
inline constexpr std::size_t kNumber = 0x00;  // u16
inline constexpr std::size_t kFlags = 0x04;   // u32
inline constexpr std::size_t kArray = 0x08;   // u16
inline constexpr std::size_t kStartLba = 0x10;  // u64
inline constexpr std::size_t kSectors = 0x18;   // u64
using Number = Field<std::uint16_t, kNumber>;
using Flags = Field<std::uint32_t, kFlags>;
using Array = Field<std::uint16_t, kArray>;
using StartLba = Field<std::uint64_t, kStartLba>;
using Sectors = Field<std::uint64_t, kSectors>;
// flag bits
inline constexpr std::uint32_t kInArray = 1u << 0;
inline constexpr std::uint32_t kSpare = 1u << 1;
inline constexpr std::uint32_t kDedicatedSpare = 1u << 2;
inline constexpr std::uint32_t kRebuilding = 1u << 8;
inline constexpr std::uint32_t kInitializing = 1u << 9;
inline constexpr std::uint32_t kSynchronizing = 1u << 12;
inline constexpr std::uint32_t kPatrolling = 1u << 14;
inline constexpr std::uint32_t kFree = 1u << 21;
inline constexpr std::uint32_t kValid = 1u << 22;
inline constexpr std::uint32_t kFunctional = 1u << 24;
inline constexpr std::uint32_t kFailed = 1u << 27;
inline constexpr std::uint32_t kPfa = 1u << 28;
}  // namespace extent_entry

namespace physical_settings {
inline constexpr std::size_t kSize = 0x50;
using WriteCacheEnabled = Field<std::uint8_t, 0x48>;
using SmartEnabled = Field<std::uint8_t, 0x49>;
using TcqSupported = Field<std::uint8_t, 0x4A>;
using NcqSupported = Field<std::uint8_t, 0x4B>;
using TcqEnabled = Field<std::uint8_t, 0x4C>;
using NcqEnabled = Field<std::uint8_t, 0x4D>;
using Record = raidlib::Record<kSize>;
}  // namespace physical_settings

// Target of the media patrol and metadata calls: {drive, 1}.
namespace patrol_target {
inline constexpr std::size_t kSize = 8;
using Number = Field<std::uint32_t, 0>;
using One = Field<std::uint32_t, 4>;
using Record = raidlib::Record<kSize>;
}  // namespace patrol_target

namespace patrol_progress {
inline constexpr std::size_t kSize = 0x7C;
using RecordSize = Field<std::uint32_t, 0x20>;
using Watermark = Field<std::uint64_t, 0x4C>;
using State = Field<std::uint16_t, 0x56>;
using Loops = Field<std::uint16_t, 0x58>;
using Errors = Field<std::uint16_t, 0x5A>;
using Progress = Field<std::uint16_t, 0x5C>;
using StartTime = Field<std::uint32_t, 0x64>;
using LastResumeTime = Field<std::uint32_t, 0x68>;
using Record = raidlib::Record<kSize>;
}  // namespace patrol_progress

namespace bad_sector_log {
inline constexpr std::size_t kSize = 0x220;
inline constexpr std::size_t kHeaderSize = 64;
using Length = Field<std::uint32_t, 0x24>;  // header plus entries, in bytes
inline constexpr std::size_t kEntrySize = 16;
inline constexpr std::size_t kMaxEntries = (kSize - kHeaderSize) / kEntrySize;
static_assert(kMaxEntries == 30, "the log holds 30 entries");
inline constexpr std::size_t kCount = 0x02;   // u16
inline constexpr std::size_t kStatus = 0x04;  // u16
inline constexpr std::size_t kFlags = 0x06;   // u16
inline constexpr std::size_t kLbaHigh = 0x08;  // u32
inline constexpr std::size_t kLbaLow = 0x0C;   // u32
using Entries = EntryField<kHeaderSize, kEntrySize, kMaxEntries>;
using Record = raidlib::Record<kSize>;
}  // namespace bad_sector_log

// One entry of the bad-sector log; the LBA is two words, high half first.
namespace bad_sector_entry {
using Count = Field<std::uint16_t, bad_sector_log::kCount>;
using Status = Field<std::uint16_t, bad_sector_log::kStatus>;
using Flags = Field<std::uint16_t, bad_sector_log::kFlags>;
using LbaHigh = Field<std::uint32_t, bad_sector_log::kLbaHigh>;
using LbaLow = Field<std::uint32_t, bad_sector_log::kLbaLow>;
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
