// Battery: the battery backup unit of a controller (read-only).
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

// Answers Java's attribute queries about a battery from one record, read from the library once per
// call. The key table pairs each attribute name with a function that turns a field of that record
// into text. A second entry point skips the text and hands back the raw record together with the
// status of its read.
struct BatteryKeys {
  battery_info::Record info;
};

std::uint8_t presenceState(const BatteryKeys& b) { return b.info.get<battery_info::PresenceState>(); }

Outcome exist(BatteryKeys& b, int, ValueText& v) {
  v.assign((presenceState(b) & battery_info::kPresent) ? "1" : "0");
  return Outcome::keep();
}
Outcome state(BatteryKeys& b, int, ValueText& v) {
  // The top bit is masked off, so a byte of 0x83 is shown as 3.
  v.clear().dec(presenceState(b) & 0x7F);
  return Outcome::keep();
}
// The subtraction is done signed so that readings below 2731 come out negative: 2981 gives 25
// degrees, 2631 gives -10.
Outcome temperature(BatteryKeys& b, int, ValueText& v) {
  // Tenths of a kelvin, shown in degrees Celsius.
  std::int32_t tenths = static_cast<std::int32_t>(b.info.get<battery_info::Temperature>()) - 2731;
  v.clear().fixed2(tenths * 0.1);
  return Outcome::keep();
}
// A raw reading of 3700 is shown as 3.7.
Outcome voltage(BatteryKeys& b, int, ValueText& v) {
  v.clear().fixed2(b.info.get<battery_info::Voltage>() * 0.001);
  return Outcome::keep();
}
Outcome capacity(BatteryKeys& b, int, ValueText& v) {
  v.clear().fixed2(b.info.value<battery_info::Capacity>());
  return Outcome::keep();
}

constexpr KeyRow<BatteryKeys> kBatteryKeys[] = {
    {"batteryExist", exist},       {"batteryState", state},         {"batteryTemperature", temperature},
    {"batteryVoltage", voltage},   {"remainingCapacity", capacity},
};

}  // namespace

RAID_NATIVE(jint, Battery, apiGetAttribute)(JNIEnv* env, jclass, jstring, jstring controller, jobject table) {
  Arguments in(env);
  std::uint16_t index = in.controller(controller);
  in.object(table, "attributes");
  if (in.failed()) return kJavaException;

  BatteryKeys battery;
  enclosure_target::Record target;
  // The record is read before the table is opened, so a failed read returns its code with the
  // caller's attributes untouched.
  if (i2_getBatteryInfo(index, 0, 0, target.data(), battery.info.data(), battery_info::kSize) != 0)
    return kBatteryUnreadable;

  AttributeTable keys(env);
  if (!keys.open(table, false, controller)) return kJavaException;
  return answerKeys(keys, kBatteryKeys, battery, {"0", UnknownKey::kPutDefault});
}

// Accepted without looking at the arguments or calling the library; nothing changes.
RAID_NATIVE(jint, Battery, apiSetAttribute)(JNIEnv*, jclass, jstring, jstring, jobject) { return kOk; }
RAID_NATIVE(jint, Battery, apiAction)(JNIEnv*, jclass, jstring, jstring, jstring, jstring) { return kOk; }

// The typed read: the battery record and the status of its read.
void bridge::typed::battery(std::uint16_t index, std::uint8_t* snapshot) {
  using Info = battery_snapshot::Info;
  MutableByteView out(snapshot, battery_snapshot::kSize);
  // Zeroing comes first because the native method below passes an uninitialised stack buffer, all
  // of which is copied to Java.
  out.zero();
  enclosure_target::Record target;
  std::int32_t status = i2_getBatteryInfo(index, 0, 0, target.data(), snapshot + Info::offset, battery_info::kSize);
  // A failed read is reported only here, so callers must check this status before using the
  // record.
  out.put<std::int32_t>(Info::status, status);
}

RAID_NATIVE(jbyteArray, internal_NativeReads, battery)(JNIEnv* env, jclass, jint controller) {
  std::uint8_t buffer[battery_snapshot::kSize];
  typed::battery(low16(controller), buffer);
  return newByteArray(env, buffer, sizeof buffer);
}
