// A machine description checked as a whole, after each field passed its
// own range: what a controller could not have, named by the object's path
// and the rule it breaks.
#include "vormex/machine_check.h"

#include <algorithm>
#include <map>
#include <utility>

#include "vormex/redundancy.h"

namespace vx {

namespace {

std::string str(std::uint64_t v) { return std::to_string(v); }

const Extent* extentOf(const PhysicalDrive& d, std::uint16_t number) {
  for (const Extent& e : d.extents)
    if (e.number == number) return &e;
  return nullptr;
}

std::string controllerProblem(const Controller& c, const std::string& w) {
  const std::string pds = w + ".physicalDrives";
  const std::string lds = w + ".logicalDrives";
  std::map<std::uint16_t, std::size_t> drives;
  for (std::size_t i = 0; i < c.physicalDrives.size(); ++i) {
    const PhysicalDrive& d = c.physicalDrives[i];
    const std::string at = pds + "[" + str(i) + "]";
    if (auto [it, fresh] = drives.emplace(d.number, i); !fresh)
      return at + ": physical drive number " + str(d.number) + " is taken by " + pds + "[" + str(it->second) + "]";
    std::map<std::uint16_t, std::size_t> numbers;
    for (std::size_t k = 0; k < d.extents.size(); ++k) {
      const Extent& e = d.extents[k];
      const std::string ex = at + ".extents[" + str(k) + "]";
      if (auto [it, fresh] = numbers.emplace(e.number, k); !fresh)
        return ex + ": extent number " + str(e.number) + " is taken by extents[" + str(it->second) + "]";
      if (d.sectors != 0 && e.startLba + e.sectors > d.sectors)
        return ex + ": ends at sector " + str(e.startLba + e.sectors) + ", beyond the drive's " + str(d.sectors);
      for (std::size_t j = 0; j < k; ++j) {
        const Extent& o = d.extents[j];
        if (e.sectors != 0 && o.sectors != 0 && e.startLba < o.startLba + o.sectors && o.startLba < e.startLba + e.sectors)
          return ex + ": overlaps extents[" + str(j) + "] (sectors " + str(o.startLba) + " to " +
                 str(o.startLba + o.sectors) + ")";
      }
      const bool arrays = e.use == ExtentUse::kArray || e.use == ExtentUse::kDedicatedSpare;
      if (arrays && (e.array < 0 || c.logicalDrives.end() == std::find_if(c.logicalDrives.begin(), c.logicalDrives.end(),
                                                                          [&](const LogicalDrive& ld) {
                                                                            return ld.number == static_cast<std::uint32_t>(e.array);
                                                                          })))
        return ex + ": " + (e.use == ExtentUse::kArray ? "a member" : "a dedicated spare") + " of logical drive " +
               std::to_string(e.array) + ", which is not there";
    }
  }

  std::map<std::uint16_t, std::size_t> arrays;
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::string> used;
  for (std::size_t i = 0; i < c.logicalDrives.size(); ++i) {
    const LogicalDrive& ld = c.logicalDrives[i];
    const std::string at = lds + "[" + str(i) + "]";
    if (auto [it, fresh] = arrays.emplace(ld.number, i); !fresh)
      return at + ": logical drive number " + str(ld.number) + " is taken by " + lds + "[" + str(it->second) + "]";
    // A migration lays the members out for the level it builds.
    const bool migrating = ld.task.kind == Activity::kMigration;
    const std::uint32_t level = migrating ? ld.targetRaidMode : ld.raidLevel;
    if (std::string why = layoutProblem(level, ld.members.size(), ld.subArrayCount); !why.empty())
      return at + ": " + why;
    const bool lostAllowed = ld.state != ArrayState::kOnline;
    std::uint64_t smallest = 0;
    bool whole = true;
    for (std::size_t k = 0; k < ld.members.size(); ++k) {
      const Member& m = ld.members[k];
      const std::string mb = at + ".members[" + str(k) + "]";
      auto [it, fresh] = used.emplace(std::make_pair(m.drive, m.extent), mb);
      if (!fresh)
        return mb + ": extent " + str(m.extent) + " of physical drive " + str(m.drive) + " is a member already (" +
               it->second + ")";
      const PhysicalDrive* d = nullptr;
      for (const PhysicalDrive& x : c.physicalDrives)
        if (x.number == m.drive) d = &x;
      const Extent* e = d != nullptr ? extentOf(*d, m.extent) : nullptr;
      if (e == nullptr) {
        // A lost member is what a critical or offline array may have.
        if (!lostAllowed)
          return mb + ": " +
                 (d == nullptr ? "physical drive " + str(m.drive) + " is not there"
                               : "physical drive " + str(m.drive) + " has no extent " + str(m.extent)) +
                 ", and the array is online";
        whole = false;
        continue;
      }
      if (e->use != ExtentUse::kArray || e->array != static_cast<std::int32_t>(ld.number))
        return mb + ": extent " + str(m.extent) + " of physical drive " + str(m.drive) +
               " is not marked as a member of logical drive " + str(ld.number);
      smallest = smallest == 0 ? e->sectors : std::min(smallest, e->sectors);
    }
    if (whole && !migrating && !ld.members.empty()) {
      const std::uint64_t most = std::uint64_t{dataMembers(ld.raidLevel, ld.members.size(), ld.subArrayCount)} * smallest;
      if (ld.sectors > most)
        return at + ": " + str(ld.sectors) + " sectors are more than its members hold (" + str(most) + ")";
    }
  }
  return "";
}

}  // namespace

std::string machineProblem(const Machine& m) {
  for (std::size_t i = 0; i < m.controllers.size(); ++i)
    if (std::string why = controllerProblem(m.controllers[i], "controllers[" + str(i) + "]"); !why.empty()) return why;
  return "";
}

}  // namespace vx
