// PhysicalDrive: identity, features, media patrol and extents of a drive.
//
// Attribute requests run in two passes: the live attributes (media patrol,
// identify indicator, bad-sector log, transfer speed) are asked of the
// library per requested key; then every fixed attribute of the information
// and settings records and the whole extent listing are put on every call,
// requested or not.
#include <string>

#include "bridge/arguments.h"
#include "bridge/attributes.h"
#include "bridge/decimal.h"
#include "bridge/natives.h"
#include "physicaldrive/drive_records.h"
#include "raidlib/records.h"
#include "raidlib/vormex.h"

using namespace bridge;
using namespace raidlib;

namespace {

namespace pdi = physical_drive_info;

struct DriveKeys {
  std::uint16_t controller;
  std::uint8_t drive;
  pdi::Record info;
  physical_settings::Record settings;
};

patrol_target::Record patrolTarget(std::uint8_t drive) {
  patrol_target::Record t;
  t.set<patrol_target::Number>(drive);
  t.set<patrol_target::One>(1);
  return t;
}

// Live keys ------------------------------------------------------------------

enum PatrolField { kState, kProgress, kStartTime, kLastResumeTime, kWatermark, kLoops, kErrors };

Outcome patrol(DriveKeys& d, int field, ValueText& v) {
  patrol_target::Record target = patrolTarget(d.drive);
  patrol_progress::Record p;
  p.set<patrol_progress::RecordSize>(static_cast<std::uint32_t>(patrol_progress::kSize));
  i2_status s = i2_getHBAMediaPatrolProgress(d.controller, 0, 0, target.data(), p.data(), patrol_progress::kSize);
  bool isTime = field == kStartTime || field == kLastResumeTime;
  if (s != 0) {
    v.assign(isTime ? "0" : "");
    return Outcome::record(s);
  }
  v.clear();
  switch (field) {
    case kState: {
      std::uint16_t state = p.get<patrol_progress::State>();
      v.dec(state >= 1 && state <= 4 ? state : 0);
      break;
    }
    case kProgress: v.dec(p.get<patrol_progress::Progress>()); break;
    case kStartTime:
    case kLastResumeTime: {
      std::uint32_t t = field == kStartTime ? p.get<patrol_progress::StartTime>()
                                            : p.get<patrol_progress::LastResumeTime>();
      // Small and negative (as signed) times mean "never".
      v.udec(static_cast<std::int32_t>(t) > 10000 ? t : 0);
      break;
    }
    case kWatermark: v.udec(p.get<patrol_progress::Watermark>()); break;
    case kLoops: v.udec(p.get<patrol_progress::Loops>()); break;
    case kErrors: v.udec(p.get<patrol_progress::Errors>()); break;
    default: break;
  }
  return Outcome::record(s);
}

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
  out.ascii(open).ascii("0x").hex(word, 8, ' ').ascii(close);
}

// The number of log entries: the length covers the 64-byte header and the
// entries. It is taken as signed, so a length below the header (or with
// the top bit set) gives none; a length beyond the record is capped at the
// entries the record holds.
std::size_t badSectorEntries(const bad_sector_log::Record& log) {
  std::int64_t length = static_cast<std::int32_t>(log.get<bad_sector_log::Length>());
  std::int64_t n = (length - static_cast<std::int64_t>(bad_sector_log::kHeaderSize)) /
                   static_cast<std::int64_t>(bad_sector_log::kEntrySize);
  if (n <= 0) return 0;
  return n < static_cast<std::int64_t>(bad_sector_log::kMaxEntries) ? static_cast<std::size_t>(n)
                                                                     : bad_sector_log::kMaxEntries;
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
    ByteView e = log.view().sub(bad_sector_log::kHeaderSize + i * bad_sector_log::kEntrySize,
                                bad_sector_log::kEntrySize);
    v.ascii("<BSLLog><LBA>0x")
        .hex(e.u32(bad_sector_log::kLbaHigh), 8, '0')
        .hex(e.u32(bad_sector_log::kLbaLow), 8, '0')
        .ascii("</LBA>");
    appendHexWord(v, "<Count>", e.u16(bad_sector_log::kCount), "</Count>");
    appendHexWord(v, "<Status>", e.u16(bad_sector_log::kStatus), "</Status>");
    appendHexWord(v, "<Flags>", e.u16(bad_sector_log::kFlags), "</Flags>");
    v.ascii("</BSLLog>");
  }
  v.ascii("</BSLLogSet>");
  return Outcome::record(s);
}

// The speed setting is shown whatever the call answered; its status does
// not count.
Outcome transferSpeed(DriveKeys& d, int, ValueText& v) {
  std::string model(d.info.text<pdi::Model>());
  std::string firmware(d.info.text<pdi::Firmware>());
  std::uint32_t speed = 0;
  i2_getDataTransferSpeed(d.controller, 0, 0, model.c_str(), firmware.c_str(), &speed, sizeof speed);
  v.clear().dec(static_cast<std::int32_t>(speed));
  return Outcome::keep();
}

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

bool putFixed(AttributeTable& t, const char* key, ValueText& v) { return t.putAttribute(key, v.c_str()); }

bool putFixedAttributes(AttributeTable& t, const DriveKeys& d) {
  const pdi::Record& r = d.info;
  ValueText v;
  auto put = [&](const char* key) { return putFixed(t, key, v); };
  if (!put((v.clear().text(r.text<pdi::Model>()), "driveModel"))) return false;
  if (!put((v.clear().text(r.text<pdi::Firmware>()), "firmwareVersion"))) return false;
  if (!put((v.clear().text(r.text<pdi::SerialNumber>()), "driveSN"))) return false;
  if (!put((v.assign(r.get<pdi::ExtentCount>() > 0 ? "1" : "0"), "driveStatus"))) return false;
  if (!put((v.clear().udec(r.get<pdi::Sectors>() * 512u), "driveSize"))) return false;
  if (!put((v.clear().udec(r.get<pdi::SectorsPerTrack>()), "driveSector"))) return false;
  if (!put((v.clear().udec(r.get<pdi::Heads>()), "driveHead"))) return false;
  if (!put((v.clear().udec(r.get<pdi::Cylinders>()), "driveCylinder"))) return false;
  if (!put((v.clear().udec(r.get<pdi::Port>() + 1u), "portNumber"))) return false;
  if (!put((v.clear().udec(r.get<pdi::TargetId>()), "targetID"))) return false;
  if (!put((v.clear().udec(r.get<pdi::SmartSupport>()), "smartSupport"))) return false;
  if (!put((v.clear().udec(r.get<pdi::SmartEnabled>()), "smartEnabled"))) return false;
  if (!put("smartStatus")) return false;
  if (!put((v.clear().udec(r.get<pdi::UltraDmaSupport>()), "ultraDMASupport"))) return false;
  if (!put((v.clear().udec(r.get<pdi::UltraDmaMode>()), "ultraDMAMode"))) return false;
  if (!put((v.clear().udec(r.get<pdi::MultiwordDmaSupport>()), "multiWordDMASupport"))) return false;
  if (!put((v.clear().udec(r.get<pdi::MultiwordDmaMode>()), "multiWordDMAMode"))) return false;
  if (!put((v.clear().udec(r.get<pdi::PioMode>()), "pioMode"))) return false;
  if (!put((v.clear().udec(r.get<pdi::WriteCacheSupport>()), "writeCacheSupport"))) return false;
  if (!put((v.clear().udec(r.get<pdi::WriteCacheEnabled>()), "writeCacheEnabled"))) return false;
  if (!put((v.clear().padded(r.get<pdi::EnclosureId>()), "enclosureID"))) return false;
  if (!put((v.assign(r.get<pdi::DriveType>() == pdi::kSataType ? "1" : "0"), "pdType"))) return false;
  if (!put((v.clear().udec(r.get<pdi::Carrier>()), "carrierIDInEnclosure"))) return false;
  if (!put((v.clear().udec(r.get<pdi::Transfer3GSupported>()), "3GTransferSupported"))) return false;
  if (!put((v.clear().udec(r.get<pdi::Transfer3GState>()), "3GTransferState"))) return false;
  const physical_settings::Record& s = d.settings;
  if (!put((v.clear().udec(s.get<physical_settings::TcqSupported>()), "TCQSupport"))) return false;
  if (!put((v.clear().udec(s.get<physical_settings::TcqEnabled>()), "TCQEnabled"))) return false;
  if (!put((v.clear().udec(s.get<physical_settings::NcqSupported>()), "NCQSupport"))) return false;
  return put((v.clear().udec(s.get<physical_settings::NcqEnabled>()), "NCQEnabled"));
}

// "ext000:startLBA" and the rest, per entry position.
bool putExtentListing(AttributeTable& t, const pdi::Record& info) {
  std::size_t n = drive::extentCount(info);
  for (std::size_t i = 0; i < n; ++i) {
    ByteView e = drive::extentEntry(info, i);
    std::uint32_t flags = e.u32(extent_entry::kFlags);
    ValueText prefix;
    prefix.ascii("ext").padded(static_cast<std::int64_t>(i)).ascii(":");
    // The longest key, "ext015:maintenanceStatus", fits the fixed buffer:
    // no heap use per extent.
    ValueText key;
    ValueText v;
    auto put = [&](const char* name) {
      key.assign(prefix.view());
      key.ascii(name);
      return t.putAttribute(key.c_str(), v.c_str());
    };
    if (!put((v.clear().udec(e.u64(extent_entry::kStartLba)), "startLBA"))) return false;
    if (!put((v.clear().udec(e.u64(extent_entry::kSectors) * 512u), "size"))) return false;
    if (!put((v.clear().padded(e.u16(extent_entry::kArray)), "arrayID"))) return false;
    if (!put((v.assign(drive::assignmentCode(flags)), "status"))) return false;
    if (!put((v.assign(drive::functionalCode(flags)), "functionalStatus"))) return false;
    if (!put((v.assign(drive::maintenanceCode(flags, true)), "maintenanceStatus"))) return false;
  }
  return true;
}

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
    id.padded(drive::extentEntry(info, i).u16(extent_entry::kNumber));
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
  std::uint16_t c = in.controller(controller);
  std::uint8_t drive = in.index8(physicalDrive, "physicalDrive");
  in.object(table, "attributes");
  if (in.failed()) return kJavaException;

  drive_query::Record target = drive::settingsTarget(drive);
  physical_settings::Record settings;
  if (i2_getPhyDrvSettings(c, 0, 0, target.data(), settings.data(), physical_settings::kSize) != 0)
    return kSettingsOrActionRefused;

  AttributeTable keys(env);
  if (!keys.open(table, true, controller)) return kJavaException;
  bool ok = forEachSetting(keys, [&](std::string_view key, std::string_view text) {
    std::uint8_t value = low8(parseDecimal(text));
    if (equalsIgnoreCase(key, "writeCacheEnabled")) {
      settings.set<physical_settings::WriteCacheEnabled>(value);
    } else if (equalsIgnoreCase(key, "smartEnabled")) {
      settings.set<physical_settings::SmartEnabled>(value);
    } else if (equalsIgnoreCase(key, "TCQEnabled")) {
      settings.set<physical_settings::TcqEnabled>(value);
    } else if (equalsIgnoreCase(key, "NCQEnabled")) {
      settings.set<physical_settings::NcqEnabled>(value);
    } else if (equalsIgnoreCase(key, "3GTransferEnabled")) {
      // The speed goes by the drive's model and firmware; its status does
      // not count, and an unreadable drive changes nothing.
      pdi::Record info;
      if (drive::readInfo(c, drive, info) == 0) {
        std::string model(info.text<pdi::Model>());
        std::string firmware(info.text<pdi::Firmware>());
        std::uint32_t speed = value;
        i2_setDataTransferSpeed(c, 0, 0, model.c_str(), firmware.c_str(), &speed, sizeof speed);
      }
    }
  });
  if (!ok) return kJavaException;
  return i2_setPhyDrvSettings(c, 0, 0, target.data(), settings.data(), physical_settings::kSize);
}

RAID_NATIVE(jint, PhysicalDrive, apiAction)(JNIEnv* env, jclass, jstring, jstring controller, jstring physicalDrive,
                                            jstring action, jstring parameters) {
  Arguments in(env);
  std::uint16_t c = in.controller(controller);
  std::uint8_t drive = in.index8(physicalDrive, "physicalDrive");
  ScopedUtfChars name = in.text(action, "action");
  if (in.failed()) return kJavaException;
  // No drive action takes parameters; the text is not read.
  (void)parameters;

  patrol_target::Record target = patrolTarget(drive);
  std::string_view a = name.view();
  if (equalsIgnoreCase(a, "patrolStart")) return i2_startHBAMediaPatrol(c, 0, 0, target.data());
  if (equalsIgnoreCase(a, "patrolPause")) return i2_pauseHBAMediaPatrol(c, 0, 0, target.data());
  if (equalsIgnoreCase(a, "patrolResume")) return i2_resumeHBAMediaPatrol(c, 0, 0, target.data());
  if (equalsIgnoreCase(a, "patrolAbort")) return i2_stopHBAMediaPatrol(c, 0, 0, target.data());
  if (equalsIgnoreCase(a, "identifyStart")) return i2_locatePhyDrv(c, 0, 0, drive, 0);
  if (equalsIgnoreCase(a, "identifyStop")) return i2_stopLocatePhyDrv(c, 0, 0, drive);
  if (equalsIgnoreCase(a, "removeDiskMDD")) return i2_removeHBADiskMDD(c, 0, 0, target.data());
  return kUnknownDriveAction;
}
