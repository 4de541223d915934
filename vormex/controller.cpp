// Controller information, settings, switches and the event log.
#include <cstring>

#include "raidlib/records.h"
#include "vormex/library.h"

using namespace raidlib;
using namespace vx;

namespace {

void writeVersion(MutableByteView out, std::size_t offset, const Version& v) {
  for (std::size_t i = 0; i < 4; ++i) out.put<std::uint32_t>(offset + 4 * i, v[i]);
}

i2_status writeInformation(const Controller& c, MutableByteView out) {
  if (out.size() < controller_info::kSize) return status::kBufferTooSmall;
  putField<controller_info::SlotNumber>(out, c.slot);
  putField<controller_info::DeviceId>(out, c.deviceId);
  putField<controller_info::SubsystemId>(out, c.subsystemId);
  out.putText(controller_info::SerialNumber::offset, controller_info::SerialNumber::width,
              std::string_view(c.serialNumber).substr(0, controller_info::SerialNumber::width - 1), true);
  return status::kOk;
}

}  // namespace

extern "C" i2_status VORMEX_CALL i2_getControllerInfo(uint16_t ctrl, uint16_t z16, uint32_t z32, void* query,
                                                      void* record, uint32_t size) {
  return serve(Fn::i2_getControllerInfo, ctrl, -1, {ctrl, z16, z32, size},
               {{query, controller_query::kSize, false}, {record, size, true}}, [&](Machine& m) {
                 Controller* c = m.controller(ctrl);
                 if (c == nullptr) return status::kNoController;
                 ByteView q(query, controller_query::kSize);
                 switch (getField<controller_query::Kind>(q)) {
                   case controller_query::kInformation:
                     return writeInformation(*c, MutableByteView(record, size));
                   default:
                     return status::kBadArgument;
                 }
               });
}

extern "C" i2_status VORMEX_CALL i2_getDriverInfo(uint16_t ctrl, uint16_t z16, uint32_t z32, void* record) {
  return serve(Fn::i2_getDriverInfo, ctrl, -1, {ctrl, z16, z32}, {{record, driver_info::kSize, true}},
               [&](Machine& m) {
                 Controller* c = m.controller(ctrl);
                 if (c == nullptr) return status::kNoController;
                 writeVersion(MutableByteView(record, driver_info::kSize), driver_info::Version::offset,
                              c->driverVersion);
                 return status::kOk;
               });
}

extern "C" i2_status VORMEX_CALL i2_getControllerSettings(uint16_t, uint16_t, uint32_t, void*, void*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getControllerSettings); }
extern "C" i2_status VORMEX_CALL i2_setControllerSettings(uint16_t, uint16_t, uint32_t, void*, void*, uint32_t) { return vx::unmodelled(vx::Fn::i2_setControllerSettings); }
extern "C" i2_status VORMEX_CALL i2_getBuzzerStatus(uint16_t, uint16_t, uint32_t, uint8_t*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getBuzzerStatus); }
extern "C" i2_status VORMEX_CALL i2_turnOnBuzzer(uint16_t, uint16_t, uint32_t) { return vx::unmodelled(vx::Fn::i2_turnOnBuzzer); }
extern "C" i2_status VORMEX_CALL i2_turnOffBuzzer(uint16_t, uint16_t, uint32_t) { return vx::unmodelled(vx::Fn::i2_turnOffBuzzer); }
extern "C" i2_status VORMEX_CALL i2_getIgnoreEventList(uint32_t*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getIgnoreEventList); }
extern "C" i2_status VORMEX_CALL i2_addIgnoreEvent(uint32_t) { return vx::unmodelled(vx::Fn::i2_addIgnoreEvent); }
extern "C" i2_status VORMEX_CALL i2_removeIgnoreEvent(uint32_t) { return vx::unmodelled(vx::Fn::i2_removeIgnoreEvent); }
extern "C" i2_status VORMEX_CALL i2_getPortALPE(uint8_t, uint32_t*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getPortALPE); }
extern "C" i2_status VORMEX_CALL i2_setPortALPE(uint8_t, uint32_t*, uint32_t) { return vx::unmodelled(vx::Fn::i2_setPortALPE); }
extern "C" i2_status VORMEX_CALL i2_getPortHotPlug(uint8_t, uint32_t*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getPortHotPlug); }
extern "C" i2_status VORMEX_CALL i2_setPortHotPlug(uint8_t, uint32_t*, uint32_t) { return vx::unmodelled(vx::Fn::i2_setPortHotPlug); }
extern "C" i2_status VORMEX_CALL i2_getDataTransferSpeedTX(uint16_t, uint16_t, uint32_t, uint32_t*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getDataTransferSpeedTX); }
extern "C" i2_status VORMEX_CALL i2_setDataTransferSpeedTX(uint16_t, uint16_t, uint32_t, uint32_t*, uint32_t) { return vx::unmodelled(vx::Fn::i2_setDataTransferSpeedTX); }
extern "C" i2_status VORMEX_CALL i2_getHBAEvents(uint16_t, uint16_t, uint32_t, uint32_t*, void*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getHBAEvents); }
