// A machine built from the records of a capture: each successful query's
// answer is decoded into the machine's fields, a later answer replacing an
// earlier one, so that the simulator answers the same records again.
//
// Records come from a library we do not control: every count is bounded by
// its record and its buffer, every text by its field, and a text that is
// not UTF-8 has its stray bytes replaced, each with a note saying so.
#include <algorithm>
#include <string_view>

#include "raidlib/records.h"
#include "vormex/machine_json.h"
#include "vormex/replay/replay.h"
#include "vormex/settings_record.h"

namespace vx::replay {

namespace {

using namespace raidlib;
using Bytes = std::vector<std::uint8_t>;

// The most controllers an import makes, whatever count a capture claims.
constexpr std::uint32_t kMaxControllers = 256;

// The longest a text of the machine may be when the simulator writes it
// back into `width` bytes: a terminated field keeps room for its NUL.
constexpr std::size_t room(std::size_t width, bool terminated) { return terminated ? width - 1 : width; }

// Keeps an object's place in the order the library listed it.
template <class T>
T& upsert(std::vector<T>& items, std::uint16_t number) {
  for (T& item : items)
    if (item.number == number) return item;
  items.emplace_back();
  items.back().number = number;
  return items.back();
}

// A complete list from the first object on: exactly these, in this order.
template <class T>
void keepListed(std::vector<T>& items, const std::vector<std::uint16_t>& listed) {
  std::vector<T> kept;
  for (std::uint16_t n : listed)
    for (T& item : items)
      if (item.number == n) {
        kept.push_back(std::move(item));
        break;
      }
  items = std::move(kept);
}

struct DriveSpeed {
  std::string model;
  std::string firmware;
  std::uint32_t value;
};

class Builder {
 public:
  Import result;

  void take(const CapturedCall& call);
  void finish();

 private:
  // The note for a record of the call being decoded.
  void note(const std::string& what) {
    result.notes.push_back("line " + std::to_string(line_) + ": " + functionName(fn_) + ": " + what);
  }
  // A sector count or block address as a machine description may give it
  // (at most 2^48), with a note when the record's was beyond that.
  std::uint64_t sectors(std::uint64_t value, const char* what) {
    if (value <= kMaxSectors) return value;
    note(std::string(what) + " " + std::to_string(value) + " is beyond " + std::to_string(kMaxSectors) +
         "; taken as " + std::to_string(kMaxSectors));
    return kMaxSectors;
  }
  Controller* controllerOf(const CapturedCall& call);
  // The answer record `name`, when it holds at least `size` bytes.
  const Bytes* record(const CapturedCall& call, const char* name, std::size_t size);
  // A text field, bounded and made UTF-8 with a note when it had to be.
  std::string text(ByteView record, std::size_t offset, std::size_t width, bool terminated, const char* what);

  void controllerInfo(const CapturedCall& call, Controller& c);
  void controllerSettings(const CapturedCall& call, Controller& c);
  void events(const CapturedCall& call, Controller& c);
  void enclosure(const CapturedCall& call, Controller& c, bool status);
  void battery(const CapturedCall& call, Controller& c);
  // A drive list or single-drive answer, each drive's record read by
  // `readOne`; a complete list from the first drive on keeps exactly the
  // drives it lists.
  template <class Number, class T, class ReadOne>
  void driveAnswer(const CapturedCall& call, ByteView target, std::size_t entrySize, std::size_t recordSize,
                   std::vector<T>& drives, ReadOne readOne);
  void logicalDrives(const CapturedCall& call, Controller& c);
  void logicalDrive(ByteView r, Controller& c);
  void logicalSettings(const CapturedCall& call, Controller& c);
  void progress(const CapturedCall& call, Controller& c);
  // The state and percentage of a progress record of `size` bytes.
  template <class State, class Percent>
  bool readProgress(const CapturedCall& call, std::size_t size, std::uint8_t& state, std::uint32_t& percent);
  void physicalDrives(const CapturedCall& call, Controller& c);
  void physicalDrive(ByteView r, Controller& c);
  void physicalSettings(const CapturedCall& call, Controller& c);
  void patrol(const CapturedCall& call, Controller& c);
  void badSectors(const CapturedCall& call, Controller& c);

  std::size_t line_ = 0;
  Fn fn_{};
  std::optional<std::uint32_t> count_;
  std::vector<Controller> controllers_;
  // Per controller: the member drives of each logical drive as listed,
  // resolved to extents once the drives' extent tables are known.
  std::vector<std::map<std::uint16_t, std::vector<std::uint16_t>>> members_;
  std::vector<std::vector<DriveSpeed>> speeds_;
  // Queries whose latest answer was a failure, by function, controller
  // and object, in the order they first failed.
  struct Failure {
    FailRule rule;
    bool list;  // a drive list query, about no one drive
  };
  std::vector<Failure> failures_;
};

Controller* Builder::controllerOf(const CapturedCall& call) {
  std::uint64_t index = call.arg("ctrl", 0x10000);
  if (index >= kMaxControllers) {
    note("controller " + std::to_string(index) + " is beyond the " + std::to_string(kMaxControllers) +
         " controllers an import takes; skipped");
    return nullptr;
  }
  if (controllers_.size() <= index) {
    controllers_.resize(index + 1);
    members_.resize(index + 1);
    speeds_.resize(index + 1);
  }
  return &controllers_[index];
}

const Bytes* Builder::record(const CapturedCall& call, const char* name, std::size_t size) {
  const Bytes* r = call.output(name);
  if (r == nullptr) {
    note(std::string("no ") + name + " answered; skipped");
    return nullptr;
  }
  if (r->size() < size) {
    note(std::string(name) + " of " + std::to_string(r->size()) + " bytes is shorter than its " +
         std::to_string(size) + "; skipped");
    return nullptr;
  }
  return r;
}

std::string Builder::text(ByteView r, std::size_t offset, std::size_t width, bool terminated, const char* what) {
  std::string_view t = r.text(offset, width);
  std::size_t most = room(width, terminated);
  std::string s(t.substr(0, most));
  if (t.size() > most) note(std::string(what) + " fills its field without an end; cut to " + std::to_string(most) +
                            " bytes");
  // Stray bytes of no UTF-8 sequence become '?'.
  bool replaced = false;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<std::uint8_t>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    bool ok = n > 0 && i + n <= s.size();
    for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<std::uint8_t>(s[i + k]) >> 6) == 2;
    if (ok && n == 2) ok = b >= 0xC2;
    if (ok && n == 3) {
      unsigned cp = (b & 15u) << 12 | (static_cast<std::uint8_t>(s[i + 1]) & 63u) << 6;
      ok = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF);
    }
    if (ok && n == 4) {
      unsigned cp = (b & 7u) << 18 | (static_cast<std::uint8_t>(s[i + 1]) & 63u) << 12;
      ok = cp >= 0x10000 && cp <= 0x10FFFF;
    }
    if (ok) {
      i += n;
    } else {
      s[i++] = '?';
      replaced = true;
    }
  }
  if (replaced) note(std::string(what) + " is not UTF-8; its stray bytes became '?'");
  return s;
}

Version versionAt(ByteView r, std::size_t offset) {
  return {r.u32(offset), r.u32(offset + 4), r.u32(offset + 8), r.u32(offset + 12)};
}

void Builder::controllerInfo(const CapturedCall& call, Controller& c) {
  const Bytes* query = call.input("query");
  std::uint16_t kind = query ? getField<controller_query::Kind>(ByteView(query->data(), query->size())) : 0;
  if (kind == controller_query::kFirmware) {
    if (const Bytes* r = record(call, "record", firmware_info::kSize))
      c.firmwareVersion = versionAt(ByteView(r->data(), r->size()), firmware_info::Version::offset);
    return;
  }
  if (kind != controller_query::kInformation) {
    note("query kind " + std::to_string(kind) + " is neither information nor firmware; skipped");
    return;
  }
  const Bytes* bytes = record(call, "record", controller_info::kSize);
  if (bytes == nullptr) return;
  ByteView r(bytes->data(), bytes->size());
  namespace ci = controller_info;
  c.slot = getField<ci::SlotNumber>(r);
  c.deviceId = getField<ci::DeviceId>(r);
  c.subsystemId = getField<ci::SubsystemId>(r);
  c.serialNumber = text(r, ci::SerialNumber::offset, ci::SerialNumber::width, true, "the serial number");
  c.biosVersion = versionAt(r, ci::BiosVersion::offset);
  ControllerSettings& s = c.settings;
  s.rebuildRate = getField<ci::RebuildRate>(r);
  s.synchronizationRate = getField<ci::SynchronizationRate>(r);
  s.mediaPatrolRate = getField<ci::MediaPatrolRate>(r);
  s.initializationRate = getField<ci::InitializationRate>(r);
  s.migrationRate = getField<ci::MigrationRate>(r);
  if (getField<ci::OnlineExpansionRate>(r) != s.migrationRate)
    note("the online expansion rate differs from the migration rate; the machine keeps one rate for both");
  s.autoRebuild = getField<ci::AutoRebuildEnabled>(r) != 0;
  s.mediaPatrol = getField<ci::MediaPatrolEnabled>(r) != 0;
  s.smart = getField<ci::SmartEnabled>(r) != 0;
  s.smartCheckPollInterval = getField<ci::SmartCheckPollInterval>(r);
  s.enclosurePollInterval = getField<ci::EnclosurePollInterval>(r);
  c.memoryType = getField<ci::MemoryType>(r);
  c.memoryEccType = getField<ci::MemoryEccType>(r);
  c.memorySpeed = getField<ci::MemorySpeed>(r);
  c.memorySize = getField<ci::MemorySize>(r);
  c.maxLogicalDrives = getField<ci::MaxLogicalDrives>(r);
  c.maxPhysicalDrives = getField<ci::MaxPhysicalDrives>(r);
  c.enclosureSlots = getField<ci::EnclosureSlots>(r);
  c.maxExtentsPerDisk = getField<ci::MaxExtentsPerDisk>(r);
  c.portCount = getField<ci::PortCount>(r);
}

void Builder::controllerSettings(const CapturedCall& call, Controller& c) {
  const Bytes* bytes = record(call, "record", controller_settings::kSize);
  if (bytes == nullptr) return;
  ByteView r(bytes->data(), bytes->size());
  readSettingsRecord(r, c.settings);
}

void Builder::events(const CapturedCall& call, Controller& c) {
  const Bytes* pair = record(call, "pair", 8);
  const Bytes* buffer = record(call, "buffer", event_log::kHeaderSize);
  if (pair == nullptr || buffer == nullptr) return;
  ByteView words(pair->data(), pair->size());
  if (words.u32(0) != event_log::kAllEvents)
    note("events from position " + std::to_string(words.u32(0)) + " on stand for the whole log");
  std::uint32_t claimed = words.u32(4);
  std::size_t fit = (buffer->size() - event_log::kHeaderSize) / event_log::kRecordSize;
  std::size_t n = claimed;
  if (n > fit) {
    note(std::to_string(claimed) + " events claimed, " + std::to_string(fit) + " fit in the buffer; " +
         std::to_string(fit) + " read");
    n = fit;
  }
  ByteView all(buffer->data(), buffer->size());
  c.events.clear();
  for (std::size_t k = 0; k < n; ++k) {
    ByteView r = all.sub(event_log::kHeaderSize + k * event_log::kRecordSize, event_log::kRecordSize);
    Event e;
    e.time = getField<event_record::Time>(r);
    e.id = getField<event_record::Id>(r);
    for (std::size_t i = 0; i < event_record::Parameters::count; ++i) e.parameters[i] = r.u32(event_record::Parameters::offset + event_record::Parameters::entrySize * i);
    e.info = text(r, event_record::Info::offset, event_record::Info::width, false, "an event's text");
    e.arrayName = text(r, event_record::ArrayName::offset, event_record::ArrayName::width, false, "an event's array name");
    c.events.push_back(std::move(e));
  }
}

void Builder::enclosure(const CapturedCall& call, Controller& c, bool status) {
  const Bytes* target = call.input("target");
  if (target == nullptr || target->size() < enclosure_target::kSize) {
    note("no enclosure target; skipped");
    return;
  }
  std::uint16_t number = getField<enclosure_target::Number>(ByteView(target->data(), target->size()));
  const Bytes* bytes = record(call, "record", status ? enclosure_status::kSize : enclosure_info::kSize);
  if (bytes == nullptr) return;
  ByteView r(bytes->data(), bytes->size());
  if (status) {
    Enclosure& e = upsert(c.enclosures, number);
    // Every entry up to the last one in use: an unused entry is all zeros.
    std::size_t n = 0;
    for (std::size_t i = 0; i < enclosure_status::kSensorCount; ++i)
      if (r.u64(enclosure_status::kSensorsOffset + i * enclosure_status::kSensorSize) != 0) n = i + 1;
    e.sensors.clear();
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t at = enclosure_status::kSensorsOffset + i * enclosure_status::kSensorSize;
      e.sensors.push_back({getField<enclosure_status::SensorKind>(r.sub(at, enclosure_status::kSensorSize)),
                           static_cast<std::int32_t>(getField<enclosure_status::SensorReading>(r.sub(at, enclosure_status::kSensorSize)))});
    }
    return;
  }
  std::uint8_t type = getField<enclosure_info::TypeCode>(r);
  if (type == 0) {
    // Nothing answers at this number.
    c.enclosures.erase(std::remove_if(c.enclosures.begin(), c.enclosures.end(),
                                      [&](const Enclosure& e) { return e.number == number; }),
                       c.enclosures.end());
    return;
  }
  Enclosure& e = upsert(c.enclosures, number);
  e.type = type;
  e.fans = getField<enclosure_info::FanCount>(r);
  e.carriers = getField<enclosure_info::CarrierCount>(r);
  e.temperatureSensors = getField<enclosure_info::TemperatureCount>(r);
  e.voltageSensors = getField<enclosure_info::VoltageCount>(r);
}

void Builder::battery(const CapturedCall& call, Controller& c) {
  const Bytes* bytes = record(call, "record", battery_info::kSize);
  if (bytes == nullptr) return;
  ByteView r(bytes->data(), bytes->size());
  Battery& b = c.battery;
  b.temperature = getField<battery_info::Temperature>(r);
  b.capacity = getField<battery_info::Capacity>(r);
  b.voltage = getField<battery_info::Voltage>(r);
  std::uint8_t presence = getField<battery_info::PresenceState>(r);
  b.present = (presence & battery_info::kPresent) != 0;
  b.state = presence & 0x7F;
}

// The state and background work that the status bits of a logical drive
// record report.
void readStatus(std::uint32_t bits, LogicalDrive& ld) {
  namespace li = logical_drive_info;
  ld.state = bits & li::kOffline ? ArrayState::kOffline : bits & li::kCritical ? ArrayState::kCritical
                                                                               : ArrayState::kOnline;
  Activity kind = bits & li::kRebuilding        ? Activity::kRebuild
                  : bits & li::kInitializing    ? Activity::kInitialization
                  : bits & li::kSynchronizing   ? Activity::kSynchronization
                  : bits & li::kRedundancyCheck ? Activity::kRedundancyCheck
                  : bits & li::kMigrating       ? Activity::kMigration
                                                : Activity::kNone;
  if (kind != ld.task.kind) ld.task = BackgroundTask{};
  ld.task.kind = kind;
}

void Builder::logicalDrive(ByteView r, Controller& c) {
  namespace li = logical_drive_info;
  LogicalDrive& ld = upsert(c.logicalDrives, getField<li::Number>(r));
  ld.raidLevel = getField<li::RaidLevel>(r);
  ld.targetRaidMode = getField<li::TargetRaidMode>(r);
  readStatus(getField<li::Status>(r), ld);
  ld.sectors = sectors(getField<li::Sectors>(r), "a logical drive's size in sectors");
  ld.stripeSize = getField<li::StripeSize>(r);
  ld.name = text(r, li::Name::offset, li::Name::width, false, "a logical drive's name");
  ld.serialNumber = text(r, li::SerialNumber::offset, li::SerialNumber::width, true, "a logical drive's serial number");
  std::size_t members = getField<li::MemberCount>(r);
  if (members > li::kMaxMembers) {
    note("logical drive " + std::to_string(ld.number) + " claims " + std::to_string(members) + " members; the record holds " +
         std::to_string(li::kMaxMembers));
    members = li::kMaxMembers;
  }
  std::vector<std::uint16_t> drives;
  for (std::size_t i = 0; i < members; ++i) drives.push_back(r.u8(li::kMembersOffset + i));
  members_[static_cast<std::size_t>(&c - controllers_.data())][ld.number] = std::move(drives);
  ld.parityCount = getField<li::ParityCount>(r);
  ld.subArrayCount = getField<li::SubArrayCount>(r);
  ld.task.startTime = getField<li::ActivityStart>(r);
  ld.task.lastResumeTime = getField<li::ActivityLastResume>(r);
  ld.sectorSize = getField<li::SectorSize>(r);
}

// The entries of a drive list answer, bounded by the used-byte count, the
// request's count and the buffer: each as a view laid out like the
// single-drive record.
std::vector<ByteView> listEntries(const Bytes& out, std::size_t entrySize, std::size_t recordSize,
                                  std::uint32_t requested, std::string& why) {
  ByteView all(out.data(), out.size());
  std::uint32_t used = getField<drive_list::UsedBytes>(all);
  std::size_t claimed = used > drive_list::kHeaderSize ? (used - drive_list::kHeaderSize) / entrySize : 0;
  std::size_t fit = (out.size() - drive_list::kHeaderSize) / entrySize;
  std::size_t n = std::min<std::size_t>({claimed, fit, requested, drive_list::kMaxIdentifiers});
  if (n < claimed)
    why = std::to_string(claimed) + " entries claimed, " + std::to_string(n) + " read (the buffer, the request or " +
          std::to_string(drive_list::kMaxIdentifiers) + " entries bound them)";
  std::vector<ByteView> entries;
  for (std::size_t k = 0; k < n; ++k) {
    ByteView e = all.sub(k * entrySize, recordSize);
    if (e.size() < recordSize) break;
    entries.push_back(e);
  }
  return entries;
}

template <class Number, class T, class ReadOne>
void Builder::driveAnswer(const CapturedCall& call, ByteView target, std::size_t entrySize, std::size_t recordSize,
                          std::vector<T>& drives, ReadOne readOne) {
  std::uint32_t first = getField<drive_query::Number>(target);
  std::uint32_t count = getField<drive_query::Count>(target);
  const Bytes* out = record(call, "record", count == 1 ? recordSize : drive_list::kHeaderSize);
  if (out == nullptr) return;
  if (count == 1) {
    readOne(ByteView(out->data(), out->size()));
    return;
  }
  std::string why;
  auto entries = listEntries(*out, entrySize, recordSize, count, why);
  if (!why.empty()) note(why);
  std::vector<std::uint16_t> listed;
  for (const ByteView& e : entries) {
    readOne(e);
    listed.push_back(getField<Number>(e));
  }
  if (first == 0 && why.empty()) keepListed(drives, listed);
}

void Builder::logicalDrives(const CapturedCall& call, Controller& c) {
  const Bytes* target = call.input("target");
  if (target == nullptr || target->size() < 8) {
    note("no target; skipped");
    return;
  }
  driveAnswer<logical_drive_info::Number>(call, ByteView(target->data(), target->size()),
                                          drive_list::kLogicalEntrySize, logical_drive_info::kSize, c.logicalDrives,
                                          [&](ByteView r) { logicalDrive(r, c); });
}

void Builder::logicalSettings(const CapturedCall& call, Controller& c) {
  const Bytes* target = call.input("target");
  const Bytes* bytes = record(call, "record", logical_settings::kSize);
  if (target == nullptr || bytes == nullptr) return;
  ByteView r(bytes->data(), bytes->size());
  std::uint32_t number = ByteView(target->data(), target->size()).u32(0);
  if (number > 0xFFFF) return;
  LogicalDrive& ld = upsert(c.logicalDrives, static_cast<std::uint16_t>(number));
  std::uint32_t flags = getField<logical_settings::CacheFlags>(r);
  if (flags > 0xF) note("cache flags " + std::to_string(flags) + " beyond the four known; the four kept");
  ld.cacheFlags = flags & 0xF;
}

template <class State, class Percent>
bool Builder::readProgress(const CapturedCall& call, std::size_t size, std::uint8_t& state, std::uint32_t& percent) {
  const Bytes* r = record(call, "record", size);
  if (r == nullptr) return false;
  ByteView v(r->data(), r->size());
  state = getField<State>(v);
  percent = getField<Percent>(v);
  return true;
}

void Builder::progress(const CapturedCall& call, Controller& c) {
  const Bytes* target = call.input("target");
  if (target == nullptr) return;
  std::uint32_t number = ByteView(target->data(), target->size()).u32(0);
  LogicalDrive* ld = number <= 0xFFFF ? c.logicalDrive(number) : nullptr;
  if (ld == nullptr) {
    note("logical drive " + std::to_string(number) + " was not listed before its progress; skipped");
    return;
  }
  std::uint8_t state = 0;
  std::uint32_t percent = 0;
  bool read = false;
  switch (fn_) {
    case Fn::i2_getRebuildProgress:
      read = readProgress<rebuild_progress::State, rebuild_progress::Percent>(call, rebuild_progress::kSize, state,
                                                                              percent);
      break;
    case Fn::i2_getRedundancyCheckProgress:
      read = readProgress<redundancy_progress::State, redundancy_progress::Percent>(call, redundancy_progress::kSize,
                                                                                    state, percent);
      break;
    case Fn::i2_getMigrationProgress:
      read = readProgress<migration_progress::State, migration_progress::Percent>(call, migration_progress::kSize,
                                                                                  state, percent);
      break;
    default:
      read = readProgress<init_progress::State, init_progress::Percent>(call, init_progress::kSize, state, percent);
      break;
  }
  if (!read) return;
  // An idle record says nothing of the drive's own task.
  if (state == 0) return;
  if (percent > 100) {
    note(std::to_string(percent) + " % of logical drive " + std::to_string(number) + " taken as 100");
    percent = 100;
  }
  ld->task.paused = state == 2;
  ld->task.percent = static_cast<std::uint16_t>(percent);
}

void Builder::physicalDrive(ByteView r, Controller& c) {
  namespace pdi = physical_drive_info;
  PhysicalDrive& d = upsert(c.physicalDrives, getField<pdi::Number>(r));
  d.port = getField<pdi::Port>(r);
  d.targetId = getField<pdi::TargetId>(r);
  d.enclosure = getField<pdi::EnclosureId>(r);
  d.carrier = getField<pdi::Carrier>(r);
  d.writeCacheSupport = getField<pdi::WriteCacheSupport>(r) != 0;
  d.writeCacheEnabled = getField<pdi::WriteCacheEnabled>(r) != 0;
  d.smartSupport = getField<pdi::SmartSupport>(r) != 0;
  d.smartEnabled = getField<pdi::SmartEnabled>(r) != 0;
  d.sectors = sectors(getField<pdi::Sectors>(r), "a physical drive's size in sectors");
  d.cylinders = getField<pdi::Cylinders>(r);
  d.heads = getField<pdi::Heads>(r);
  d.sectorsPerTrack = getField<pdi::SectorsPerTrack>(r);
  d.driveType = getField<pdi::DriveType>(r);
  d.model = text(r, pdi::Model::offset, pdi::Model::width, false, "a drive's model");
  d.serialNumber = text(r, pdi::SerialNumber::offset, pdi::SerialNumber::width, false, "a drive's serial number");
  d.firmware = text(r, pdi::Firmware::offset, pdi::Firmware::width, false, "a drive's firmware");
  d.multiwordDmaSupport = getField<pdi::MultiwordDmaSupport>(r);
  d.multiwordDmaMode = getField<pdi::MultiwordDmaMode>(r);
  d.pioMode = getField<pdi::PioMode>(r);
  d.ultraDmaSupport = getField<pdi::UltraDmaSupport>(r);
  d.ultraDmaMode = getField<pdi::UltraDmaMode>(r);
  d.transfer3GSupported = getField<pdi::Transfer3GSupported>(r) != 0;
  d.transfer3GState = getField<pdi::Transfer3GState>(r) != 0;
  std::size_t n = getField<pdi::ExtentCount>(r);
  if (n > pdi::kMaxExtents) {
    note("drive " + std::to_string(d.number) + " claims " + std::to_string(n) + " extents; the record holds " +
         std::to_string(pdi::kMaxExtents));
    n = pdi::kMaxExtents;
  }
  d.extents.clear();
  std::size_t failed = 0;
  for (std::size_t i = 0; i < n; ++i) {
    using namespace extent_entry;
    ByteView entry = r.sub(pdi::kExtentsOffset + i * pdi::kExtentSize, pdi::kExtentSize);
    Extent e;
    e.number = getField<Number>(entry);
    std::uint32_t flags = getField<Flags>(entry);
    e.use = flags & kInArray          ? ExtentUse::kArray
            : flags & kDedicatedSpare ? ExtentUse::kDedicatedSpare
            : flags & kSpare          ? ExtentUse::kGlobalSpare
                                      : ExtentUse::kFree;
    std::uint16_t array = getField<Array>(entry);
    e.array = array == 0xFFFF ? -1 : array;
    e.startLba = sectors(getField<StartLba>(entry), "an extent's first block");
    e.sectors = sectors(getField<Sectors>(entry), "an extent's size in sectors");
    e.failed = (flags & kFailed) != 0;
    failed += e.failed ? 1 : 0;
    d.extents.push_back(e);
  }
  // A failed drive fails all of its extents.
  d.failed = n > 0 && failed == n;
  if (d.failed)
    for (Extent& e : d.extents) e.failed = false;
}

void Builder::physicalDrives(const CapturedCall& call, Controller& c) {
  const Bytes* target = call.input("target");
  if (target == nullptr || target->size() < drive_query::kSize) {
    note("no target; skipped");
    return;
  }
  ByteView t(target->data(), target->size());
  if (getField<drive_query::Selector>(t) != drive_query::kInformation) {
    note("not an information query; skipped");
    return;
  }
  driveAnswer<physical_drive_info::Number>(call, t, drive_list::kPhysicalEntrySize, physical_drive_info::kSize,
                                           c.physicalDrives, [&](ByteView r) { physicalDrive(r, c); });
}

PhysicalDrive* driveOf(const CapturedCall& call, Controller& c, const char* name) {
  const Bytes* target = call.input(name);
  if (target == nullptr || target->size() < 4) return nullptr;
  return c.physicalDrive(ByteView(target->data(), target->size()).u32(0));
}

void Builder::physicalSettings(const CapturedCall& call, Controller& c) {
  PhysicalDrive* d = driveOf(call, c, "target");
  const Bytes* bytes = record(call, "record", physical_settings::kSize);
  if (d == nullptr || bytes == nullptr) return;
  ByteView r(bytes->data(), bytes->size());
  d->writeCacheEnabled = getField<physical_settings::WriteCacheEnabled>(r) != 0;
  d->smartEnabled = getField<physical_settings::SmartEnabled>(r) != 0;
  d->tcqSupported = getField<physical_settings::TcqSupported>(r) != 0;
  d->ncqSupported = getField<physical_settings::NcqSupported>(r) != 0;
  d->tcqEnabled = getField<physical_settings::TcqEnabled>(r) != 0;
  d->ncqEnabled = getField<physical_settings::NcqEnabled>(r) != 0;
}

void Builder::patrol(const CapturedCall& call, Controller& c) {
  PhysicalDrive* d = driveOf(call, c, "target");
  const Bytes* bytes = record(call, "record", patrol_progress::kSize);
  if (d == nullptr || bytes == nullptr) return;
  ByteView r(bytes->data(), bytes->size());
  MediaPatrol& p = d->patrol;
  p.watermark = sectors(getField<patrol_progress::Watermark>(r), "the patrol's watermark");
  p.state = getField<patrol_progress::State>(r);
  if (p.state > 4) {
    note("patrol state " + std::to_string(p.state) + " is none the library knows (0 to 4); taken as 0");
    p.state = 0;
  }
  p.loops = getField<patrol_progress::Loops>(r);
  p.errors = getField<patrol_progress::Errors>(r);
  p.progress = getField<patrol_progress::Progress>(r);
  p.startTime = getField<patrol_progress::StartTime>(r);
  p.lastResumeTime = getField<patrol_progress::LastResumeTime>(r);
  if (p.progress > 100) {
    note("patrol progress " + std::to_string(p.progress) + " % taken as 100");
    p.progress = 100;
  }
}

void Builder::badSectors(const CapturedCall& call, Controller& c) {
  std::uint64_t number = call.arg("drive", 0x10000);
  PhysicalDrive* d = number <= 0xFFFF ? c.physicalDrive(static_cast<std::uint32_t>(number)) : nullptr;
  const Bytes* bytes = record(call, "record", bad_sector_log::kHeaderSize);
  if (d == nullptr || bytes == nullptr) return;
  ByteView r(bytes->data(), bytes->size());
  std::uint32_t length = getField<bad_sector_log::Length>(r);
  std::size_t claimed = length > bad_sector_log::kHeaderSize ? (length - bad_sector_log::kHeaderSize) / bad_sector_log::kEntrySize : 0;
  std::size_t fit = (bytes->size() - bad_sector_log::kHeaderSize) / bad_sector_log::kEntrySize;
  std::size_t n = std::min({claimed, fit, bad_sector_log::kMaxEntries});
  if (n < claimed)
    note(std::to_string(claimed) + " bad-sector entries claimed, " + std::to_string(n) + " read");
  d->badSectors.clear();
  for (std::size_t i = 0; i < n; ++i) {
    ByteView e = r.sub(bad_sector_log::kHeaderSize + i * bad_sector_log::kEntrySize, bad_sector_log::kEntrySize);
    BadSector b;
    b.count = getField<bad_sector_entry::Count>(e);
    b.status = getField<bad_sector_entry::Status>(e);
    b.flags = getField<bad_sector_entry::Flags>(e);
    b.lba = sectors(static_cast<std::uint64_t>(getField<bad_sector_entry::LbaHigh>(e)) << 32 | getField<bad_sector_entry::LbaLow>(e),
                    "a bad sector's block address");
    d->badSectors.push_back(b);
  }
}

// The first word of an answer buffer, when it has one.
std::optional<std::uint32_t> word(const CapturedCall& call, const char* name) {
  const Bytes* b = call.output(name);
  if (b == nullptr || b->size() < 4) return std::nullopt;
  return ByteView(b->data(), b->size()).u32(0);
}

// The controller and object that the library's failure rules name for a
// call: the object is the enclosure, logical or physical drive, or port
// the call is about, or -1.
FailRule failureKey(const CapturedCall& call) {
  FailRule r{call.fn, 0, -1, -1};
  std::uint64_t ctrl = call.arg("ctrl", 0x10000);
  if (ctrl <= 0xFFFF) r.controller = static_cast<std::int32_t>(ctrl);
  auto firstWord = [&](std::size_t width) -> std::int32_t {
    const Bytes* t = call.input("target");
    if (t == nullptr) return -1;
    ByteView v(t->data(), t->size());
    return width == 2 ? v.u16(0) : static_cast<std::int32_t>(v.u32(0) & 0x7FFFFFFF);
  };
  switch (call.fn) {
    case Fn::i2_getEnclosureInfo:
    case Fn::i2_getEnclosureStatus: r.object = firstWord(2); break;
    case Fn::i2_getLogDrvInfo:
    case Fn::i2_getLogDrvSettings:
    case Fn::i2_getRebuildProgress:
    case Fn::i2_getRedundancyCheckProgress:
    case Fn::i2_getMigrationProgress:
    case Fn::i2_getLogDrvInitProgress:
    case Fn::i2_getPhyDrvInfo:
    case Fn::i2_getPhyDrvSettings:
    case Fn::i2_getHBAMediaPatrolProgress: r.object = firstWord(4); break;
    case Fn::i2_getPhyDrvLocateStatus:
    case Fn::i2_getHBABSL: r.object = static_cast<std::int32_t>(call.arg("drive") & 0xFFFF); break;
    case Fn::i2_getPortALPE:
    case Fn::i2_getPortHotPlug: r.object = static_cast<std::int32_t>(call.arg("port") & 0xFF); break;
    default: break;
  }
  return r;
}

void Builder::take(const CapturedCall& call) {
  ++result.calls;
  line_ = call.line;
  fn_ = call.fn;
  FailRule key = failureKey(call);
  auto same = [&](const Failure& f) {
    return f.rule.fn == key.fn && f.rule.controller == key.controller && f.rule.object == key.object;
  };
  failures_.erase(std::remove_if(failures_.begin(), failures_.end(), same), failures_.end());
  if (call.status != 0) {
    ++result.failed;
    if (std::string_view(functionName(call.fn)).substr(0, 6) == "i2_get" && call.fn != Fn::i2_getNumberOfHBA) {
      key.status = call.status;
      const Bytes* target = call.input("target");
      bool list = (call.fn == Fn::i2_getLogDrvInfo || call.fn == Fn::i2_getPhyDrvInfo) && target != nullptr &&
                  ByteView(target->data(), target->size()).u32(4) != 1;
      failures_.push_back({key, list});
    }
    return;
  }
  ++result.used;
  Machine& m = result.machine;
  switch (call.fn) {
    case Fn::i2_getNumberOfHBA:
      if (auto n = word(call, "count")) {
        if (*n > kMaxControllers) {
          note(std::to_string(*n) + " controllers claimed; an import takes " + std::to_string(kMaxControllers));
          *n = kMaxControllers;
        }
        count_ = *n;
      }
      return;
    case Fn::i2_getIgnoreEventList:
      if (const Bytes* b = call.output("list")) {
        ByteView v(b->data(), b->size());
        m.ignoredEvents.clear();
        for (std::size_t i = 0; i < ignore_events::kEntries && v.holds(4 * i, 4) && v.u32(4 * i) != 0; ++i)
          m.ignoredEvents.push_back(v.u32(4 * i));
      }
      return;
    case Fn::i2_getPortALPE:
    case Fn::i2_getPortHotPlug:
      if (auto v = word(call, "value")) {
        std::uint64_t port = call.arg("port");
        if (port < m.portAlpe.size()) (call.fn == Fn::i2_getPortALPE ? m.portAlpe : m.portHotPlug)[port] = *v;
      }
      return;
    default:
      break;
  }
  // Calls about one controller from here on; those that only change it,
  // or whose answers are no record of the machine, tell nothing.
  if (std::string_view(functionName(call.fn)).substr(0, 6) != "i2_get") {
    --result.used;
    return;
  }
  Controller* c = controllerOf(call);
  if (c == nullptr) return;
  switch (call.fn) {
    case Fn::i2_getControllerInfo: controllerInfo(call, *c); break;
    case Fn::i2_getDriverInfo:
      if (const Bytes* r = record(call, "record", driver_info::kSize))
        c->driverVersion = versionAt(ByteView(r->data(), r->size()), driver_info::Version::offset);
      break;
    case Fn::i2_getControllerSettings: controllerSettings(call, *c); break;
    case Fn::i2_getBuzzerStatus:
      if (const Bytes* r = record(call, "flag", 1)) c->buzzer = (*r)[0] != 0;
      break;
    case Fn::i2_getDataTransferSpeedTX:
      if (auto v = word(call, "value")) c->transferSpeedTX = *v;
      break;
    case Fn::i2_getHBAEvents: events(call, *c); break;
    case Fn::i2_getEnclosureInfo: enclosure(call, *c, false); break;
    case Fn::i2_getEnclosureStatus: enclosure(call, *c, true); break;
    case Fn::i2_getBatteryInfo: battery(call, *c); break;
    case Fn::i2_getLogDrvInfo: logicalDrives(call, *c); break;
    case Fn::i2_getLogDrvSettings: logicalSettings(call, *c); break;
    case Fn::i2_getRebuildProgress:
    case Fn::i2_getRedundancyCheckProgress:
    case Fn::i2_getMigrationProgress:
    case Fn::i2_getLogDrvInitProgress: progress(call, *c); break;
    case Fn::i2_getPhyDrvInfo: physicalDrives(call, *c); break;
    case Fn::i2_getPhyDrvSettings: physicalSettings(call, *c); break;
    case Fn::i2_getHBAMediaPatrolProgress: patrol(call, *c); break;
    case Fn::i2_getPhyDrvLocateStatus:
      if (const Bytes* r = record(call, "state", 1)) {
        std::uint64_t number = call.arg("drive", 0x10000);
        if (PhysicalDrive* d = number <= 0xFFFF ? c->physicalDrive(static_cast<std::uint32_t>(number)) : nullptr)
          d->locating = (*r)[0] != 0;
      }
      break;
    case Fn::i2_getHBABSL: badSectors(call, *c); break;
    case Fn::i2_getDataTransferSpeed:
      if (auto v = word(call, "value")) {
        const Bytes* model = call.input("model");
        const Bytes* firmware = call.input("firmware");
        if (model != nullptr && firmware != nullptr)
          speeds_[static_cast<std::size_t>(c - controllers_.data())].push_back(
              {std::string(model->begin(), model->end()), std::string(firmware->begin(), firmware->end()), *v});
      }
      break;
    default: break;
  }
}

void Builder::finish() {
  Machine& m = result.machine;
  result.complete = count_.has_value();
  std::size_t n = count_ ? *count_ : controllers_.size();
  if (controllers_.size() > n)
    result.notes.push_back("records of " + std::to_string(controllers_.size() - n) +
                           " controllers beyond the count of " + std::to_string(n) + " left out");
  controllers_.resize(n);
  members_.resize(n);
  speeds_.resize(n);
  for (std::size_t ci = 0; ci < n; ++ci) {
    Controller& c = controllers_[ci];
    // A member is the extent of its drive that serves the logical drive.
    for (LogicalDrive& ld : c.logicalDrives) {
      ld.members.clear();
      for (std::uint16_t drive : members_[ci][ld.number]) {
        Member member{drive, 0};
        if (const PhysicalDrive* d = c.physicalDrive(drive)) {
          for (const Extent& e : d->extents)
            if (e.use == ExtentUse::kArray && e.array == ld.number) {
              member.extent = e.number;
              break;
            }
        }
        ld.members.push_back(member);
      }
    }
    for (const DriveSpeed& s : speeds_[ci])
      for (PhysicalDrive& d : c.physicalDrives)
        if (d.model == s.model && d.firmware == s.firmware) d.transferSpeed = s.value;
  }
  // A failure the machine would not give by itself (its object is there)
  // is kept as a failure rule of the machine description.
  for (const Failure& f : failures_) {
    const FailRule& r = f.rule;
    bool global = r.fn == Fn::i2_getIgnoreEventList || r.fn == Fn::i2_getPortALPE || r.fn == Fn::i2_getPortHotPlug;
    Controller* c = r.controller >= 0 && static_cast<std::size_t>(r.controller) < n ? &controllers_[r.controller]
                                                                                  : nullptr;
    if (!global && c == nullptr) continue;
    bool there = true;
    switch (r.fn) {
      case Fn::i2_getEnclosureInfo:
      case Fn::i2_getEnclosureStatus: there = c->enclosure(r.object) != nullptr; break;
      case Fn::i2_getLogDrvInfo: there = f.list || c->logicalDrive(r.object) != nullptr; break;
      case Fn::i2_getLogDrvSettings:
      case Fn::i2_getRebuildProgress:
      case Fn::i2_getRedundancyCheckProgress:
      case Fn::i2_getMigrationProgress:
      case Fn::i2_getLogDrvInitProgress: there = c->logicalDrive(r.object) != nullptr; break;
      case Fn::i2_getPhyDrvInfo: there = f.list || c->physicalDrive(r.object) != nullptr; break;
      case Fn::i2_getPhyDrvSettings:
      case Fn::i2_getHBAMediaPatrolProgress:
      case Fn::i2_getPhyDrvLocateStatus:
      case Fn::i2_getHBABSL: there = c->physicalDrive(r.object) != nullptr; break;
      default: break;
    }
    if (!there) continue;
    FailRule kept = r;
    if (global) kept.controller = -1;
    result.failures.push_back(kept);
    result.notes.push_back(std::string(functionName(r.fn)) + " failed with status " + std::to_string(r.status) +
                           " on controller " + std::to_string(r.controller) +
                           (r.object >= 0 ? ", object " + std::to_string(r.object) : std::string()) +
                           ": kept as a failure of the machine");
  }
  m.controllers = std::move(controllers_);
}

}  // namespace

Import importCapture(std::istream& in) {
  Builder b;
  std::string text;
  std::size_t number = 0;
  while (std::getline(in, text)) {
    ++number;
    CapturedCall call;
    std::string why;
    if (readLine(text, number, call, why)) {
      b.take(call);
      continue;
    }
    if (why.empty()) continue;
    if (why.rfind(kOtherFormat, 0) == 0) {
      // Records of another format cannot be read as this one's.
      Import refused;
      refused.refused = "line " + std::to_string(number) + ": " + why;
      return refused;
    }
    // A writer that died in the middle of its line leaves it without its
    // end, and the next writer's line follows on the same line.
    std::size_t next = std::min(text.find("{\"function\":", 1), text.find("{\"capture\":", 1));
    if (next != std::string::npos && readLine(text.substr(next), number, call, why)) {
      b.result.notes.push_back("line " + std::to_string(number) + ": a torn line; what follows it is read");
      b.take(call);
    } else {
      b.result.notes.push_back("line " + std::to_string(number) + ": " + why + "; skipped");
    }
  }
  b.finish();
  if (b.result.failed > 0)
    b.result.notes.push_back(std::to_string(b.result.failed) + " calls failed and carry no records; skipped");
  return std::move(b.result);
}

}  // namespace vx::replay
