// Controller information, settings, switches and the event log.
#include <algorithm>
#include <cstring>

#include "raidlib/records.h"
#include "vormex/forward.h"
#include "vormex/library.h"
#include "vormex/settings_record.h"

using namespace raidlib;
using namespace vx;

namespace {

// Answers the management calls on a controller's information, settings, buzzer, transfer speed and
// event log, and on the machine-wide port values and ignored events. Each exported function passes
// serve its call id, its plain arguments, the caller's buffers with their sizes and a flag that is
// true where the body writes to them, and a body to run on the Machine. A body finds its
// controller if it needs one, checks the buffer size, and only then copies between the Machine and
// the buffer at the offsets of the record layouts. The i2_get bodies only read the Machine, in
// line with CallScope::kChanging, which counts them as queries.
void writeVersion(MutableByteView out, std::size_t offset, const Version& v) {
  // Each part takes one 32-bit word, so the four parts fill the 16 bytes from `offset` on.
  for (std::size_t i = 0; i < 4; ++i) out.put<std::uint32_t>(offset + 4 * i, v[i]);
}

// Copies `text` into a text field, cut at the field's end: a text that fills
// the field has no terminating NUL, as the controller firmware stores it.
void writeText(MutableByteView out, std::size_t offset, std::size_t width, const std::string& text) {
  out.putText(offset, width, std::string_view(text).substr(0, width), false);
}

// The size is checked here and not in i2_getControllerInfo, because the record that has to fit
// depends on the kind of query. A larger buffer is accepted. Only the fields named below are set;
// this function does not clear the bytes between them. The rates and switches come from the same
// ControllerSettings that i2_setControllerSettings replaces, so a change made there shows here
// too.
i2_status writeInformation(const Controller& c, MutableByteView out) {
  if (out.size() < controller_info::kSize) return status::kBufferTooSmall;
  const ControllerSettings& s = c.settings;
  putField<controller_info::SlotNumber>(out, c.slot);
  putField<controller_info::DeviceId>(out, c.deviceId);
  putField<controller_info::SubsystemId>(out, c.subsystemId);
  // The serial number field keeps room for its terminator.
  out.putText(controller_info::SerialNumber::offset, controller_info::SerialNumber::width,
              std::string_view(c.serialNumber).substr(0, controller_info::SerialNumber::width - 1), true);
  writeVersion(out, controller_info::BiosVersion::offset, c.biosVersion);
  putField<controller_info::RebuildRate>(out, s.rebuildRate);
  putField<controller_info::SynchronizationRate>(out, s.synchronizationRate);
  putField<controller_info::MediaPatrolRate>(out, s.mediaPatrolRate);
  // Online expansion runs at the migration rate: both are one setting.
  putField<controller_info::OnlineExpansionRate>(out, s.migrationRate);
  putField<controller_info::InitializationRate>(out, s.initializationRate);
  putField<controller_info::MigrationRate>(out, s.migrationRate);
  putField<controller_info::AutoRebuildEnabled>(out, s.autoRebuild ? 1 : 0);
  putField<controller_info::MediaPatrolEnabled>(out, s.mediaPatrol ? 1 : 0);
  putField<controller_info::SmartEnabled>(out, s.smart ? 1 : 0);
  putField<controller_info::SmartCheckPollInterval>(out, s.smartCheckPollInterval);
  putField<controller_info::EnclosurePollInterval>(out, s.enclosurePollInterval);
  putField<controller_info::MemoryType>(out, c.memoryType);
  putField<controller_info::MemoryEccType>(out, c.memoryEccType);
  putField<controller_info::MemorySpeed>(out, c.memorySpeed);
  putField<controller_info::MemorySize>(out, c.memorySize);
  putField<controller_info::MaxLogicalDrives>(out, c.maxLogicalDrives);
  putField<controller_info::MaxPhysicalDrives>(out, c.maxPhysicalDrives);
  putField<controller_info::EnclosureSlots>(out, c.enclosureSlots);
  putField<controller_info::MaxExtentsPerDisk>(out, c.maxExtentsPerDisk);
  putField<controller_info::PortCount>(out, c.portCount);
  return status::kOk;
}

// Works as writeInformation does, but measures the buffer against the smaller matter of the
// firmware record's own size; nothing is written when it does not fit.
i2_status writeFirmware(const Controller& c, MutableByteView out) {
  if (out.size() < firmware_info::kSize) return status::kBufferTooSmall;
  writeVersion(out, firmware_info::Version::offset, c.firmwareVersion);
  return status::kOk;
}

// Port values are machine-wide, one 32-bit word per port number.
i2_status getPortValue(Fn fn, std::array<std::uint32_t, 256> Machine::*values, uint8_t port, uint32_t* value,
                       uint32_t size) {
  // `values` is a pointer to a member of Machine, which lets one body serve both port tables. The
  // port is an 8-bit number and a table has 256 entries, so every port from 0 to 255 has its own
  // and the index needs no check. No controller takes part, hence the -1 in its place.
  return serve(fn, -1, port, {port, size}, {{value, size, true}}, [&](Machine& m) {
    // Must come before the access, which takes four bytes. A larger buffer is fine; only its first
    // word is used.
    if (size < 4) return status::kBufferTooSmall;
    MutableByteView(value, size).put<std::uint32_t>(0, (m.*values)[port]);
    return status::kOk;
  });
}

i2_status setPortValue(Fn fn, std::array<std::uint32_t, 256> Machine::*values, uint8_t port, uint32_t* value,
                       uint32_t size) {
  // The counterpart of getPortValue. The value arrives through a pointer although it is input, so
  // the buffer is flagged false, as one that the body only reads.
  return serve(fn, -1, port, {port, size}, {{value, size, false}}, [&](Machine& m) {
    if (size < 4) return status::kBufferTooSmall;
    (m.*values)[port] = ByteView(value, size).u32(0);
    return status::kOk;
  });
}

i2_status switchBuzzer(Fn fn, uint16_t ctrl, uint16_t z16, uint32_t z32, bool on) {
  return serve(fn, ctrl, -1, {ctrl, z16, z32}, {}, onController(ctrl, [&](Controller& c) {
                 c.buzzer = on;
                 return status::kOk;
               }));
}

// Derives the severity from the lowest three bits of the event id. Bits 1 and 2 together give 2,
// otherwise bits 0 and 1 together give 1, and the rest give 0: id 6 gives 2, id 3 gives 1, id 5
// gives 0. The order of the tests matters for ids such as 7, which match both and must come out as
// 2.
std::uint8_t eventSeverity(std::uint32_t id) {
  if ((id & 6) == 6) return 2;
  if ((id & 3) == 3) return 1;
  return 0;
}

}  // namespace

extern "C" i2_status VORMEX_CALL i2_getControllerInfo(uint16_t ctrl, uint16_t z16, uint32_t z32, void* query,
                                                      void* record, uint32_t size) {
  VX_FORWARD(i2_getControllerInfo, ctrl, z16, z32, query, record, size);
  return serve(Fn::i2_getControllerInfo, ctrl, -1, {ctrl, z16, z32, size},
               {{query, controller_query::kSize, false}, {record, size, true}}, onController(ctrl, [&](Controller& c) {
                 ByteView q(query, controller_query::kSize);
                 switch (getField<controller_query::Kind>(q)) {
                   case controller_query::kInformation:
                     return writeInformation(c, MutableByteView(record, size));
                   case controller_query::kFirmware:
                     return writeFirmware(c, MutableByteView(record, size));
                   default:
                     return status::kBadArgument;
                 }
               }));
}

extern "C" i2_status VORMEX_CALL i2_getDriverInfo(uint16_t ctrl, uint16_t z16, uint32_t z32, void* record) {
  VX_FORWARD(i2_getDriverInfo, ctrl, z16, z32, record);
  return serve(Fn::i2_getDriverInfo, ctrl, -1, {ctrl, z16, z32}, {{record, driver_info::kSize, true}},
               onController(ctrl, [&](Controller& c) {
                 writeVersion(MutableByteView(record, driver_info::kSize), driver_info::Version::offset,
                              c.driverVersion);
                 return status::kOk;
               }));
}

extern "C" i2_status VORMEX_CALL i2_getControllerSettings(uint16_t ctrl, uint16_t z16, uint32_t z32, void* query,
                                                          void* record, uint32_t size) {
  VX_FORWARD(i2_getControllerSettings, ctrl, z16, z32, query, record, size);
  return serve(Fn::i2_getControllerSettings, ctrl, -1, {ctrl, z16, z32, size},
               {{query, controller_query::kSize, false}, {record, size, true}}, onController(ctrl, [&](Controller& c) {
                 if (size < controller_settings::kSize) return status::kBufferTooSmall;
                 writeSettingsRecord(c.settings, MutableByteView(record, size));
                 return status::kOk;
               }));
}

extern "C" i2_status VORMEX_CALL i2_setControllerSettings(uint16_t ctrl, uint16_t z16, uint32_t z32, void* query,
                                                          void* record, uint32_t size) {
  VX_FORWARD(i2_setControllerSettings, ctrl, z16, z32, query, record, size);
  return serve(Fn::i2_setControllerSettings, ctrl, -1, {ctrl, z16, z32, size},
               {{query, controller_query::kSize, false}, {record, size, false}}, onController(ctrl, [&](Controller& c) {
                 if (size < controller_settings::kSize) return status::kBufferTooSmall;
                 readSettingsRecord(ByteView(record, size), c.settings);
                 return status::kOk;
               }));
}

extern "C" i2_status VORMEX_CALL i2_getBuzzerStatus(uint16_t ctrl, uint16_t z16, uint32_t z32, uint8_t* flag,
                                                    uint32_t size) {
  VX_FORWARD(i2_getBuzzerStatus, ctrl, z16, z32, flag, size);
  return serve(Fn::i2_getBuzzerStatus, ctrl, -1, {ctrl, z16, z32, size}, {{flag, size, true}},
               onController(ctrl, [&](Controller& c) {
                 if (size < 1) return status::kBufferTooSmall;
                 *flag = c.buzzer ? 1 : 0;
                 return status::kOk;
               }));
}

extern "C" i2_status VORMEX_CALL i2_turnOnBuzzer(uint16_t ctrl, uint16_t z16, uint32_t z32) {
  VX_FORWARD(i2_turnOnBuzzer, ctrl, z16, z32);
  return switchBuzzer(Fn::i2_turnOnBuzzer, ctrl, z16, z32, true);
}

extern "C" i2_status VORMEX_CALL i2_turnOffBuzzer(uint16_t ctrl, uint16_t z16, uint32_t z32) {
  VX_FORWARD(i2_turnOffBuzzer, ctrl, z16, z32);
  return switchBuzzer(Fn::i2_turnOffBuzzer, ctrl, z16, z32, false);
}

extern "C" i2_status VORMEX_CALL i2_getIgnoreEventList(uint32_t* list, uint32_t size) {
  VX_FORWARD(i2_getIgnoreEventList, list, size);
  return serve(Fn::i2_getIgnoreEventList, -1, -1, {size}, {{list, size, true}}, [&](Machine& m) {
    MutableByteView out(list, size);
    std::size_t room = size / 4;
    std::size_t n = std::min(room, m.ignoredEvents.size());
    for (std::size_t i = 0; i < n; ++i) out.put<std::uint32_t>(4 * i, m.ignoredEvents[i]);
    if (n < room) out.put<std::uint32_t>(4 * n, 0);  // the list ends at the first 0
    return status::kOk;
  });
}

extern "C" i2_status VORMEX_CALL i2_addIgnoreEvent(uint32_t eventId) {
  VX_FORWARD(i2_addIgnoreEvent, eventId);
  return serve(Fn::i2_addIgnoreEvent, -1, -1, {eventId}, {}, [&](Machine& m) {
    if (eventId == 0) return status::kBadArgument;  // 0 ends the list
    auto& ids = m.ignoredEvents;
    if (std::find(ids.begin(), ids.end(), eventId) != ids.end()) return status::kOk;
    if (ids.size() >= ignore_events::kEntries) return status::kBusy;
    ids.push_back(eventId);
    return status::kOk;
  });
}

extern "C" i2_status VORMEX_CALL i2_removeIgnoreEvent(uint32_t eventId) {
  VX_FORWARD(i2_removeIgnoreEvent, eventId);
  return serve(Fn::i2_removeIgnoreEvent, -1, -1, {eventId}, {}, [&](Machine& m) {
    auto& ids = m.ignoredEvents;
    auto it = std::find(ids.begin(), ids.end(), eventId);
    if (it == ids.end()) return status::kNoObject;
    ids.erase(it);
    return status::kOk;
  });
}

extern "C" i2_status VORMEX_CALL i2_getPortALPE(uint8_t port, uint32_t* value, uint32_t size) {
  VX_FORWARD(i2_getPortALPE, port, value, size);
  return getPortValue(Fn::i2_getPortALPE, &Machine::portAlpe, port, value, size);
}
extern "C" i2_status VORMEX_CALL i2_setPortALPE(uint8_t port, uint32_t* value, uint32_t size) {
  VX_FORWARD(i2_setPortALPE, port, value, size);
  return setPortValue(Fn::i2_setPortALPE, &Machine::portAlpe, port, value, size);
}
extern "C" i2_status VORMEX_CALL i2_getPortHotPlug(uint8_t port, uint32_t* value, uint32_t size) {
  VX_FORWARD(i2_getPortHotPlug, port, value, size);
  return getPortValue(Fn::i2_getPortHotPlug, &Machine::portHotPlug, port, value, size);
}
extern "C" i2_status VORMEX_CALL i2_setPortHotPlug(uint8_t port, uint32_t* value, uint32_t size) {
  VX_FORWARD(i2_setPortHotPlug, port, value, size);
  return setPortValue(Fn::i2_setPortHotPlug, &Machine::portHotPlug, port, value, size);
}

extern "C" i2_status VORMEX_CALL i2_getDataTransferSpeedTX(uint16_t ctrl, uint16_t z16, uint32_t z32,
                                                           uint32_t* value, uint32_t size) {
  VX_FORWARD(i2_getDataTransferSpeedTX, ctrl, z16, z32, value, size);
  return serve(Fn::i2_getDataTransferSpeedTX, ctrl, -1, {ctrl, z16, z32, size}, {{value, size, true}},
               onController(ctrl, [&](Controller& c) {
                 if (size < 4) return status::kBufferTooSmall;
                 MutableByteView(value, size).put<std::uint32_t>(0, c.transferSpeedTX);
                 return status::kOk;
               }));
}

extern "C" i2_status VORMEX_CALL i2_setDataTransferSpeedTX(uint16_t ctrl, uint16_t z16, uint32_t z32,
                                                           uint32_t* value, uint32_t size) {
  VX_FORWARD(i2_setDataTransferSpeedTX, ctrl, z16, z32, value, size);
  return serve(Fn::i2_setDataTransferSpeedTX, ctrl, -1, {ctrl, z16, z32, size}, {{value, size, false}},
               onController(ctrl, [&](Controller& c) {
                 if (size < 4) return status::kBufferTooSmall;
                 c.transferSpeedTX = ByteView(value, size).u32(0);
                 return status::kOk;
               }));
}

// The event log: the pair's first word selects the events (all of them, or
// those from that position in the log on), the second receives the number
// of records written. A log longer than the buffer answers its most recent
// events, oldest first.
extern "C" i2_status VORMEX_CALL i2_getHBAEvents(uint16_t ctrl, uint16_t z16, uint32_t z32, uint32_t* pair,
                                                 void* buffer, uint32_t size) {
  VX_FORWARD(i2_getHBAEvents, ctrl, z16, z32, pair, buffer, size);
  return serve(Fn::i2_getHBAEvents, ctrl, -1, {ctrl, z16, z32, size}, {{pair, 8, true}, {buffer, size, true}},
               onController(ctrl, [&](Controller& c) {
                 if (pair == nullptr) return status::kBadArgument;
                 if (size < event_log::kHeaderSize) return status::kBufferTooSmall;
                 MutableByteView words(pair, 8);
                 std::uint32_t first = words.u32(0);
                 std::size_t room = (size - event_log::kHeaderSize) / event_log::kRecordSize;
                 const auto& events = c.events;
                 std::size_t begin = first == event_log::kAllEvents ? 0 : std::min<std::size_t>(first, events.size());
                 std::size_t n = std::min(room, events.size() - begin);
                 if (first == event_log::kAllEvents) begin = events.size() - n;
                 MutableByteView out(buffer, size);
                 for (std::size_t k = 0; k < n; ++k) {
                   const Event& e = events[begin + k];
                   MutableByteView r = out.sub(event_log::kHeaderSize + k * event_log::kRecordSize,
                                               event_log::kRecordSize);
                   r.zero();
                   putField<event_record::Time>(r, e.time);
                   putField<event_record::Id>(r, e.id);
                   for (std::size_t i = 0; i < event_record::Parameters::count; ++i)
                     r.put<std::uint32_t>(event_record::Parameters::offset + event_record::Parameters::entrySize * i, e.parameters[i]);
                   putField<event_record::Severity>(r, eventSeverity(e.id));
                   writeText(r, event_record::Info::offset, event_record::Info::width, e.info);
                   writeText(r, event_record::ArrayName::offset, event_record::ArrayName::width, e.arrayName);
                 }
                 words.put<std::uint32_t>(4, static_cast<std::uint32_t>(n));
                 return status::kOk;
               }));
}
