// The names the machine description gives the values of each enumeration:
// one table per enumeration, which the reader looks names up in and the
// writer takes them from.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vormex/machine.h"

namespace vx {

template <class E>
struct Named {
  const char* name;
  E value;
};

inline constexpr Named<ExtentUse> kExtentUseNames[] = {{"free", ExtentUse::kFree},
                                                       {"array", ExtentUse::kArray},
                                                       {"globalSpare", ExtentUse::kGlobalSpare},
                                                       {"dedicatedSpare", ExtentUse::kDedicatedSpare}};

inline constexpr Named<Activity> kActivityNames[] = {{"none", Activity::kNone},
                                                     {"rebuild", Activity::kRebuild},
                                                     {"redundancyCheck", Activity::kRedundancyCheck},
                                                     {"synchronization", Activity::kSynchronization},
                                                     {"migration", Activity::kMigration},
                                                     {"initialization", Activity::kInitialization}};

inline constexpr Named<ArrayState> kArrayStateNames[] = {
    {"online", ArrayState::kOnline}, {"critical", ArrayState::kCritical}, {"offline", ArrayState::kOffline}};

inline constexpr Named<OperationTarget> kOperationTargetNames[] = {{"logicalDrive", OperationTarget::kLogicalDrive},
                                                                   {"mediaPatrol", OperationTarget::kMediaPatrol}};

// The name of `value`; the table's first name for a value it lacks.
template <class E, std::size_t N>
constexpr const char* nameOf(const Named<E> (&table)[N], E value) {
  for (const Named<E>& n : table)
    if (n.value == value) return n.name;
  return table[0].name;
}

// The value named `name`; false when the table has no such name.
template <class E, std::size_t N>
bool valueOf(const Named<E> (&table)[N], std::string_view name, E& out) {
  for (const Named<E>& n : table)
    if (name == n.name) {
      out = n.value;
      return true;
    }
  return false;
}

// "a, b, c": the names a field accepts.
template <class E, std::size_t N>
std::string namesOf(const Named<E> (&table)[N]) {
  std::string out;
  for (const Named<E>& n : table) out += std::string(out.empty() ? "" : ", ") + n.name;
  return out;
}

}  // namespace vx
