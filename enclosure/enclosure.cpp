// Enclosure: drive enclosures behind a controller (read-only).
//
// The information record counts the enclosure's fans, sensors and carriers;
// the status record ends in a table of six sensor entries, each a kind and
// a reading. A sensor key names a kind and an ordinal: the n-th entry of
// that kind, counting from 0, is the sensor.
#include "bridge/arguments.h"
#include "bridge/attributes.h"
#include "bridge/decimal.h"
#include "bridge/natives.h"
#include "bridge/typed_reads.h"
#include "raidlib/records.h"
#include "raidlib/snapshots.h"
#include "raidlib/vormex.h"

using namespace bridge;
using namespace raidlib;

namespace {

namespace es = enclosure_status;

struct EnclosureKeys {
  enclosure_info::Record info;
  es::Record status;
};

using SensorEntry = EntryView<es::Sensors::entrySize>;

// The entry of the `ordinal`-th sensor of `kind`, or an invalid one.
SensorEntry findSensor(const es::Record& status, std::uint8_t kind, int ordinal) {
  int seen = 0;
  for (std::size_t i = 0; i < es::Sensors::count; ++i) {
    SensorEntry entry = status.entry<es::Sensors>(i);
    if (entry.get<es::SensorKind>() != kind) continue;
    if (seen++ == ordinal) return entry;
  }
  return {};
}

constexpr int sensorArg(std::uint8_t kind, int ordinal) { return kind * 16 + ordinal; }

// Fans and temperatures read as signed numbers; an absent sensor leaves
// the value empty without changing the result.
Outcome sensor(EnclosureKeys& e, int arg, ValueText& v) {
  SensorEntry entry = findSensor(e.status, static_cast<std::uint8_t>(arg / 16), arg % 16);
  if (entry) v.clear().dec(static_cast<std::int32_t>(entry.get<es::SensorReading>()));
  return Outcome::keep();
}

// Supply voltages are unsigned millivolts, shown in volts.
Outcome voltage(EnclosureKeys& e, int kind, ValueText& v) {
  SensorEntry entry = findSensor(e.status, static_cast<std::uint8_t>(kind), 0);
  if (entry) v.clear().fixed2(static_cast<double>(entry.get<es::SensorReading>()) * 0.001);
  return Outcome::keep();
}

// A count or code of the information record.
template <class F>
Outcome infoByte(EnclosureKeys& e, int, ValueText& v) {
  v.clear().dec(e.info.get<F>());
  return Outcome::keep();
}

namespace ei = enclosure_info;

constexpr KeyRow<EnclosureKeys> kEnclosureKeys[] = {
    {"fanSpeed", sensor, sensorArg(es::kFan, 0)},
    {"fanSpeed0", sensor, sensorArg(es::kFan, 0)},
    {"fanSpeed1", sensor, sensorArg(es::kFan, 1)},
    {"fanSpeed2", sensor, sensorArg(es::kFan, 2)},
    {"temperature", sensor, sensorArg(es::kTemperature, 0)},
    {"temperature0", sensor, sensorArg(es::kTemperature, 0)},
    {"temperature1", sensor, sensorArg(es::kTemperature, 1)},
    {"temperature2", sensor, sensorArg(es::kTemperature, 2)},
    {"voltage3", voltage, es::kVoltage3},
    {"voltage5", voltage, es::kVoltage5},
    {"voltage12", voltage, es::kVoltage12},
    {"enclosureType", infoByte<ei::TypeCode>},
    {"numberOfFan", infoByte<ei::FanCount>},
    {"numberOfTemperature", infoByte<ei::TemperatureCount>},
    {"numberOfVoltage", infoByte<ei::VoltageCount>},
    {"numberOfCarrier", infoByte<ei::CarrierCount>},
};

enclosure_target::Record enclosureTarget(std::int32_t number) {
  enclosure_target::Record target;
  target.set<enclosure_target::Number>(low8(number));
  target.set<enclosure_target::One>(1);
  return target;
}

}  // namespace

RAID_NATIVE(jint, Enclosure, apiGetAttribute)(JNIEnv* env, jclass, jstring, jstring controller, jstring enclosure,
                                              jobject table) {
  Arguments in(env);
  std::uint16_t c = in.controller(controller);
  std::uint8_t number = in.index8(enclosure, "enclosure");
  in.object(table, "attributes");
  if (in.failed()) return kJavaException;

  enclosure_target::Record target = enclosureTarget(number);
  EnclosureKeys e;
  if (i2_getEnclosureInfo(c, 0, 0, target.data(), e.info.data(), enclosure_info::kSize) != 0)
    return kEnclosureUnreadable;
  if (i2_getEnclosureStatus(c, 0, 0, target.data(), e.status.data(), es::kSize) != 0) return kEnclosureUnreadable;

  AttributeTable keys(env);
  if (!keys.open(table, false, controller)) return kJavaException;
  return answerKeys(keys, kEnclosureKeys, e, {"", UnknownKey::kPutDefault});
}

RAID_NATIVE(jint, Enclosure, apiSetAttribute)(JNIEnv*, jclass, jstring, jstring, jstring, jobject) { return kOk; }
RAID_NATIVE(jint, Enclosure, apiAction)(JNIEnv*, jclass, jstring, jstring, jstring, jstring, jstring) { return kOk; }
RAID_NATIVE(jint, Enclosure, apiDiscover)(JNIEnv*, jclass, jstring, jstring, jstring, jobject) { return kOk; }

// The typed read: the information and status records with their statuses;
// the status is not read when the information read failed.
void bridge::typed::enclosure(std::uint16_t c, std::int32_t number, std::uint8_t* buffer) {
  namespace en = enclosure_snapshot;
  MutableByteView out(buffer, en::kSize);
  out.zero();
  enclosure_target::Record target = enclosureTarget(number);
  i2_status status = i2_getEnclosureInfo(c, 0, 0, target.data(), buffer + en::Info::offset, enclosure_info::kSize);
  out.put<std::int32_t>(en::Info::status, status);
  if (status == 0)
    out.put<std::int32_t>(en::Status::status, i2_getEnclosureStatus(c, 0, 0, target.data(),
                                                                     buffer + en::Status::offset, es::kSize));
}

RAID_NATIVE(jbyteArray, internal_NativeReads, enclosure)(JNIEnv* env, jclass, jint controller, jint enclosure) {
  std::uint8_t buffer[enclosure_snapshot::kSize];
  typed::enclosure(low16(controller), enclosure, buffer);
  return newByteArray(env, buffer, sizeof buffer);
}
