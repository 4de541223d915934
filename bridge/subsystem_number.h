#pragma once

#include <cstdint>
#include <optional>

#include "bridge/result_codes.h"
#include "raidlib/vormex.h"

namespace bridge {

// The subsystem number of controller `index`: the device id of its
// information record (0x8350 and 0xF350 with subsystem id 0x336 count as
// 0x8300 and 0xF300), plus the driver variant when 0 < variant < 10000.
// nullopt when the controller information is unreadable. `lastStatus`
// receives the status of the last library call made.
std::optional<std::uint32_t> subsystemNumber(std::uint16_t index, std::int32_t& lastStatus);

// The machine's controllers as the host's discovery goes through them: the
// library enumerates them (i2_discover with 1) and counts them, then each
// one's subsystem number is read, in index order (65,536 at most: indexes
// are 16-bit). `counted(n)` hears how many will be read, once, when that is
// not 0; `each(index, number)` hears every controller whose number could be
// read. When either answers false (a Java exception is pending) the walk
// stops and nullopt is answered; otherwise the status the host's discovery
// answers: kEnumerationFailed when the library could not enumerate, the
// count's failure, or else the status of the last library call made.
template <class Counted, class Each>
std::optional<std::int32_t> forEachController(Counted&& counted, Each&& each) {
  if (i2_discover(1) != 0) return kEnumerationFailed;
  std::uint32_t count = 0;
  std::int32_t status = i2_getNumberOfHBA(&count);
  if (status != 0 || count == 0) return status;
  const std::uint32_t last = count > 0x10000u ? 0x10000u : count;
  if (!counted(last)) return std::nullopt;
  for (std::uint32_t i = 0; i < last; ++i) {
    auto number = subsystemNumber(static_cast<std::uint16_t>(i), status);
    if (number && !each(static_cast<std::uint16_t>(i), *number)) return std::nullopt;
  }
  return status;
}

}  // namespace bridge
