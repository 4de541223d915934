/*
 * Combines two library queries into one number. Only the first is essential: when the driver query
 * fails, the number is still returned without a variant, and `lastStatus` holds that failure.
 */
#include "bridge/subsystem_number.h"

#include "raidlib/records.h"
#include "raidlib/vormex.h"

namespace bridge {

using namespace raidlib;

std::optional<std::uint32_t> subsystemNumber(std::uint16_t index, std::int32_t& lastStatus) {
  controller_query::Record query;
  query.set<controller_query::First>(0);
  query.set<controller_query::Second>(1);
  query.set<controller_query::Kind>(controller_query::kInformation);
  controller_info::Record info;
  lastStatus = i2_getControllerInfo(index, 0, 0, query.data(), info.data(), controller_info::kSize);
  if (lastStatus != 0) return std::nullopt;

  std::uint32_t number = info.get<controller_info::DeviceId>();
  std::uint16_t subsystemId = info.get<controller_info::SubsystemId>();
  if (number == 0x8350 && subsystemId == 0x336)
    number = 0x8300;
  else if (number == 0xF350 && subsystemId == 0x336)
    number = 0xF300;

  driver_info::Record driver;
  lastStatus = i2_getDriverInfo(index, 0, 0, driver.data());
  // The variant is added after the device id has been mapped: 0x8350 with subsystem id 0x336 and
  // variant 12 gives 0x8300 + 12 = 0x830C.
  if (lastStatus == 0) {
    std::uint32_t variant = driver.get<driver_info::Variant>();
    if (variant > 0 && variant < 10000) number += variant;
  }
  return number;
}

}  // namespace bridge
