// Physical drives, their extents, media patrol and the identify indicator.
//
// Extent calls name an extent by its position in the drive's extent table,
// the order in which the information record lists the entries. The table
// is kept in disk order, and whenever a split or a delete changes it the
// extents are numbered by position again, so an extent's number (its
// identifier in the entry) and its position agree.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "raidlib/records.h"
#include "vormex/forward.h"
#include "vormex/library.h"
#include "vormex/progress.h"

using namespace raidlib;
using namespace vx;

namespace {

namespace pdi = physical_drive_info;

// The number of extent slots in the drive record. It bounds what writeDrive puts out and is the
// upper end of extentLimit.
constexpr std::size_t kMaxExtents = pdi::kMaxExtents;

// The one source of patrol time stamps in this code, so start and resume times share the machine's
// clock.
std::uint32_t now() { return machineSeconds(); }

const LogicalDrive* findLogical(const Controller& c, std::int32_t number) {
  // -1 means no array. Without this test the cast below would turn it into 4294967295 and search
  // for that number.
  if (number < 0) return nullptr;
  for (const auto& d : c.logicalDrives)
    if (d.number == static_cast<std::uint32_t>(number)) return &d;
  return nullptr;
}

// The flag word of an extent entry: what the extent is used for, whether it
// works, and the background work that touches it.
std::uint32_t extentFlags(const Controller& c, const PhysicalDrive& d, const Extent& e) {
  using namespace extent_entry;
  // The word is built in layers: valid, then one bit for the use, then failed or functional, then
  // the work going on. A sound member of a rebuilding array on a drive under patrol gets kValid,
  // kInArray, kFunctional, kRebuilding and kPatrolling.
  std::uint32_t flags = kValid;
  switch (e.use) {
    case ExtentUse::kFree: flags |= kFree; break;
    case ExtentUse::kArray: flags |= kInArray; break;
    case ExtentUse::kGlobalSpare: flags |= kSpare; break;
    case ExtentUse::kDedicatedSpare: flags |= kDedicatedSpare; break;
  }
  // A failed drive marks all its extents failed, whatever their own flag says. Exactly one of the
  // two bits is set.
  if (e.failed || d.failed)
    flags |= kFailed;
  else
    flags |= kFunctional;
  // Limited to members, because a dedicated spare also carries an array number but takes no part
  // in that array's work.
  if (e.use == ExtentUse::kArray) {
    // The array number may name no logical drive, as the description reader does not check it. The
    // extent then shows no background work.
    if (const LogicalDrive* ld = findLogical(c, e.array)) {
      switch (ld->task.kind) {
        case Activity::kRebuild: flags |= kRebuilding; break;
        // Synchronization and migration share one bit. A redundancy check has none and, like no
        // task, falls to the default.
        case Activity::kSynchronization:
        case Activity::kMigration: flags |= kSynchronizing; break;
        case Activity::kInitialization: flags |= kInitializing; break;
        default: break;
      }
    }
  }
  // Patrol runs on the whole drive, so each of its extents shows the bit. A paused patrol, state
  // 2, does not.
  if (d.patrol.state == 1) flags |= kPatrolling;
  return flags;
}

// A stored count wins; otherwise it is worked out as the description reader does. With 255 heads
// and 63 sectors per track, 156301488 sectors give 156301488 / 16065 = 9729. Missing geometry
// gives 0 and avoids a division by zero.
std::uint32_t cylinders(const PhysicalDrive& d) {
  if (d.cylinders != 0) return d.cylinders;
  std::uint64_t perCylinder = static_cast<std::uint64_t>(d.heads) * d.sectorsPerTrack;
  if (perCylinder == 0) return 0;
  std::uint64_t n = d.sectors / perCylinder;
  return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(n);
}

// Longer text is cut to the width: in a field of 4, "ABCDEF" is stored as "ABCD". sameText allows
// for this cut when a caller hands the text back.
void putText(const MutableByteView& out, std::size_t offset, std::size_t width, const std::string& text) {
  // A text that fills its field is stored without a terminating zero.
  out.putText(offset, width, std::string_view(text).substr(0, width), false);
}

// Writes the fields of one drive into `out`, a window laid out like the
// single-drive record. Only offsets from 0x40 on are written, so that list
// entries (which overlap the previous entry's window) stay intact.
void writeDrive(const Controller& c, const PhysicalDrive& d, const MutableByteView& out) {
  out.sub(drive_list::kHeaderSize, pdi::kSize - drive_list::kHeaderSize).zero();
  putField<pdi::Number>(out, d.number);
  putField<pdi::Port>(out, d.port);
  putField<pdi::TargetId>(out, d.targetId);
  putField<pdi::EnclosureId>(out, d.enclosure);
  putField<pdi::Carrier>(out, d.carrier);
  putField<pdi::WriteCacheSupport>(out, d.writeCacheSupport);
  putField<pdi::WriteCacheEnabled>(out, d.writeCacheEnabled);
  putField<pdi::SmartSupport>(out, d.smartSupport);
  putField<pdi::SmartEnabled>(out, d.smartEnabled);
  putField<pdi::Sectors>(out, d.sectors);
  putField<pdi::Cylinders>(out, cylinders(d));
  putField<pdi::Heads>(out, d.heads);
  putField<pdi::SectorsPerTrack>(out, d.sectorsPerTrack);
  putField<pdi::DriveType>(out, d.driveType);
  putText(out, pdi::Model::offset, pdi::Model::width, d.model);
  putText(out, pdi::SerialNumber::offset, pdi::SerialNumber::width, d.serialNumber);
  putText(out, pdi::Firmware::offset, pdi::Firmware::width, d.firmware);
  putField<pdi::MultiwordDmaSupport>(out, d.multiwordDmaSupport);
  putField<pdi::MultiwordDmaMode>(out, d.multiwordDmaMode);
  putField<pdi::PioMode>(out, d.pioMode);
  putField<pdi::UltraDmaSupport>(out, d.ultraDmaSupport);
  putField<pdi::UltraDmaMode>(out, d.ultraDmaMode);
  putField<pdi::Transfer3GSupported>(out, d.transfer3GSupported);
  putField<pdi::Transfer3GState>(out, d.transfer3GState);
  std::size_t n = std::min(d.extents.size(), kMaxExtents);
  putField<pdi::ExtentCount>(out, static_cast<std::uint8_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const Extent& e = d.extents[i];
    MutableByteView entry = out.sub(pdi::kExtentsOffset + i * pdi::kExtentSize, pdi::kExtentSize);
    putField<extent_entry::Number>(entry, e.number);
    putField<extent_entry::Flags>(entry, extentFlags(c, d, e));
    putField<extent_entry::Array>(entry, e.array >= 0 ? static_cast<std::uint16_t>(e.array) : std::uint16_t{0xFFFF});
    putField<extent_entry::StartLba>(entry, e.startLba);
    putField<extent_entry::Sectors>(entry, e.sectors);
  }
}

// Takes the first four bytes of a target as the drive number. It runs while the arguments for
// serve are being put together, before serve can look at the target, so it has to handle null
// itself and answers -1.
std::int32_t objectOf(const void* target) {
  return target ? static_cast<std::int32_t>(ByteView(target, 4).u32(0)) : -1;
}

// What a call names: the controller, the physical drive and (for the
// extent calls) the extent, as far as they were found, and the status that
// says which is missing.
using DriveTarget = Found<PhysicalDrive>;
struct ExtentTarget {
  Controller* c = nullptr;
  PhysicalDrive* d = nullptr;
  Extent* e = nullptr;
  i2_status s = status::kNoController;
};

// Controller and drive of a {drive, 1} or {drive, count, selector} target.
DriveTarget findDrive(Machine& m, std::uint16_t ctrl, std::uint32_t drive) {
  return findOn(m, ctrl, drive, &Controller::physicalDrive);
}

// The drive-list answer: a 64-byte header whose used-byte count covers the
// entries that follow, one per drive from `first` on, as many as `count`
// and the buffer allow.
i2_status writeDriveList(const Controller& c, std::uint32_t first, std::uint32_t count, const MutableByteView& out) {
  // This also protects the subtraction below, which is unsigned and would wrap to a huge number of
  // entries for a buffer shorter than the header.
  if (out.size() < drive_list::kHeaderSize) return status::kBufferTooSmall;
  out.sub(0, drive_list::kHeaderSize).zero();
  std::size_t fit = (out.size() - drive_list::kHeaderSize) / drive_list::kPhysicalEntrySize;
  std::size_t k = 0;
  for (const PhysicalDrive& d : c.physicalDrives) {
    // `first` is the lowest drive number wanted, not a position, so gaps in the numbering are
    // passed over. Entries follow the order of the controller's own list.
    if (d.number < first) continue;
    // A count of 0 stops before the first entry. A buffer with too little room ends the list
    // early, and the call still succeeds.
    if (k == count || k == fit) break;
    // The window starts one header before the entry itself, because writeDrive leaves the first 64
    // bytes of its window alone. Entry k therefore begins at 64 + k * kPhysicalEntrySize. Writing
    // in ascending order matters, since each window overlaps the entry before it.
    writeDrive(c, d, out.sub(k * drive_list::kPhysicalEntrySize, pdi::kSize));
    ++k;
  }
  // Written last, when k is known. It is how the caller learns the number of entries; an empty
  // list reports just the 64 header bytes.
  putField<drive_list::UsedBytes>(out,
                                  static_cast<std::uint32_t>(drive_list::kHeaderSize + k * drive_list::kPhysicalEntrySize));
  return status::kOk;
}

// Bytes of a text argument up to its terminator or its field's width.
std::size_t textSize(const char* text, std::size_t width) { return text ? strnlen(text, width) : 0; }

// The caller's text may fill its field without a terminator, so the scan stops at the width. The
// stored value is cut to the same width: with a width of 4, a drive named "ABCDEF" matches "ABCD",
// which is what the drive record shows for it.
bool sameText(const char* text, std::size_t width, const std::string& value) {
  std::size_t n = 0;
  while (n < width && text[n] != '\0') ++n;
  return std::string_view(text, n) == std::string_view(value).substr(0, width);
}

// Media patrol transitions. States: 1 running, 2 paused, 3 stopped, 4 finished.
enum class PatrolStep { kStart, kPause, kResume, kStop };

// Start is allowed from any state but 1 and 2, pause leads from 1 to 2, resume from 2 to 1, and
// stop from 1 or 2 to 3. No step here produces state 4. A refused step changes nothing.
i2_status stepPatrol(PhysicalDrive& d, PatrolStep step) {
  MediaPatrol& p = d.patrol;
  switch (step) {
    case PatrolStep::kStart:
      // Tested before the state, so a failed drive answers kInvalidState even while its patrol is
      // marked as running.
      if (d.failed) return status::kInvalidState;
      if (p.state == 1 || p.state == 2) return status::kBusy;
      p.state = 1;
      // A start begins a new pass: position and error count go back to zero, while the loop count
      // is kept.
      p.progress = 0;
      p.watermark = 0;
      p.errors = 0;
      // Both times are equal after a start. A resume later moves lastResumeTime alone, so
      // startTime still tells when the pass began.
      p.startTime = p.lastResumeTime = now();
      return status::kOk;
    case PatrolStep::kPause:
      if (p.state != 1) return status::kInvalidState;
      p.state = 2;
      return status::kOk;
    case PatrolStep::kResume:
      if (p.state != 2) return status::kInvalidState;
      p.state = 1;
      p.lastResumeTime = now();
      return status::kOk;
    case PatrolStep::kStop:
      if (p.state != 1 && p.state != 2) return status::kInvalidState;
      p.state = 3;
      return status::kOk;
  }
  return status::kBadArgument;
}

i2_status patrolCall(Fn fn, std::uint16_t ctrl, std::uint16_t z16, std::uint32_t z32, void* target, PatrolStep step) {
  return serve(fn, ctrl, objectOf(target), {ctrl, z16, z32}, {{target, patrol_target::kSize, false}},
               [&](Machine& m) {
                 auto [c, d, found] = findDrive(m, ctrl, ByteView(target, patrol_target::kSize).u32(0));
                 if (found != status::kOk) return found;
                 return stepPatrol(*d, step);
               });
}

// The extent at a position of a drive's table.
ExtentTarget findExtent(Machine& m, std::uint16_t ctrl, std::uint32_t drive, std::uint32_t index) {
  DriveTarget found = findDrive(m, ctrl, drive);
  ExtentTarget t{found.controller, found.object, nullptr, found.status};
  if (t.s != status::kOk) return t;
  if (index >= t.d->extents.size()) {
    t.s = status::kNoObject;
    return t;
  }
  t.e = &t.d->extents[index];
  return t;
}

// The most extents a drive of this controller may be cut into.
std::size_t extentLimit(const Controller& c) {
  // A controller limit of 0 means none is given, and one above the record's capacity is ignored;
  // in both cases the record's slot count applies.
  return c.maxExtentsPerDisk != 0 && c.maxExtentsPerDisk < kMaxExtents ? c.maxExtentsPerDisk : kMaxExtents;
}

// Whether an extent may take a new use: an array member is busy; a failed
// extent, or one on a failed drive, is in no state to serve.
i2_status refuseUnlessAssignable(const PhysicalDrive& d, const Extent& e) {
  // Comes first, so a member on a failed drive answers kBusy and not kInvalidState. Spares pass
  // this check, which lets a spare change from global to dedicated without being freed.
  if (e.use == ExtentUse::kArray) return status::kBusy;
  if (e.failed || d.failed) return status::kInvalidState;
  return status::kOk;
}

// Whether `e` of drive `d` could stand in for a member of `ld`: large enough
// for the smallest member, and not on a drive that already holds a member.
i2_status refuseUnlessFitsArray(const Controller& c, const LogicalDrive& ld, const PhysicalDrive& d, const Extent& e) {
  // Every member is compared in turn, so one that is larger than `e` is enough to refuse: with
  // members of 1000 and 1200 sectors, an extent of 1100 is turned down. A logical drive without
  // members accepts any extent, and a member whose drive is not listed adds no size condition.
  for (const Member& member : ld.members) {
    if (member.drive == d.number) return status::kInvalidState;
    for (const PhysicalDrive& owner : c.physicalDrives) {
      if (owner.number != member.drive) continue;
      for (const Extent& x : owner.extents)
        if (x.number == member.extent && e.sectors < x.sectors) return status::kInvalidState;
    }
  }
  return status::kOk;
}

// The drive a settings call names, once its query and record size are checked.
DriveTarget findForSettings(Machine& m, std::uint16_t ctrl, const void* target, std::uint32_t size) {
  ByteView q(target, drive_query::kSize);
  DriveTarget t;
  if (getField<drive_query::Selector>(q) != drive_query::kSettings) {
    t.status = status::kBadArgument;
    return t;
  }
  t = findDrive(m, ctrl, getField<drive_query::Number>(q));
  if (t.status == status::kOk && size < physical_settings::kSize) t.status = status::kBufferTooSmall;
  return t;
}

// Like objectOf, this runs before serve does, so a null assignment has to give -1 here and not be
// read.
std::int32_t assignmentDrive(const void* assignment) {
  return assignment ? getField<extent_assignment::Drive>(ByteView(assignment, extent_assignment::kSize)) : -1;
}
std::int32_t targetDrive(const void* target) {
  return target ? static_cast<std::int32_t>(getField<extent_target::Drive>(ByteView(target, extent_target::kSize)))
                : -1;
}

}  // namespace

extern "C" i2_status VORMEX_CALL i2_getPhyDrvInfo(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                  void* record, uint32_t size) {
  VX_FORWARD(i2_getPhyDrvInfo, ctrl, z16, z32, target, record, size);
  return serve(Fn::i2_getPhyDrvInfo, ctrl, objectOf(target), {ctrl, z16, z32, size},
               {{target, drive_query::kSize, false}, {record, size, true}}, onController(ctrl, [&](Controller& c) {
                 ByteView q(target, drive_query::kSize);
                 if (getField<drive_query::Selector>(q) != drive_query::kInformation) return status::kBadArgument;
                 std::uint32_t number = getField<drive_query::Number>(q);
                 std::uint32_t count = getField<drive_query::Count>(q);
                 MutableByteView out(record, size);
                 if (count != 1) return writeDriveList(c, number, count, out);
                 // One drive: exactly the drive with that number.
                 const PhysicalDrive* d = c.physicalDrive(number);
                 if (d == nullptr) return status::kNoObject;
                 if (size < pdi::kSize) return status::kBufferTooSmall;
                 out.sub(0, drive_list::kHeaderSize).zero();
                 putField<drive_list::UsedBytes>(out, static_cast<std::uint32_t>(pdi::kSize));
                 writeDrive(c, *d, out);
                 return status::kOk;
               }));
}

extern "C" i2_status VORMEX_CALL i2_getPhyDrvSettings(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                      void* record, uint32_t size) {
  VX_FORWARD(i2_getPhyDrvSettings, ctrl, z16, z32, target, record, size);
  return serve(Fn::i2_getPhyDrvSettings, ctrl, objectOf(target), {ctrl, z16, z32, size},
               {{target, drive_query::kSize, false}, {record, size, true}}, [&](Machine& m) {
                 auto [c, d, found] = findForSettings(m, ctrl, target, size);
                 if (found != status::kOk) return found;
                 MutableByteView out(record, size);
                 putField<physical_settings::WriteCacheEnabled>(out, d->writeCacheEnabled);
                 putField<physical_settings::SmartEnabled>(out, d->smartEnabled);
                 putField<physical_settings::TcqSupported>(out, d->tcqSupported);
                 putField<physical_settings::NcqSupported>(out, d->ncqSupported);
                 putField<physical_settings::TcqEnabled>(out, d->tcqEnabled);
                 putField<physical_settings::NcqEnabled>(out, d->ncqEnabled);
                 return status::kOk;
               });
}

extern "C" i2_status VORMEX_CALL i2_setPhyDrvSettings(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                      void* record, uint32_t size) {
  VX_FORWARD(i2_setPhyDrvSettings, ctrl, z16, z32, target, record, size);
  return serve(Fn::i2_setPhyDrvSettings, ctrl, objectOf(target), {ctrl, z16, z32, size},
               {{target, drive_query::kSize, false}, {record, size, false}}, [&](Machine& m) {
                 auto [c, d, found] = findForSettings(m, ctrl, target, size);
                 if (found != status::kOk) return found;
                 ByteView in(record, size);
                 bool writeCache = getField<physical_settings::WriteCacheEnabled>(in) != 0;
                 bool smart = getField<physical_settings::SmartEnabled>(in) != 0;
                 bool tcq = getField<physical_settings::TcqEnabled>(in) != 0;
                 bool ncq = getField<physical_settings::NcqEnabled>(in) != 0;
                 // A feature the drive lacks cannot be switched on; nothing changes then.
                 if ((writeCache && !d->writeCacheSupport) || (smart && !d->smartSupport) ||
                     (tcq && !d->tcqSupported) || (ncq && !d->ncqSupported))
                   return status::kNotSupported;
                 d->writeCacheEnabled = writeCache;
                 d->smartEnabled = smart;
                 d->tcqEnabled = tcq;
                 d->ncqEnabled = ncq;
                 return status::kOk;
               });
}

extern "C" i2_status VORMEX_CALL i2_getHBAMediaPatrolProgress(uint16_t ctrl, uint16_t z16, uint32_t z32,
                                                              void* target, void* record, uint32_t size) {
  VX_FORWARD(i2_getHBAMediaPatrolProgress, ctrl, z16, z32, target, record, size);
  return serve(Fn::i2_getHBAMediaPatrolProgress, ctrl, objectOf(target), {ctrl, z16, z32, size},
               {{target, patrol_target::kSize, false}, {record, size, true}}, [&](Machine& m) {
                 auto [c, d, found] = findDrive(m, ctrl, ByteView(target, patrol_target::kSize).u32(0));
                 if (found != status::kOk) return found;
                 if (size < patrol_progress::kSize) return status::kBufferTooSmall;
                 MutableByteView out(record, size);
                 // The caller states the record size it expects.
                 if (getField<patrol_progress::RecordSize>(out) < patrol_progress::kSize) return status::kBadArgument;
                 const MediaPatrol& p = d->patrol;
                 putField<patrol_progress::Watermark>(out, p.watermark);
                 putField<patrol_progress::State>(out, p.state);
                 putField<patrol_progress::Loops>(out, p.loops);
                 putField<patrol_progress::Errors>(out, p.errors);
                 putField<patrol_progress::Progress>(out, p.progress);
                 putField<patrol_progress::StartTime>(out, p.startTime);
                 putField<patrol_progress::LastResumeTime>(out, p.lastResumeTime);
                 return status::kOk;
               });
}

extern "C" i2_status VORMEX_CALL i2_startHBAMediaPatrol(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target) {
  VX_FORWARD(i2_startHBAMediaPatrol, ctrl, z16, z32, target);
  return patrolCall(Fn::i2_startHBAMediaPatrol, ctrl, z16, z32, target, PatrolStep::kStart);
}
extern "C" i2_status VORMEX_CALL i2_pauseHBAMediaPatrol(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target) {
  VX_FORWARD(i2_pauseHBAMediaPatrol, ctrl, z16, z32, target);
  return patrolCall(Fn::i2_pauseHBAMediaPatrol, ctrl, z16, z32, target, PatrolStep::kPause);
}
extern "C" i2_status VORMEX_CALL i2_resumeHBAMediaPatrol(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target) {
  VX_FORWARD(i2_resumeHBAMediaPatrol, ctrl, z16, z32, target);
  return patrolCall(Fn::i2_resumeHBAMediaPatrol, ctrl, z16, z32, target, PatrolStep::kResume);
}
extern "C" i2_status VORMEX_CALL i2_stopHBAMediaPatrol(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target) {
  VX_FORWARD(i2_stopHBAMediaPatrol, ctrl, z16, z32, target);
  return patrolCall(Fn::i2_stopHBAMediaPatrol, ctrl, z16, z32, target, PatrolStep::kStop);
}

// Removing a drive's metadata forgets its configuration: the extent table
// becomes one free extent over the space the extents covered. A drive that
// still serves an array keeps its metadata.
extern "C" i2_status VORMEX_CALL i2_removeHBADiskMDD(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target) {
  VX_FORWARD(i2_removeHBADiskMDD, ctrl, z16, z32, target);
  return serve(Fn::i2_removeHBADiskMDD, ctrl, objectOf(target), {ctrl, z16, z32},
               {{target, patrol_target::kSize, false}}, [&](Machine& m) {
                 auto [c, d, found] = findDrive(m, ctrl, ByteView(target, patrol_target::kSize).u32(0));
                 if (found != status::kOk) return found;
                 for (const Extent& e : d->extents)
                   if (e.use == ExtentUse::kArray) return status::kBusy;
                 std::uint64_t end = 0;
                 for (const Extent& e : d->extents) end = std::max(end, e.startLba + e.sectors);
                 if (end == 0) end = d->sectors & ~std::uint64_t{2047};
                 Extent whole;
                 whole.number = 0;
                 whole.startLba = 0;
                 whole.sectors = end;
                 d->extents.assign(1, whole);
                 return status::kOk;
               });
}

extern "C" i2_status VORMEX_CALL i2_getPhyDrvLocateStatus(uint16_t ctrl, uint16_t z16, uint32_t z32, uint16_t drive,
                                                          uint8_t* state) {
  VX_FORWARD(i2_getPhyDrvLocateStatus, ctrl, z16, z32, drive, state);
  return serve(Fn::i2_getPhyDrvLocateStatus, ctrl, drive, {ctrl, z16, z32, drive}, {{state, 1, true}},
               [&](Machine& m) {
                 auto [c, d, found] = findDrive(m, ctrl, drive);
                 if (found != status::kOk) return found;
                 *state = d->locating ? 1 : 0;
                 return status::kOk;
               });
}

extern "C" i2_status VORMEX_CALL i2_locatePhyDrv(uint16_t ctrl, uint16_t z16, uint32_t z32, uint16_t drive,
                                                 uint32_t reserved) {
  VX_FORWARD(i2_locatePhyDrv, ctrl, z16, z32, drive, reserved);
  return serve(Fn::i2_locatePhyDrv, ctrl, drive, {ctrl, z16, z32, drive, reserved}, {}, [&](Machine& m) {
    auto [c, d, found] = findDrive(m, ctrl, drive);
    if (found != status::kOk) return found;
    d->locating = true;
    return status::kOk;
  });
}

extern "C" i2_status VORMEX_CALL i2_stopLocatePhyDrv(uint16_t ctrl, uint16_t z16, uint32_t z32, uint16_t drive) {
  VX_FORWARD(i2_stopLocatePhyDrv, ctrl, z16, z32, drive);
  return serve(Fn::i2_stopLocatePhyDrv, ctrl, drive, {ctrl, z16, z32, drive}, {}, [&](Machine& m) {
    auto [c, d, found] = findDrive(m, ctrl, drive);
    if (found != status::kOk) return found;
    d->locating = false;
    return status::kOk;
  });
}

extern "C" i2_status VORMEX_CALL i2_getHBABSL(uint16_t ctrl, uint16_t z16, uint32_t z32, uint16_t drive,
                                              void* record, uint32_t size) {
  VX_FORWARD(i2_getHBABSL, ctrl, z16, z32, drive, record, size);
  return serve(Fn::i2_getHBABSL, ctrl, drive, {ctrl, z16, z32, drive, size}, {{record, size, true}},
               [&](Machine& m) {
                 auto [c, d, found] = findDrive(m, ctrl, drive);
                 if (found != status::kOk) return found;
                 if (size < bad_sector_log::kHeaderSize) return status::kBufferTooSmall;
                 MutableByteView out(record, size);
                 std::size_t fit = (size - bad_sector_log::kHeaderSize) / bad_sector_log::kEntrySize;
                 std::size_t n = std::min({d->badSectors.size(), bad_sector_log::kMaxEntries, fit});
                 putField<bad_sector_log::Length>(
                     out, static_cast<std::uint32_t>(bad_sector_log::kHeaderSize + n * bad_sector_log::kEntrySize));
                 for (std::size_t i = 0; i < n; ++i) {
                   const BadSector& b = d->badSectors[i];
                   MutableByteView entry =
                       out.sub(bad_sector_log::kHeaderSize + i * bad_sector_log::kEntrySize, bad_sector_log::kEntrySize);
                   entry.zero();
                   putField<bad_sector_entry::Count>(entry, b.count);
                   putField<bad_sector_entry::Status>(entry, b.status);
                   putField<bad_sector_entry::Flags>(entry, b.flags);
                   putField<bad_sector_entry::LbaHigh>(entry, static_cast<std::uint32_t>(b.lba >> 32));
                   putField<bad_sector_entry::LbaLow>(entry, static_cast<std::uint32_t>(b.lba));
                 }
                 return status::kOk;
               });
}

// The transfer speed is kept per drive model and firmware: 1 is 3 Gb/s,
// 0 is 1.5 Gb/s. Getting it answers the first matching drive; setting it
// changes every matching drive of the controller.
namespace {

// Both texts must match, so drives of one model with different firmware are handled separately.
// The two pointers must not be null; transferSpeedCall checks that before it runs the body.
bool sameModel(const PhysicalDrive& d, const char* model, const char* firmware) {
  return sameText(model, pdi::Model::width, d.model) && sameText(firmware, pdi::Firmware::width, d.firmware);
}

// Checks the arguments both transfer-speed calls take, then runs `body` on
// the controller. `fills` tells whether the value is written or read.
template <class Body>
i2_status transferSpeedCall(Fn fn, std::uint16_t ctrl, std::uint16_t z16, std::uint32_t z32, const char* model,
                            const char* firmware, uint32_t* value, uint32_t size, bool fills, Body&& body) {
  return serve(fn, ctrl, -1, {ctrl, z16, z32, size},
               {{const_cast<char*>(model), textSize(model, pdi::Model::width), false},
                {const_cast<char*>(firmware), textSize(firmware, pdi::Firmware::width), false},
                {value, size, fills}},
               onController(ctrl, [&](Controller& c) {
                 if (model == nullptr || firmware == nullptr) return status::kBadArgument;
                 if (size < sizeof(std::uint32_t)) return status::kBufferTooSmall;
                 return body(c);
               }));
}

}  // namespace

extern "C" i2_status VORMEX_CALL i2_getDataTransferSpeed(uint16_t ctrl, uint16_t z16, uint32_t z32, const char* model,
                                                         const char* firmware, uint32_t* value, uint32_t size) {
  VX_FORWARD(i2_getDataTransferSpeed, ctrl, z16, z32, model, firmware, value, size);
  return transferSpeedCall(Fn::i2_getDataTransferSpeed, ctrl, z16, z32, model, firmware, value, size, true,
                           [&](Controller& c) {
                             for (const PhysicalDrive& d : c.physicalDrives)
                               if (sameModel(d, model, firmware)) {
                                 MutableByteView(value, size).put<std::uint32_t>(0, d.transferSpeed);
                                 return status::kOk;
                               }
                             return status::kNoObject;
                           });
}

extern "C" i2_status VORMEX_CALL i2_setDataTransferSpeed(uint16_t ctrl, uint16_t z16, uint32_t z32, const char* model,
                                                         const char* firmware, uint32_t* value, uint32_t size) {
  VX_FORWARD(i2_setDataTransferSpeed, ctrl, z16, z32, model, firmware, value, size);
  return transferSpeedCall(Fn::i2_setDataTransferSpeed, ctrl, z16, z32, model, firmware, value, size, false,
                           [&](Controller& c) {
                             std::uint32_t speed = ByteView(value, size).u32(0);
                             if (speed > 1) return status::kBadArgument;
                             bool found = false;
                             for (const PhysicalDrive& d : c.physicalDrives)
                               if (sameModel(d, model, firmware)) {
                                 if (speed == 1 && !d.transfer3GSupported) return status::kNotSupported;
                                 found = true;
                               }
                             if (!found) return status::kNoObject;
                             for (PhysicalDrive& d : c.physicalDrives)
                               if (sameModel(d, model, firmware)) {
                                 d.transferSpeed = speed;
                                 d.transfer3GState = speed == 1;
                               }
                             return status::kOk;
                           });
}

// The logical drive number that names no array: an extent made spare for
// it becomes a global spare, one that any array may rebuild onto.
constexpr std::uint16_t kGlobalSpare = 0xFFFF;

// Makes a free or spare extent a spare: a dedicated spare of a logical
// drive, or a global spare.
extern "C" i2_status VORMEX_CALL i2_spareHBAExtent(uint16_t ctrl, uint16_t z16, uint32_t z32, void* assignment) {
  VX_FORWARD(i2_spareHBAExtent, ctrl, z16, z32, assignment);
  return serve(Fn::i2_spareHBAExtent, ctrl, assignmentDrive(assignment), {ctrl, z16, z32},
               {{assignment, extent_assignment::kSize, false}}, [&](Machine& m) {
                 ByteView a(assignment, extent_assignment::kSize);
                 auto [c, d, e, found] = findExtent(m, ctrl, getField<extent_assignment::Drive>(a), getField<extent_assignment::Extent>(a));
                 if (found != status::kOk) return found;
                 std::uint16_t number = getField<extent_assignment::LogicalDrive>(a);
                 if (number == kGlobalSpare) {
                   if (i2_status s = refuseUnlessAssignable(*d, *e)) return s;
                   e->use = ExtentUse::kGlobalSpare;
                   e->array = -1;
                   return status::kOk;
                 }
                 const LogicalDrive* ld = c->logicalDrive(number);
                 if (ld == nullptr) return status::kNoObject;
                 if (i2_status s = refuseUnlessAssignable(*d, *e)) return s;
                 if (i2_status s = refuseUnlessFitsArray(*c, *ld, *d, *e)) return s;
                 e->use = ExtentUse::kDedicatedSpare;
                 e->array = number;
                 return status::kOk;
               });
}

// Adds a free extent to a logical drive's members.
extern "C" i2_status VORMEX_CALL i2_addHBAExtentToArray(uint16_t ctrl, uint16_t z16, uint32_t z32,
                                                        void* assignment) {
  VX_FORWARD(i2_addHBAExtentToArray, ctrl, z16, z32, assignment);
  return serve(Fn::i2_addHBAExtentToArray, ctrl, assignmentDrive(assignment), {ctrl, z16, z32},
               {{assignment, extent_assignment::kSize, false}}, [&](Machine& m) {
                 ByteView a(assignment, extent_assignment::kSize);
                 auto [c, d, e, found] = findExtent(m, ctrl, getField<extent_assignment::Drive>(a), getField<extent_assignment::Extent>(a));
                 if (found != status::kOk) return found;
                 std::uint16_t number = getField<extent_assignment::LogicalDrive>(a);
                 LogicalDrive* ld = c->logicalDrive(number);
                 if (ld == nullptr) return status::kNoObject;
                 if (i2_status s = refuseUnlessAssignable(*d, *e)) return s;
                 if (e->use != ExtentUse::kFree) return status::kBusy;  // a spare is freed first
                 if (i2_status s = refuseUnlessFitsArray(*c, *ld, *d, *e)) return s;
                 if (ld->members.size() >= logical_drive_info::kMaxMembers) return status::kInvalidState;
                 ld->members.push_back(Member{d->number, e->number});
                 e->use = ExtentUse::kArray;
                 e->array = number;
                 return status::kOk;
               });
}

// Returns a spare extent to the free pool; a free extent stays free.
extern "C" i2_status VORMEX_CALL i2_freeHBAExtent(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target) {
  VX_FORWARD(i2_freeHBAExtent, ctrl, z16, z32, target);
  return serve(Fn::i2_freeHBAExtent, ctrl, targetDrive(target), {ctrl, z16, z32},
               {{target, extent_target::kSize, false}}, [&](Machine& m) {
                 ByteView t(target, extent_target::kSize);
                 auto [c, d, e, found] = findExtent(m, ctrl, getField<extent_target::Drive>(t), getField<extent_target::Extent>(t));
                 if (found != status::kOk) return found;
                 if (e->use == ExtentUse::kArray) return status::kBusy;
                 e->use = ExtentUse::kFree;
                 e->array = -1;
                 return status::kOk;
               });
}

// Deletes a free extent: the free extent next to it on the disk (the one
// before it, else the one after it) takes over its space, which undoes a
// split. Without a free neighbour the space would be lost, so the request
// is refused.
extern "C" i2_status VORMEX_CALL i2_deleteHBAExtent(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target) {
  VX_FORWARD(i2_deleteHBAExtent, ctrl, z16, z32, target);
  return serve(Fn::i2_deleteHBAExtent, ctrl, targetDrive(target), {ctrl, z16, z32},
               {{target, extent_target::kSize, false}}, [&](Machine& m) {
                 ByteView t(target, extent_target::kSize);
                 std::uint32_t index = getField<extent_target::Extent>(t);
                 auto [c, d, e, found] = findExtent(m, ctrl, getField<extent_target::Drive>(t), index);
                 if (found != status::kOk) return found;
                 if (e->use == ExtentUse::kArray) return status::kBusy;
                 if (e->use != ExtentUse::kFree) return status::kInvalidState;  // a spare is freed first
                 auto joinable = [doomed = e](const Extent& x) {
                   return &x != doomed && x.use == ExtentUse::kFree && !x.failed;
                 };
                 Extent* heir = nullptr;
                 for (Extent& x : d->extents)
                   if (joinable(x) && x.startLba + x.sectors == e->startLba) heir = &x;
                 if (heir != nullptr) {
                   heir->sectors += e->sectors;
                 } else {
                   for (Extent& x : d->extents)
                     if (joinable(x) && e->startLba + e->sectors == x.startLba) heir = &x;
                   if (heir == nullptr) return status::kInvalidState;
                   heir->startLba = e->startLba;
                   heir->sectors += e->sectors;
                 }
                 d->extents.erase(d->extents.begin() + static_cast<std::ptrdiff_t>(index));
                 settleExtents(*c, *d);
                 return status::kOk;
               });
}

// Splits a free extent `offset` sectors from its start: the extent keeps
// the first `offset` sectors and a new free extent right after it on the
// disk takes the rest.
extern "C" i2_status VORMEX_CALL i2_splitHBAExtentEx(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                     uint64_t offset) {
  VX_FORWARD(i2_splitHBAExtentEx, ctrl, z16, z32, target, offset);
  return serve(Fn::i2_splitHBAExtentEx, ctrl, targetDrive(target), {ctrl, z16, z32, offset},
               {{target, extent_target::kSize, false}}, [&](Machine& m) {
                 ByteView t(target, extent_target::kSize);
                 auto [c, d, e, found] = findExtent(m, ctrl, getField<extent_target::Drive>(t), getField<extent_target::Extent>(t));
                 if (found != status::kOk) return found;
                 if (e->use == ExtentUse::kArray) return status::kBusy;
                 if (e->use != ExtentUse::kFree || e->failed || d->failed) return status::kInvalidState;
                 if (offset == 0 || offset >= e->sectors) return status::kBadArgument;
                 if (d->extents.size() >= extentLimit(*c)) return status::kInvalidState;
                 Extent rest = *e;
                 rest.number = 0xFFFF;  // numbered by settleExtents
                 rest.startLba = e->startLba + offset;
                 rest.sectors = e->sectors - offset;
                 e->sectors = offset;
                 d->extents.push_back(rest);  // invalidates e
                 settleExtents(*c, *d);
                 return status::kOk;
               });
}
