// Battery.apiGetAttribute end to end over the replacement library, and the
// attribute-request loop's shared rules, which the battery exercises first.
#include <cstring>

#include "jni_fixture.h"
#include "logical_support.h"

using namespace rt;

namespace {

// Drives the native method as Java would, with a real table object, while the replacement library
// supplies the battery record or an injected failure.
class BatteryTest : public JniTest {
 protected:
  jint get(const char* controller, const Table& t) {
    return call([&] { return Java_com_kelvora_raid_Battery_apiGetAttribute(env_, cls_, nullptr, js(controller), t.obj()); });
  }
  // Makes the battery record (112 bytes) say exactly this: temperature
  // u16 at 0x64, capacity u16 at 0x68, voltage u16 at 0x6A, presence and
  // state u8 at 0x6E.
  void answer(std::uint16_t temperature, std::uint16_t voltage, std::uint16_t capacity, std::uint8_t presence) {
    ldt::Bytes r(0x70);
    // The parameters run temperature, voltage, capacity, but the record stores capacity ahead of
    // voltage.
    r.u16(0x64, temperature).u16(0x68, capacity).u16(0x6A, voltage).u8(0x6E, presence);
    r.answer("i2_getBatteryInfo");
  }
};

// Temperature is in tenths of a kelvin: 2981 less 2731 is 250, shown as 25.00. Voltage and
// capacity are thousandths with two decimals: 5 gives 0.01 yet 65535 gives 65.53, so neither plain
// truncation nor integer half-up rounding would pass. The presence byte splits into its top bit,
// the battery's existence, and the low seven bits, its state: 0x83 gives 1 and 3.
TEST_F(BatteryTest, ScalesRecordFieldsToDisplayUnits) {
  struct Case {
    std::uint16_t temperature, voltage, capacity;
    std::uint8_t presence;
    const char *exist, *state, *celsius, *volts, *capacityText;
  } cases[] = {
      {2731 + 250, 500, 1850, 0x83, "1", "3", "25.00", "0.50", "1.85"},
      {2731, 0, 0, 0x05, "0", "5", "0.00", "0.00", "0.00"},
      {2731 - 31, 65535, 65535, 0xFF, "1", "127", "-3.10", "65.53", "65.53"},
      {0, 1, 5, 0x80, "1", "0", "-273.10", "0.00", "0.01"},
  };
  for (const Case& c : cases) {
    answer(c.temperature, c.voltage, c.capacity, c.presence);
    Table t{"batteryExist", "batteryState", "batteryTemperature", "batteryVoltage", "remainingCapacity"};
    EXPECT_EQ(get("0", t), 0);
    EXPECT_EQ(t.at("batteryExist"), c.exist);
    EXPECT_EQ(t.at("batteryState"), c.state);
    EXPECT_EQ(t.at("batteryTemperature"), c.celsius) << "raw " << c.temperature;
    EXPECT_EQ(t.at("batteryVoltage"), c.volts);
    EXPECT_EQ(t.at("remainingCapacity"), c.capacityText);
  }
}

TEST_F(BatteryTest, ReadsTheBuiltInMachinesBatteries) {
  Table t{"batteryExist", "batteryTemperature", "batteryVoltage"};
  EXPECT_EQ(get("0", t), 0);
  EXPECT_TRUE(hasValues(t, {{"batteryExist", "1"}, {"batteryTemperature", "30.00"}, {"batteryVoltage", "4.11"}}));
  Table absent{"batteryExist"};
  // A controller without a battery is still a successful read; only the existence value tells the
  // difference.
  EXPECT_EQ(get("2", absent), 0);
  EXPECT_EQ(absent.at("batteryExist"), "0");

  // The call names controller 0 with a zero target record.
  auto args = lastArgs("i2_getBatteryInfo");
  ASSERT_EQ(args.size(), 4u);
  // The latest recorded call is the one for controller 2, made for the absent battery.
  EXPECT_EQ(args[0], 2u);
  EXPECT_EQ(args[3], 0x70u);
  EXPECT_EQ(lastBuffer("i2_getBatteryInfo", 0), std::vector<std::uint8_t>(4, 0));
}

// The library's own status, 0x77 here, is replaced by 17, and the "?" placeholder shows that no
// value was put before the read succeeded.
TEST_F(BatteryTest, UnreadableBatteryGives17AndLeavesTableUntouched) {
  vx_test_fail("i2_getBatteryInfo", 0x77, -1, -1);
  Table t{"batteryExist"};
  EXPECT_EQ(get("0", t), 17);
  EXPECT_EQ(t.at("batteryExist"), "?");
  // A controller index beyond the machine is refused by the library too.
  vx_test_clear_failures();
  EXPECT_EQ(get("9", t), 17);
}

// The record is read before the keys are walked, so even a request for nothing reports a missing
// controller with 17.
TEST_F(BatteryTest, EmptyTableStillReadsTheLibrary) {
  Table t;
  EXPECT_EQ(get("0", t), 0);
  EXPECT_EQ(vx_test_call_count("i2_getBatteryInfo"), 1);
  EXPECT_EQ(t.size(), 0);
  EXPECT_EQ(get("7", t), 17);
}

TEST_F(BatteryTest, KeysMatchIgnoringCaseAndKeepTheCallersSpelling) {
  Table t{"BATTERYSTATE", "batteryexist"};
  EXPECT_EQ(get("1", t), 0);
  EXPECT_EQ(t.at("BATTERYSTATE"), "2");
  EXPECT_EQ(t.at("batteryexist"), "1");
  // A size of 2 proves that the answers replaced the caller's entries instead of adding ones under
  // the canonical spelling.
  EXPECT_EQ(t.size(), 2);
}

// An unknown key does not stop the loop: the known key beside it is still answered, and only the
// result tells the caller.
TEST_F(BatteryTest, UnknownKeyGetsZeroAndResult256) {
  Table t{"batteryState", "batteryColour"};
  EXPECT_EQ(get("1", t), 256);
  EXPECT_EQ(t.at("batteryState"), "2");
  EXPECT_EQ(t.at("batteryColour"), "0");
}

TEST_F(BatteryTest, ControllerIndexConvertsAsDecimalText) {
  // Blanks, signs, trailing text and 16-bit wrap-around all follow the
  // decimal conversion; "65537" names controller 1.
  for (const char* index : {" 1", "+1", "1abc", "65537", "0001"}) {
    // State 2 belongs to controller 1 of the built-in machine, so the value shows which controller
    // was reached; 65537 less 65536 is 1.
    Table t{"batteryState"};
    EXPECT_EQ(get(index, t), 0) << index;
    EXPECT_EQ(t.at("batteryState"), "2") << index;
  }
}

// Most arguments are null on purpose: these methods must answer without converting them. The one
// table passed, to the enclosure call, must keep its placeholder.
TEST_F(BatteryTest, StubsAnswerZero) {
  Table t{"batteryState"};
  EXPECT_EQ(Java_com_kelvora_raid_Battery_apiSetAttribute(env_, cls_, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Java_com_kelvora_raid_Battery_apiAction(env_, cls_, nullptr, js("0"), js("x"), nullptr), 0);
  EXPECT_EQ(Java_com_kelvora_raid_Enclosure_apiSetAttribute(env_, cls_, nullptr, nullptr, nullptr, t.obj()), 0);
  EXPECT_EQ(Java_com_kelvora_raid_Enclosure_apiAction(env_, cls_, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Java_com_kelvora_raid_Enclosure_apiDiscover(env_, cls_, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Java_com_kelvora_raid_Subsystem_apiSetAttribute(env_, cls_, nullptr, nullptr), 0);
  EXPECT_EQ(Java_com_kelvora_raid_Subsystem_apiAction(env_, cls_, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Java_com_kelvora_raid_LogicalDrive_apiDiscover(env_, cls_, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Java_com_kelvora_raid_Extend_apiSetAttribute(env_, cls_, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(t.at("batteryState"), "?");
}

}  // namespace
