// What the physical drive and extent methods share: reading a drive's
// records, its extent entries, the status codes derived from an extent's
// flag word, and the formatters of an extent's attributes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bridge/attributes.h"
#include "raidlib/records.h"
#include "raidlib/vormex.h"

namespace bridge::drive {

// Reads the information record of drive `number` on controller `ctrl`.
inline i2_status readInfo(std::uint16_t ctrl, std::uint8_t number, raidlib::physical_drive_info::Record& info) {
  raidlib::drive_query::Record target;
  target.set<raidlib::drive_query::Number>(number);
  target.set<raidlib::drive_query::Count>(1);
  target.set<raidlib::drive_query::Selector>(raidlib::drive_query::kInformation);
  info.clear();
  return i2_getPhyDrvInfo(ctrl, 0, 0, target.data(), info.data(), static_cast<std::uint32_t>(info.size()));
}

// The settings record and its target (selector 1).
inline raidlib::drive_query::Record settingsTarget(std::uint8_t number) {
  raidlib::drive_query::Record target;
  target.set<raidlib::drive_query::Number>(number);
  target.set<raidlib::drive_query::Count>(1);
  target.set<raidlib::drive_query::Selector>(raidlib::drive_query::kSettings);
  return target;
}

// Number of valid extent entries. The record holds 16; a larger count from
// the library is capped so that no entry is read past the record.
inline std::size_t extentCount(const raidlib::physical_drive_info::Record& info) {
  std::size_t n = info.get<raidlib::physical_drive_info::ExtentCount>();
  return n < raidlib::physical_drive_info::kMaxExtents ? n : raidlib::physical_drive_info::kMaxExtents;
}

// One extent entry; entry<pdi::Extents>(i) of the information record.
using ExtentEntry = raidlib::EntryView<raidlib::physical_drive_info::Extents::entrySize>;

// "status" / "assignmentStatus": the first rule that holds.
inline const char* assignmentCode(std::uint32_t flags) {
  using namespace raidlib::extent_entry;
  if (!(flags & kValid)) return "4";
  if (flags & kInArray) return "1";
  if (flags & kSpare) return "3";
  if (flags & kDedicatedSpare) return "2";
  if (flags & kFree) return "0";
  return "5";
}

inline const char* functionalCode(std::uint32_t flags) {
  return (flags & raidlib::extent_entry::kFunctional) ? "1" : "0";
}

// "maintenanceStatus". The drive's extent listing consults predictive
// failure (bit 28) after a failure; the extent's own attribute does not.
inline const char* maintenanceCode(std::uint32_t flags, bool withPredictiveFailure) {
  using namespace raidlib::extent_entry;
  if (flags & kFailed) return "2";
  if (withPredictiveFailure && (flags & kPfa)) return "6";
  if (flags & kRebuilding) return "1";
  if (flags & kSynchronizing) return "3";
  if (flags & kInitializing) return "4";
  if (flags & kPatrolling) return "5";
  return "0";
}

// The formatters of an extent entry's attributes, shared by the extent's
// own keys and the drive's extent listing (their rows live with each).
struct ExtentKeys {
  ExtentEntry entry;
};
// The argument of extentMaintenance that consults predictive failure.
inline constexpr int kWithPredictiveFailure = 1;

Outcome extentStartLba(ExtentKeys& x, int, ValueText& v);
Outcome extentSize(ExtentKeys& x, int, ValueText& v);  // in bytes
Outcome extentArray(ExtentKeys& x, int, ValueText& v);
Outcome extentAssignment(ExtentKeys& x, int, ValueText& v);
Outcome extentFunctional(ExtentKeys& x, int, ValueText& v);
Outcome extentMaintenance(ExtentKeys& x, int withPredictiveFailure, ValueText& v);

}  // namespace bridge::drive
