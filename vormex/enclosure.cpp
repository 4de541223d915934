// Enclosures and the battery backup unit.
#include "raidlib/records.h"
#include "vormex/forward.h"
#include "vormex/library.h"

using namespace raidlib;
using namespace vx;

extern "C" i2_status VORMEX_CALL i2_getBatteryInfo(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                   void* record, uint32_t size) {
  VX_FORWARD(i2_getBatteryInfo, ctrl, z16, z32, target, record, size);
  // -1 stands where the enclosure calls pass an enclosure number: a battery belongs to the
  // controller, and the target takes part only as a buffer.
  return serve(Fn::i2_getBatteryInfo, ctrl, -1, {ctrl, z16, z32, size},
               {{target, enclosure_target::kSize, false}, {record, size, true}}, onController(ctrl, [&](Controller& c) {
                 if (size < battery_info::kSize) return status::kBufferTooSmall;
                 const Battery& b = c.battery;
                 MutableByteView out(record, size);
                 putField<battery_info::Temperature>(out, b.temperature);
                 putField<battery_info::Capacity>(out, b.capacity);
                 putField<battery_info::Voltage>(out, b.voltage);
                 // The mask keeps the state to the low seven bits, so a state of 0x85 adds just
                 // 0x05 and cannot set the top bit. The state is written whether or not a battery
                 // is present.
                 putField<battery_info::PresenceState>(
                     out, static_cast<std::uint8_t>((b.present ? battery_info::kPresent : 0) | (b.state & 0x7F)));
                 return status::kOk;
               }));
}

namespace {

// The enclosure a {number, 1} target names. Numbers below the controller's
// enclosure slots are valid even when no enclosure answers there.
Found<Enclosure> findEnclosure(Machine& m, std::uint16_t ctrl, const void* target) {
  std::uint16_t number = getField<enclosure_target::Number>(ByteView(target, enclosure_target::kSize));
  Found<Enclosure> f = findOn(m, ctrl, number, &Controller::enclosure);
  // With 4 slots, number 3 without an enclosure becomes kOk with a null object, while number 4
  // stays kNoObject. Callers must therefore test the object as well as the status. Reading
  // f.controller here relies on kNoObject meaning that the controller itself was found.
  if (f.status == status::kNoObject && number < f.controller->enclosureSlots) f.status = status::kOk;
  return f;
}

// Evaluated as an argument, before serve() is entered, so it has to cope with a null target
// itself; -1 then means no enclosure is named.
std::int32_t enclosureOf(const void* target) {
  return target ? ByteView(target, enclosure_target::kSize).u16(0) : -1;
}

}  // namespace

// An empty slot answers a record of zeros: type 0 means nothing is there.
extern "C" i2_status VORMEX_CALL i2_getEnclosureInfo(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                     void* record, uint32_t size) {
  VX_FORWARD(i2_getEnclosureInfo, ctrl, z16, z32, target, record, size);
  return serve(Fn::i2_getEnclosureInfo, ctrl, enclosureOf(target), {ctrl, z16, z32, size},
               {{target, enclosure_target::kSize, false}, {record, size, true}}, [&](Machine& m) {
                 auto [c, e, found] = findEnclosure(m, ctrl, target);
                 // The lookup comes before the size check, so a wrong enclosure number is reported
                 // even when the record is also too short.
                 if (found != status::kOk) return found;
                 if (size < enclosure_info::kSize) return status::kBufferTooSmall;
                 MutableByteView out(record, size);
                 // Zeroed before the test for an empty slot, which relies on it for its answer. A
                 // larger record is accepted, but bytes past kSize are not touched here.
                 out.sub(0, enclosure_info::kSize).zero();
                 if (e == nullptr) return status::kOk;
                 putField<enclosure_info::FanCount>(out, e->fans);
                 putField<enclosure_info::CarrierCount>(out, e->carriers);
                 putField<enclosure_info::TemperatureCount>(out, e->temperatureSensors);
                 putField<enclosure_info::VoltageCount>(out, e->voltageSensors);
                 // A present enclosure must not report type 0, which readers take for an empty
                 // slot, so an unset type goes out as 1.
                 putField<enclosure_info::TypeCode>(out, e->type != 0 ? e->type : std::uint8_t{1});
                 return status::kOk;
               });
}

// The sensor table of a present enclosure; an empty slot has none to report.
extern "C" i2_status VORMEX_CALL i2_getEnclosureStatus(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                       void* record, uint32_t size) {
  VX_FORWARD(i2_getEnclosureStatus, ctrl, z16, z32, target, record, size);
  return serve(Fn::i2_getEnclosureStatus, ctrl, enclosureOf(target), {ctrl, z16, z32, size},
               {{target, enclosure_target::kSize, false}, {record, size, true}}, [&](Machine& m) {
                 auto [c, e, found] = findEnclosure(m, ctrl, target);
                 if (found != status::kOk) return found;
                 // findEnclosure() gives kOk for an empty slot, so the missing enclosure has to be
                 // caught here, before e is used.
                 if (e == nullptr) return status::kNoObject;
                 if (size < enclosure_status::kSize) return status::kBufferTooSmall;
                 MutableByteView out(record, size);
                 out.sub(0, enclosure_status::kSize).zero();
                 // Sensors beyond the table's capacity are left out, which keeps the writes inside
                 // the record. With fewer sensors the remaining entries stay zero from the step
                 // above.
                 std::size_t n = e->sensors.size() < enclosure_status::kSensorCount ? e->sensors.size()
                                                                                     : enclosure_status::kSensorCount;
                 for (std::size_t i = 0; i < n; ++i) {
                   // Each entry gets its own view, so the field offsets count from the start of
                   // that sensor and the same two fields serve every i.
                   MutableByteView entry =
                       out.sub(enclosure_status::kSensorsOffset + i * enclosure_status::kSensorSize,
                               enclosure_status::kSensorSize);
                   putField<enclosure_status::SensorKind>(entry, e->sensors[i].kind);
                   putField<enclosure_status::SensorReading>(entry, e->sensors[i].reading);
                 }
                 return status::kOk;
               });
}
