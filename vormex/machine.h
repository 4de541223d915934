// The simulated machine that the replacement RAID library answers from.
//
// A machine is a list of controllers in enumeration order; each controller
// owns the objects behind it. Every field here is what the library's
// records report; the calls in the other files of this folder translate
// between these fields and the record layouts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vx {

struct Battery {
  bool present = false;
  std::uint8_t state = 0;            // 0-127
  std::uint16_t temperature = 2981;  // tenths of a kelvin
  std::uint16_t voltage = 0;         // millivolts
  std::uint16_t capacity = 0;        // raw units, shown x 0.001
};

using Version = std::array<std::uint32_t, 4>;

struct Controller {
  std::uint16_t deviceId = 0;
  std::uint16_t subsystemId = 0;
  std::uint16_t slot = 0;
  std::string serialNumber;
  Version driverVersion{};  // the third part is the driver variant
  Battery battery;
};

struct Machine {
  std::vector<Controller> controllers;

  Controller* controller(std::uint32_t index) {
    return index < controllers.size() ? &controllers[index] : nullptr;
  }
};

}  // namespace vx
