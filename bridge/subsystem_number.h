#pragma once

#include <cstdint>
#include <optional>

namespace bridge {

// The subsystem number of controller `index`: the device id of its
// information record (0x8350 and 0xF350 with subsystem id 0x336 count as
// 0x8300 and 0xF300), plus the driver variant when 0 < variant < 10000.
// nullopt when the controller information is unreadable. `lastStatus`
// receives the status of the last library call made.
std::optional<std::uint32_t> subsystemNumber(std::uint16_t index, std::int32_t& lastStatus);

}  // namespace bridge
