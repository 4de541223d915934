// The order and numbering of a drive's extent table, shared by the extent
// calls and by array creation and deletion.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "vormex/machine.h"

namespace vx {

void settleExtents(Controller& c, PhysicalDrive& d) {
  std::stable_sort(d.extents.begin(), d.extents.end(),
                   [](const Extent& a, const Extent& b) { return a.startLba < b.startLba; });
  std::vector<std::pair<std::uint16_t, std::uint16_t>> renamed;
  for (std::size_t i = 0; i < d.extents.size(); ++i) {
    auto position = static_cast<std::uint16_t>(i);
    if (d.extents[i].number != position) renamed.emplace_back(d.extents[i].number, position);
    d.extents[i].number = position;
  }
  for (LogicalDrive& ld : c.logicalDrives)
    for (Member& member : ld.members) {
      if (member.drive != d.number) continue;
      for (const auto& [from, to] : renamed)
        if (member.extent == from) {
          member.extent = to;
          break;
        }
    }
}

}  // namespace vx
