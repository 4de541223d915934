// LogicalDrive: attributes, settings and background operations of one
// logical drive (array).
//
// Attributes come from the drive's information record, read once per call;
// the progress and cache keys make a library call of their own each time
// they are asked for. Settings are a read-modify-write of the settings
// record. Each action is one library call (migration and expansion read the
// drive's information first).
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <thread>

#include "bridge/arguments.h"
#include "bridge/attributes.h"
#include "bridge/decimal.h"
#include "bridge/java_text.h"
#include "bridge/natives.h"
#include "bridge/typed_reads.h"
#include "bridge/params.h"
#include "raidlib/records.h"
#include "raidlib/snapshots.h"
#include "raidlib/vormex.h"

using namespace bridge;
using namespace raidlib;

namespace {

// Result of LogicalDrive.apiSetAttribute when a new drive name does not fit
// the settings record with its terminator, or cannot be written in UTF-8
// (it holds U+0000); nothing is written.
constexpr jint kNameRefused = kSettingsOrActionRefused;

// Bound of "rebuildStart": one entry per target drive.
constexpr std::size_t kMaxRebuildTargets = rebuild_entry::kMaxTargets;

// The target record of the per-drive calls: the drive number, and the word
// at 4 that the information, settings and migration-progress calls want 1.
logical_target::Record target(std::uint8_t number, std::uint32_t word4 = 0) {
  logical_target::Record t;
  t.set<logical_target::Number>(number);
  t.set<logical_target::One>(word4);
  return t;
}

// Fills `info` and returns the library's status without acting on it. The attribute reader carries
// on after a failure, while migration and expansion give up, so each caller has to decide for
// itself.
i2_status readInformation(std::uint16_t index, std::uint8_t number, logical_drive_info::Record& info) {
  logical_target::Record t = target(number, 1);
  return i2_getLogDrvInfo(index, 0, 0, t.data(), info.data(), logical_drive_info::kSize);
}

// ---------------------------------------------------------------------------
// Attributes

struct DriveKeys {
  std::uint16_t index;
  std::uint8_t number;
  // Filled once before the first key is answered. Handlers that use only this record therefore
  // describe the same moment, while progress and cache values are newer.
  logical_drive_info::Record info;

  std::uint32_t status() const { return info.get<logical_drive_info::Status>(); }
  // The sector count is taken in units of 512 bytes whatever the SectorSize field says: 2048
  // sectors make 1048576 bytes.
  std::uint64_t bytes() const { return info.get<logical_drive_info::Sectors>() * 512u; }
};

// The progress records: which call fills them and where their fields are.
enum class Progress : int { kRebuild, kRedundancyCheck, kMigration, kInitialization };

// The common form of four differently laid out records. State and percent mean something only when
// status is 0, so callers test the status first.
struct ProgressAnswer {
  i2_status status;
  std::uint8_t state;
  std::uint32_t percent;
};

// The progress record of `kind` into `out` (room for the largest of them).
i2_status readProgressRecord(std::uint16_t index, std::uint8_t number, Progress kind, std::uint8_t* out) {
  switch (kind) {
    case Progress::kRebuild: {
      logical_target::Record t = target(number, 0);
      return i2_getRebuildProgress(index, 0, 0, t.data(), out, rebuild_progress::kSize);
    }
    case Progress::kRedundancyCheck: {
      logical_target::Record t = target(number);
      return i2_getRedundancyCheckProgress(index, 0, 0, t.data(), out, redundancy_progress::kSize);
    }
    case Progress::kMigration: {
      logical_target::Record t = target(number, 1);
      return i2_getMigrationProgress(index, 0, 0, t.data(), out, migration_progress::kSize);
    }
    case Progress::kInitialization: {
      logical_target::Record t = target(number);
      return i2_getLogDrvInitProgress(index, 0, 0, t.data(), out, init_progress::kSize);
    }
  }
  return 0;
}

constexpr std::size_t kLargestProgress = init_progress::kSize;
static_assert(kLargestProgress >= rebuild_progress::kSize && kLargestProgress >= redundancy_progress::kSize &&
                  kLargestProgress >= migration_progress::kSize,
              "the initialisation record is the largest progress record");

ProgressAnswer readProgress(const DriveKeys& d, Progress kind) {
  raidlib::Record<kLargestProgress> r;
  i2_status s = readProgressRecord(d.index, d.number, kind, static_cast<std::uint8_t*>(r.data()));
  ByteView v = r.view();
  switch (kind) {
    case Progress::kRebuild:
      return {s, getField<rebuild_progress::State>(v), getField<rebuild_progress::Percent>(v)};
    case Progress::kRedundancyCheck:
      return {s, getField<redundancy_progress::State>(v), getField<redundancy_progress::Percent>(v)};
    case Progress::kMigration:
      return {s, getField<migration_progress::State>(v), getField<migration_progress::Percent>(v)};
    case Progress::kInitialization:
      return {s, getField<init_progress::State>(v), getField<init_progress::Percent>(v)};
  }
  return {0, 0, 0};
}

// The progress record of the activity the status bits show running, as
// "driveActivityState" reads it; nothing when none runs.
std::optional<Progress> runningActivity(std::uint32_t s) {
  using namespace logical_drive_info;
  if (s & kRebuilding) return Progress::kRebuild;
  if (s & (kSynchronizing | kRedundancyCheck)) return Progress::kRedundancyCheck;
  if (s & kMigrating) return Progress::kMigration;
  if (s & kInitializing) return Progress::kInitialization;
  return std::nullopt;
}

// The wait the controller is given before each progress reading.
void progressWait() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

Outcome driveName(DriveKeys& d, int, ValueText& v) {
  v.clear().text(d.info.text<logical_drive_info::Name>());
  return Outcome::keep();
}
Outcome serialNumber(DriveKeys& d, int, ValueText& v) {
  v.clear().text(d.info.text<logical_drive_info::SerialNumber>());
  return Outcome::keep();
}

// An integer field printed with "%d".
template <class F>
Outcome scalar(DriveKeys& d, int, ValueText& v) {
  v.clear().dec(static_cast<std::int32_t>(d.info.get<F>()));
  return Outcome::keep();
}

Outcome driveSize(DriveKeys& d, int, ValueText& v) {
  v.clear().udec(d.bytes());
  return Outcome::keep();
}

// The size each member contributes: the drive size over the number of
// members that carry data. A divisor that is not positive (no members, or
// more parity or sub-arrays than members) answers 0.
Outcome minDriveSize(DriveKeys& d, int, ValueText& v) {
  using namespace logical_drive_info;
  // Kept signed so that the subtractions below can go negative and be caught, instead of wrapping
  // to a huge divisor.
  std::int32_t n = d.info.get<MemberCount>();
  std::int32_t divisor = n;
  switch (d.info.get<RaidLevel>()) {
    // Mirrored levels hold every block twice, so half the members count. The division rounds down:
    // a single member gives 0, which is answered as 0 below.
    case 1:
    case 16: divisor = n / 2; break;
    case 5: divisor = n - 1; break;
    // One member per sub-array is taken off: 6 members in 2 sub-arrays leave 4.
    case 80: divisor = n - d.info.get<SubArrayCount>(); break;
    // ParityCount is subtracted as it stands: 8 members with a count of 4 leave 4.
    case 96: divisor = n - d.info.get<ParityCount>(); break;
    default: break;
  }
  // The sign is tested before the cast to unsigned, which also keeps a zero from being divided by.
  // Example at level 5: 4 members and 6 sectors are 3072 bytes over 3, so 1024.
  v.clear().udec(divisor > 0 ? d.bytes() / static_cast<std::uint64_t>(divisor) : 0);
  return Outcome::keep();
}

// The bits are tested in order of precedence, so a status with both the online and the critical
// bit answers "1". "0" means that none of the three is set.
Outcome driveStatus(DriveKeys& d, int, ValueText& v) {
  std::uint32_t s = d.status();
  v.assign((s & logical_drive_info::kOnline)     ? "1"
           : (s & logical_drive_info::kCritical) ? "2"
           : (s & logical_drive_info::kOffline)  ? "3"
                                                 : "0");
  return Outcome::keep();
}

Outcome driveConfig(DriveKeys& d, int, ValueText& v) {
  v.assign((d.status() & logical_drive_info::kConfigured) ? "1" : "0");
  return Outcome::keep();
}

// Several activity bits can be set at once, but one digit is answered: the first match wins, so a
// status with the rebuilding and migrating bits gives "2". The digits do not follow the order of
// the tests.
Outcome driveActivity(DriveKeys& d, int, ValueText& v) {
  using namespace logical_drive_info;
  std::uint32_t s = d.status();
  v.assign((s & kRebuilding)        ? "2"
           : (s & kRedundancyCheck) ? "1"
           : (s & kMigrating)       ? "3"
           : (s & kInitializing)    ? "4"
           : (s & kSynchronizing)   ? "5"
                                    : "0");
  return Outcome::keep();
}

// The state byte of the progress record that belongs to the running
// activity; no call (and "0") when nothing runs.
Outcome driveActivityState(DriveKeys& d, int, ValueText& v) {
  std::optional<Progress> kind = runningActivity(d.status());
  if (!kind) {
    v.assign("0");
    return Outcome::keep();
  }
  ProgressAnswer a = readProgress(d, *kind);
  v.clear().dec(a.status == 0 ? a.state : 0);
  return Outcome::record(a.status);
}

// The member drive numbers as "%03d," each; level 16 lists mirror pairs
// (member i with member i + n/2). At most the 28 entries of the record are
// read, whatever count it holds.
Outcome members(DriveKeys& d, int, ValueText& v) {
  using namespace logical_drive_info;
  std::size_t n = d.info.get<MemberCount>();
  if (n > Members::count) n = Members::count;
  v.clear();
  auto add = [&](std::size_t i) { v.padded(d.info.entry<Members>(i).get<Member>()).ascii(","); };
  if (d.info.get<RaidLevel>() == 16) {
    std::size_t h = n / 2;
    for (std::size_t i = 0; i < h; ++i) {
      add(i);
      add(i + h);
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) add(i);
  }
  return Outcome::keep();
}

// Progress keys: the controller is given 100 ms before each progress call.
// A failing call ends the whole request with its status.
Outcome progress(DriveKeys& d, int kind, ValueText& v) {
  progressWait();
  ProgressAnswer a = readProgress(d, static_cast<Progress>(kind));
  if (a.status != 0) return Outcome::stop(a.status);
  v.clear().dec(static_cast<std::int64_t>(a.percent));
  return Outcome::record(0);
}

Outcome activityStart(DriveKeys& d, int, ValueText& v) {
  std::uint32_t t = d.info.get<logical_drive_info::ActivityStart>();
  // Values up to 10000 are answered as 0 and larger ones unchanged: 10000 gives 0, 10001 gives
  // 10001.
  v.clear().udec(t <= 10000 ? 0 : t);
  return Outcome::keep();
}
Outcome activityLastResume(DriveKeys& d, int, ValueText& v) {
  std::uint32_t t = d.info.get<logical_drive_info::ActivityLastResume>();
  // Same lower bound as activityStart, and a field with all bits set is answered as 0 too.
  v.clear().udec(t <= 10000 || t == 0xFFFFFFFFu ? 0 : t);
  return Outcome::keep();
}

// Cache keys: the cache flags of the settings record, read afresh each time.
enum class Cache : int { kWriteCache, kWriteCacheState, kAutoSwitch, kReadAhead };

// Shares nothing with the information record: each cache key fetches the settings again, so four
// cache keys in one table cost four library calls.
Outcome cache(DriveKeys& d, int which, ValueText& v) {
  using namespace logical_settings;
  logical_target::Record t = target(d.number, 1);
  logical_settings::Record r;
  i2_status s = i2_getLogDrvSettings(d.index, 0, 0, t.data(), r.data(), kSize);
  if (s != 0) {
    // On failure the value is left empty, not "0", which would read as a cache that is switched
    // off. The status is recorded and the request is not stopped here.
    v.clear();
    return Outcome::record(s);
  }
  std::uint32_t f = r.get<CacheFlags>();
  const char* text = "0";
  switch (static_cast<Cache>(which)) {
    case Cache::kWriteCache:
      // Auto-switch outranks the two modes. With the auto-switch and write-back bits set this key
      // answers "8", while the state key below looks past auto-switch and answers "4".
      text = (f & kAutoSwitch) ? "8" : (f & kWriteThrough) ? "1" : (f & kWriteBack) ? "4" : "0";
      break;
    case Cache::kWriteCacheState:
      text = (f & kWriteThrough) ? "1" : (f & kWriteBack) ? "4" : "0";
      break;
    case Cache::kAutoSwitch: text = (f & kAutoSwitch) ? "1" : "0"; break;
    case Cache::kReadAhead: text = (f & kReadAhead) ? "1" : "0"; break;
  }
  v.assign(text);
  return Outcome::record(0);
}

constexpr int arg(Progress p) { return static_cast<int>(p); }
constexpr int arg(Cache c) { return static_cast<int>(c); }

namespace ldi = logical_drive_info;

constexpr KeyRow<DriveKeys> kDriveKeys[] = {
    {"driveName", driveName},
    {"raidLevel", scalar<ldi::RaidLevel>},
    {"sectorSize", scalar<ldi::SectorSize>},
    {"stripeSize", scalar<ldi::StripeSize>},
    {"parityCount", scalar<ldi::ParityCount>},
    {"subArrayCount", scalar<ldi::SubArrayCount>},
    {"driveSize", driveSize},
    {"minDriveSize", minDriveSize},
    {"driveStatus", driveStatus},
    {"driveConfig", driveConfig},
    {"driveActivity", driveActivity},
    {"driveActivityState", driveActivityState},
    {"drivesInLogicalDrive", members},
    {"drivesMapping", members},
    {"targetRaidMode", scalar<ldi::TargetRaidMode>},
    {"syncProgress", progress, arg(Progress::kRedundancyCheck)},
    {"rcProgress", progress, arg(Progress::kRedundancyCheck)},
    {"rebuildProgress", progress, arg(Progress::kRebuild)},
    {"migrationProgress", progress, arg(Progress::kMigration)},
    {"expansionProgress", progress, arg(Progress::kMigration)},
    {"initProgress", progress, arg(Progress::kInitialization)},
    {"bgaStartTime", activityStart},
    {"bgaLastResumeTime", activityLastResume},
    {"serialNumber", serialNumber},
    {"driverWriteCache", cache, arg(Cache::kWriteCache)},
    {"driverWriteCacheState", cache, arg(Cache::kWriteCacheState)},
    {"driverWriteCacheAutoSwitch", cache, arg(Cache::kAutoSwitch)},
    {"readAhead", cache, arg(Cache::kReadAhead)},
};

// ---------------------------------------------------------------------------
// Settings

// The name goes into the record in standard UTF-8, and its length counts in
// that form. The name and its terminator replace the old name; the bytes
// after the terminator stay as the library gave them. A name that does not
// fit with its terminator, or that holds U+0000, is refused.
bool setName(logical_settings::Record& r, int, std::string_view text) {
  using logical_settings::Name;
  std::optional<std::string> name = standardUtf8(text);
  if (!name || name->size() + 1 > Name::width) return false;
  MutableByteView field = r.block<Name>();
  if (!name->empty()) std::memcpy(field.mutableData(), name->data(), name->size());
  field.put<std::uint8_t>(name->size(), 0);
  return true;
}

// The write cache policy: 1 write-through, 4 write-back, 8 auto-switch,
// anything else none of them.
bool setWriteCache(logical_settings::Record& r, int, std::string_view text) {
  using namespace logical_settings;
  std::uint8_t value = low8(parseDecimal(text));
  std::uint32_t flags = r.get<CacheFlags>() & ~(kWriteThrough | kWriteBack | kAutoSwitch);
  if (value == 1) flags |= kWriteThrough;
  else if (value == 4) flags |= kWriteBack;
  else if (value == 8) flags |= kAutoSwitch;
  r.set<CacheFlags>(flags);
  return true;
}

// A cache flag (the argument) set by any non-zero value.
bool setCacheFlag(logical_settings::Record& r, int flag, std::string_view text) {
  using namespace logical_settings;
  std::uint32_t bit = static_cast<std::uint32_t>(flag);
  std::uint32_t flags = r.get<CacheFlags>();
  r.set<CacheFlags>(low8(parseDecimal(text)) != 0 ? flags | bit : flags & ~bit);
  return true;
}

constexpr SettingRow<logical_settings::Record> kSettings[] = {
    {"driveName", setName},
    {"driverWriteCache", setWriteCache},
    {"driverWriteCacheAutoSwitch", setCacheFlag, static_cast<int>(logical_settings::kAutoSwitch)},
    {"readAhead", setCacheFlag, static_cast<int>(logical_settings::kReadAhead)},
};

// ---------------------------------------------------------------------------
// Actions

constexpr std::string_view kValue = "value";

// Reads the "physicalDrive" elements into the request's drive list, at most
// `limit` of them; returns the count.
std::uint16_t readDriveList(std::string_view params, migration_request::Record& r, std::size_t limit) {
  DriveReader drives(params);
  std::size_t n = 0;
  for (; n < limit; ++n) {
    std::optional<DriveParam> p = drives.next();
    if (!p) break;
    auto entry = r.entry<migration_request::Drives>(n);
    entry.set<drive_entry::Extent>(static_cast<std::uint32_t>(p->extent));
    entry.set<drive_entry::Drive>(static_cast<std::uint32_t>(p->drive));
  }
  return static_cast<std::uint16_t>(n);
}

struct ActionContext {
  std::uint16_t index;
  std::uint8_t number;
  // A view into the text held by apiAction, valid only while the action runs; a handler must not
  // keep it.
  std::string_view params;
};

jint syncStart(const ActionContext& a) {
  logical_target::Record t = target(a.number);
  // An absent "syncKind" is sent as 0 and is not refused.
  t.set<logical_target::Kind>(low8(paramInt(a.params, "syncKind", kValue).value_or(0)));
  return i2_startRedundancyCheck(a.index, 0, 0, t.data());
}

// The library call is a template argument, so each instance is an ordinary function that fits the
// pointer in ActionRow. It suits calls that need nothing but the drive number; the parameter text
// is not read.
template <i2_status (*Call)(uint16_t, uint16_t, uint32_t, void*)>
jint onTarget(const ActionContext& a) {
  logical_target::Record t = target(a.number);
  return Call(a.index, 0, 0, t.data());
}

// Counterpart of onTarget for pausing, resuming and stopping an initialisation. Those calls are
// given an initialisation record, so passing them a target record would hand over the wrong
// layout.
template <i2_status (*Call)(uint16_t, uint16_t, uint32_t, void*)>
jint onInitRecord(const ActionContext& a) {
  init_request::Record r;
  r.set<init_request::Number>(a.number);
  return Call(a.index, 0, 0, r.data());
}

jint rebuildStart(const ActionContext& a) {
  std::int32_t count = paramInt(a.params, "targetCount", kValue).value_or(1);
  if (count < 0 || static_cast<std::uint32_t>(count) > kMaxRebuildTargets) return kLogicalDriveActionRefused;
  rebuild_list::Record entries;
  DriveReader drives(a.params);
  std::uint32_t built = 0;
  for (; built < static_cast<std::uint32_t>(count); ++built) {
    std::optional<DriveParam> p = drives.next();
    if (!p) break;
    auto entry = entries.entry<rebuild_list::Entries>(built);
    entry.set<rebuild_entry::LogicalDrive>(a.number);
    entry.set<rebuild_entry::PhysicalDrive>(static_cast<std::uint32_t>(p->drive));
    entry.set<rebuild_entry::Extent>(static_cast<std::uint32_t>(p->extent));
  }
  return i2_startHBARebuildExtent(a.index, 0, 0, built, entries.data());
}

jint migrationStart(const ActionContext& a) {
  using namespace migration_request;
  logical_drive_info::Record info;
  i2_status infoStatus = readInformation(a.index, a.number, info);

  migration_request::Record r;
  r.set<DriveCount>(readDriveList(a.params, r, Drives::count));
  bool complete = true;
  std::optional<std::int32_t> level = paramInt(a.params, "raidLevel", kValue);
  if (!level) complete = false;
  std::uint16_t raidLevel = low16(level.value_or(0));
  r.set<RaidLevel>(raidLevel);
  if (level && raidLevel == 96) {
    std::optional<std::int32_t> parity = paramInt(a.params, "parityCount", kValue);
    if (!parity) complete = false;
    r.set<ParityCount>(low8(parity.value_or(0)));
    r.set<Raid60Flag>(1);
    r.set<Raid60Marker>(0xFFFF);
  } else if (level && raidLevel == 80) {
    std::optional<std::int32_t> groups = paramInt(a.params, "subArrayCount", kValue);
    if (!groups) complete = false;
    r.set<SubArrayCount>(low8(groups.value_or(0)));
  }
  if (!complete) return kLogicalDriveActionRefused;
  if (infoStatus != 0) return infoStatus;

  r.set<Number>(a.number);
  r.set<StripeSize>(low16(static_cast<std::int32_t>(info.get<logical_drive_info::StripeSize>())));
  return i2_migrateHBAArray(a.index, 0, 0, r.data());
}

// Expansion onto more drives keeps the drive's RAID level and stripe size.
jint expansionStart(const ActionContext& a) {
  using namespace migration_request;
  logical_drive_info::Record info;
  i2_status infoStatus = readInformation(a.index, a.number, info);

  migration_request::Record r;
  r.set<DriveCount>(readDriveList(a.params, r, kMaxExpansionDrives));
  if (infoStatus != 0) return infoStatus;

  r.set<Number>(a.number);
  r.set<RaidLevel>(info.get<logical_drive_info::RaidLevel>());
  r.set<StripeSize>(low16(static_cast<std::int32_t>(info.get<logical_drive_info::StripeSize>())));
  return i2_migrateHBAArray(a.index, 0, 0, r.data());
}

// Fills more of the record than onInitRecord does: the kind, 0 when "initKind" is absent, and both
// markers. This call is also told the record's size, which the pause, resume and stop calls are
// not.
jint initStart(const ActionContext& a) {
  init_request::Record r;
  r.set<init_request::Number>(a.number);
  r.set<init_request::Kind>(low8(paramInt(a.params, "initKind", kValue).value_or(0)));
  r.set<init_request::MarkerA>(0xFFFF);
  r.set<init_request::MarkerB>(0xFFFF);
  return i2_startLogDrvInit(a.index, 0, 0, r.data(), init_request::kSize);
}

// Reads no parameters: naming the action is enough to send the deletion.
jint logicalDriveDelete(const ActionContext& a) {
  delete_request::Record r;
  r.set<delete_request::One>(1);
  r.set<delete_request::Number>(a.number);
  return i2_delDiskArray(a.index, 0, 0, r.data(), delete_request::kSize);
}

// This call and the next take the drive number as a plain argument, so no record is built.
jint logicalDriveActivate(const ActionContext& a) { return i2_activateLogDrv(a.index, 0, 0, a.number); }
jint identifyStart(const ActionContext& a) { return i2_locateLogDrv(a.index, 0, 0, a.number, 0); }

constexpr ActionRow<const ActionContext> kActions[] = {
    {"syncStart", syncStart},
    {"syncPause", onTarget<i2_pauseRedundancyCheck>},
    {"syncResume", onTarget<i2_resumeRedundancyCheck>},
    {"syncAbort", onTarget<i2_stopRedundancyCheck>},
    {"rebuildStart", rebuildStart},
    {"rebuildPause", onTarget<i2_pauseRebuild>},
    {"rebuildResume", onTarget<i2_resumeRebuild>},
    {"rebuildAbort", onTarget<i2_stopRebuild>},
    {"rebuildRestart", onTarget<i2_restartRebuild>},
    {"migrationStart", migrationStart},
    {"expansionStart", expansionStart},
    {"migrationPause", onTarget<i2_PauseMigration>},
    {"expansionPause", onTarget<i2_PauseMigration>},
    {"migrationResume", onTarget<i2_ResumeMigration>},
    {"expansionResume", onTarget<i2_ResumeMigration>},
    {"initStart", initStart},
    {"initPause", onInitRecord<i2_pauseLogDrvInit>},
    {"initResume", onInitRecord<i2_resumeLogDrvInit>},
    {"initAbort", onInitRecord<i2_stopLogDrvInit>},
    {"logicalDriveDelete", logicalDriveDelete},
    {"logicalDriveActivate", logicalDriveActivate},
    {"identifyStart", identifyStart},
};

}  // namespace

RAID_NATIVE(jint, LogicalDrive, apiGetAttribute)(JNIEnv* env, jclass, jstring, jstring controller,
                                                 jstring logicalDrive, jobject table) {
  Arguments in(env);
  DriveKeys drive{in.controller(controller), in.index8(logicalDrive, "logicalDrive"), {}};
  in.object(table, "attributes");
  if (in.failed()) return kJavaException;

  // A drive the library cannot read answers its keys from the zero-filled
  // record; the read's status is the result unless a later key changes it.
  i2_status infoStatus = readInformation(drive.index, drive.number, drive.info);

  AttributeTable keys(env);
  if (!keys.open(table, false, controller)) return kJavaException;
  return answerKeys(keys, kDriveKeys, drive, {"", UnknownKey::kPutDefault}, infoStatus);
}

RAID_NATIVE(jint, LogicalDrive, apiSetAttribute)(JNIEnv* env, jclass, jstring, jstring controller,
                                                 jstring logicalDrive, jobject table) {
  Arguments in(env);
  std::uint16_t index = in.controller(controller);
  std::uint8_t number = in.index8(logicalDrive, "logicalDrive");
  in.object(table, "attributes");
  if (in.failed()) return kJavaException;

  logical_target::Record t = target(number, 1);
  logical_settings::Record settings;
  // Without the drive's settings, writing the record back would replace
  // them with zeros: nothing is written.
  i2_status readStatus = i2_getLogDrvSettings(index, 0, 0, t.data(), settings.data(), logical_settings::kSize);
  if (readStatus != 0) return readStatus;

  AttributeTable keys(env);
  if (!keys.open(table, true, controller)) return kJavaException;
  SettingsApplied applied = applySettings(keys, kSettings, settings);
  if (applied.javaThrew) return kJavaException;
  if (applied.refused) return kNameRefused;
  return i2_setLogDrvSettings(index, 0, 0, t.data(), settings.data(), logical_settings::kSize);
}

RAID_NATIVE(jint, LogicalDrive, apiAction)(JNIEnv* env, jclass, jstring, jstring controller, jstring logicalDrive,
                                           jstring action, jstring parameters) {
  Arguments in(env);
  std::uint16_t index = in.controller(controller);
  std::uint8_t number = in.index8(logicalDrive, "logicalDrive");
  ScopedUtfChars actionChars = in.text(action, "action");
  ScopedUtfChars paramChars = in.optionalText(parameters);
  if (in.failed()) return kJavaException;

  const ActionContext context{index, number, paramChars.view()};
  return runAction(kActions, actionChars.view(), context, kLogicalDriveActionRefused);
}

// Reports success without a library call and leaves the table it is given untouched.
RAID_NATIVE(jint, LogicalDrive, apiDiscover)(JNIEnv*, jclass, jstring, jstring, jstring, jobject) { return kOk; }

// Which progress record the activity section holds, as the snapshot names it.
static std::uint32_t activityRecord(Progress kind) {
  namespace ln = logical_drive_snapshot;
  switch (kind) {
    case Progress::kRebuild: return ln::kRebuildRecord;
    case Progress::kRedundancyCheck: return ln::kRedundancyRecord;
    case Progress::kMigration: return ln::kMigrationRecord;
    case Progress::kInitialization: return ln::kInitRecord;
  }
  return 0;
}

// The typed read: the information record, the settings record, the progress
// record of the running activity, and (with `progress`) the four progress
// records in the order the progress keys read them, each after the same
// wait. Reads after a failing information read are not made.
void bridge::typed::logicalDrive(std::uint16_t index, std::uint8_t number, bool progress, std::uint8_t* buffer) {
  namespace ln = logical_drive_snapshot;
  MutableByteView out(buffer, ln::kSize);
  out.zero();

  logical_drive_info::Record info;
  i2_status status = readInformation(index, number, info);
  out.put<std::int32_t>(ln::Info::status, status);
  std::memcpy(buffer + ln::Info::offset, info.data(), logical_drive_info::kSize);
  if (status == 0) {
    logical_target::Record t = target(number, 1);
    out.put<std::int32_t>(ln::Settings::status, i2_getLogDrvSettings(index, 0, 0, t.data(),
                                                                       buffer + ln::Settings::offset,
                                                                       logical_settings::kSize));
    std::uint32_t flags = progress ? ln::kProgressRead : 0;
    if (std::optional<Progress> kind = runningActivity(info.get<logical_drive_info::Status>())) {
      out.put<std::int32_t>(ln::Activity::status,
                            readProgressRecord(index, number, *kind, buffer + ln::Activity::offset));
      flags |= activityRecord(*kind) << ln::kActivityShift;
    }
    out.put<std::uint32_t>(ln::kFlags, flags);
    if (progress) {
      const std::pair<Progress, std::size_t> order[] = {
          {Progress::kRedundancyCheck, ln::RedundancyCheck::status},
          {Progress::kRebuild, ln::Rebuild::status},
          {Progress::kMigration, ln::Migration::status},
          {Progress::kInitialization, ln::Initialization::status}};
      for (const auto& [kind, at] : order) {
        progressWait();
        out.put<std::int32_t>(at, readProgressRecord(index, number, kind, buffer + at + 4));
      }
    }
  }
}

RAID_NATIVE(jbyteArray, internal_NativeReads, logicalDrive)(JNIEnv* env, jclass, jint controller, jint drive,
                                                       jboolean progress) {
  alignas(8) std::uint8_t buffer[logical_drive_snapshot::kSize];
  typed::logicalDrive(low16(controller), low8(drive), progress != JNI_FALSE, buffer);
  return newByteArray(env, buffer, sizeof buffer);
}
