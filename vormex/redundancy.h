// What each RAID level survives, in one table: how its members fall into
// groups, how many members of a group may be lost before the array's data
// is, and so what the array's state is, what a rebuild needs and what the
// work of a rebuild, check or initialisation is per member.
//
// A member is lost when its drive is missing or failed, when its extent is
// gone or failed, or when it waits to be rebuilt (`needsRebuild`: a spare
// that took a failed member's place, or a replaced drive, holds none of the
// array's data until a rebuild completes). A rebuild reads the members that
// are not lost and writes the ones that wait for it; it can run while no
// group has lost more members than it survives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vormex/machine.h"

namespace vx {

// How the members of a level form the groups that each keep their own
// redundancy.
enum class Grouping : std::uint8_t {
  kWhole,        // one group of all members
  kMirrorPairs,  // member i mirrors member i + n/2, as the member list shows the pairs
  kSubArrays,    // subArrayCount groups of consecutive members, n / subArrayCount each
};

struct LevelRule {
  std::uint8_t level;         // the library's number: RAID 10, 50 and 60 are 16, 80 and 96
  const char* name;           // "RAID 50"
  Grouping grouping;
  std::uint8_t survives;      // members each group may lose (its parity or mirror copies)
  std::uint8_t minPerGroup;   // members a group needs at the least
  std::uint8_t maxPerGroup;   // and at the most (0: no limit)
  std::uint8_t minGroups;     // groups the level needs (sub-array levels)
};

// The rule of `level`, or null for a level the library does not know.
const LevelRule* levelRule(std::uint32_t level);
// Every level the library knows, in the table's order.
const std::vector<LevelRule>& levelRules();

// Why `n` members (in `groups` sub-arrays, for the sub-array levels) do not
// make an array of `level`; empty when they do.
std::string layoutProblem(std::uint32_t level, std::size_t n, std::uint32_t groups);

// Members that carry data (the rest carry parity or copies); 0 when the
// layout does not suit the level.
std::uint32_t dataMembers(std::uint32_t level, std::size_t n, std::uint32_t groups);

// The group of each member of `ld`, by member position.
std::vector<std::size_t> groupsOf(const LogicalDrive& ld);

// Whether a member's drive is missing or failed, or the drive no longer
// has the member's extent, or that extent failed.
bool memberFailed(const Controller& c, const Member& member);

// Whether a member's drive, extent or data is lost (see above).
bool memberLost(const Controller& c, const Member& m);

// The state the members of `ld` give it: online with no member lost,
// critical while every group keeps enough members, offline otherwise.
ArrayState stateFromMembers(const Controller& c, const LogicalDrive& ld);

// Sectors each member of `ld` holds of the array: the work a controller
// goes through when it rebuilds, checks or initialises it, as it does all
// members at once.
std::uint64_t memberSectors(const LogicalDrive& ld);

// After a drive of `c` failed, went missing or came back: each array with
// a member on drive `drive` takes the state its members give it; an array
// that went offline stops what it ran, one that lost redundancy stops its
// checks, initialisations and migrations, a rebuild stops once it has no
// member left to write; and with auto rebuild on, spares take the places
// of failed members and a rebuild starts (or starts over, with all the
// members that wait for it). `now` stamps a started task, in seconds.
void membersChanged(Controller& c, std::uint16_t drive, std::uint32_t now);

// With auto rebuild on, a critical array that runs nothing but a rebuild
// takes a spare for each failed member (a dedicated spare first, then a
// global one; the smallest that is large enough, on a working drive that
// holds no other member) and rebuilds every member that waits for it.
void autoRebuild(Controller& c, LogicalDrive& ld, std::uint32_t now);

// A description that names no lost member of a critical array (written
// before members said so) counts its last member as the one that waits
// for a rebuild.
void markRebuildTargets(Controller& c);

}  // namespace vx
