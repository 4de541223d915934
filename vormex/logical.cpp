// Logical drives: arrays, their settings and background operations.
//
// An array is built from extents of physical drives. Creating one marks
// the extents it uses as array members (by size, a new extent is first
// carved out of free space on each named drive); deleting it frees them
// again. Background operations live in the drive's BackgroundTask: a
// started operation runs at 0 %, pausing, resuming and stopping change its
// state, and the progress calls report what the task holds.
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "raidlib/records.h"
#include "vormex/forward.h"
#include "vormex/library.h"
#include "vormex/progress.h"

using namespace raidlib;
using namespace vx;

namespace {

// States of the progress records.
constexpr std::uint8_t kProgressIdle = 0;
constexpr std::uint8_t kProgressRunning = 1;
constexpr std::uint8_t kProgressPaused = 2;

// A target record of the queries is two words {drive number, count}.
constexpr std::size_t kQueryTargetSize = 8;

// The limit that decode and i2_setLogDrvSettings hold names to. It equals the field width of the
// information record, so writeInformation cuts nothing from a name that either of them accepted.
constexpr std::size_t kMaxNameBytes = logical_drive_info::Name::width;
constexpr std::uint64_t kGigabyteSectors = 2097152;  // 1 GiB in 512-byte sectors

std::uint32_t now() { return machineSeconds(); }

// The shape a RAID level gives an array of `n` members: how many of them
// carry data, and the parity and sub-array counts its records report.
// `groups` is the sub-array count the request names (levels 50 and 60).
struct Layout {
  // Multiplier between a member's share and the array's size: carveExtents divides by it and
  // assemble multiplies by it. Each layout that layoutOf accepts leaves it at 1 or more, so the
  // division needs no test of its own.
  std::uint32_t dataMembers = 0;
  // For levels with one array this is the parity members in it. Level 80 reports 1 however many
  // sub-arrays there are, while level 96 reports the sum over its sub-arrays.
  std::uint8_t parityCount = 0;
  std::uint8_t subArrayCount = 0;
};

// The layout of level `level` over `n` members, or false when the level is
// unknown or the member count does not suit it. For level 60 each
// sub-array keeps two parity members, and the parity count is their total.
bool layoutOf(std::uint32_t level, std::uint32_t n, std::uint32_t groups, Layout& out) {
  // The two-digit levels are coded as they read in hexadecimal: 16 is 0x10, 80 is 0x50 and 96 is
  // 0x60. A case that returns false leaves `out` as it was.
  switch (level) {
    case 0:
      if (n < 1) return false;
      out = {n, 0, 0};
      return true;
    case 1:
      if (n != 2) return false;
      out = {1, 0, 0};
      return true;
    case 5:
      if (n < 3) return false;
      out = {n - 1, 1, 0};
      return true;
    case 6:
      if (n < 4) return false;
      out = {n - 2, 2, 0};
      return true;
    case 16:
      // Half the members hold copies, so the count must be even: 6 members give 3 data members,
      // and 5 are refused.
      if (n < 4 || n % 2 != 0) return false;
      out = {n / 2, 0, 0};
      return true;
    case 80:
      // The test for fewer than 2 groups comes first because the request may carry 0, which would
      // then be a divisor. Nine members in 3 groups make sub-arrays of 3 and lose one member each
      // to parity, which leaves 6 data members.
      if (groups < 2 || n % groups != 0 || n / groups < 3) return false;
      out = {n - groups, 1, static_cast<std::uint8_t>(groups)};
      return true;
    case 96:
      // Same order of tests as level 80, with at least 4 members per sub-array since two of them
      // go to parity. Eight members in 2 groups give 4 data members, a parity count of 4 and a
      // sub-array count of 2.
      if (groups < 2 || n % groups != 0 || n / groups < 4) return false;
      out = {n - 2 * groups, static_cast<std::uint8_t>(2 * groups), static_cast<std::uint8_t>(groups)};
      return true;
    default:
      return false;
  }
}

// Returns a pointer into the drive's own extent list, or null when no extent has the number. The
// pointer goes stale as soon as that list is grown, erased from or sorted, as carveExtents and
// mergeFree do.
Extent* findExtent(PhysicalDrive& d, std::uint32_t number) {
  for (auto& e : d.extents)
    if (e.number == number) return &e;
  return nullptr;
}

// Combines the configured bit with one bit for the array's state and at most one for its task. A
// critical drive under rebuild thus reports configured, critical and rebuilding together.
std::uint32_t statusBits(const LogicalDrive& ld) {
  std::uint32_t bits = logical_drive_info::kConfigured;
  switch (ld.state) {
    case ArrayState::kOnline: bits |= logical_drive_info::kOnline; break;
    case ArrayState::kCritical: bits |= logical_drive_info::kCritical; break;
    case ArrayState::kOffline: bits |= logical_drive_info::kOffline; break;
  }
  // Only the kind of task counts here, so a paused operation keeps its bit. Callers learn of the
  // pause from the progress records that writeProgress fills.
  switch (ld.task.kind) {
    case Activity::kNone: break;
    case Activity::kRebuild: bits |= logical_drive_info::kRebuilding; break;
    case Activity::kInitialization: bits |= logical_drive_info::kInitializing; break;
    case Activity::kSynchronization: bits |= logical_drive_info::kSynchronizing; break;
    case Activity::kRedundancyCheck: bits |= logical_drive_info::kRedundancyCheck; break;
    case Activity::kMigration: bits |= logical_drive_info::kMigrating; break;
  }
  return bits;
}

// Writes the fields of `ld` into `out`, a view laid out like the
// single-drive record (list entries are views that start 0x40 bytes before
// the entry; nothing below 0x40 is written).
void writeInformation(const LogicalDrive& ld, const MutableByteView& out) {
  using namespace logical_drive_info;
  putField<RaidLevel>(out, ld.raidLevel);
  putField<TargetRaidMode>(out, ld.targetRaidMode);
  putField<Status>(out, statusBits(ld));
  putField<Sectors>(out, ld.sectors);
  // The clipped count is used both for the reported member count and for the loop that writes the
  // member bytes, so the two agree and the loop stays inside the record's member table.
  std::size_t members = std::min(ld.members.size(), kMaxMembers);
  putField<MemberCount>(out, static_cast<std::uint16_t>(members));
  putField<StripeSize>(out, ld.stripeSize);
  putField<Number>(out, ld.number);
  // The name may fill its field to the last byte, with no terminator. The serial number below is
  // cut one byte short so that its terminator fits.
  out.putText(Name::offset, Name::width, std::string_view(ld.name).substr(0, Name::width), false);
  out.putText(SerialNumber::offset, SerialNumber::width,
              std::string_view(ld.serialNumber).substr(0, SerialNumber::width - 1), true);
  // A member is reported by its drive number alone, in one byte; which extent of the drive it uses
  // does not appear in this record.
  for (std::size_t i = 0; i < members; ++i)
    out.put<std::uint8_t>(kMembersOffset + i, static_cast<std::uint8_t>(ld.members[i].drive));
  putField<ParityCount>(out, ld.parityCount);
  putField<SubArrayCount>(out, ld.subArrayCount);
  // The times mean something only while a task exists, paused or not. An idle drive reports 0 for
  // both.
  bool active = ld.task.kind != Activity::kNone;
  putField<ActivityStart>(out, active ? ld.task.startTime : 0);
  putField<ActivityLastResume>(out, active ? ld.task.lastResumeTime : 0);
  putField<SectorSize>(out, ld.sectorSize);
}

// Serves two layouts, picked by `count`. A count of 1 asks for one drive by its exact number in
// the full record; any other count asks for a list of the drives numbered `first` and up. A list
// that matches nothing is a success with just the header in use, whereas a missing single drive is
// an error.
i2_status readInformation(Controller& c, std::uint32_t first, std::uint32_t count, void* record, std::uint32_t size) {
  MutableByteView out(record, size);
  // Must come before the room is computed below: the sizes are unsigned, and a buffer shorter than
  // the header would make the subtraction wrap to a huge number of entries.
  if (size < drive_list::kHeaderSize) return status::kBufferTooSmall;
  if (count == 1) {
    // One drive: the one with exactly that number.
    if (size < logical_drive_info::kSize) return status::kBufferTooSmall;
    LogicalDrive* ld = c.logicalDrive(first);
    if (ld == nullptr) return status::kNoObject;
    writeInformation(*ld, out);
    putField<drive_list::UsedBytes>(out, static_cast<std::uint32_t>(logical_drive_info::kSize));
    return status::kOk;
  }
  // Rounds down, so an entry that would fit only in part is not written. A buffer that is too
  // small for all the drives shortens the list without an error, and the used bytes tell the
  // caller how much came back.
  std::size_t room = (size - drive_list::kHeaderSize) / drive_list::kLogicalEntrySize;
  std::size_t used = 0;
  for (const LogicalDrive& ld : c.logicalDrives) {
    if (used >= count || used >= room) break;
    // Skipped drives take no slot in the list. With drives 0, 1, 2 and 5, a request for 2 entries
    // from number 1 returns drives 1 and 2.
    if (ld.number < first) continue;
    std::size_t entry = drive_list::kHeaderSize + used * drive_list::kLogicalEntrySize;
    writeInformation(ld, out.sub(entry - 0x40, logical_drive_info::kSize));
    ++used;
  }
  putField<drive_list::UsedBytes>(
      out, static_cast<std::uint32_t>(drive_list::kHeaderSize + used * drive_list::kLogicalEntrySize));
  return status::kOk;
}

// The logical drive a target record or request names, or an error status.
Found<LogicalDrive> find(Machine& m, std::uint16_t ctrl, std::uint32_t number) {
  return findOn(m, ctrl, number, &Controller::logicalDrive);
}

// Needs a target that is not null. objectOf tests for that itself because it runs before serve has
// looked at the arguments; inside a body the null case has already been turned away, by serve or
// by the body's size check.
std::uint32_t targetNumber(const void* target) {
  return getField<logical_target::Number>(ByteView(target, kQueryTargetSize));
}

// The logical drive a call names, for the call log: -1 without a target.
std::int32_t objectOf(const void* target) { return target ? static_cast<std::int32_t>(targetNumber(target)) : -1; }

// The logical drive whose settings record a call reads or writes, once the
// record has room for them.
Found<LogicalDrive> findForSettings(Machine& m, std::uint16_t ctrl, const void* target, std::uint32_t size) {
  // The drive is looked up before the size is judged, so an unknown number answers no-object even
  // when the record is too short as well. With an OK status `f.object` is set and the record has
  // its full size.
  Found<LogicalDrive> f = find(m, ctrl, targetNumber(target));
  if (f.status == status::kOk && size < logical_settings::kSize) f.status = status::kBufferTooSmall;
  return f;
}

// Progress of one kind of operation: the drive's task when it is of that
// kind, else an idle record.
template <class State, class Percent>
i2_status writeProgress(Machine& m, std::uint16_t ctrl, const void* target, void* record, std::uint32_t size,
                        std::size_t recordSize, std::initializer_list<Activity> kinds) {
  // The drive comes first, then the record's size, then the task; nothing is written until the
  // first two have passed.
  Found<LogicalDrive> f = find(m, ctrl, targetNumber(target));
  if (f.status != status::kOk) return f.status;
  if (size < recordSize) return status::kBufferTooSmall;
  MutableByteView out(record, size);
  const BackgroundTask& t = f.object->task;
  // A task of another kind is not an error. While a migration runs, the rebuild call succeeds and
  // reports idle at 0 percent; a rebuild paused at 40 percent reports state 2 and 40.
  bool matches = std::find(kinds.begin(), kinds.end(), t.kind) != kinds.end();
  std::uint8_t state = !matches ? kProgressIdle : t.paused ? kProgressPaused : kProgressRunning;
  putField<State>(out, state);
  putField<Percent>(out, static_cast<typename Percent::type>(matches ? t.percent : 0));
  return status::kOk;
}

// Replaces the whole task, so progress and a pause left by an earlier one are gone. It does not
// look whether something is running: callers that need an idle drive test the task's kind first.
// `detail` keeps the kind of check or the method of initialization that the request named.
void startTask(LogicalDrive& ld, Activity kind, std::uint8_t detail) {
  ld.task = BackgroundTask{};
  ld.task.kind = kind;
  ld.task.detail = detail;
  ld.task.startTime = now();
  // Until the first resume both times are equal; stepTask moves only this one.
  ld.task.lastResumeTime = ld.task.startTime;
}

enum class Step : std::uint8_t { kPause, kResume, kStop, kRestart };

// Pauses, resumes, stops or restarts the drive's task of one of `kinds`.
i2_status stepTask(Machine& m, std::uint16_t ctrl, std::uint32_t number, std::initializer_list<Activity> kinds,
                   Step step) {
  Found<LogicalDrive> f = find(m, ctrl, number);
  if (f.status != status::kOk) return f.status;
  BackgroundTask& t = f.object->task;
  // No caller lists Activity::kNone, so an idle drive fails here too and the steps below can rely
  // on a task being present.
  if (std::find(kinds.begin(), kinds.end(), t.kind) == kinds.end()) return status::kInvalidState;
  switch (step) {
    case Step::kPause:
      // Pausing twice is refused rather than ignored, and so is resuming a task that runs. A
      // caller can tell from the status whether its call changed anything.
      if (t.paused) return status::kInvalidState;
      t.paused = true;
      break;
    case Step::kResume:
      if (!t.paused) return status::kInvalidState;
      t.paused = false;
      // The start time stays, so the records still show when the operation began as well as when
      // it last went on.
      t.lastResumeTime = now();
      break;
    case Step::kStop:
      // Clears the task and nothing else. Members still marked as needing a rebuild keep that mark
      // after a stopped rebuild, which is what lets startRebuild accept the drive again.
      t = BackgroundTask{};
      break;
    case Step::kRestart:
      // `t` refers to the very task that startTask overwrites. This works because the kind and the
      // detail are passed by value and so are copied before the overwrite. A paused rebuild runs
      // again after this.
      startTask(*f.object, t.kind, t.detail);
      break;
  }
  return status::kOk;
}

// Whether an extent may join an array (or be rebuilt onto for `forArray`).
i2_status usable(Controller& c, std::uint32_t drive, std::uint32_t extent, std::int32_t forArray, Extent** out) {
  // Looks for the drive, then the extent, then its use, and sets `*out` only when all of them
  // pass. A missing drive or extent answers no-object, a failed one invalid-state, and an extent
  // that belongs to something else busy.
  PhysicalDrive* d = c.physicalDrive(drive);
  if (d == nullptr) return status::kNoObject;
  if (d->failed) return status::kInvalidState;
  Extent* e = findExtent(*d, extent);
  if (e == nullptr) return status::kNoObject;
  if (e->failed) return status::kInvalidState;
  // Global spares pass for any caller, so code that builds or widens an array must test for kFree
  // itself. A dedicated spare passes only for its own array, and a `forArray` of -1 shuts out all
  // of them.
  bool free = e->use == ExtentUse::kFree || e->use == ExtentUse::kGlobalSpare ||
              (e->use == ExtentUse::kDedicatedSpare && forArray >= 0 && e->array == forArray);
  if (!free) return status::kBusy;
  *out = e;
  return status::kOk;
}

// Marks only the extent. The caller must add the matching entry to the drive's member list, since
// the two records of who belongs to an array are kept separately.
void claim(Extent& e, std::uint16_t array) {
  e.use = ExtentUse::kArray;
  e.array = array;
}

// Joins neighbouring free extents of a drive into one.
void mergeFree(Controller& c, PhysicalDrive& d) {
  // Sorting by start puts extents that touch on the disk next to each other in the list, which is
  // all the loop compares. Extent pointers taken before this call must not be used after it.
  std::stable_sort(d.extents.begin(), d.extents.end(),
                   [](const Extent& a, const Extent& b) { return a.startLba < b.startLba; });
  // The index stays put after a merge so that the grown extent is compared with its new neighbour.
  // Free extents at 0 (100 sectors), 100 (50) and 150 (50) thus end as one of 200. Writing the
  // bound as i + 1 also keeps an empty list out of the loop.
  for (std::size_t i = 0; i + 1 < d.extents.size();) {
    Extent& a = d.extents[i];
    const Extent& b = d.extents[i + 1];
    // Failed extents are left alone even when free, because joining one to a good neighbour would
    // mix unusable sectors into usable space.
    if (a.use == ExtentUse::kFree && b.use == ExtentUse::kFree && !a.failed && !b.failed &&
        a.startLba + a.sectors == b.startLba) {
      // The sizes are added before the erase, since `b` refers to the element that the erase
      // removes.
      a.sectors += b.sectors;
      d.extents.erase(d.extents.begin() + static_cast<std::ptrdiff_t>(i + 1));
    } else {
      ++i;
    }
  }
  settleExtents(c, d);
}

// A power of two has a single bit set, so s & (s - 1) is 0 for it. This admits 512, 1024, 2048 and
// 4096, while 3072 leaves 2048 and is refused. validStripe uses the same test.
bool validSectorSize(std::uint32_t s) { return s >= 512 && s <= 4096 && (s & (s - 1)) == 0; }
bool validStripe(std::uint32_t s) { return s >= 4 && s <= 2048 && (s & (s - 1)) == 0; }

// Takes at most 8 characters of the controller's serial number and adds the drive number with at
// least four digits: "AB12345678" and 7 give "AB123456-0007". The largest 16-bit number makes a
// tail of 6 characters, which fits the buffer with its terminator.
std::string arraySerial(const Controller& c, std::uint16_t number) {
  std::string base = c.serialNumber.empty() ? std::string("VX") : c.serialNumber.substr(0, 8);
  char tail[8];
  std::snprintf(tail, sizeof tail, "-%04u", static_cast<unsigned>(number));
  return base + tail;
}

// An array creation request, decoded and checked on its own terms.
struct CreateRequest {
  std::uint32_t level = 0;
  bool bySize = false;  // carve the members out of free space, else take the named extents
  std::uint32_t count = 0;
  Layout layout;
  // Borrowed from the request record, as `drives` is, so a CreateRequest must not outlive the
  // record it was decoded from. assemble copies the name into the new drive.
  std::string_view name;
  std::uint32_t stripe = 0;
  std::uint32_t cache = 0;
  std::uint32_t sectorSize = 512;
  std::uint64_t bytes = 0;  // by size: the array's size, 0 for all the common free space
  bool gigabyteBoundary = false;
  std::uint8_t initMethod = 0;
  ByteView drives;  // {extent, drive} entries
};

i2_status decode(const array_create::Record& req, CreateRequest& out) {
  using namespace array_create;
  // Checks what the request says by itself, without looking at the controller. The first bad field
  // ends it with bad-argument, and `out` may then be partly filled, so it is of use only after an
  // OK.
  out.level = req.get<RaidLevel>();
  std::uint8_t mode = req.get<Mode>();
  out.count = req.get<DriveCount>();
  if (mode != kModeByExtent && mode != kModeBySize) return status::kBadArgument;
  out.bySize = mode == kModeBySize;
  if (out.count < 1 || out.count > kMaxDrives) return status::kBadArgument;
  // The sub-array count sits in a different field for each of the two nested levels. Other levels
  // pass 0, which layoutOf does not read for them.
  std::uint32_t groups = out.level == 80 ? req.get<SubArrayCount>() : out.level == 96 ? req.get<ParityCount>() : 0;
  if (!layoutOf(out.level, out.count, groups, out.layout)) return status::kBadArgument;
  out.name = req.text<Name>();
  if (out.name.size() > kMaxNameBytes) return status::kBadArgument;
  out.stripe = req.get<StripeBlockSize>();
  if (!validStripe(out.stripe)) return status::kBadArgument;
  out.cache = req.get<WriteCache>();
  // Four flag bits, the same range that i2_setLogDrvSettings accepts.
  if (out.cache > 0xF) return status::kBadArgument;
  // By extent the request's sector size is not read and 512 is used. The array size and the
  // gigabyte boundary are decoded in both modes, but only carveExtents acts on them.
  out.sectorSize = out.bySize ? req.get<SectorSize>() : 512;
  if (!validSectorSize(out.sectorSize)) return status::kBadArgument;
  out.bytes = req.get<ArraySize>();
  out.gigabyteBoundary = req.get<GigabyteBoundary>() != 0;
  out.initMethod = req.get<InitMethod>();
  out.drives = req.block<Drives>();
  return status::kOk;
}

// The number the new drive gets: the lowest free one, if the controller
// has room for another drive.
i2_status freeNumber(const Controller& c, std::uint16_t& number) {
  // A limit of 0 in the machine stands for 256 drives.
  std::uint32_t limit = c.maxLogicalDrives ? c.maxLogicalDrives : 256;
  if (c.logicalDrives.size() >= limit) return status::kBusy;
  number = 0;
  auto taken = [&](std::uint16_t n) {
    return std::any_of(c.logicalDrives.begin(), c.logicalDrives.end(),
                       [&](const LogicalDrive& d) { return d.number == n; });
  };
  while (taken(number)) ++number;
  return status::kOk;
}

// The members' drives, each once and working, and by extent the free
// extents named; checked before anything changes.
i2_status chooseMembers(Controller& c, const CreateRequest& r, std::vector<PhysicalDrive*>& owners,
                        std::vector<Extent*>& chosen) {
  using array_create::kDriveEntrySize;
  // `owners` and, by extent, `chosen` grow in step, so index i names the same member in both;
  // assemble depends on that.
  for (std::uint32_t i = 0; i < r.count; ++i) {
    std::uint32_t extent = r.drives.u32(i * kDriveEntrySize);
    std::uint32_t drive = r.drives.u32(i * kDriveEntrySize + 4);
    PhysicalDrive* d = c.physicalDrive(drive);
    if (d == nullptr) return status::kNoObject;
    // Two members on one drive would be lost together. The check also protects carveExtents, which
    // relies on each drive being carved once.
    if (std::find(owners.begin(), owners.end(), d) != owners.end()) return status::kBadArgument;
    if (d->failed) return status::kInvalidState;
    owners.push_back(d);
    if (!r.bySize) {
      Extent* e = nullptr;
      i2_status s = usable(c, drive, extent, -1, &e);
      if (s != status::kOk) return s;
      if (e->use != ExtentUse::kFree) return status::kBusy;  // spares are not array members
      chosen.push_back(e);
    }
  }
  return status::kOk;
}

// By size: the share of the array each member carries out of each drive's
// largest free extent, carved off its start (the rest stays free right
// after it). Nothing changes unless every drive has the room.
i2_status carveExtents(Controller& c, const CreateRequest& r, const std::vector<PhysicalDrive*>& owners,
                       std::vector<Extent*>& chosen, std::uint64_t& perMember) {
  // Works in two passes: the first finds each drive's largest free extent and the smallest of
  // those, and the carving starts only after all tests have passed. `largest` follows the order of
  // `owners`.
  std::vector<Extent*> largest;
  std::uint64_t common = UINT64_MAX;
  for (PhysicalDrive* d : owners) {
    Extent* best = nullptr;
    for (auto& e : d->extents)
      if (e.use == ExtentUse::kFree && !e.failed && (best == nullptr || e.sectors > best->sectors)) best = &e;
    if (best == nullptr) return status::kBusy;
    largest.push_back(best);
    common = std::min(common, best->sectors);
  }
  const std::uint32_t data = r.layout.dataMembers;
  // Rounds up to whole 512-byte sectors without adding to the byte count first, which could
  // overflow near the top of the range. For 1000000 bytes over 3 data members, 1953 sectors and a
  // remainder make 1954, and each member carries 652.
  std::uint64_t wanted = r.bytes / 512 + (r.bytes % 512 ? 1 : 0);
  perMember = r.bytes == 0 ? common : wanted / data + (wanted % data ? 1 : 0);
  // Rounds each member's share down to a whole gigabyte: 5000000 sectors become 4194304. Shares
  // below 1 GiB are left as they are, since rounding would bring them to 0.
  if (r.gigabyteBoundary && perMember >= kGigabyteSectors) perMember -= perMember % kGigabyteSectors;
  if (perMember == 0 || perMember > common) return status::kBusy;
  // The lower of what the information record can list and what the controller allows, where 0
  // means that the controller sets no limit of its own.
  std::size_t extentLimit = physical_drive_info::kMaxExtents;
  if (c.maxExtentsPerDisk != 0) extentLimit = std::min<std::size_t>(extentLimit, c.maxExtentsPerDisk);
  // Splitting adds one extent to the drive, so a full drive can only give an extent that fits
  // exactly. This is tested for all drives before the first is carved, so that a refusal leaves
  // none of them split.
  for (std::size_t i = 0; i < owners.size(); ++i)
    if (largest[i]->sectors > perMember && owners[i]->extents.size() >= extentLimit)
      return status::kBusy;  // no room to split off the rest
  // Growing one drive's extent list invalidates pointers into that list only. As each owner
  // appears once, the extents already chosen on earlier drives stay valid.
  for (std::size_t i = 0; i < owners.size(); ++i) {
    PhysicalDrive& d = *owners[i];
    Extent* e = largest[i];
    std::uint64_t start = e->startLba;
    if (e->sectors > perMember) {
      // The copy inherits the free use of the original, so just its start and length need
      // changing. An extent of 1000 sectors at 0 with a share of 600 becomes 600 at 0 and a free
      // 400 at 600.
      Extent rest = *e;
      rest.startLba = start + perMember;
      rest.sectors = e->sectors - perMember;
      e->sectors = perMember;
      d.extents.push_back(rest);  // invalidates e
      settleExtents(c, d);        // back in disk order
    }
    // Finds the extent again by its start, which the carving does not change, because the pointer
    // held before the push_back may be stale. Without a split this finds the same extent.
    for (auto& x : d.extents)
      if (x.startLba == start) e = &x;
    chosen.push_back(e);
  }
  return status::kOk;
}

// The new drive from its members, in number order among the others.
void assemble(Controller& c, const CreateRequest& r, std::uint16_t number, const std::vector<PhysicalDrive*>& owners,
              const std::vector<Extent*>& chosen, std::uint64_t perMember) {
  LogicalDrive ld;
  ld.number = number;
  ld.name = std::string(r.name);
  ld.serialNumber = arraySerial(c, number);
  ld.raidLevel = static_cast<std::uint8_t>(r.level);
  // Equal to the level while no migration runs; startMigration sets it apart.
  ld.targetRaidMode = ld.raidLevel;
  // Counts the data share alone: 4 members of 652 sectors at level 5 hold 3 * 652 = 1956 sectors.
  ld.sectors = perMember * r.layout.dataMembers;
  ld.stripeSize = r.stripe;
  ld.sectorSize = r.sectorSize;
  ld.parityCount = r.layout.parityCount;
  ld.subArrayCount = r.layout.subArrayCount;
  ld.cacheFlags = r.cache;
  // Claims the extent and records the member together. The extent's number is read here, after the
  // carving has settled the drive's list, so the member names the extent as it now stands.
  for (std::uint32_t i = 0; i < r.count; ++i) {
    claim(*chosen[i], number);
    ld.members.push_back({owners[i]->number, chosen[i]->number});
  }
  // Method 0 creates the array without a task. Any other method starts an initialization at once
  // and is kept as its detail.
  if (r.initMethod != 0) startTask(ld, Activity::kInitialization, r.initMethod);
  // Inserting before the first higher number keeps an ordered list ordered, which readInformation
  // passes on to callers. Pointers to the controller's logical drives are stale after the insert.
  auto at = std::find_if(c.logicalDrives.begin(), c.logicalDrives.end(),
                         [&](const LogicalDrive& x) { return x.number > number; });
  c.logicalDrives.insert(at, std::move(ld));
}

// Decode, check, choose the members, carve their extents, assemble.
i2_status createArray(Controller& c, const array_create::Record& req) {
  CreateRequest r;
  if (i2_status s = decode(req, r); s != status::kOk) return s;
  std::uint16_t number = 0;
  // Comes before the members are looked at, so a full controller answers busy whatever drives the
  // request names. Up to and including chooseMembers nothing has been changed.
  if (i2_status s = freeNumber(c, number); s != status::kOk) return s;
  std::vector<PhysicalDrive*> owners;
  std::vector<Extent*> chosen;
  if (i2_status s = chooseMembers(c, r, owners, chosen); s != status::kOk) return s;
  std::uint64_t perMember = 0;
  if (r.bySize) {
    if (i2_status s = carveExtents(c, r, owners, chosen, perMember); s != status::kOk) return s;
  } else {
    // The smallest extent sets the share of all. Extents of 1000, 1200 and 900 sectors at level 5
    // give 900 each and an array of 1800; the larger ones are still claimed whole. `chosen` has an
    // entry because decode refuses a count of 0.
    perMember = chosen.front()->sectors;
    for (const Extent* e : chosen) perMember = std::min(perMember, e->sectors);
  }
  assemble(c, r, number, owners, chosen, perMember);
  return status::kOk;
}

i2_status deleteArray(Controller& c, std::uint32_t number) {
  auto it = std::find_if(c.logicalDrives.begin(), c.logicalDrives.end(),
                         [&](const LogicalDrive& x) { return x.number == number; });
  if (it == c.logicalDrives.end()) return status::kNoObject;
  // Searches the extents of every physical drive instead of the member list, because dedicated
  // spares carry the array's number without being members and must be freed too.
  for (auto& d : c.physicalDrives) {
    bool freed = false;
    for (auto& e : d.extents)
      if ((e.use == ExtentUse::kArray || e.use == ExtentUse::kDedicatedSpare) && e.array == static_cast<std::int32_t>(number)) {
        e.use = ExtentUse::kFree;
        e.array = -1;
        freed = true;
      }
    // Done after the loop over the extents, as merging sorts and erases in the list being walked.
    // Drives that gave nothing back are left untouched.
    if (freed) mergeFree(c, d);
  }
  c.logicalDrives.erase(it);
  return status::kOk;
}

// A member whose drive or extent can no longer be found counts as failed. A member on a replaced,
// working drive does not: it is marked by needsRebuild instead, and startRebuild treats the two
// cases differently.
bool failedMember(Controller& c, const Member& m) {
  PhysicalDrive* d = c.physicalDrive(m.drive);
  if (d == nullptr || d->failed) return true;
  Extent* e = findExtent(*d, m.extent);
  return e == nullptr || e->failed;
}

// Rebuild onto the listed extents. An extent that is already a member of
// the drive is rebuilt in place when it waits for its data (a replaced
// drive); any other must be free or a spare and replaces the next failed
// member, whose extent leaves the drive. The rebuild writes every member
// that waits for it.
i2_status startRebuild(Controller& c, std::uint32_t count, ByteView entries) {
  // Guards the read of the first entry just below, as well as the size of the table. The drive
  // that this first entry names is the one the whole request is about.
  if (count < 1 || count > rebuild_entry::kMaxTargets) return status::kBadArgument;
  std::uint32_t number = entries.u32(rebuild_entry::kLogicalDrive);
  LogicalDrive* ld = c.logicalDrive(number);
  if (ld == nullptr) return status::kNoObject;
  // Level 0 holds no redundancy to rebuild from, and an offline array cannot supply the missing
  // data.
  if (ld->raidLevel == 0 || ld->state == ArrayState::kOffline) return status::kInvalidState;
  if (ld->task.kind != Activity::kNone) return status::kBusy;
  // Positions in the member list, in order; replacements are later paired with them one by one.
  std::vector<std::size_t> failed;
  for (std::size_t i = 0; i < ld->members.size(); ++i)
    if (failedMember(c, ld->members[i])) failed.push_back(i);
  bool waiting = std::any_of(ld->members.begin(), ld->members.end(),
                             [&](const Member& x) { return x.needsRebuild && !failedMember(c, x); });
  if (failed.empty() && !waiting) return status::kInvalidState;  // nothing to rebuild

  struct Target {
    Extent* extent;
    Member member;
  };
  // Collected while the entries are checked and applied only afterwards, so that a bad entry late
  // in the list leaves the array and its extents unchanged.
  std::vector<Target> replacements;
  std::vector<Member> seen;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t at = i * rebuild_entry::kSize;
    if (entries.u32(at + rebuild_entry::kLogicalDrive) != number) return status::kBadArgument;
    std::uint32_t drive = entries.u32(at + rebuild_entry::kPhysicalDrive);
    std::uint32_t extent = entries.u32(at + rebuild_entry::kExtent);
    // Tested before the numbers are narrowed to 16 bits, where 65537 would turn into 1 and name
    // another drive.
    if (drive > 0xFFFF || extent > 0xFFFF) return status::kNoObject;
    Member m{static_cast<std::uint16_t>(drive), static_cast<std::uint16_t>(extent)};
    for (const Member& s : seen)
      if (s.drive == m.drive && s.extent == m.extent) return status::kBadArgument;
    seen.push_back(m);
    auto inPlace = std::find_if(ld->members.begin(), ld->members.end(), [&](const Member& x) {
      return x.drive == m.drive && x.extent == m.extent;
    });
    if (inPlace != ld->members.end()) {
      // Only a member that waits for its data is written; a healthy one
      // is a source of the rebuild.
      if (failedMember(c, m) || !inPlace->needsRebuild) return status::kInvalidState;
      continue;
    }
    Extent* e = nullptr;
    // Passing the array's number admits its own dedicated spares besides global spares and free
    // extents.
    i2_status s = usable(c, m.drive, m.extent, static_cast<std::int32_t>(number), &e);
    if (s != status::kOk) return s;
    replacements.push_back({e, m});
  }
  // Entries rebuilt in place are not counted. With one failed member, two new extents are refused;
  // fewer replacements than failures are accepted, and the remaining members stay failed.
  if (replacements.size() > failed.size()) return status::kBadArgument;  // nothing for them to replace

  // The i-th new extent takes the place of the i-th failed member, so the order of the entries
  // decides which slot each one fills.
  for (std::size_t i = 0; i < replacements.size(); ++i) {
    Member& old = ld->members[failed[i]];
    // The old drive or extent may be gone altogether, in which case there is nothing to free.
    // Freed extents are not merged here: that would move extents about and invalidate the pointers
    // held in `replacements`.
    if (PhysicalDrive* d = c.physicalDrive(old.drive))
      if (Extent* e = findExtent(*d, old.extent)) {
        e->use = ExtentUse::kFree;
        e->array = -1;
      }
    claim(*replacements[i].extent, static_cast<std::uint16_t>(number));
    old = replacements[i].member;
    // Set after the member is overwritten. It marks the new extent as still lacking its data, so a
    // later request can resume with this member in place.
    old.needsRebuild = true;
  }
  ld->state = ArrayState::kCritical;
  startTask(*ld, Activity::kRebuild, 0);
  return status::kOk;
}

// Migration to another level or stripe, or expansion onto more drives:
// the new extents join the drive at once, the new level is its target
// mode while the operation runs.
i2_status startMigration(Controller& c, const migration_request::Record& req) {
  using namespace migration_request;
  LogicalDrive* ld = c.logicalDrive(req.get<Number>());
  if (ld == nullptr) return status::kNoObject;
  // Tested before the state, so a drive with an operation under way answers busy even when it is
  // critical.
  if (ld->task.kind != Activity::kNone) return status::kBusy;
  if (ld->state != ArrayState::kOnline) return status::kInvalidState;
  std::uint32_t count = req.get<DriveCount>();
  if (count > kDriveEntries) return status::kBadArgument;
  std::uint32_t level = req.get<RaidLevel>();
  std::uint32_t groups = level == 80 ? req.get<SubArrayCount>() : level == 96 ? req.get<ParityCount>() : 0;
  // The layout is judged on the members present plus the new ones: a level 5 array of 3 may go to
  // level 6 with one drive added, but not with none.
  std::size_t total = ld->members.size() + count;
  Layout layout;
  if (total > logical_drive_info::kMaxMembers || !layoutOf(level, static_cast<std::uint32_t>(total), groups, layout))
    return status::kBadArgument;
  if (count == 0 && level == ld->raidLevel) return status::kBadArgument;  // nothing would change

  ByteView drives = req.block<Drives>();
  std::vector<Extent*> targets;
  std::vector<Member> members;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t extent = drives.u32(i * kDriveEntrySize);
    std::uint32_t drive = drives.u32(i * kDriveEntrySize + 4);
    // A drive may carry one member of the array, so it must neither hold one already nor appear
    // twice in the request.
    for (const Member& m : ld->members)
      if (m.drive == drive) return status::kBadArgument;
    for (const Member& m : members)
      if (m.drive == drive) return status::kBadArgument;
    Extent* e = nullptr;
    i2_status s = usable(c, drive, extent, -1, &e);
    if (s != status::kOk) return s;
    if (e->use != ExtentUse::kFree) return status::kBusy;
    targets.push_back(e);
    members.push_back({static_cast<std::uint16_t>(drive), static_cast<std::uint16_t>(extent)});
  }
  // Runs once every entry has passed. The extent pointers are still good because no extent list
  // has been resized since they were taken.
  for (std::size_t i = 0; i < targets.size(); ++i) {
    claim(*targets[i], ld->number);
    ld->members.push_back(members[i]);
  }
  // The target level, parity and sub-array counts describe the layout
  // being built; the level itself changes when the migration completes.
  ld->targetRaidMode = static_cast<std::uint8_t>(level);
  ld->parityCount = layout.parityCount;
  ld->subArrayCount = layout.subArrayCount;
  startTask(*ld, Activity::kMigration, 0);
  return status::kOk;
}

}  // namespace

extern "C" i2_status VORMEX_CALL i2_getLogDrvInfo(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                  void* record, uint32_t size) {
  VX_FORWARD(i2_getLogDrvInfo, ctrl, z16, z32, target, record, size);
  // The first number asked for acts as the call's object, so an injected failure for drive 3 hits
  // a list query that starts at 3 but not one that starts at 0 and includes it.
  return serve(Fn::i2_getLogDrvInfo, ctrl, objectOf(target), {ctrl, z16, z32, size},
               {{target, kQueryTargetSize, false}, {record, size, true}}, onController(ctrl, [&](Controller& c) {
                 ByteView t(target, kQueryTargetSize);
                 return readInformation(c, getField<drive_query::Number>(t), getField<drive_query::Count>(t), record,
                                        size);
               }));
}

extern "C" i2_status VORMEX_CALL i2_getLogDrvSettings(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                      void* record, uint32_t size) {
  VX_FORWARD(i2_getLogDrvSettings, ctrl, z16, z32, target, record, size);
  return serve(Fn::i2_getLogDrvSettings, ctrl, objectOf(target), {ctrl, z16, z32, size},
               {{target, kQueryTargetSize, false}, {record, size, true}}, [&](Machine& m) {
                 Found<LogicalDrive> f = findForSettings(m, ctrl, target, size);
                 if (f.status != status::kOk) return f.status;
                 MutableByteView out(record, size);
                 putField<logical_settings::CacheFlags>(out, f.object->cacheFlags);
                 // Cut one byte short of the field to leave room for the terminator, unlike the
                 // name in the information record.
                 out.putText(logical_settings::Name::offset, logical_settings::Name::width,
                             std::string_view(f.object->name).substr(0, logical_settings::Name::width - 1), true);
                 return status::kOk;
               });
}

extern "C" i2_status VORMEX_CALL i2_setLogDrvSettings(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                      void* record, uint32_t size) {
  VX_FORWARD(i2_setLogDrvSettings, ctrl, z16, z32, target, record, size);
  // The record is marked as input, so a canned answer does not overwrite the caller's settings.
  return serve(Fn::i2_setLogDrvSettings, ctrl, objectOf(target), {ctrl, z16, z32, size},
               {{target, kQueryTargetSize, false}, {record, size, false}}, [&](Machine& m) {
                 Found<LogicalDrive> f = findForSettings(m, ctrl, target, size);
                 if (f.status != status::kOk) return f.status;
                 ByteView in(record, logical_settings::kSize);
                 std::uint32_t flags = getField<logical_settings::CacheFlags>(in);
                 if (flags > 0xF) return status::kBadArgument;
                 ByteView nameField = in.sub(logical_settings::Name::offset, logical_settings::Name::width);
                 std::string_view name = textField<logical_settings::Name>(in);
                 // A name as long as its field means that no terminator was found in it. Both name
                 // checks come before the assignments below, so a refused call changes neither the
                 // flags nor the name.
                 if (name.size() == nameField.size()) return status::kBadArgument;  // not terminated
                 if (name.size() > kMaxNameBytes) return status::kBadArgument;
                 f.object->cacheFlags = flags;
                 f.object->name = std::string(name);
                 return status::kOk;
               });
}

// Defines one progress query. `ns` is the record's namespace, which supplies its fields and size,
// and the remaining arguments are the task kinds it reports, passed on as a list.
#define VX_PROGRESS(fn, ns, ...)                                                                             \
  extern "C" i2_status VORMEX_CALL fn(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target, void* record, \
                                      uint32_t size) {                                                       \
    VX_FORWARD(fn, ctrl, z16, z32, target, record, size);                                                    \
    return serve(Fn::fn, ctrl, objectOf(target), {ctrl, z16, z32, size},                                     \
                 {{target, kQueryTargetSize, false}, {record, size, true}}, [&](Machine& m) {                \
                   return writeProgress<ns::State, ns::Percent>(m, ctrl, target, record, size, ns::kSize,    \
                                                                {__VA_ARGS__});                              \
                 });                                                                                         \
  }

// The redundancy query below lists two kinds because i2_startRedundancyCheck may start either.
// Each other query reports a single kind.
VX_PROGRESS(i2_getRebuildProgress, rebuild_progress, Activity::kRebuild)
VX_PROGRESS(i2_getRedundancyCheckProgress, redundancy_progress, Activity::kRedundancyCheck,
            Activity::kSynchronization)
VX_PROGRESS(i2_getMigrationProgress, migration_progress, Activity::kMigration)
VX_PROGRESS(i2_getLogDrvInitProgress, init_progress, Activity::kInitialization)
#undef VX_PROGRESS

extern "C" i2_status VORMEX_CALL i2_addHBAArray(uint16_t ctrl, uint16_t z16, uint32_t z32, void* request) {
  VX_FORWARD(i2_addHBAArray, ctrl, z16, z32, request);
  // No drive exists yet, so the object is -1 and only failure rules without an object apply. The
  // call has no size argument: the caller must supply array_create::kSize bytes.
  return serve(Fn::i2_addHBAArray, ctrl, -1, {ctrl, z16, z32}, {{request, array_create::kSize, false}},
               onController(ctrl, [&](Controller& c) {
                 array_create::Record req;
                 std::memcpy(req.data(), request, array_create::kSize);
                 return createArray(c, req);
               }));
}

extern "C" i2_status VORMEX_CALL i2_delDiskArray(uint16_t ctrl, uint16_t z16, uint32_t z32, void* request,
                                                 uint32_t size) {
  VX_FORWARD(i2_delDiskArray, ctrl, z16, z32, request, size);
  // Worked out before serve runs, so it must judge the pointer and size itself; a request too
  // short to hold a number is logged as -1 and refused in the body.
  std::int32_t object =
      request && size >= delete_request::kSize
          ? static_cast<std::int32_t>(getField<delete_request::Number>(ByteView(request, size)))
          : -1;
  return serve(Fn::i2_delDiskArray, ctrl, object, {ctrl, z16, z32, size}, {{request, size, false}},
               onController(ctrl, [&](Controller& c) {
                 if (size < delete_request::kSize) return status::kBufferTooSmall;
                 ByteView in(request, size);
                 if (getField<delete_request::One>(in) != 1) return status::kBadArgument;
                 return deleteArray(c, getField<delete_request::Number>(in));
               }));
}

extern "C" i2_status VORMEX_CALL i2_migrateHBAArray(uint16_t ctrl, uint16_t z16, uint32_t z32, void* request) {
  VX_FORWARD(i2_migrateHBAArray, ctrl, z16, z32, request);
  std::int32_t object =
      request ? static_cast<std::int32_t>(getField<migration_request::Number>(ByteView(request, 2))) : -1;
  return serve(Fn::i2_migrateHBAArray, ctrl, object, {ctrl, z16, z32}, {{request, migration_request::kSize, false}},
               onController(ctrl, [&](Controller& c) {
                 migration_request::Record req;
                 std::memcpy(req.data(), request, migration_request::kSize);
                 return startMigration(c, req);
               }));
}

extern "C" i2_status VORMEX_CALL i2_startRedundancyCheck(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target) {
  VX_FORWARD(i2_startRedundancyCheck, ctrl, z16, z32, target);
  return serve(Fn::i2_startRedundancyCheck, ctrl, objectOf(target), {ctrl, z16, z32},
               {{target, logical_target::kSize, false}}, [&](Machine& m) {
                 Found<LogicalDrive> f = find(m, ctrl, targetNumber(target));
                 if (f.status != status::kOk) return f.status;
                 LogicalDrive& ld = *f.object;
                 // Level 0 has nothing to check. The state is tested before the task, so a
                 // critical array under rebuild answers invalid-state, not busy.
                 if (ld.raidLevel == 0 || ld.state != ArrayState::kOnline) return status::kInvalidState;
                 if (ld.task.kind != Activity::kNone) return status::kBusy;
                 std::uint8_t kind = getField<logical_target::Kind>(ByteView(target, logical_target::kSize));
                 // Kind 0 checks; any other kind also brings the redundancy up to date.
                 startTask(ld, kind == 0 ? Activity::kRedundancyCheck : Activity::kSynchronization, kind);
                 return status::kOk;
               });
}

// Defines one call that steps a task. `size` is how many target bytes serve tests for null and
// logs, and the last arguments are the kinds the step may act on.
#define VX_STEP(fn, size, step, ...)                                                                        \
  extern "C" i2_status VORMEX_CALL fn(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target) {            \
    VX_FORWARD(fn, ctrl, z16, z32, target);                                                                 \
    return serve(Fn::fn, ctrl, objectOf(target), {ctrl, z16, z32}, {{target, size, false}},                 \
                 [&](Machine& m) { return stepTask(m, ctrl, targetNumber(target), {__VA_ARGS__}, step); }); \
  }

// A check and a synchronization share their calls, as they share their start. Only rebuilds can be
// restarted, and a migration can be paused and resumed but not stopped.
VX_STEP(i2_pauseRedundancyCheck, logical_target::kSize, Step::kPause, Activity::kRedundancyCheck,
        Activity::kSynchronization)
VX_STEP(i2_resumeRedundancyCheck, logical_target::kSize, Step::kResume, Activity::kRedundancyCheck,
        Activity::kSynchronization)
VX_STEP(i2_stopRedundancyCheck, logical_target::kSize, Step::kStop, Activity::kRedundancyCheck,
        Activity::kSynchronization)
VX_STEP(i2_pauseRebuild, logical_target::kSize, Step::kPause, Activity::kRebuild)
VX_STEP(i2_resumeRebuild, logical_target::kSize, Step::kResume, Activity::kRebuild)
VX_STEP(i2_stopRebuild, logical_target::kSize, Step::kStop, Activity::kRebuild)
VX_STEP(i2_restartRebuild, logical_target::kSize, Step::kRestart, Activity::kRebuild)
VX_STEP(i2_PauseMigration, logical_target::kSize, Step::kPause, Activity::kMigration)
VX_STEP(i2_ResumeMigration, logical_target::kSize, Step::kResume, Activity::kMigration)
VX_STEP(i2_pauseLogDrvInit, init_request::kSize, Step::kPause, Activity::kInitialization)
VX_STEP(i2_resumeLogDrvInit, init_request::kSize, Step::kResume, Activity::kInitialization)
VX_STEP(i2_stopLogDrvInit, init_request::kSize, Step::kStop, Activity::kInitialization)
#undef VX_STEP

extern "C" i2_status VORMEX_CALL i2_startHBARebuildExtent(uint16_t ctrl, uint16_t z16, uint32_t z32, uint32_t count,
                                                          void* entries) {
  VX_FORWARD(i2_startHBARebuildExtent, ctrl, z16, z32, count, entries);
  // Only as many entries as the library takes are looked at.
  std::size_t logged = std::min<std::size_t>(count, rebuild_entry::kMaxTargets) * rebuild_entry::kSize;
  std::int32_t object =
      entries && count > 0 ? static_cast<std::int32_t>(ByteView(entries, rebuild_entry::kSize).u32(0)) : -1;
  // With a count of 0 the logged size is 0 too, so null entries get past serve; startRebuild then
  // refuses the count before it reads any. It is also given the caller's own count, so a count
  // above the maximum is refused rather than cut down.
  return serve(Fn::i2_startHBARebuildExtent, ctrl, object, {ctrl, z16, z32, count}, {{entries, logged, false}},
               onController(ctrl, [&](Controller& c) { return startRebuild(c, count, ByteView(entries, logged)); }));
}

extern "C" i2_status VORMEX_CALL i2_startLogDrvInit(uint16_t ctrl, uint16_t z16, uint32_t z32, void* request,
                                                    uint32_t size) {
  VX_FORWARD(i2_startLogDrvInit, ctrl, z16, z32, request, size);
  std::int32_t object = request ? static_cast<std::int32_t>(targetNumber(request)) : -1;
  return serve(Fn::i2_startLogDrvInit, ctrl, object, {ctrl, z16, z32, size}, {{request, size, false}},
               [&](Machine& m) {
                 if (size < init_request::kSize) return status::kBufferTooSmall;
                 Found<LogicalDrive> f = find(m, ctrl, targetNumber(request));
                 if (f.status != status::kOk) return f.status;
                 // A critical array may be initialized, unlike a redundancy check, which needs the
                 // array online.
                 if (f.object->state == ArrayState::kOffline) return status::kInvalidState;
                 if (f.object->task.kind != Activity::kNone) return status::kBusy;
                 startTask(*f.object, Activity::kInitialization,
                           getField<init_request::Kind>(ByteView(request, size)));
                 return status::kOk;
               });
}

extern "C" i2_status VORMEX_CALL i2_activateLogDrv(uint16_t ctrl, uint16_t z16, uint32_t z32, uint16_t number) {
  VX_FORWARD(i2_activateLogDrv, ctrl, z16, z32, number);
  return serve(Fn::i2_activateLogDrv, ctrl, number, {ctrl, z16, z32, number}, {}, [&](Machine& m) {
    Found<LogicalDrive> f = find(m, ctrl, number);
    if (f.status != status::kOk) return f.status;
    // Only an offline drive changes. A critical one stays critical, and the call succeeds without
    // effect on a drive that is already online.
    if (f.object->state == ArrayState::kOffline) f.object->state = ArrayState::kOnline;
    return status::kOk;
  });
}

extern "C" i2_status VORMEX_CALL i2_locateLogDrv(uint16_t ctrl, uint16_t z16, uint32_t z32, uint16_t number,
                                                 uint32_t reserved) {
  VX_FORWARD(i2_locateLogDrv, ctrl, z16, z32, number, reserved);
  return serve(Fn::i2_locateLogDrv, ctrl, number, {ctrl, z16, z32, number, reserved}, {}, [&](Machine& m) {
    // Members whose physical drive is gone are passed over, and the call still succeeds. It only
    // switches the indicators on.
    Found<LogicalDrive> f = find(m, ctrl, number);
    if (f.status != status::kOk) return f.status;
    // The member drives light their identify indicators.
    for (const Member& mem : f.object->members)
      if (PhysicalDrive* d = f.controller->physicalDrive(mem.drive)) d->locating = true;
    return status::kOk;
  });
}
