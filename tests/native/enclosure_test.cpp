// Enclosure.apiGetAttribute: the counts of the information record and the
// sensor search over the status record.
#include "drive_fixture.h"

using namespace rt;
using namespace raidlib;

namespace {

namespace es = enclosure_status;

class EnclosureTest : public JniTest {
 protected:
  jint get(const char* controller, const char* enclosure, const Table& t) {
    return call([&] {
      return Java_com_kelvora_raid_Enclosure_apiGetAttribute(env_, cls_, nullptr, js(controller), js(enclosure),
                                                             t.obj());
    });
  }
  // Makes the status record hold these sensors, entry by entry.
  void sensors(std::initializer_list<std::pair<std::uint8_t, std::int32_t>> entries) {
    es::Record r;
    std::size_t i = 0;
    for (auto [kind, reading] : entries) {
      MutableByteView e = r.view().sub(es::kSensorsOffset + i++ * es::kSensorSize, es::kSensorSize);
      putField<es::SensorKind>(e, kind);
      e.put<std::uint8_t>(1, 0xEE);  // bytes the search does not read
      putField<es::SensorReading>(e, reading);
    }
    answer("i2_getEnclosureStatus", 1, r);
  }
};

TEST_F(EnclosureTest, SensorSearchByKindAndOrdinal) {
  sensors({{5, 40}, {1, 3000}, {5, 42}, {1, 3100}, {0, 0}, {0, 0}});
  Table t{"fanSpeed", "fanSpeed0", "FANSPEED1", "fanSpeed2", "temperature", "temperature0", "temperature1",
          "temperature2", "voltage3", "voltage5", "voltage12"};
  EXPECT_EQ(get("0", "0", t), 0);
  EXPECT_EQ(t.entries().size(), 11u);
  const std::pair<const char*, const char*> expected[] = {
      {"fanSpeed", "3000"},  {"fanSpeed0", "3000"},    {"FANSPEED1", "3100"},    {"fanSpeed2", ""},
      {"temperature", "40"}, {"temperature0", "40"},   {"temperature1", "42"},   {"temperature2", ""},
      {"voltage3", ""},      {"voltage5", ""},         {"voltage12", ""},
  };
  for (auto [key, value] : expected) EXPECT_EQ(t.at(key), value) << key;

  // Readings: fans and temperatures signed, voltages unsigned millivolts
  // in volts; the sixth entry still counts, entries of kind 0 do not.
  sensors({{0, 7}, {4, 12100}, {5, -3}, {2, 3300}, {3, 4995}, {1, -1}});
  Table v{"voltage12", "voltage3", "voltage5", "temperature", "fanSpeed", "temperature1"};
  EXPECT_EQ(get("0", "0", v), 0);
  EXPECT_EQ(v.at("voltage12"), "12.10");
  EXPECT_EQ(v.at("voltage3"), "3.30");
  EXPECT_EQ(v.at("voltage5"), "5.00");  // 4.995 rounds up
  EXPECT_TRUE(hasValues(v, {{"temperature", "-3"}, {"fanSpeed", "-1"}, {"temperature1", ""}}));
  sensors({{4, -1}});
  Table high{"voltage12"};
  EXPECT_EQ(get("0", "0", high), 0);
  EXPECT_EQ(high.at("voltage12"), "4294967.29");
}

TEST_F(EnclosureTest, CountsOfTheInformationRecord) {
  enclosure_info::Record info;
  info.set<enclosure_info::FanCount>(3);
  info.set<enclosure_info::CarrierCount>(16);
  info.set<enclosure_info::TemperatureCount>(2);
  info.set<enclosure_info::VoltageCount>(255);
  info.set<enclosure_info::TypeCode>(7);
  answer("i2_getEnclosureInfo", 1, info);
  Table t{"enclosureType", "numberOfFan", "numberOfTemperature", "numberOfVoltage", "numberOfCarrier", "fanCount"};
  EXPECT_EQ(get("0", "0", t), 256);
  EXPECT_TRUE(hasValues(t, {{"enclosureType", "7"},
                            {"numberOfFan", "3"},
                            {"numberOfTemperature", "2"},
                            {"numberOfVoltage", "255"},
                            {"numberOfCarrier", "16"},
                            {"fanCount", ""}}));
}

TEST_F(EnclosureTest, TheBuiltInMachinesEnclosures) {
  Table t{"numberOfFan", "fanSpeed1", "temperature1", "voltage3", "voltage5", "voltage12", "numberOfCarrier"};
  EXPECT_EQ(get("0", "256", t), 0);
  EXPECT_TRUE(hasValues(t, {{"numberOfFan", "2"},
                            {"fanSpeed1", "3180"},
                            {"temperature1", "41"},
                            {"voltage3", "3.31"},
                            {"voltage5", ""},
                            {"voltage12", "12.08"},
                            {"numberOfCarrier", "12"}}));
  // Both calls get the target {enclosure, 1}; enclosure 256 is enclosure 0.
  for (const char* fn : {"i2_getEnclosureInfo", "i2_getEnclosureStatus"})
    EXPECT_EQ(lastBuffer(fn, 0), (std::vector<std::uint8_t>{0, 0, 1, 0})) << fn;
  EXPECT_EQ(lastArgs("i2_getEnclosureStatus").back(), 0x74u);

  // Controller 1 has enclosure 1 only; slot 0 is empty, slot 2 beyond it.
  Table one{"voltage5"};
  EXPECT_EQ(get("1", "1", one), 0);
  EXPECT_EQ(one.at("voltage5"), "5.02");
  for (const char* slot : {"0", "2"}) {
    Table none{"voltage5"};
    EXPECT_EQ(get("1", slot, none), 11) << slot;
    EXPECT_EQ(none.at("voltage5"), "?") << slot;
  }
}

TEST_F(EnclosureTest, UnreadableEnclosureLeavesTheTableAlone) {
  vx_test_fail("i2_getEnclosureInfo", 0x91, -1, -1);
  Table t{"numberOfFan"};
  EXPECT_EQ(get("0", "0", t), 11);
  // The information record is read first, and its failure has to end the call before the status
  // record is asked for.
  EXPECT_EQ(vx_test_call_count("i2_getEnclosureStatus"), 0);
  vx_test_clear_failures();
  vx_test_fail("i2_getEnclosureStatus", 0x92, -1, -1);
  EXPECT_EQ(get("0", "0", t), 11);
  // By now the information record had been read, yet the count was not put: both reads must
  // succeed before the first put.
  EXPECT_EQ(t.at("numberOfFan"), "?");
  // An empty table does not skip the library: a failing read still gives 11, and a good one gives
  // 0 and adds no keys.
  Table empty;
  EXPECT_EQ(get("0", "0", empty), 11);
  vx_test_clear_failures();
  EXPECT_EQ(get("0", "0", empty), 0);
  EXPECT_EQ(empty.size(), 0);
}

}  // namespace
