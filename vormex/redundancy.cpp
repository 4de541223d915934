/*
 * Derives from one table of RAID levels whether a layout is valid, how many members carry data,
 * which members share a group and what state the losses leave an array in. When a drive changes,
 * membersChanged recomputes the state of each array on it, drops a task that can't go on and then
 * calls autoRebuild, which puts spares in and starts the rebuild task. No progress is counted
 * here: a member marked needsRebuild counts as lost until the rebuild's completion in progress.cpp
 * clears the mark.
 */
#include "vormex/redundancy.h"

#include <algorithm>
#include <string>


namespace vx {

// Built on the first call and constant from then on, so the pointers levelRule hands out into it
// stay valid between calls.
const std::vector<LevelRule>& levelRules() {
  // level, name, groups, members a group survives losing, members per group (least, most), least groups
  static const std::vector<LevelRule> rules = {
      {0, "RAID 0", Grouping::kWhole, 0, 1, 0, 1},
      {1, "RAID 1", Grouping::kWhole, 1, 2, 2, 1},
      {5, "RAID 5", Grouping::kWhole, 1, 3, 0, 1},
      {6, "RAID 6", Grouping::kWhole, 2, 4, 0, 1},
      {16, "RAID 10", Grouping::kMirrorPairs, 1, 2, 2, 2},
      {80, "RAID 50", Grouping::kSubArrays, 1, 3, 0, 2},
      {96, "RAID 60", Grouping::kSubArrays, 2, 4, 0, 2},
  };
  return rules;
}

const LevelRule* levelRule(std::uint32_t level) {
  for (const LevelRule& r : levelRules())
    if (r.level == level) return &r;
  return nullptr;
}

std::string layoutProblem(std::uint32_t level, std::size_t n, std::uint32_t groups) {
  const LevelRule* r = levelRule(level);
  if (r == nullptr) {
    std::string known;
    for (const LevelRule& k : levelRules()) known += (known.empty() ? "" : ", ") + std::to_string(k.level);
    return "RAID level " + std::to_string(level) + " is none the library knows (" + known + ")";
  }
  const std::string name = r->name;
  const std::string members = std::to_string(n) + (n == 1 ? " member" : " members");
  switch (r->grouping) {
    case Grouping::kWhole:
      if (n < r->minPerGroup) return name + " needs at least " + std::to_string(r->minPerGroup) + " members, not " + members;
      if (r->maxPerGroup != 0 && n > r->maxPerGroup)
        return name + " takes " + std::to_string(r->maxPerGroup) + " members, not " + members;
      return "";
    case Grouping::kMirrorPairs:
      // The bound of 4 is the table's two pairs of two, written out; changing the RAID 10 row does
      // not move it.
      if (n < 4 || n % 2 != 0) return name + " needs an even number of members, 4 or more, not " + members;
      return "";
    case Grouping::kSubArrays:
      // Must come before the division below: it turns away 0 groups, since the sub-array levels
      // need at least 2.
      if (groups < r->minGroups)
        return name + " needs at least " + std::to_string(r->minGroups) + " sub-arrays, not " + std::to_string(groups);
      if (n % groups != 0) return name + ": " + members + " do not make " + std::to_string(groups) + " equal sub-arrays";
      if (n / groups < r->minPerGroup)
        return name + " needs at least " + std::to_string(r->minPerGroup) + " members in each sub-array, not " +
               std::to_string(n / groups);
      return "";
  }
  return "";
}

std::uint32_t dataMembers(std::uint32_t level, std::size_t n, std::uint32_t groups) {
  // An accepted layout guarantees that the rule exists and that each group has more members than
  // it may lose, so the dereference and the subtractions below are sound. RAID 60 with 8 members
  // in 2 groups gives 8 - 2 * 2 = 4.
  if (!layoutProblem(level, n, groups).empty()) return 0;
  const LevelRule& r = *levelRule(level);
  switch (r.grouping) {
    case Grouping::kWhole: return static_cast<std::uint32_t>(n - r.survives);
    case Grouping::kMirrorPairs: return static_cast<std::uint32_t>(n / 2);
    case Grouping::kSubArrays: return static_cast<std::uint32_t>(n - std::size_t{groups} * r.survives);
  }
  return 0;
}

std::vector<std::size_t> groupsOf(const LogicalDrive& ld) {
  const std::size_t n = ld.members.size();
  std::vector<std::size_t> group(n, 0);
  const LevelRule* r = levelRule(ld.raidLevel);
  if (r == nullptr) return group;
  if (r->grouping == Grouping::kMirrorPairs) {
    const std::size_t half = n / 2;
    // Six members get groups 0, 1, 2, 0, 1, 2. With an odd count the last one stands alone: five
    // get 0, 1, 0, 1, 2.
    for (std::size_t i = 0; i < n; ++i) group[i] = half == 0 ? 0 : i < 2 * half ? i % half : half;
  } else if (r->grouping == Grouping::kSubArrays) {
    const std::size_t g = std::max<std::size_t>(ld.subArrayCount, 1);
    // The layout is not checked here, so both divisors are kept at 1 or more, and members left
    // over join the last group: 7 members in 2 groups have size 3, and member 6 goes to group 1
    // rather than 2.
    const std::size_t size = std::max<std::size_t>(n / g, 1);
    for (std::size_t i = 0; i < n; ++i) group[i] = std::min(i / size, g - 1);
  }
  return group;
}

bool memberFailed(const Controller& c, const Member& member) {
  for (const PhysicalDrive& d : c.physicalDrives) {
    if (d.number != member.drive) continue;
    if (d.failed || d.missing) return true;
    for (const Extent& e : d.extents)
      if (e.number == member.extent) return e.failed;
    return true;
  }
  // A member whose drive number the controller does not list counts as failed too.
  return true;
}

bool memberLost(const Controller& c, const Member& m) { return memberFailed(c, m) || m.needsRebuild; }

ArrayState stateFromMembers(const Controller& c, const LogicalDrive& ld) {
  const std::vector<std::size_t> group = groupsOf(ld);
  const LevelRule* r = levelRule(ld.raidLevel);
  const std::size_t survives = r != nullptr ? r->survives : 0;
  // Indexed by group number, which never exceeds the member count, so one slot more than the
  // members is enough even for odd layouts.
  std::vector<std::size_t> lost(ld.members.size() + 1, 0);
  std::size_t total = 0;
  for (std::size_t i = 0; i < ld.members.size(); ++i)
    if (memberLost(c, ld.members[i])) {
      ++total;
      // On a RAID 10 of four, losing members 0 and 1 hits two pairs and leaves it critical; losing
      // 0 and 2 empties one pair and takes it offline. RAID 0 and unknown levels survive no loss,
      // so they are never critical.
      if (++lost[group[i]] > survives) return ArrayState::kOffline;
    }
  return total == 0 ? ArrayState::kOnline : ArrayState::kCritical;
}

std::uint64_t memberSectors(const LogicalDrive& ld) {
  std::uint32_t data = dataMembers(ld.raidLevel, ld.members.size(), ld.subArrayCount);
  if (data == 0) return ld.sectors;
  // Rounds up so that a partial last row counts: 1000 sectors over 3 data members make 334.
  return ld.sectors / data + (ld.sectors % data != 0 ? 1 : 0);
}

namespace {

Extent* extentOf(Controller& c, const Member& m) {
  if (PhysicalDrive* d = c.anyPhysicalDrive(m.drive))
    for (Extent& e : d->extents)
      if (e.number == m.extent) return &e;
  return nullptr;
}

// The spare that takes a failed member's place: dedicated to `ld` before
// global, the smallest of at least `sectors`, on a working drive that
// holds no member of `ld`.
Extent* findSpare(Controller& c, const LogicalDrive& ld, std::uint64_t sectors, std::uint16_t& driveOut) {
  for (ExtentUse wanted : {ExtentUse::kDedicatedSpare, ExtentUse::kGlobalSpare}) {
    Extent* best = nullptr;
    for (PhysicalDrive& d : c.physicalDrives) {
      if (d.failed || d.missing) continue;
      // autoRebuild updates the member list after each spare it takes, so two failed members can't
      // end up on the same drive.
      bool member = std::any_of(ld.members.begin(), ld.members.end(), [&](const Member& m) { return m.drive == d.number; });
      if (member) continue;
      for (Extent& e : d.extents) {
        if (e.failed || e.use != wanted || e.sectors < sectors) continue;
        if (wanted == ExtentUse::kDedicatedSpare && e.array != static_cast<std::int32_t>(ld.number)) continue;
        if (best == nullptr || e.sectors < best->sectors) {
          best = &e;
          driveOut = d.number;
        }
      }
    }
    if (best != nullptr) return best;
  }
  return nullptr;
}

bool waitsForRebuild(const Controller& c, const Member& m) { return m.needsRebuild && !memberFailed(c, m); }

// The new start time is what lets follow in progress.cpp tell a restart from the task it was
// already counting.
void startRebuildTask(LogicalDrive& ld, std::uint32_t now) {
  ld.task = BackgroundTask{};
  ld.task.kind = Activity::kRebuild;
  ld.task.startTime = now;
  ld.task.lastResumeTime = now;
}

}  // namespace

void autoRebuild(Controller& c, LogicalDrive& ld, std::uint32_t now) {
  if (!c.settings.autoRebuild || ld.state != ArrayState::kCritical) return;
  if (ld.task.kind != Activity::kNone && ld.task.kind != Activity::kRebuild) return;
  bool replaced = false;
  for (Member& m : ld.members) {
    if (!memberFailed(c, m)) continue;
    Extent* old = extentOf(c, m);
    std::uint64_t need = old != nullptr ? old->sectors : 0;
    // With the old extent gone its size is unknown, so the largest extent among the members sets
    // the size a spare must have.
    if (need == 0)
      for (const Member& other : ld.members)
        if (Extent* e = extentOf(c, other)) need = std::max(need, e->sectors);
    std::uint16_t drive = 0;
    Extent* spare = findSpare(c, ld, need, drive);
    // The member stays failed, but the others still get their turn.
    if (spare == nullptr) continue;
    if (old != nullptr) {
      old->use = ExtentUse::kFree;
      old->array = -1;
    }
    spare->use = ExtentUse::kArray;
    spare->array = ld.number;
    m = Member{drive, spare->number, true};
    replaced = true;
  }
  // Also counts members that were waiting before this call, so a rebuild can start without a spare
  // being taken.
  bool targets = std::any_of(ld.members.begin(), ld.members.end(), [&](const Member& m) { return waitsForRebuild(c, m); });
  if (!targets) return;
  // A rebuild that runs starts over with the members that joined it.
  if (ld.task.kind == Activity::kNone || replaced) startRebuildTask(ld, now);
}

void membersChanged(Controller& c, std::uint16_t drive, std::uint32_t now) {
  for (LogicalDrive& ld : c.logicalDrives) {
    bool affected = std::any_of(ld.members.begin(), ld.members.end(), [&](const Member& m) { return m.drive == drive; });
    if (!affected) continue;
    // Comes first, because the task checks below and autoRebuild both go by the stored state.
    ld.state = stateFromMembers(c, ld);
    if (ld.state == ArrayState::kOffline) {
      // No group can be read whole: nothing runs on it.
      ld.task = BackgroundTask{};
      continue;
    }
    if (ld.task.kind == Activity::kRebuild) {
      // A rebuild goes on while it has a member to write and enough to read.
      bool targets =
          std::any_of(ld.members.begin(), ld.members.end(), [&](const Member& m) { return waitsForRebuild(c, m); });
      if (!targets) ld.task = BackgroundTask{};
    } else if (ld.state != ArrayState::kOnline) {
      // Checks, initialisations and migrations need every member.
      ld.task = BackgroundTask{};
    }
    // Runs after the task was cleared, as autoRebuild leaves an array alone while it runs anything
    // but a rebuild. If the drive being rebuilt fails, its task ends above and a spare can start a
    // new one here.
    autoRebuild(c, ld, now);
  }
}

void markRebuildTargets(Controller& c) {
  for (LogicalDrive& ld : c.logicalDrives) {
    if (ld.state != ArrayState::kCritical || ld.members.empty()) continue;
    bool anyLost = std::any_of(ld.members.begin(), ld.members.end(), [&](const Member& m) { return memberLost(c, m); });
    // Without a mark, the next stateFromMembers would find no loss and call the array online with
    // no rebuild done.
    if (!anyLost) ld.members.back().needsRebuild = true;
  }
}

}  // namespace vx
