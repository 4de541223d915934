// Extend: one extent (slice) of a physical drive.
//
// An extent is named by its position in the drive's information record.
// Attribute requests read that entry; actions hand the position to the
// library, which refuses an extent the drive does not hold.
#include "bridge/arguments.h"
#include "bridge/attributes.h"
#include "bridge/decimal.h"
#include "bridge/natives.h"
#include "bridge/params.h"
#include "physicaldrive/drive_records.h"
#include "raidlib/records.h"
#include "raidlib/vormex.h"

using namespace bridge;
using namespace raidlib;

namespace {

namespace pdi = physical_drive_info;

struct ExtentKeys {
  ByteView entry;
  std::uint32_t flags() const { return entry.u32(extent_entry::kFlags); }
};

Outcome startLba(ExtentKeys& x, int, ValueText& v) {
  v.clear().udec(x.entry.u64(extent_entry::kStartLba));
  return Outcome::keep();
}
Outcome size(ExtentKeys& x, int, ValueText& v) {
  v.clear().udec(x.entry.u64(extent_entry::kSectors) * 512u);
  return Outcome::keep();
}
Outcome arrayId(ExtentKeys& x, int, ValueText& v) {
  v.clear().padded(x.entry.u16(extent_entry::kArray));
  return Outcome::keep();
}
Outcome assignment(ExtentKeys& x, int, ValueText& v) {
  v.assign(drive::assignmentCode(x.flags()));
  return Outcome::keep();
}
Outcome functional(ExtentKeys& x, int, ValueText& v) {
  v.assign(drive::functionalCode(x.flags()));
  return Outcome::keep();
}
// Unlike the drive's extent listing, the extent's own maintenance code does
// not report predictive failure.
Outcome maintenance(ExtentKeys& x, int, ValueText& v) {
  v.assign(drive::maintenanceCode(x.flags(), false));
  return Outcome::keep();
}

constexpr KeyRow<ExtentKeys> kExtentKeys[] = {
    {"startLBA", startLba},           {"size", size},
    {"arrayID", arrayId},             {"status", assignment},
    {"assignmentStatus", assignment}, {"functionalStatus", functional},
    {"maintenanceStatus", maintenance},
};

extent_target::Record extentTarget(std::uint8_t extent, std::uint8_t drive) {
  extent_target::Record t;
  t.set<extent_target::Extent>(extent);
  t.set<extent_target::Drive>(drive);
  return t;
}

extent_assignment::Record extentAssignment(std::uint8_t extent, std::uint8_t drive, std::int32_t logicalDrive) {
  extent_assignment::Record a;
  a.set<extent_assignment::Extent>(extent);
  a.set<extent_assignment::Drive>(drive);
  a.set<extent_assignment::LogicalDrive>(low16(logicalDrive));
  return a;
}

}  // namespace

RAID_NATIVE(jint, Extend, apiGetAttribute)(JNIEnv* env, jclass, jstring, jstring controller, jstring physicalDrive,
                                           jstring extent, jobject table) {
  Arguments in(env);
  std::uint16_t c = in.controller(controller);
  std::uint8_t drive = in.index8(physicalDrive, "physicalDrive");
  std::size_t index = in.index8(extent, "extent");
  in.object(table, "attributes");
  if (in.failed()) return kJavaException;

  pdi::Record info;
  if (drive::readInfo(c, drive, info) != 0) return kPhysicalDriveUnreadable;
  // An extent the drive does not list is as unreadable as the drive.
  if (index >= drive::extentCount(info)) return kPhysicalDriveUnreadable;

  ExtentKeys x{drive::extentEntry(info, index)};
  AttributeTable keys(env);
  if (!keys.open(table, false, controller)) return kJavaException;
  return answerKeys(keys, kExtentKeys, x, {"", UnknownKey::kPutDefault});
}

RAID_NATIVE(jint, Extend, apiAction)(JNIEnv* env, jclass, jstring, jstring controller, jstring physicalDrive,
                                     jstring extent, jstring action, jstring parameters) {
  Arguments in(env);
  std::uint16_t c = in.controller(controller);
  std::uint8_t drive = in.index8(physicalDrive, "physicalDrive");
  std::uint8_t index = in.index8(extent, "extent");
  ScopedUtfChars name = in.text(action, "action");
  ScopedUtfChars paramChars = in.optionalText(parameters);
  if (in.failed()) return kJavaException;
  const char* text = paramChars.ok() ? paramChars.c_str() : "";

  std::string_view a = name.view();
  if (equalsIgnoreCase(a, "extentSpare") || equalsIgnoreCase(a, "extentAddToArray")) {
    std::int32_t logicalDrive = 0;
    if (getParamInt(&text, "logicalDrive", "value", &logicalDrive, 0) != 0) return kExtentActionRefused;
    extent_assignment::Record r = extentAssignment(index, drive, logicalDrive);
    return equalsIgnoreCase(a, "extentSpare") ? i2_spareHBAExtent(c, 0, 0, r.data())
                                              : i2_addHBAExtentToArray(c, 0, 0, r.data());
  }
  extent_target::Record t = extentTarget(index, drive);
  if (equalsIgnoreCase(a, "extentFree")) return i2_freeHBAExtent(c, 0, 0, t.data());
  if (equalsIgnoreCase(a, "extentSplit")) {
    std::int64_t offset = 0;
    if (getParamInt64(&text, "offset", "value", &offset, 0) != 0) return kExtentActionRefused;
    return i2_splitHBAExtentEx(c, 0, 0, t.data(), static_cast<std::uint64_t>(offset));
  }
  if (equalsIgnoreCase(a, "extentDelete")) return i2_deleteHBAExtent(c, 0, 0, t.data());
  return kExtentActionRefused;
}

RAID_NATIVE(jint, Extend, apiSetAttribute)(JNIEnv*, jclass, jstring, jstring, jstring, jstring, jobject) { return kOk; }
