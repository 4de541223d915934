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

// The extent's own maintenance code does not report predictive failure,
// unlike the drive's extent listing.
constexpr KeyRow<drive::ExtentKeys> kExtentKeys[] = {
    {"startLBA", drive::extentStartLba},
    {"size", drive::extentSize},
    {"arrayID", drive::extentArray},
    {"status", drive::extentAssignment},
    {"assignmentStatus", drive::extentAssignment},
    {"functionalStatus", drive::extentFunctional},
    {"maintenanceStatus", drive::extentMaintenance},
};

// Actions ------------------------------------------------------------------

struct ExtentAction {
  std::uint16_t controller;
  std::uint8_t drive;
  std::uint8_t extent;
  const char* params;
};

extent_target::Record extentTarget(const ExtentAction& a) {
  extent_target::Record t;
  t.set<extent_target::Extent>(a.extent);
  t.set<extent_target::Drive>(a.drive);
  return t;
}

// Spare and add-to-array: {extent, drive, logical drive}, the logical drive
// from the parameter text.
template <i2_status (*Call)(std::uint16_t, std::uint16_t, std::uint32_t, void*)>
jint assignExtent(ExtentAction& a) {
  std::int32_t logicalDrive = 0;
  if (getParamInt(&a.params, "logicalDrive", "value", &logicalDrive, 0) != 0) return kExtentActionRefused;
  extent_assignment::Record r;
  r.set<extent_assignment::Extent>(a.extent);
  r.set<extent_assignment::Drive>(a.drive);
  r.set<extent_assignment::LogicalDrive>(low16(logicalDrive));
  return Call(a.controller, 0, 0, r.data());
}

template <i2_status (*Call)(std::uint16_t, std::uint16_t, std::uint32_t, void*)>
jint onExtentTarget(ExtentAction& a) {
  extent_target::Record t = extentTarget(a);
  return Call(a.controller, 0, 0, t.data());
}

// The offset goes to the library unscaled.
jint splitExtent(ExtentAction& a) {
  std::int64_t offset = 0;
  if (getParamInt64(&a.params, "offset", "value", &offset, 0) != 0) return kExtentActionRefused;
  extent_target::Record t = extentTarget(a);
  return i2_splitHBAExtentEx(a.controller, 0, 0, t.data(), static_cast<std::uint64_t>(offset));
}

constexpr ActionRow<ExtentAction> kActions[] = {
    {"extentSpare", assignExtent<i2_spareHBAExtent>},
    {"extentFree", onExtentTarget<i2_freeHBAExtent>},
    {"extentSplit", splitExtent},
    {"extentDelete", onExtentTarget<i2_deleteHBAExtent>},
    {"extentAddToArray", assignExtent<i2_addHBAExtentToArray>},
};

}  // namespace

namespace bridge::drive {

Outcome extentStartLba(ExtentKeys& x, int, ValueText& v) {
  v.clear().udec(x.entry.get<extent_entry::StartLba>());
  return Outcome::keep();
}
Outcome extentSize(ExtentKeys& x, int, ValueText& v) {
  v.clear().udec(x.entry.get<extent_entry::Sectors>() * 512u);
  return Outcome::keep();
}
Outcome extentArray(ExtentKeys& x, int, ValueText& v) {
  v.clear().padded(x.entry.get<extent_entry::Array>());
  return Outcome::keep();
}
Outcome extentAssignment(ExtentKeys& x, int, ValueText& v) {
  v.assign(assignmentCode(x.entry.get<extent_entry::Flags>()));
  return Outcome::keep();
}
Outcome extentFunctional(ExtentKeys& x, int, ValueText& v) {
  v.assign(functionalCode(x.entry.get<extent_entry::Flags>()));
  return Outcome::keep();
}
Outcome extentMaintenance(ExtentKeys& x, int withPredictiveFailure, ValueText& v) {
  v.assign(maintenanceCode(x.entry.get<extent_entry::Flags>(), withPredictiveFailure == kWithPredictiveFailure));
  return Outcome::keep();
}

}  // namespace bridge::drive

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

  drive::ExtentKeys x{info.entry<pdi::Extents>(index)};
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
  ExtentAction a{c, drive, index, paramChars.ok() ? paramChars.c_str() : ""};
  return runAction(kActions, name.view(), a, kExtentActionRefused);
}

// Extents have no settable attributes: the call reports success without reading an argument or
// touching the table.
RAID_NATIVE(jint, Extend, apiSetAttribute)(JNIEnv*, jclass, jstring, jstring, jstring, jstring, jobject) { return kOk; }
