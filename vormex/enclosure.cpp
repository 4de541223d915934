// Enclosures and the battery backup unit.
#include "raidlib/records.h"
#include "vormex/library.h"

using namespace raidlib;
using namespace vx;

extern "C" i2_status VORMEX_CALL i2_getBatteryInfo(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                   void* record, uint32_t size) {
  return serve(Fn::i2_getBatteryInfo, ctrl, -1, {ctrl, z16, z32, size},
               {{target, enclosure_target::kSize, false}, {record, size, true}}, [&](Machine& m) {
                 Controller* c = m.controller(ctrl);
                 if (c == nullptr) return status::kNoController;
                 if (size < battery_info::kSize) return status::kBufferTooSmall;
                 const Battery& b = c->battery;
                 MutableByteView out(record, size);
                 putField<battery_info::Temperature>(out, b.temperature);
                 putField<battery_info::Capacity>(out, b.capacity);
                 putField<battery_info::Voltage>(out, b.voltage);
                 putField<battery_info::PresenceState>(
                     out, static_cast<std::uint8_t>((b.present ? battery_info::kPresent : 0) | (b.state & 0x7F)));
                 return status::kOk;
               });
}

extern "C" i2_status VORMEX_CALL i2_getEnclosureInfo(uint16_t, uint16_t, uint32_t, void*, void*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getEnclosureInfo); }
extern "C" i2_status VORMEX_CALL i2_getEnclosureStatus(uint16_t, uint16_t, uint32_t, void*, void*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getEnclosureStatus); }
