// Layouts of the snapshot buffers the typed reads hand to Java: the answers
// of the library calls one object's peer read makes, in a fixed order, each
// as its 32-bit status followed by the output it filled. The Java decoder's
// offsets are generated from this header and records.h (tools/layout_java.cpp),
// so the two sides cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raidlib/records.h"

namespace raidlib {

// A section: a library status and the bytes its call filled.
template <std::size_t Off, std::size_t Len>
struct Section {
  static constexpr std::size_t status = Off;
  static constexpr std::size_t offset = Off + 4;
  static constexpr std::size_t width = Len;
  static constexpr std::size_t end = Off + 4 + ((Len + 3) / 4) * 4;  // next section, 4-aligned
};

namespace battery_snapshot {
using Info = Section<0, battery_info::kSize>;
inline constexpr std::size_t kSize = Info::end;
}  // namespace battery_snapshot

namespace controller_snapshot {
inline constexpr std::size_t kPorts = 8;
using Info = Section<0, controller_info::kSize>;
using Driver = Section<Info::end, driver_info::kSize>;
using Buzzer = Section<Driver::end, 1>;
using IgnoreList = Section<Buzzer::end, ignore_events::kSize>;
using Firmware = Section<IgnoreList::end, firmware_info::kSize>;
using Settings = Section<Firmware::end, controller_settings::kSize>;
using Transfer = Section<Settings::end, 4>;
// Per port: the ALPE section then the hot-plug section, 8 bytes each.
using PortAlpe = Section<Transfer::end, 4>;
using PortHotPlug = Section<PortAlpe::end, 4>;
inline constexpr std::size_t kPortStride = PortHotPlug::end - PortAlpe::status;
// The model name of the subsystem number, from the bridge's model table:
// NUL-terminated text.
inline constexpr std::size_t kModelName = PortAlpe::status + kPorts * kPortStride;
inline constexpr std::size_t kModelNameWidth = 128;
inline constexpr std::size_t kSize = kModelName + kModelNameWidth;
static_assert(kSize <= 4096, "a controller snapshot fits a small stack buffer");
}  // namespace controller_snapshot

// A logical drive: a flags word, then the sections. The activity section
// holds the progress record of the running activity (which one the status
// bits of the information record tell); the four progress sections are
// filled only when the flags say so.
namespace logical_drive_snapshot {
inline constexpr std::size_t kFlags = 0;
inline constexpr std::uint32_t kProgressRead = 1;
// Bits 8-15 of the flags: which progress record the activity section holds.
inline constexpr std::uint32_t kActivityShift = 8;
inline constexpr std::uint32_t kNoActivityRecord = 0;
inline constexpr std::uint32_t kRebuildRecord = 1;
inline constexpr std::uint32_t kRedundancyRecord = 2;
inline constexpr std::uint32_t kMigrationRecord = 3;
inline constexpr std::uint32_t kInitRecord = 4;
using Info = Section<4, logical_drive_info::kSize>;
using Settings = Section<Info::end, logical_settings::kSize>;
using Activity = Section<Settings::end, init_progress::kSize>;
using RedundancyCheck = Section<Activity::end, redundancy_progress::kSize>;
using Rebuild = Section<RedundancyCheck::end, rebuild_progress::kSize>;
using Migration = Section<Rebuild::end, migration_progress::kSize>;
using Initialization = Section<Migration::end, init_progress::kSize>;
inline constexpr std::size_t kSize = Initialization::end;
static_assert(kSize <= 4096, "a logical drive snapshot fits a small stack buffer");
}  // namespace logical_drive_snapshot

// A physical drive: its records and the answers of its live queries.
namespace physical_drive_snapshot {
using Info = Section<0, physical_drive_info::kSize>;
using Settings = Section<Info::end, physical_settings::kSize>;
using Patrol = Section<Settings::end, patrol_progress::kSize>;
using Locate = Section<Patrol::end, 1>;
using BadSectors = Section<Locate::end, bad_sector_log::kSize>;
using TransferSpeed = Section<BadSectors::end, 4>;
inline constexpr std::size_t kSize = TransferSpeed::end;
static_assert(kSize <= 4096, "a physical drive snapshot fits a small stack buffer");
}  // namespace physical_drive_snapshot

namespace enclosure_snapshot {
using Info = Section<0, enclosure_info::kSize>;
using Status = Section<Info::end, enclosure_status::kSize>;
inline constexpr std::size_t kSize = Status::end;
}  // namespace enclosure_snapshot

// The event log: the status of the read, the pair of words the call was
// given and wrote back {first, count}, then the log buffer.
namespace events_snapshot {
inline constexpr std::size_t kStatus = 0;
inline constexpr std::size_t kFirst = 4;
inline constexpr std::size_t kCount = 8;
inline constexpr std::size_t kBuffer = 12;
inline constexpr std::size_t kSize = kBuffer + event_log::kBufferSize;
}  // namespace events_snapshot

// The machine's controllers in one pass: the status the enumeration ended
// with (as the host's discovery answers it: that of the last library call),
// the number of entries, then for each controller whose information is
// readable, in the library's order, its subsystem number and its index.
namespace controller_list {
inline constexpr std::size_t kStatus = 0;
inline constexpr std::size_t kCount = 4;
inline constexpr std::size_t kEntries = 8;
inline constexpr std::size_t kEntrySize = 8;
inline constexpr std::size_t kNumber = 0;
inline constexpr std::size_t kIndex = 4;
// Controller indexes are 16-bit: no more can be named.
inline constexpr std::size_t kMaxEntries = 0x10000;
}  // namespace controller_list

// A controller's whole tree in one read: the controller's snapshot, its
// battery's, the listings of its logical drives, physical drives and
// enclosures (each the status the listing answered and the number listed),
// then every listed object's number and snapshot: the logical drives (read
// without their progress records), then the physical drives, then the
// enclosures, each in the order they were listed.
namespace controller_tree {
inline constexpr std::size_t kController = 0;
inline constexpr std::size_t kBattery = kController + controller_snapshot::kSize;
inline constexpr std::size_t kLists = kBattery + battery_snapshot::kSize;
inline constexpr std::size_t kListStatus = 0;
inline constexpr std::size_t kListCount = 4;
inline constexpr std::size_t kListSize = 8;
inline constexpr std::size_t kLogicalList = kLists;
inline constexpr std::size_t kPhysicalList = kLists + kListSize;
inline constexpr std::size_t kEnclosureList = kLists + 2 * kListSize;
inline constexpr std::size_t kObjects = kLists + 3 * kListSize;
// Each listed object: its number, then its snapshot.
inline constexpr std::size_t kNumber = 0;
inline constexpr std::size_t kSnapshot = 4;
inline constexpr std::size_t kLogicalEntry = kSnapshot + logical_drive_snapshot::kSize;
inline constexpr std::size_t kPhysicalEntry = kSnapshot + physical_drive_snapshot::kSize;
inline constexpr std::size_t kEnclosureEntry = kSnapshot + enclosure_snapshot::kSize;
static_assert(controller_snapshot::kSize % 4 == 0 && battery_snapshot::kSize % 4 == 0 &&
                  logical_drive_snapshot::kSize % 4 == 0 && physical_drive_snapshot::kSize % 4 == 0 &&
                  enclosure_snapshot::kSize % 4 == 0,
              "the tree's parts stay 4-aligned");
}  // namespace controller_tree

}  // namespace raidlib
