// Layouts of the snapshot buffers the typed reads hand to Java: the answers
// of the library calls one object's peer read makes, in a fixed order, each
// as its 32-bit status followed by the output it filled. The Java decoder's
// offsets are generated from this header and records.h (tools/layout_java.cpp),
// so the two sides cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raidlib/records.h"

namespace raidlib {

// A section: a library status and the bytes its call filled.
template <std::size_t Off, std::size_t Len>
struct Section {
  static constexpr std::size_t status = Off;
  static constexpr std::size_t offset = Off + 4;
  static constexpr std::size_t width = Len;
  static constexpr std::size_t end = Off + 4 + ((Len + 3) / 4) * 4;  // next section, 4-aligned
};

namespace battery_snapshot {
using Info = Section<0, battery_info::kSize>;
inline constexpr std::size_t kSize = Info::end;
}  // namespace battery_snapshot

namespace controller_snapshot {
inline constexpr std::size_t kPorts = 8;
using Info = Section<0, controller_info::kSize>;
using Driver = Section<Info::end, driver_info::kSize>;
using Buzzer = Section<Driver::end, 1>;
using IgnoreList = Section<Buzzer::end, ignore_events::kSize>;
using Firmware = Section<IgnoreList::end, firmware_info::kSize>;
using Settings = Section<Firmware::end, controller_settings::kSize>;
using Transfer = Section<Settings::end, 4>;
// Per port: the ALPE section then the hot-plug section, 8 bytes each.
using PortAlpe = Section<Transfer::end, 4>;
using PortHotPlug = Section<PortAlpe::end, 4>;
inline constexpr std::size_t kPortStride = PortHotPlug::end - PortAlpe::status;
// The model name of the subsystem number, from the bridge's model table:
// NUL-terminated text.
inline constexpr std::size_t kModelName = PortAlpe::status + kPorts * kPortStride;
inline constexpr std::size_t kModelNameWidth = 128;
inline constexpr std::size_t kSize = kModelName + kModelNameWidth;
static_assert(kSize <= 4096, "a controller snapshot fits a small stack buffer");
}  // namespace controller_snapshot

}  // namespace raidlib
