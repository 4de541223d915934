// PhysicalDrive: identity, features, media patrol and extents of a drive.
//
// Attribute requests run in two passes: the live attributes (media patrol,
// identify indicator, bad-sector log, transfer speed) are asked of the
// library per requested key; then every fixed attribute of the information
// and settings records and the whole extent listing are put on every call,
// requested or not.
#include <cstring>
#include <string>

#include "bridge/arguments.h"
#include "bridge/attributes.h"
#include "bridge/decimal.h"
#include "bridge/natives.h"
#include "bridge/typed_reads.h"
#include "physicaldrive/drive_records.h"
#include "raidlib/records.h"
#include "raidlib/snapshots.h"
#include "raidlib/vormex.h"

using namespace bridge;
using namespace raidlib;

namespace {

namespace pdi = physical_drive_info;

// State shared by the key handlers of one request. apiGetAttribute must fill it before answerKeys
// runs: the live handlers address the library with controller and drive, and transferSpeed also
// needs the model and firmware from info.
struct DriveKeys {
  std::uint16_t controller;
  std::uint8_t drive;
  pdi::Record info;
  physical_settings::Record settings;
};

// Names one drive for the media patrol calls; apiAction also passes it to i2_removeHBADiskMDD.
patrol_target::Record patrolTarget(std::uint8_t drive) {
  patrol_target::Record t;
  t.set<patrol_target::Number>(drive);
  t.set<patrol_target::One>(1);
  return t;
}

// Live keys ------------------------------------------------------------------

enum PatrolField { kState, kProgress, kStartTime, kLastResumeTime, kWatermark, kLoops, kErrors };

// One handler serves seven keys, with field choosing the value. Each requested key makes its own
// library call, so the values of one request may come from slightly different moments.
Outcome patrol(DriveKeys& d, int field, ValueText& v) {
  patrol_target::Record target = patrolTarget(d.drive);
  patrol_progress::Record p;
  // The record carries its own size, which has to be written before the call; the same size is
  // also passed as an argument.
  p.set<patrol_progress::RecordSize>(static_cast<std::uint32_t>(patrol_progress::kSize));
  i2_status s = i2_getHBAMediaPatrolProgress(d.controller, 0, 0, target.data(), p.data(), patrol_progress::kSize);
  bool isTime = field == kStartTime || field == kLastResumeTime;
  if (s != 0) {
    // After a failed call the time keys still hold a number, "0", the same text as for a patrol
    // that never ran. The other fields are left empty, and the status goes into the outcome.
    v.assign(isTime ? "0" : "");
    return Outcome::record(s);
  }
  v.clear();
  switch (field) {
    case kState: {
      std::uint16_t state = p.get<patrol_progress::State>();
      // States 1 to 4 pass through and anything else becomes 0, so a raw 7 is shown as "0".
      v.dec(state >= 1 && state <= 4 ? state : 0);
      break;
    }
    case kProgress: v.dec(p.get<patrol_progress::Progress>()); break;
    case kStartTime:
    case kLastResumeTime: {
      // The test below is strict and signed: 10000 gives "0" and 10001 gives "10001", while
      // 0xFFFFFFFF reads as -1 and gives "0". A time with its top bit set is therefore never
      // shown.
      std::uint32_t t = field == kStartTime ? p.get<patrol_progress::StartTime>()
                                            : p.get<patrol_progress::LastResumeTime>();
      // Small and negative (as signed) times mean "never".
      v.udec(static_cast<std::int32_t>(t) > 10000 ? t : 0);
      break;
    }
    case kWatermark: v.udec(p.get<patrol_progress::Watermark>()); break;
    case kLoops: v.udec(p.get<patrol_progress::Loops>()); break;
    case kErrors: v.udec(p.get<patrol_progress::Errors>()); break;
    // A selector outside PatrolField leaves the value empty, since v was cleared before the
    // switch.
    default: break;
  }
  return Outcome::record(s);
}

// A failed call gives an empty value rather than "0", so it is not mistaken for a state of 0 that
// the library reported.
Outcome identifyState(DriveKeys& d, int, ValueText& v) {
  std::uint8_t state = 0;
  i2_status s = i2_getPhyDrvLocateStatus(d.controller, 0, 0, d.drive, &state);
  if (s != 0)
    v.clear();
  else
    v.clear().dec(state);
  return Outcome::record(s);
}

// "0x" and then a word as "%8x" prints it: padded with blanks, not zeros.
void appendHexWord(ValueText& out, const char* open, std::uint32_t word, const char* close) {
  // The word takes eight columns after the prefix: 0x12 becomes "0x", six blanks, then "12". Code
  // that parses the log has to allow for those blanks.
  out.ascii(open).ascii("0x").hex(word, 8, ' ').ascii(close);
}

// The number of log entries: the length covers the 64-byte header and the
// entries. It is taken as signed, so a length below the header (or with
// the top bit set) gives none; a length beyond the record is capped at the
// entries the record holds.
std::size_t badSectorEntries(const bad_sector_log::Record& log) {
  std::int64_t length = static_cast<std::int32_t>(log.get<bad_sector_log::Length>());
  using Entries = bad_sector_log::Entries;
  std::int64_t n = (length - static_cast<std::int64_t>(Entries::offset)) / static_cast<std::int64_t>(Entries::entrySize);
  if (n <= 0) return 0;
  return n < static_cast<std::int64_t>(Entries::count) ? static_cast<std::size_t>(n) : Entries::count;
}

Outcome badSectorLog(DriveKeys& d, int, ValueText& v) {
  v.clear();
  v.growable();  // the log has no length limit
  bad_sector_log::Record log;
  i2_status s = i2_getHBABSL(d.controller, 0, 0, d.drive, log.data(), bad_sector_log::kSize);
  if (s != 0) return Outcome::record(s);
  std::size_t n = badSectorEntries(log);
  v.ascii("<BSLLogSet>");
  for (std::size_t i = 0; i < n; ++i) {
    namespace bse = bad_sector_entry;
    auto e = log.entry<bad_sector_log::Entries>(i);
    v.ascii("<BSLLog><LBA>0x").hex(e.get<bse::LbaHigh>(), 8, '0').hex(e.get<bse::LbaLow>(), 8, '0').ascii("</LBA>");
    appendHexWord(v, "<Count>", e.get<bse::Count>(), "</Count>");
    appendHexWord(v, "<Status>", e.get<bse::Status>(), "</Status>");
    appendHexWord(v, "<Flags>", e.get<bse::Flags>(), "</Flags>");
    v.ascii("</BSLLog>");
  }
  v.ascii("</BSLLogSet>");
  return Outcome::record(s);
}

// The speed setting is shown whatever the call answered; its status does
// not count.
Outcome transferSpeed(DriveKeys& d, int, ValueText& v) {
  // The copies supply a terminating NUL. A text field that fills its whole width has none, and
  // c_str() on the copy is what the library call needs.
  std::string model(d.info.text<pdi::Model>());
  std::string firmware(d.info.text<pdi::Firmware>());
  std::uint32_t speed = 0;
  i2_getDataTransferSpeed(d.controller, 0, 0, model.c_str(), firmware.c_str(), &speed, sizeof speed);
  // speed starts at 0, so "0" is shown if the call writes nothing. The cast shows a value with the
  // top bit set as negative: 0xFFFFFFFF becomes "-1".
  v.clear().dec(static_cast<std::int32_t>(speed));
  return Outcome::keep();
}

// The third member is the int handed to the handler; only the patrol rows need it. Keys missing
// here, such as "driveModel", belong to the fixed pass.
constexpr KeyRow<DriveKeys> kLiveKeys[] = {
    {"patrolState", patrol, kState},
    {"patrolProgress", patrol, kProgress},
    {"patrolStartTime", patrol, kStartTime},
    {"patrolLastResumeTime", patrol, kLastResumeTime},
    {"patrolWatermark", patrol, kWatermark},
    {"patrolLoopCount", patrol, kLoops},
    {"patrolErrorCount", patrol, kErrors},
    {"identifyState", identifyState},
    {"BSLLog", badSectorLog},
    {"3GTransferEnabled", transferSpeed},
};

// Fixed attributes -------------------------------------------------------------

// "%u" of a field of the information or the settings record.
template <class F>
Outcome infoNumber(DriveKeys& d, int, ValueText& v) {
  v.clear().udec(d.info.get<F>());
  return Outcome::keep();
}
template <class F>
Outcome settingNumber(DriveKeys& d, int, ValueText& v) {
  v.clear().udec(d.settings.get<F>());
  return Outcome::keep();
}
template <class F>
Outcome infoText(DriveKeys& d, int, ValueText& v) {
  v.clear().text(d.info.text<F>());
  return Outcome::keep();
}
Outcome hasExtents(DriveKeys& d, int, ValueText& v) {
  v.assign(d.info.get<pdi::ExtentCount>() > 0 ? "1" : "0");
  return Outcome::keep();
}
Outcome sizeInBytes(DriveKeys& d, int, ValueText& v) {
  v.clear().udec(d.info.get<pdi::Sectors>() * 512u);
  return Outcome::keep();
}
// Ports are counted from 0 in the record, from 1 on screen.
Outcome portNumber(DriveKeys& d, int, ValueText& v) {
  v.clear().udec(d.info.get<pdi::Port>() + 1u);
  return Outcome::keep();
}
Outcome enclosureId(DriveKeys& d, int, ValueText& v) {
  v.clear().padded(d.info.get<pdi::EnclosureId>());
  return Outcome::keep();
}
Outcome isSata(DriveKeys& d, int, ValueText& v) {
  v.assign(d.info.get<pdi::DriveType>() == pdi::kSataType ? "1" : "0");
  return Outcome::keep();
}

namespace ps = physical_settings;

// Put on every call, in this order.
constexpr KeyRow<DriveKeys> kFixedAttributes[] = {
    {"driveModel", infoText<pdi::Model>},
    {"firmwareVersion", infoText<pdi::Firmware>},
    {"driveSN", infoText<pdi::SerialNumber>},
    {"driveStatus", hasExtents},
    {"driveSize", sizeInBytes},
    {"driveSector", infoNumber<pdi::SectorsPerTrack>},
    {"driveHead", infoNumber<pdi::Heads>},
    {"driveCylinder", infoNumber<pdi::Cylinders>},
    {"portNumber", portNumber},
    {"targetID", infoNumber<pdi::TargetId>},
    {"smartSupport", infoNumber<pdi::SmartSupport>},
    {"smartEnabled", infoNumber<pdi::SmartEnabled>},
    {"smartStatus", infoNumber<pdi::SmartEnabled>},
    {"ultraDMASupport", infoNumber<pdi::UltraDmaSupport>},
    {"ultraDMAMode", infoNumber<pdi::UltraDmaMode>},
    {"multiWordDMASupport", infoNumber<pdi::MultiwordDmaSupport>},
    {"multiWordDMAMode", infoNumber<pdi::MultiwordDmaMode>},
    {"pioMode", infoNumber<pdi::PioMode>},
    {"writeCacheSupport", infoNumber<pdi::WriteCacheSupport>},
    {"writeCacheEnabled", infoNumber<pdi::WriteCacheEnabled>},
    {"enclosureID", enclosureId},
    {"pdType", isSata},
    {"carrierIDInEnclosure", infoNumber<pdi::Carrier>},
    {"3GTransferSupported", infoNumber<pdi::Transfer3GSupported>},
    {"3GTransferState", infoNumber<pdi::Transfer3GState>},
    {"TCQSupport", settingNumber<ps::TcqSupported>},
    {"TCQEnabled", settingNumber<ps::TcqEnabled>},
    {"NCQSupport", settingNumber<ps::NcqSupported>},
    {"NCQEnabled", settingNumber<ps::NcqEnabled>},
};

bool putFixedAttributes(AttributeTable& t, DriveKeys& d) {
  ValueText v;
  for (const KeyRow<DriveKeys>& row : kFixedAttributes) {
    row.answer(d, row.arg, v);
    // Row names are string literals, so NUL-terminated.
    if (!t.putAttribute(row.name.data(), v.c_str())) return false;
  }
  return true;
}

// The drive's listing of its extents, per entry: "ext000:startLBA" and the
// rest, in this order. Unlike the extent's own attributes, the maintenance
// code reports predictive failure.
constexpr KeyRow<drive::ExtentKeys> kExtentListing[] = {
    {"startLBA", drive::extentStartLba},
    {"size", drive::extentSize},
    {"arrayID", drive::extentArray},
    {"status", drive::extentAssignment},
    {"functionalStatus", drive::extentFunctional},
    {"maintenanceStatus", drive::extentMaintenance, drive::kWithPredictiveFailure},
};

bool putExtentListing(AttributeTable& t, const pdi::Record& info) {
  std::size_t n = drive::extentCount(info);
  for (std::size_t i = 0; i < n; ++i) {
    drive::ExtentKeys x{info.entry<pdi::Extents>(i)};
    ValueText prefix;
    prefix.ascii("ext").padded(static_cast<std::int64_t>(i)).ascii(":");
    for (const KeyRow<drive::ExtentKeys>& row : kExtentListing) {
      // The longest key, "ext015:maintenanceStatus", fits the fixed buffer:
      // no heap use per extent.
      ValueText key(prefix.view());
      key.ascii(row.name);
      ValueText v;
      row.answer(x, row.arg, v);
      if (!t.putAttribute(key.c_str(), v.c_str())) return false;
    }
  }
  return true;
}

// Settings -----------------------------------------------------------------------

struct DriveSettings {
  std::uint16_t controller;
  std::uint8_t drive;
  physical_settings::Record settings;
};

// Any number is taken; its low byte is stored.
template <class F>
bool settingByte(DriveSettings& d, int, std::string_view text) {
  d.settings.set<F>(low8(parseDecimal(text)));
  return true;
}

// The speed goes by the drive's model and firmware; its status does not
// count, and an unreadable drive changes nothing.
bool setTransferSpeed(DriveSettings& d, int, std::string_view text) {
  pdi::Record info;
  if (drive::readInfo(d.controller, d.drive, info) == 0) {
    std::string model(info.text<pdi::Model>());
    std::string firmware(info.text<pdi::Firmware>());
    std::uint32_t speed = low8(parseDecimal(text));
    i2_setDataTransferSpeed(d.controller, 0, 0, model.c_str(), firmware.c_str(), &speed, sizeof speed);
  }
  return true;
}

constexpr SettingRow<DriveSettings> kSettings[] = {
    {"writeCacheEnabled", settingByte<ps::WriteCacheEnabled>},
    {"smartEnabled", settingByte<ps::SmartEnabled>},
    {"TCQEnabled", settingByte<ps::TcqEnabled>},
    {"NCQEnabled", settingByte<ps::NcqEnabled>},
    {"3GTransferEnabled", setTransferSpeed},
};

// Actions ------------------------------------------------------------------------

struct DriveAction {
  std::uint16_t controller;
  std::uint8_t drive;
};

template <i2_status (*Call)(std::uint16_t, std::uint16_t, std::uint32_t, void*)>
jint onPatrolTarget(DriveAction& a) {
  patrol_target::Record target = patrolTarget(a.drive);
  return Call(a.controller, 0, 0, target.data());
}
jint identifyStart(DriveAction& a) { return i2_locatePhyDrv(a.controller, 0, 0, a.drive, 0); }
jint identifyStop(DriveAction& a) { return i2_stopLocatePhyDrv(a.controller, 0, 0, a.drive); }

constexpr ActionRow<DriveAction> kActions[] = {
    {"patrolStart", onPatrolTarget<i2_startHBAMediaPatrol>},
    {"patrolPause", onPatrolTarget<i2_pauseHBAMediaPatrol>},
    {"patrolResume", onPatrolTarget<i2_resumeHBAMediaPatrol>},
    {"patrolAbort", onPatrolTarget<i2_stopHBAMediaPatrol>},
    {"identifyStart", identifyStart},
    {"identifyStop", identifyStop},
    {"removeDiskMDD", onPatrolTarget<i2_removeHBADiskMDD>},
};

}  // namespace

RAID_NATIVE(jint, PhysicalDrive, apiDiscover)(JNIEnv* env, jclass, jstring, jstring controller,
                                              jstring physicalDrive, jobject list) {
  Arguments in(env);
  std::uint16_t c = in.controller(controller);
  std::uint8_t drive = in.index8(physicalDrive, "physicalDrive");
  in.object(list, "extents");
  if (in.failed()) return kJavaException;

  pdi::Record info;
  if (drive::readInfo(c, drive, info) != 0) return kDriveListUnreadable;
  ResultList extents(env);
  if (!extents.open(list, false)) return kJavaException;
  std::size_t n = drive::extentCount(info);
  for (std::size_t i = 0; i < n; ++i) {
    ValueText id;
    id.padded(info.entry<pdi::Extents>(i).get<extent_entry::Number>());
    if (!extents.add(id.c_str())) return kJavaException;
  }
  return kOk;
}

RAID_NATIVE(jint, PhysicalDrive, apiGetAttribute)(JNIEnv* env, jclass, jstring, jstring controller,
                                                  jstring physicalDrive, jobject table) {
  Arguments in(env);
  DriveKeys d;
  d.controller = in.controller(controller);
  d.drive = in.index8(physicalDrive, "physicalDrive");
  in.object(table, "attributes");
  if (in.failed()) return kJavaException;

  // An unreadable settings record leaves the queueing values at 0.
  drive_query::Record settingsTarget = drive::settingsTarget(d.drive);
  i2_getPhyDrvSettings(d.controller, 0, 0, settingsTarget.data(), d.settings.data(), physical_settings::kSize);
  if (drive::readInfo(d.controller, d.drive, d.info) != 0) return kPhysicalDriveUnreadable;

  AttributeTable keys(env);
  if (!keys.open(table, false, controller)) return kJavaException;
  // The live keys may answer any library status, -1 included; only Java
  // having thrown skips the fixed attributes and the extent listing.
  NativeResult result = answerKeys(keys, kLiveKeys, d, {"", UnknownKey::kPassOver});
  if (result.javaThrew()) return result;
  if (!putFixedAttributes(keys, d) || !putExtentListing(keys, d.info)) return kJavaException;
  return result;
}

RAID_NATIVE(jint, PhysicalDrive, apiSetAttribute)(JNIEnv* env, jclass, jstring, jstring controller,
                                                  jstring physicalDrive, jobject table) {
  Arguments in(env);
  DriveSettings d;
  d.controller = in.controller(controller);
  d.drive = in.index8(physicalDrive, "physicalDrive");
  in.object(table, "attributes");
  if (in.failed()) return kJavaException;

  drive_query::Record target = drive::settingsTarget(d.drive);
  if (i2_getPhyDrvSettings(d.controller, 0, 0, target.data(), d.settings.data(), physical_settings::kSize) != 0)
    return kSettingsOrActionRefused;

  AttributeTable keys(env);
  if (!keys.open(table, true, controller)) return kJavaException;
  if (applySettings(keys, kSettings, d).javaThrew) return kJavaException;
  // Written back also when no key matched.
  return i2_setPhyDrvSettings(d.controller, 0, 0, target.data(), d.settings.data(), physical_settings::kSize);
}

RAID_NATIVE(jint, PhysicalDrive, apiAction)(JNIEnv* env, jclass, jstring, jstring controller, jstring physicalDrive,
                                            jstring action, jstring parameters) {
  Arguments in(env);
  DriveAction a{in.controller(controller), in.index8(physicalDrive, "physicalDrive")};
  ScopedUtfChars name = in.text(action, "action");
  if (in.failed()) return kJavaException;
  // No drive action takes parameters; the text is not read.
  (void)parameters;
  return runAction(kActions, name.view(), a, kUnknownDriveAction);
}

// The typed read: the information and settings records, then the answers
// of the live keys (media patrol, identify indicator, bad-sector log,
// transfer speed), each query made once. Nothing after a failing
// information read is asked.
void bridge::typed::physicalDrive(std::uint16_t c, std::uint8_t number, std::uint8_t* buffer) {
  namespace ps = physical_drive_snapshot;
  MutableByteView out(buffer, ps::kSize);
  out.zero();

  pdi::Record info;
  i2_status status = drive::readInfo(c, number, info);
  out.put<std::int32_t>(ps::Info::status, status);
  std::memcpy(buffer + ps::Info::offset, info.data(), pdi::kSize);
  if (status == 0) {
    drive_query::Record settingsTarget = drive::settingsTarget(number);
    out.put<std::int32_t>(ps::Settings::status, i2_getPhyDrvSettings(c, 0, 0, settingsTarget.data(),
                                                                       buffer + ps::Settings::offset,
                                                                       physical_settings::kSize));
    patrol_target::Record target = patrolTarget(number);
    patrol_progress::Record patrol;
    patrol.set<patrol_progress::RecordSize>(static_cast<std::uint32_t>(patrol_progress::kSize));
    out.put<std::int32_t>(ps::Patrol::status, i2_getHBAMediaPatrolProgress(c, 0, 0, target.data(), patrol.data(),
                                                                           patrol_progress::kSize));
    std::memcpy(buffer + ps::Patrol::offset, patrol.data(), patrol_progress::kSize);
    out.put<std::int32_t>(ps::Locate::status,
                          i2_getPhyDrvLocateStatus(c, 0, 0, number, buffer + ps::Locate::offset));
    out.put<std::int32_t>(ps::BadSectors::status, i2_getHBABSL(c, 0, 0, number, buffer + ps::BadSectors::offset,
                                                              bad_sector_log::kSize));
    std::string model(info.text<pdi::Model>());
    std::string firmware(info.text<pdi::Firmware>());
    std::uint32_t speed = 0;
    out.put<std::int32_t>(ps::TransferSpeed::status, i2_getDataTransferSpeed(c, 0, 0, model.c_str(),
                                                                             firmware.c_str(), &speed, sizeof speed));
    out.put<std::uint32_t>(ps::TransferSpeed::offset, speed);
  }
}

RAID_NATIVE(jbyteArray, internal_NativeReads, physicalDrive)(JNIEnv* env, jclass, jint controller, jint drive) {
  std::uint8_t buffer[physical_drive_snapshot::kSize];
  typed::physicalDrive(low16(controller), low8(drive), buffer);
  return newByteArray(env, buffer, sizeof buffer);
}
