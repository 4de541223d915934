// Controller: identity, versions, limits and settings of one controller, the
// objects attached to it, the creation of arrays on it (built by
// logicaldrive/create.cpp) and its event log (subsystem/events.cpp).
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <memory>

#include "bridge/arguments.h"
#include "bridge/attributes.h"
#include "bridge/decimal.h"
#include "bridge/natives.h"
#include "bridge/typed_reads.h"
#include "logicaldrive/create.h"
#include "raidlib/records.h"
#include "raidlib/snapshots.h"
#include "raidlib/vormex.h"
#include "subsystem/events.h"
#include "subsystem/model_table.h"

using namespace bridge;
using namespace raidlib;

namespace {

// Descriptor for reading the information record. The first word stays 0 because here the
// controller index travels only as an argument of the call, whereas settingsQuery also puts it in
// the descriptor.
controller_query::Record informationQuery() {
  controller_query::Record q;
  q.set<controller_query::First>(0);
  q.set<controller_query::Second>(1);
  q.set<controller_query::Kind>(controller_query::kInformation);
  return q;
}

// The settings calls name the controller in the descriptor's first word.
controller_query::Record settingsQuery(std::uint16_t index) {
  controller_query::Record q;
  q.set<controller_query::First>(index);
  q.set<controller_query::Second>(1);
  q.set<controller_query::Kind>(controller_query::kInformation);
  return q;
}

// The version parts F of `record`, as "%d.%d.%d.%d".
template <class F, class R>
void putVersion(const R& record, ValueText& v) {
  v.clear();
  for (std::size_t i = 0; i < F::count; ++i) {
    if (i > 0) v.ascii(".");
    v.dec(static_cast<std::int32_t>(record.template entry<F>(i).template get<version_part::Word>()));
  }
}

// ---------------------------------------------------------------------------
// Attributes

struct ControllerKeys {
  // Passed to the library calls that take a controller; it is the 16-bit form of the number Java
  // sent.
  std::uint16_t index;
  // Kept at 32 bits, since the model table is searched by the exact number. It selects the model
  // name and goes into no library call.
  std::uint32_t subsystem;
  controller_query::Record query;  // as the information read left it
  controller_info::Record info;
};

// The name is looked up by the subsystem number the caller passed, not by the device id the
// controller reports. That id matters only when the number has no row in the model table.
Outcome adapterName(ControllerKeys& c, int, ValueText& v) {
  subsystem::putModelName(c.subsystem, c.info.get<controller_info::DeviceId>(), v);
  return Outcome::keep();
}

Outcome driverVersion(ControllerKeys& c, int, ValueText& v) {
  driver_info::Record driver;
  std::int32_t status = i2_getDriverInfo(c.index, 0, 0, driver.data());
  if (status == 0)
    putVersion<driver_info::Version>(driver, v);
  else
    v.clear();
  return Outcome::record(status);
}

// A field of the information record, zero-extended from its width.
template <class F>
Outcome infoField(ControllerKeys& c, int, ValueText& v) {
  // Reads the record that apiGetAttribute filled once for the whole request, so these keys cost no
  // further library call and all describe the same moment.
  v.clear().dec(c.info.get<F>());
  return Outcome::keep();
}

Outcome memorySize(ControllerKeys& c, int, ValueText& v) {
  v.clear().dec(c.info.get<controller_info::MemorySize>());
  return Outcome::keep();
}

Outcome memoryBusWidth(ControllerKeys&, int, ValueText& v) {
  v.clear().dec(controller_info::kMemoryBusWidth);
  return Outcome::keep();
}

// The port count and the extent limit by their fields' rules (a 0 port
// count reads as the slot count, a 0 extent limit as 2).
Outcome maxPortSupport(ControllerKeys& c, int, ValueText& v) {
  v.clear().dec(c.info.value<controller_info::PortCount>());
  return Outcome::keep();
}

Outcome maxExtentPerDisk(ControllerKeys& c, int, ValueText& v) {
  v.clear().dec(c.info.value<controller_info::MaxExtentsPerDisk>());
  return Outcome::keep();
}

Outcome buzzerEnabled(ControllerKeys& c, int, ValueText& v) {
  // The call's status is not looked at. The preset 0 is what gets reported if the library leaves
  // the flag untouched.
  std::uint8_t flag = 0;
  i2_getBuzzerStatus(c.index, 0, 0, &flag, 1);
  v.clear().dec(flag);
  return Outcome::keep();
}

Outcome batteryDetectionEnabled(ControllerKeys&, int, ValueText& v) {
  // A list the library could not fill stays zero: detection reads as on.
  ignore_events::Record list;
  i2_getIgnoreEventList(static_cast<std::uint32_t*>(list.data()), ignore_events::kSize);
  bool ignored = false;
  for (std::size_t i = 0; i < ignore_events::Entries::count; ++i) {
    std::uint32_t id = list.entry<ignore_events::Entries>(i).get<ignore_events::Id>();
    if (id == 0) break;
    if (id == ignore_events::kBatteryDetection) {
      ignored = true;
      break;
    }
  }
  v.assign(ignored ? "0" : "1");
  return Outcome::keep();
}

Outcome biosVersion(ControllerKeys& c, int, ValueText& v) {
  putVersion<controller_info::BiosVersion>(c.info, v);
  return Outcome::keep();
}

Outcome firmwareVersion(ControllerKeys& c, int, ValueText& v) {
  // Every firmware query starts from the words the information read left.
  controller_query::Record query = c.query;
  query.set<controller_query::Kind>(controller_query::kFirmware);
  firmware_info::Record firmware;
  std::int32_t status = i2_getControllerInfo(c.index, 0, 0, query.data(), firmware.data(), firmware_info::kSize);
  if (status == 0)
    putVersion<firmware_info::Version>(firmware, v);
  else
    v.clear();
  return Outcome::record(status);
}

Outcome serialNumber(ControllerKeys& c, int, ValueText& v) {
  v.clear().text(c.info.text<controller_info::SerialNumber>());
  return Outcome::keep();
}

// The policy is taken from the settings record, which needs a separate read with its own
// descriptor. A failed read gives "0" together with the failing status, unlike the version
// readers, which leave the value empty.
Outcome autoRebuildPolicy(ControllerKeys& c, int, ValueText& v) {
  controller_query::Record query = settingsQuery(c.index);
  controller_settings::Record settings;
  std::int32_t status =
      i2_getControllerSettings(c.index, 0, 0, query.data(), settings.data(), controller_settings::kSize);
  if (status == 0)
    v.clear().udec(settings.get<controller_settings::AutoRebuildPolicy>());
  else
    v.assign("0");
  return Outcome::record(status);
}

// The port number comes from the third column of the key's row, so one function serves eight keys.
// The library call is given the port and no controller index; 4 is the size of value in bytes.
Outcome portAlpe(ControllerKeys&, int port, ValueText& v) {
  std::uint32_t value = 0;
  i2_getPortALPE(static_cast<std::uint8_t>(port), &value, 4);
  v.clear().udec(value);
  return Outcome::keep();
}

// Works like portAlpe: the row supplies the port, and the preset 0 stands if the call writes
// nothing.
Outcome portHotPlug(ControllerKeys&, int port, ValueText& v) {
  std::uint32_t value = 0;
  i2_getPortHotPlug(static_cast<std::uint8_t>(port), &value, 4);
  v.clear().udec(value);
  return Outcome::keep();
}

// Unlike the port readers this call names the controller, and its result is printed as signed.
Outcome transfer3G(ControllerKeys& c, int, ValueText& v) {
  std::uint32_t value = 0;
  i2_getDataTransferSpeedTX(c.index, 0, 0, &value, 4);
  v.clear().dec(static_cast<std::int32_t>(value));
  return Outcome::keep();
}

namespace ci = controller_info;

// Maps each attribute name to the function that produces its text. The optional third column is
// handed to that function as its int argument, which only the port readers use. A new attribute
// needs one row here, and a row in kSettingRows as well if it can be set.
constexpr KeyRow<ControllerKeys> kControllerKeys[] = {
    {"adapterName", adapterName},
    {"driverVersion", driverVersion},
    {"memoryType", infoField<ci::MemoryType>},
    {"memoryECCType", infoField<ci::MemoryEccType>},
    {"memorySpeed", infoField<ci::MemorySpeed>},
    {"memorySize", memorySize},
    {"maxPDSupport", infoField<ci::MaxPhysicalDrives>},
    {"maxLDSupport", infoField<ci::MaxLogicalDrives>},
    {"rebuildRate", infoField<ci::RebuildRate>},
    {"synchronizationRate", infoField<ci::SynchronizationRate>},
    {"mediaPatrolRate", infoField<ci::MediaPatrolRate>},
    {"onlineExpansionRate", infoField<ci::OnlineExpansionRate>},
    {"initializationRate", infoField<ci::InitializationRate>},
    {"migrationRate", infoField<ci::MigrationRate>},
    {"autoRebuildEnabled", infoField<ci::AutoRebuildEnabled>},
    {"mediaPatrolEnabled", infoField<ci::MediaPatrolEnabled>},
    {"smartEnabled", infoField<ci::SmartEnabled>},
    {"smartCheckPollInterval", infoField<ci::SmartCheckPollInterval>},
    {"enclosurePollInterval", infoField<ci::EnclosurePollInterval>},
    {"slotNumber", infoField<ci::SlotNumber>},
    {"memoryBusWidth", memoryBusWidth},
    {"maxPortSupport", maxPortSupport},
    {"maxExtentPerDisk", maxExtentPerDisk},
    {"buzzerEnabled", buzzerEnabled},
    {"batteryDetectionEnabled", batteryDetectionEnabled},
    {"biosVersion", biosVersion},
    {"firmwareVersion", firmwareVersion},
    {"serialNumber", serialNumber},
    {"autoRebuildPolicy", autoRebuildPolicy},
    {"portALPE0", portAlpe, 0},
    {"portALPE1", portAlpe, 1},
    {"portALPE2", portAlpe, 2},
    {"portALPE3", portAlpe, 3},
    {"portALPE4", portAlpe, 4},
    {"portALPE5", portAlpe, 5},
    {"portALPE6", portAlpe, 6},
    {"portALPE7", portAlpe, 7},
    {"portHotPlug0", portHotPlug, 0},
    {"portHotPlug1", portHotPlug, 1},
    {"portHotPlug2", portHotPlug, 2},
    {"portHotPlug3", portHotPlug, 3},
    {"portHotPlug4", portHotPlug, 4},
    {"portHotPlug5", portHotPlug, 5},
    {"portHotPlug6", portHotPlug, 6},
    {"portHotPlug7", portHotPlug, 7},
    {"3GTransferEnabled", transfer3G},
};

// ---------------------------------------------------------------------------
// Settings

struct ControllerSettings {
  std::uint16_t index;
  controller_settings::Record settings;
};

// Every value is taken as a number, of which the low byte counts.
std::uint8_t settingByte(std::string_view text) { return low8(parseDecimal(text)); }

template <class F>
bool recordByte(ControllerSettings& c, int, std::string_view text) {
  c.settings.set<F>(settingByte(text));
  return true;
}

bool buzzer(ControllerSettings& c, int, std::string_view text) {
  if (settingByte(text) != 0)
    i2_turnOnBuzzer(c.index, 0, 0);
  else
    i2_turnOffBuzzer(c.index, 0, 0);
  return true;
}

// Detection is off while its event is on the ignore list.
bool batteryDetection(ControllerSettings&, int, std::string_view text) {
  if (settingByte(text) != 0)
    i2_removeIgnoreEvent(ignore_events::kBatteryDetection);
  else
    i2_addIgnoreEvent(ignore_events::kBatteryDetection);
  return true;
}

bool setPortAlpe(ControllerSettings&, int port, std::string_view text) {
  std::uint32_t word = settingByte(text);
  i2_setPortALPE(static_cast<std::uint8_t>(port), &word, 4);
  return true;
}

bool setPortHotPlug(ControllerSettings&, int port, std::string_view text) {
  std::uint32_t word = settingByte(text);
  i2_setPortHotPlug(static_cast<std::uint8_t>(port), &word, 4);
  return true;
}

bool setTransfer3G(ControllerSettings& c, int, std::string_view text) {
  std::uint32_t word = settingByte(text);
  i2_setDataTransferSpeedTX(c.index, 0, 0, &word, 4);
  return true;
}

namespace cs = controller_settings;

constexpr SettingRow<ControllerSettings> kSettings[] = {
    {"rebuildRate", recordByte<cs::RebuildRate>},
    {"synchronizationRate", recordByte<cs::SynchronizationRate>},
    {"mediaPatrolRate", recordByte<cs::MediaPatrolRate>},
    {"initializationRate", recordByte<cs::InitializationRate>},
    {"migrationRate", recordByte<cs::MigrationRate>},
    {"autoRebuildEnabled", recordByte<cs::AutoRebuildEnabled>},
    {"mediaPatrolEnabled", recordByte<cs::MediaPatrolEnabled>},
    {"smartCheckPollInterval", recordByte<cs::SmartCheckPollInterval>},
    {"smartEnabled", recordByte<cs::SmartEnabled>},
    {"enclosurePollInterval", recordByte<cs::EnclosurePollInterval>},
    {"autoRebuildPolicy", recordByte<cs::AutoRebuildPolicy>},
    // The settings record has one byte for migration and online expansion.
    {"onlineExpansionRate", recordByte<cs::MigrationRate>},
    {"buzzerEnabled", buzzer},
    {"batteryDetectionEnabled", batteryDetection},
    {"portALPE0", setPortAlpe, 0},
    {"portALPE1", setPortAlpe, 1},
    {"portALPE2", setPortAlpe, 2},
    {"portALPE3", setPortAlpe, 3},
    {"portALPE4", setPortAlpe, 4},
    {"portALPE5", setPortAlpe, 5},
    {"portALPE6", setPortAlpe, 6},
    {"portALPE7", setPortAlpe, 7},
    {"portHotPlug0", setPortHotPlug, 0},
    {"portHotPlug1", setPortHotPlug, 1},
    {"portHotPlug2", setPortHotPlug, 2},
    {"portHotPlug3", setPortHotPlug, 3},
    {"portHotPlug4", setPortHotPlug, 4},
    {"portHotPlug5", setPortHotPlug, 5},
    {"portHotPlug6", setPortHotPlug, 6},
    {"portHotPlug7", setPortHotPlug, 7},
    {"3GTransferEnabled", setTransfer3G},
};

// ---------------------------------------------------------------------------
// Discovery

// Reads a drive list of up to `n` entries and collects the identifier of
// each entry the header's used-byte count covers, clipped to the entries the
// buffer holds and to the identifiers there is room for.
template <class Entries, class Id, class Query>
std::int32_t collectDriveList(Query query, std::uint32_t n, std::uint16_t* ids, std::size_t& count) {
  constexpr std::size_t entrySize = Entries::entrySize;
  // Zero-filled, so the header's first word is 0 before the call.
  std::size_t size = drive_list::kHeaderSize + entrySize * n;
  auto buffer = std::make_unique<std::uint8_t[]>(size);
  std::int32_t status = query(buffer.get(), static_cast<std::uint32_t>(size));
  if (status != 0) return status;
  ByteView list(buffer.get(), size);
  std::uint32_t used = getField<drive_list::UsedBytes>(list);
  // A count below the header's size holds no entries.
  std::size_t entries = used > drive_list::kHeaderSize ? (used - drive_list::kHeaderSize) / entrySize : 0;
  entries = std::min<std::size_t>({entries, n, drive_list::kMaxIdentifiers});
  for (std::size_t k = 0; k < entries; ++k) ids[count++] = entryAt<Entries>(list, k).template get<Id>();
  return status;
}

// The objects of one kind that discovery lists, by identifier.
struct Children {
  std::uint16_t index;
  const controller_info::Record& info;
  std::uint16_t ids[drive_list::kMaxIdentifiers];
  std::size_t count = 0;
};

// Disk arrays are not listed.
std::int32_t noChildren(Children&) { return 0; }

std::int32_t logicalDrives(Children& c) {
  std::uint16_t n = c.info.get<controller_info::MaxLogicalDrives>();
  if (n == 0) n = 8;
  auto logical = [&](void* buffer, std::uint32_t size) {
    drive_query::Record target;
    target.set<drive_query::Number>(0);
    target.set<drive_query::Count>(n);
    return i2_getLogDrvInfo(c.index, 0, 0, target.data(), buffer, size);
  };
  return collectDriveList<drive_list::LogicalEntries, drive_list::LogicalId>(logical, n, c.ids, c.count);
}

// Every slot whose enclosure answers with a type; the status is the last
// slot's.
std::int32_t enclosures(Children& c) {
  std::uint16_t slots = c.info.get<controller_info::EnclosureSlots>();
  enclosure_info::Record enclosure;
  std::int32_t status = 0;
  for (std::uint32_t e = 0; e < slots; ++e) {
    enclosure_target::Record target;
    target.set<enclosure_target::Number>(static_cast<std::uint16_t>(e));
    target.set<enclosure_target::One>(1);
    status = i2_getEnclosureInfo(c.index, 0, 0, target.data(), enclosure.data(), enclosure_info::kSize);
    if (status == 0 && enclosure.get<enclosure_info::TypeCode>() != 0 && c.count < drive_list::kMaxIdentifiers)
      c.ids[c.count++] = static_cast<std::uint16_t>(e);
  }
  return status;
}

std::int32_t physicalDrives(Children& c) {
  std::uint16_t n = c.info.get<controller_info::MaxPhysicalDrives>();
  auto physical = [&](void* buffer, std::uint32_t size) {
    drive_query::Record target;
    target.set<drive_query::Number>(0);
    target.set<drive_query::Count>(n);
    target.set<drive_query::Selector>(drive_query::kInformation);
    return i2_getPhyDrvInfo(c.index, 0, 0, target.data(), buffer, size);
  };
  return collectDriveList<drive_list::PhysicalEntries, drive_list::PhysicalId>(physical, n, c.ids, c.count);
}

std::int32_t batteries(Children& c) {
  enclosure_target::Record target;
  battery_info::Record battery;
  std::int32_t status = i2_getBatteryInfo(c.index, 0, 0, target.data(), battery.data(), battery_info::kSize);
  if (status == 0 && (battery.get<battery_info::PresenceState>() & battery_info::kPresent) != 0) c.ids[c.count++] = 0;
  return status;
}

// An unknown kind lists nothing and answers 0.
constexpr ActionRow<Children, std::int32_t> kKinds[] = {
    {"DA", noChildren}, {"LD", logicalDrives}, {"EC", enclosures}, {"PD", physicalDrives}, {"BA", batteries},
};

// ---------------------------------------------------------------------------
// Actions: the creation of arrays

constexpr ActionRow<const creation::Request> kActions[] = {
    {"logicalDriveCreateByExtent", creation::byExtent},
    {"logicalDriveCreateBySize", creation::bySize},
};

}  // namespace

std::int32_t bridge::typed::children(std::uint16_t index, std::string_view kind, std::uint16_t* ids,
                                     std::size_t& count) {
  controller_query::Record query = informationQuery();
  controller_info::Record info;
  count = 0;
  std::int32_t status = i2_getControllerInfo(index, 0, 0, query.data(), info.data(), controller_info::kSize);
  if (status != 0) return status;
  Children found{index, info, {}};
  status = runAction(kKinds, kind, found, 0);
  std::copy(found.ids, found.ids + found.count, ids);
  count = found.count;
  return status;
}

RAID_NATIVE(jint, Controller, apiDiscover)(JNIEnv* env, jclass, jstring, jstring controller, jstring kind,
                                           jobject list) {
  Arguments in(env);
  std::uint16_t index = in.controller(controller);
  ScopedUtfChars kindChars = in.text(kind, "kind");
  in.object(list, "children");
  if (in.failed()) return kJavaException;

  controller_query::Record query = informationQuery();
  controller_info::Record info;
  std::int32_t status = i2_getControllerInfo(index, 0, 0, query.data(), info.data(), controller_info::kSize);
  if (status != 0) return status;

  Children children{index, info, {}};
  status = runAction(kKinds, kindChars.view(), children, 0);
  if (children.count > 0) {
    ResultList result(env);
    if (!result.open(list, false)) return kJavaException;
    for (std::size_t i = 0; i < children.count; ++i) {
      ValueText id;
      id.padded(children.ids[i], 3);
      if (!result.add(id.c_str())) return kJavaException;
    }
  }
  return status;
}

RAID_NATIVE(jint, Controller, apiGetAttribute)(JNIEnv* env, jclass, jstring subsystem, jstring controller,
                                               jobject table) {
  Arguments in(env);
  std::uint32_t number = in.subsystem(subsystem);
  std::uint16_t index = in.controller(controller);
  in.object(table, "attributes");
  if (in.failed()) return kJavaException;

  ControllerKeys keys{index, number, informationQuery(), {}};
  if (i2_getControllerInfo(keys.index, 0, 0, keys.query.data(), keys.info.data(), controller_info::kSize) != 0)
    return kControllerUnreadable;

  AttributeTable t(env);
  if (!t.open(table, false, controller)) return kJavaException;
  return answerKeys(t, kControllerKeys, keys, {"", UnknownKey::kPutDefault});
}

RAID_NATIVE(jint, Controller, apiSetAttribute)(JNIEnv* env, jclass, jstring, jstring controller, jobject table) {
  Arguments in(env);
  std::uint16_t index = in.controller(controller);
  in.object(table, "attributes");
  if (in.failed()) return kJavaException;

  controller_query::Record query = settingsQuery(index);
  ControllerSettings c{index, {}};
  std::int32_t readStatus =
      i2_getControllerSettings(index, 0, 0, query.data(), c.settings.data(), controller_settings::kSize);

  AttributeTable t(env);
  if (!t.open(table, true, controller)) return kJavaException;
  if (applySettings(t, kSettings, c).javaThrew) return kJavaException;

  // A record that could not be read is not written back: a zero-filled one
  // would overwrite every setting of the controller.
  if (readStatus != 0) return readStatus;
  return i2_setControllerSettings(index, 0, 0, query.data(), c.settings.data(), controller_settings::kSize);
}

RAID_NATIVE(jint, Controller, apiAction)(JNIEnv* env, jclass, jstring, jstring controller, jstring action,
                                         jstring parameters) {
  Arguments in(env);
  std::uint16_t index = in.controller(controller);
  ScopedUtfChars name = in.text(action, "action");
  ScopedUtfChars paramChars = in.optionalText(parameters);
  if (in.failed()) return kJavaException;
  const creation::Request request{index, paramChars.view()};
  return runAction(kActions, name.view(), request, kSettingsOrActionRefused);
}

RAID_NATIVE(jstring, Controller, getEvents)(JNIEnv* env, jclass, jstring, jstring controller) {
  Arguments in(env);
  std::uint16_t index = in.controller(controller);
  if (in.failed()) return nullptr;
  return subsystem::eventDocument(env, index);
}

// The typed read: every library call the attribute table of all keys makes,
// written into the caller's array (one per Java thread, reused, so that a
// read allocates nothing). Each output starts zeroed, as the peer's does,
// and is filled in place in the snapshot; the statuses go to Java, which
// decides what a failure means. Every byte of the snapshot is written: the
// outputs zeroed before their calls, the statuses, words and the model name
// stored, and after an unreadable controller the rest zeroed; nothing is
// zeroed twice. Answers the snapshot's size, or 0 (nothing written) for a
// null array or one too short to hold it.
void bridge::typed::controller(std::uint32_t subsystem, std::uint16_t index, std::uint8_t* snapshot) {
  namespace cn = controller_snapshot;
  MutableByteView out(snapshot, cn::kSize);
  auto call = [&](auto section, std::int32_t status) { out.put<std::int32_t>(decltype(section)::status, status); };
  // A section's output, zeroed up to the next section.
  auto at = [&](auto section) {
    using S = decltype(section);
    out.sub(S::offset, S::end - S::offset).zero();
    return out.mutableData() + S::offset;
  };

  controller_query::Record query = informationQuery();
  std::int32_t status = i2_getControllerInfo(index, 0, 0, query.data(), at(cn::Info{}), controller_info::kSize);
  call(cn::Info{}, status);
  if (status != 0) out.sub(cn::Driver::status, cn::kSize - cn::Driver::status).zero();
  if (status == 0) {
    call(cn::Driver{}, i2_getDriverInfo(index, 0, 0, at(cn::Driver{})));
    call(cn::Buzzer{}, i2_getBuzzerStatus(index, 0, 0, at(cn::Buzzer{}), 1));
    // The section is 4-aligned in an 8-aligned record: the list's words.
    void* ignored = at(cn::IgnoreList{});
    call(cn::IgnoreList{}, i2_getIgnoreEventList(static_cast<std::uint32_t*>(ignored), ignore_events::kSize));
    controller_query::Record firmwareQuery = query;
    firmwareQuery.set<controller_query::Kind>(controller_query::kFirmware);
    call(cn::Firmware{}, i2_getControllerInfo(index, 0, 0, firmwareQuery.data(), at(cn::Firmware{}),
                                              firmware_info::kSize));
    controller_query::Record settings = settingsQuery(index);
    call(cn::Settings{}, i2_getControllerSettings(index, 0, 0, settings.data(), at(cn::Settings{}),
                                                  controller_settings::kSize));
    // Word answers are kept in words of their own, then stored little-endian.
    std::uint32_t word = 0;
    call(cn::Transfer{}, i2_getDataTransferSpeedTX(index, 0, 0, &word, 4));
    out.put<std::uint32_t>(cn::Transfer::offset, word);
    for (std::size_t port = 0; port < cn::kPorts; ++port) {
      std::size_t shift = port * cn::kPortStride;
      word = 0;
      out.put<std::int32_t>(cn::PortAlpe::status + shift, i2_getPortALPE(static_cast<std::uint8_t>(port), &word, 4));
      out.put<std::uint32_t>(cn::PortAlpe::offset + shift, word);
      word = 0;
      out.put<std::int32_t>(cn::PortHotPlug::status + shift,
                            i2_getPortHotPlug(static_cast<std::uint8_t>(port), &word, 4));
      out.put<std::uint32_t>(cn::PortHotPlug::offset + shift, word);
    }
    ValueText model;
    std::uint16_t deviceId =
        getField<controller_info::DeviceId>(out.sub(cn::Info::offset, controller_info::kSize));
    subsystem::putModelName(subsystem, deviceId, model);
    if (!out.putText(cn::kModelName, cn::kModelNameWidth, model.view(), true))
      out.sub(cn::kModelName, cn::kModelNameWidth).zero();
  }
}

RAID_NATIVE(jint, internal_NativeReads, controller)(JNIEnv* env, jclass, jbyteArray into, jint subsystem,
                                               jint controller) {
  namespace cn = controller_snapshot;
  if (into == nullptr || env->GetArrayLength(into) < static_cast<jsize>(cn::kSize)) return 0;
  alignas(8) std::uint8_t snapshot[cn::kSize];
  typed::controller(static_cast<std::uint32_t>(subsystem), low16(controller), snapshot);
  env->SetByteArrayRegion(into, 0, static_cast<jsize>(cn::kSize), reinterpret_cast<const jbyte*>(snapshot));
  if (pending(env)) return kJavaException;
  return static_cast<jint>(cn::kSize);
}
