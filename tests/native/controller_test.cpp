// Controller.apiGetAttribute and Controller.apiSetAttribute over the
// replacement library: the information record's fields, the keys that make
// their own query, the rule for the result, and the settings record's
// read-modify-write with the keys that act at once.
#include <cstring>

#include "jni_fixture.h"
#include "logical_support.h"
#include "raidlib/records.h"

using namespace rt;
using namespace raidlib;

namespace {

// Two controllers with values distinct enough to tell every field apart.
constexpr const char* kMachine = R"({
  "controllers": [
    { "deviceId": "0x8350", "subsystemId": "0x336", "slot": 3, "serialNumber": "QZ21-TEST-0001",
      "driverVersion": [3, 2, 1, 18], "biosVersion": [1, 4, 0, 12], "firmwareVersion": [2, 8, 0, 1034],
      "memoryType": 2, "memoryEccType": 1, "memorySpeed": 667, "memorySize": 1024,
      "maxLogicalDrives": 32, "maxPhysicalDrives": 16, "enclosureSlots": 3, "maxExtentsPerDisk": 4, "portCount": 12,
      "settings": { "rebuildRate": 81, "synchronizationRate": 52, "mediaPatrolRate": 23, "reserved49": 73,
                    "initializationRate": 64, "migrationRate": 45, "autoRebuild": true, "mediaPatrol": false,
                    "smartCheckPollInterval": 11, "smart": true, "enclosurePollInterval": 17, "autoRebuildPolicy": 2 },
      "buzzer": true, "transferSpeedTX": 2 },
    { "deviceId": "0x3515", "driverVersion": [2, 1, 0, 7], "portCount": 0, "enclosureSlots": 6,
      "maxExtentsPerDisk": 0, "memorySize": 4294967295, "buzzer": false, "transferSpeedTX": 0 }
  ],
  "ignoredEvents": [4100],
  "ports": [ { "port": 3, "alpe": 1, "hotPlug": 0 }, { "port": 5, "alpe": 0, "hotPlug": 1 },
             { "port": 7, "alpe": 4000000000, "hotPlug": 2 } ]
})";

// The query descriptor: u32 first word at 0, u32 second word at 4, u16
// record kind at 8.
std::vector<std::uint8_t> descriptor(std::uint32_t first, std::uint32_t second, std::uint16_t kind) {
  // Shifts fix the byte order as little-endian whatever the host: descriptor(0, 1, 2) is four zero
  // bytes, then 1 0 0 0, then 2 0. The tests compare it with the first buffer the library
  // received.
  std::vector<std::uint8_t> q(10, 0);
  for (int i = 0; i < 4; ++i) {
    q[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(first >> (8 * i));
    q[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(second >> (8 * i));
  }
  q[8] = static_cast<std::uint8_t>(kind);
  q[9] = static_cast<std::uint8_t>(kind >> 8);
  return q;
}

// Runs both attribute methods against kMachine. The helpers hide the JNI calls, so a test states
// only the subsystem, the controller and the table; values set through one method can be read back
// through the other.
class ControllerTest : public JniTest {
 protected:
  void SetUp() override {
    // The base fixture must be set up first; the machine loaded after it replaces the built-in one
    // that the battery tests read.
    JniTest::SetUp();
    loadMachine(kMachine);
  }
  jint get(const char* subsystem, const char* controller, const Table& t) {
    return call([&] {
      return Java_com_kelvora_raid_Controller_apiGetAttribute(env_, cls_, js(subsystem), js(controller), t.obj());
    });
  }
  // Reads a single key and also demands result 0, so it suits only keys whose queries succeed or
  // whose failures go unreported. The fixed subsystem 33537 affects the adapter name alone among
  // the keys tested here.
  std::string value(const char* controller, const char* key) {
    Table t{key};
    EXPECT_EQ(get("33537", controller, t), 0) << key;
    return t.at(key);
  }
  // The subsystem argument is null because setting attributes depends on the controller index
  // alone.
  jint set(const char* controller, const Table& t) {
    return call(
        [&] { return Java_com_kelvora_raid_Controller_apiSetAttribute(env_, cls_, nullptr, js(controller), t.obj()); });
  }
  // Starts afresh on the test machine: call counts and failures cleared.
  void restart() {
    // The machine is loaded after the reset, so every round begins with kMachine's values. A
    // failed assertion here leaves only this helper, not the test that called it.
    ASSERT_EQ(vx_test_reset(), 0);
    loadMachine(kMachine);
  }
};

// Asks for all the listed keys in one call, which also shows that the separate queries do not
// disturb each other's answers. The unknown subsystem 33537 is 0x8301, yet the name shows 0x8350:
// the fallback id comes from the controller's device id, not from the argument.
TEST_F(ControllerTest, AnswersEveryKeyFromTheMachine) {
  struct Case {
    const char *key, *value;
  } cases[] = {
      {"adapterName", "Kelvora HBA (ID=0x8350)"},  // 33537 is not in the model table
      {"driverVersion", "3.2.1.18"},
      {"memoryType", "2"},
      {"memoryECCType", "1"},
      {"memorySpeed", "667"},
      {"memorySize", "1024"},
      {"maxPDSupport", "16"},
      {"maxLDSupport", "32"},
      {"rebuildRate", "81"},
      {"synchronizationRate", "52"},
      {"mediaPatrolRate", "23"},
      {"onlineExpansionRate", "45"},  // the library keeps one rate for migration and expansion
      {"initializationRate", "64"},
      {"migrationRate", "45"},
      {"autoRebuildEnabled", "1"},
      {"mediaPatrolEnabled", "0"},
      {"smartEnabled", "1"},
      {"smartCheckPollInterval", "11"},
      {"enclosurePollInterval", "17"},
      {"slotNumber", "3"},
      {"memoryBusWidth", "32"},
      {"maxPortSupport", "12"},
      {"maxExtentPerDisk", "4"},
      {"buzzerEnabled", "1"},
      {"batteryDetectionEnabled", "1"},
      {"biosVersion", "1.4.0.12"},
      {"firmwareVersion", "2.8.0.1034"},
      {"serialNumber", "QZ21-TEST-0001"},
      {"autoRebuildPolicy", "2"},
      {"portALPE0", "0"},
      {"portALPE3", "1"},
      {"portALPE7", "4000000000"},
      {"portHotPlug5", "1"},
      {"portHotPlug7", "2"},
      {"3GTransferEnabled", "2"},
  };
  Table all;
  for (const Case& c : cases) all.put(c.key, "?");
  EXPECT_EQ(get("33537", "0", all), 0);
  for (const Case& c : cases) EXPECT_EQ(all.at(c.key), c.value) << c.key;
  // The size is unchanged, so every answer went into an entry the caller supplied.
  EXPECT_EQ(all.size(), static_cast<int>(std::size(cases)));

  // The subsystem argument names the model; the second controller falls
  // back to its port and extent defaults and shows memory as signed.
  Table named{"adapterName"};
  EXPECT_EQ(get("33536", "0", named), 0);
  EXPECT_EQ(named.at("adapterName"), "Quilora Z200");
  // Controller 1 has a portCount of 0, so its 6 enclosure slots are reported as ports, and an
  // extent limit of 0 is shown as 2. Its memorySize of 4294967295 has all 32 bits set, which reads
  // as -1 when signed.
  Table second{"maxPortSupport", "maxExtentPerDisk", "memorySize", "buzzerEnabled", "3GTransferEnabled"};
  EXPECT_EQ(get("1", "1", second), 0);
  EXPECT_TRUE(hasValues(second, {{"maxPortSupport", "6"},
                                 {"maxExtentPerDisk", "2"},
                                 {"memorySize", "-1"},
                                 {"buzzerEnabled", "0"},
                                 {"3GTransferEnabled", "0"}}));
}

// Plants distinct values at raw offsets, so that a key reading a neighbour's field or the wrong
// width fails. It pins the record layout without relying on how the replacement library fills it
// from a machine description.
TEST_F(ControllerTest, FieldKeysReadTheirOffsetsOfTheInformationRecord) {
  ldt::Bytes r(0x1B0);
  r.u16(0x44, 0xBEEF).u16(0x48, 0x3515).text(0x88, "SN-0815");  // slot, device id, serial number
  // The last word has all bits set and must print as -1: version parts are formatted as signed
  // 32-bit numbers.
  const std::uint32_t biosWords[] = {1, 2, 3, 0xFFFFFFFFu};
  for (std::size_t i = 0; i < 4; ++i) r.u32(0x12C + 4 * i, biosWords[i]);
  std::uint8_t byte = 10;  // 0x13C to 0x145: the rates, then the switches
  // Gives the ten consecutive bytes the values 10 to 19, so the expected value names the offset:
  // smartEnabled is 18, hence 0x144. Migration and online expansion have separate bytes in this
  // record, 0x141 and 0x13F, unlike in the settings record, where they share one.
  for (std::size_t off = 0x13C; off <= 0x145; ++off) r.u8(off, byte++);
  r.u8(0x146, 99);  // between the SMART interval and the enclosure interval: no key
  r.u8(0x147, 250).u8(0x148, 3).u8(0x149, 255);   // enclosure poll interval, memory type, ECC type
  r.u16(0x14A, 0xFFFF).u32(0x14C, 0x80000000u);   // memory speed and size
  r.u16(0x150, 40).u16(0x15A, 300).u16(0x164, 7);  // logical and physical drives, 16-bit port count
  r.u16(0x178, 0).u8(0x17A, 0);                    // extents per disk, port count byte
  r.answer("i2_getControllerInfo");

  struct Case {
    const char *key, *value;
  } cases[] = {
      {"slotNumber", "48879"},
      {"serialNumber", "SN-0815"},
      {"biosVersion", "1.2.3.-1"},
      {"rebuildRate", "10"},
      {"synchronizationRate", "11"},
      {"mediaPatrolRate", "12"},
      {"onlineExpansionRate", "13"},
      {"initializationRate", "14"},
      {"migrationRate", "15"},
      {"autoRebuildEnabled", "16"},
      {"mediaPatrolEnabled", "17"},
      {"smartEnabled", "18"},
      {"smartCheckPollInterval", "19"},
      {"enclosurePollInterval", "250"},
      {"memoryType", "3"},
      {"memoryECCType", "255"},
      {"memorySpeed", "65535"},
      {"memorySize", "-2147483648"},
      {"maxLDSupport", "40"},
      {"maxPDSupport", "300"},
      {"maxPortSupport", "7"},
      {"maxExtentPerDisk", "2"},
      {"adapterName", "Kelvora HBA (ID=0x3515)"},
  };
  Table t;
  for (const Case& c : cases) t.put(c.key, "?");
  EXPECT_EQ(get("1", "0", t), 0);
  for (const Case& c : cases) EXPECT_EQ(t.at(c.key), c.value) << c.key;

  // The port-count byte wins over the 16-bit count once it is not 0.
  r.u8(0x17A, 4).u16(0x178, 1);
  r.answer("i2_getControllerInfo");
  Table ports{"maxPortSupport", "maxExtentPerDisk"};
  EXPECT_EQ(get("1", "0", ports), 0);
  EXPECT_EQ(ports.at("maxPortSupport"), "4");
  // An extent count of 1 is reported as it stands; the fallback of 2 applies only to 0.
  EXPECT_EQ(ports.at("maxExtentPerDisk"), "1");
}

TEST_F(ControllerTest, SerialNumberEndsAtItsFieldAndTheValueBuffer) {
  // No terminating zero: the serial number (0x88 up to 0x12C) runs into the
  // BIOS version words.
  ldt::Bytes r(0x1B0);
  // The field is 0x12C less 0x88, 164 bytes, and is filled completely, so only the length limit
  // can end the text. The value is cut to 127 characters, and the rebuild rate planted beyond the
  // version words shows that later fields are still read correctly.
  r.text(0x88, std::string(0x12C - 0x88, 'S')).u8(0x13C, 77);
  r.answer("i2_getControllerInfo");
  Table t{"serialNumber", "rebuildRate"};
  EXPECT_EQ(get("1", "0", t), 0);
  EXPECT_EQ(t.at("serialNumber"), std::string(127, 'S'));
  EXPECT_EQ(t.at("rebuildRate"), "77");

  // Bytes that are not UTF-8 arrive as replacement characters.
  r.text(0x88, std::string(0x12C - 0x88, '\0')).text(0x88, "A\xFF-B");
  r.answer("i2_getControllerInfo");
  Table bad{"serialNumber"};
  EXPECT_EQ(get("1", "0", bad), 0);
  // The byte 0xFF can never occur in UTF-8. It becomes U+FFFD, which is EF BF BD in UTF-8, and the
  // text after it is kept.
  EXPECT_EQ(bad.at("serialNumber"), "A\xEF\xBF\xBD-B");
}

// Checks what reaches the library: the scalar arguments, and the contents of the input buffers. A
// wrong buffer size or record kind could still produce plausible values, so the value tests would
// not be enough.
TEST_F(ControllerTest, QueriesHaveTheirCallShapes) {
  Table first{"slotNumber"};
  EXPECT_EQ(get("1", "1", first), 0);
  EXPECT_EQ(lastArgs("i2_getControllerInfo"), (std::vector<std::uint64_t>{1, 0, 0, 0x1B0}));
  // The controller index also stands in the descriptor's second word, so it has to agree with the
  // first argument.
  EXPECT_EQ(lastBuffer("i2_getControllerInfo", 0), descriptor(0, 1, 0));

  // Names one key for each separate query, so that a single call exercises them all.
  Table t{"firmwareVersion",   "autoRebuildPolicy",       "driverVersion", "buzzerEnabled",
          "3GTransferEnabled", "batteryDetectionEnabled", "portHotPlug6",  "portALPE2"};
  EXPECT_EQ(get("1", "65537", t), 0);  // controller 1 after the 16-bit wrap
  EXPECT_EQ(lastArgs("i2_getControllerInfo"), (std::vector<std::uint64_t>{1, 0, 0, 0x58}));
  // The last information call is now the firmware query: kind 2 with a 0x58-byte record, where the
  // main read uses kind 0 and 0x1B0 bytes.
  EXPECT_EQ(lastBuffer("i2_getControllerInfo", 0), descriptor(0, 1, 2));
  EXPECT_EQ(lastArgs("i2_getControllerSettings"), (std::vector<std::uint64_t>{1, 0, 0, 0x58}));
  // The settings query differs from the information query in the descriptor's first word, 1
  // instead of 0.
  EXPECT_EQ(lastBuffer("i2_getControllerSettings", 0), descriptor(1, 1, 0));
  EXPECT_EQ(lastArgs("i2_getDriverInfo"), (std::vector<std::uint64_t>{1, 0, 0}));
  EXPECT_EQ(lastArgs("i2_getBuzzerStatus"), (std::vector<std::uint64_t>{1, 0, 0, 1}));
  EXPECT_EQ(lastBuffer("i2_getBuzzerStatus", 0), std::vector<std::uint8_t>{0});
  EXPECT_EQ(lastArgs("i2_getDataTransferSpeedTX"), (std::vector<std::uint64_t>{1, 0, 0, 4}));
  EXPECT_EQ(lastBuffer("i2_getDataTransferSpeedTX", 0), std::vector<std::uint8_t>(4, 0));
  EXPECT_EQ(lastArgs("i2_getIgnoreEventList"), std::vector<std::uint64_t>{0x400});
  EXPECT_EQ(lastArgs("i2_getPortHotPlug"), (std::vector<std::uint64_t>{6, 4}));
  EXPECT_EQ(lastBuffer("i2_getPortHotPlug", 0), std::vector<std::uint8_t>(4, 0));
  EXPECT_EQ(lastArgs("i2_getPortALPE"), (std::vector<std::uint64_t>{2, 4}));
  // The information record is read once per call, whatever the keys.
  EXPECT_EQ(vx_test_call_count("i2_getControllerInfo"), 3);
}

// The port number is taken from the key's last character, and the prefix matches in any case.
// These library calls receive the port where the others receive a controller index.
TEST_F(ControllerTest, PortKeysNameTheirPortAndStopAtSeven) {
  Table caps = Table::ordered({"PORTALPE3"});
  EXPECT_EQ(get("1", "0", caps), 0);
  EXPECT_EQ(caps.at("PORTALPE3"), "1");
  EXPECT_EQ(lastArgs("i2_getPortALPE"), (std::vector<std::uint64_t>{3, 4}));
  Table hot{"porthotplug5"};
  EXPECT_EQ(get("1", "0", hot), 0);
  EXPECT_EQ(hot.at("porthotplug5"), "1");
  EXPECT_EQ(lastArgs("i2_getPortHotPlug"), (std::vector<std::uint64_t>{5, 4}));

  // A port key is the prefix plus exactly one digit from 0 to 7. A leading zero, a second digit, a
  // sign or no digit at all makes it an unknown key, which must be refused without asking the
  // library about any port.
  for (const char* key : {"portALPE8", "portHotPlug8", "portALPE03", "portALPE", "portHotPlug10", "portALPE-1"}) {
    restart();
    Table t{key};
    EXPECT_EQ(get("1", "0", t), 256) << key;
    EXPECT_EQ(t.at(key), "") << key;
    EXPECT_EQ(vx_test_call_count("i2_getPortALPE") + vx_test_call_count("i2_getPortHotPlug"), 0) << key;
  }
}

// Detection counts as off when event 0x10017 is on the library's ignore list, so the value is the
// reverse of being listed. The near misses 0x10016, 0x10018 and 0x1001700 show that whole 32-bit
// ids are compared.
TEST_F(ControllerTest, BatteryDetectionLooksForItsEventBeforeTheListEnds) {
  struct Case {
    std::vector<std::uint32_t> list;
    const char* value;
  } cases[] = {
      {{0x20001, 0x40004, 0x10017}, "0"},
      {{0x20001, 0, 0x10017}, "1"},  // a 0 entry ends the list
      {{0x10016, 0x10018, 0x1001700}, "1"},
      {{}, "1"},
  };
  for (const Case& c : cases) {
    // The answer's length is given in bytes, four for each id.
    ASSERT_EQ(vx_test_set_answer("i2_getIgnoreEventList", 0, c.list.data(), c.list.size() * 4), 0);
    EXPECT_EQ(value("0", "batteryDetectionEnabled"), c.value) << c.list.size();
  }
  // A full list of 256 ids has no end marker; the last one still counts.
  std::vector<std::uint32_t> full(256, 0x30005);
  // 256 ids of 4 bytes fill the 0x400-byte buffer exactly, so the search must stop at the buffer's
  // end and still examine the last entry.
  full.back() = 0x10017;
  ASSERT_EQ(vx_test_set_answer("i2_getIgnoreEventList", 0, full.data(), full.size() * 4), 0);
  EXPECT_EQ(value("0", "batteryDetectionEnabled"), "0");
}

// A failed query never abandons the call: its key gets a default and the other keys are answered.
// Only some queries pass their status on, so a caller sees 0 when the buzzer query fails, but 0x6B
// when the driver query does.
TEST_F(ControllerTest, FailedQueriesAnswerTheirDefaultAndSomeSetTheResult) {
  struct Case {
    const char *key, *function, *value;
    bool recorded;  // the query's status becomes the result
  } cases[] = {
      {"driverVersion", "i2_getDriverInfo", "", true},
      {"autoRebuildPolicy", "i2_getControllerSettings", "0", true},
      {"buzzerEnabled", "i2_getBuzzerStatus", "0", false},
      {"batteryDetectionEnabled", "i2_getIgnoreEventList", "1", false},
      {"portALPE3", "i2_getPortALPE", "0", false},
      {"portHotPlug5", "i2_getPortHotPlug", "0", false},
      {"3GTransferEnabled", "i2_getDataTransferSpeedTX", "0", false},
  };
  for (const Case& c : cases) {
    restart();
    vx_test_fail(c.function, 0x6B, -1, -1);
    // The slotNumber key is answered from the record already read and sets no result, so it can
    // sit on either side of the failing key without hiding its status.
    Table t{c.key, "slotNumber"};
    EXPECT_EQ(get("1", "0", t), c.recorded ? 0x6B : 0) << c.key;
    EXPECT_EQ(t.at(c.key), c.value) << c.key;
    EXPECT_EQ(t.at("slotNumber"), "3") << c.key;
  }
  // The firmware query is the second information call of the method.
  restart();
  // Only the second call may fail. If the first one did, the controller itself would count as
  // unreadable, with result 5 and nothing put.
  vx_test_fail_call("i2_getControllerInfo", 0x6C, 2);
  Table fw{"firmwareVersion", "biosVersion"};
  EXPECT_EQ(get("1", "0", fw), 0x6C);
  EXPECT_EQ(fw.at("firmwareVersion"), "");
  EXPECT_EQ(fw.at("biosVersion"), "1.4.0.12");
}

// The result is a single variable that later keys overwrite. Driver, settings and firmware queries
// store their status, success included; an unknown key stores 256; the remaining keys leave it
// alone. For the settings, driver and firmware keys in that order it goes 0, 0x71, 0, and the
// driver's failure is lost.
TEST_F(ControllerTest, ResultIsWhatTheLastQueryOrUnknownKeySet) {
  struct Case {
    std::initializer_list<const char*> keys;
    jint result;
  } cases[] = {
      {{"driverVersion", "noSuchKey"}, 256},
      {{"noSuchKey", "driverVersion"}, 0x71},
      {{"noSuchKey", "autoRebuildPolicy"}, 0},  // a successful query resets the result
      {{"noSuchKey", "firmwareVersion"}, 0},
      {{"driverVersion", "slotNumber", "buzzerEnabled", "portALPE1"}, 0x71},
      {{"noSuchKey", "buzzerEnabled", "batteryDetectionEnabled", "3GTransferEnabled"}, 256},
      {{"autoRebuildPolicy", "driverVersion", "firmwareVersion"}, 0},
      {{"firmwareVersion", "driverVersion", "serialNumber"}, 0x71},
      {{"portALPE8", "driverVersion", "portHotPlug1"}, 0x71},
      {{"driverVersion", "portALPE8", "autoRebuildPolicy"}, 0},
  };
  for (const Case& c : cases) {
    restart();
    vx_test_fail("i2_getDriverInfo", 0x71, -1, -1);
    // The table must hand out its keys in the listed order, since the expected result depends on
    // which key comes last.
    Table t = Table::ordered(c.keys);
    // Spells out the key order for the failure message, because several rows hold the same keys in
    // a different sequence.
    std::string order;
    for (const char* k : c.keys) order += std::string(k) + " ";
    EXPECT_EQ(get("1", "0", t), c.result) << order;
    EXPECT_EQ(t.size(), static_cast<int>(c.keys.size())) << order;
  }
}

// The firmware query goes through the same library function as the main read, so its answer must
// land in a buffer of its own. If it overwrote the main record, the slot and device id read after
// it would change.
TEST_F(ControllerTest, FirmwareQueryLeavesTheInformationRecordAlone) {
  Table alone = Table::ordered({"slotNumber", "adapterName"});
  EXPECT_EQ(get("1", "1", alone), 0);
  // The firmware key appears twice in different case. Both spellings are separate table entries,
  // and each makes its own query, which gives this call three information reads.
  Table after = Table::ordered({"firmwareVersion", "slotNumber", "adapterName", "FIRMWAREVERSION"});
  EXPECT_EQ(get("1", "1", after), 0);
  EXPECT_EQ(after.at("slotNumber"), alone.at("slotNumber"));
  EXPECT_EQ(after.at("adapterName"), "Kelvora HBA (ID=0x3515)");
  EXPECT_EQ(after.at("adapterName"), alone.at("adapterName"));
  // Each firmware key makes a query of its own, from the same descriptor.
  EXPECT_EQ(vx_test_call_count("i2_getControllerInfo"), 1 + 3);
  EXPECT_EQ(lastBuffer("i2_getControllerInfo", 0), descriptor(0, 1, 2));
}

// Whatever status the library answers, a failed main read gives 5, and it comes before any key is
// looked at, so even the unknown key keeps its placeholder.
TEST_F(ControllerTest, UnreadableControllerGives5AndPutsNothing) {
  Table t{"slotNumber", "noSuchKey"};
  EXPECT_EQ(get("1", "2", t), 5);  // beyond the machine
  EXPECT_EQ(t.at("slotNumber"), "?");
  EXPECT_EQ(t.at("noSuchKey"), "?");
  // The failure is limited to controller 0: with it still in force, the empty table below gets 5
  // from controller 0 but 0 from controller 1.
  vx_test_fail("i2_getControllerInfo", 0x61, 0, -1);
  EXPECT_EQ(get("1", "0", t), 5);
  EXPECT_EQ(vx_test_call_count("i2_getDriverInfo"), 0);

  // An empty table still reads the controller.
  Table empty;
  EXPECT_EQ(get("1", "0", empty), 5);
  EXPECT_EQ(get("1", "1", empty), 0);
  EXPECT_EQ(empty.size(), 0);
}

// ---------------------------------------------------------------------------
// Settings

class ControllerSettingsTest : public ControllerTest {
 protected:
  // Makes the settings read answer a record whose every byte is distinct.
  std::vector<std::uint8_t> answerPattern() {
    // Stepping by 3 visits all 256 byte values before one repeats, so no two bytes of this shorter
    // record are equal. A byte moved or copied to a wrong offset is therefore noticed; offset
    // 0x46, for example, holds 0x63.
    std::vector<std::uint8_t> record(controller_settings::kSize);
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(0x91 + 3 * i);
    EXPECT_EQ(vx_test_set_answer("i2_getControllerSettings", 1, record.data(), record.size()), 0);
    return record;
  }
  // Buffer 1 is the settings record of the most recent write; buffer 0 is its descriptor.
  std::vector<std::uint8_t> written() { return lastBuffer("i2_setControllerSettings", 1); }
};

// Values go through the decimal conversion and then lose all but their low 8 bits, without a range
// check: 300 less 256 is stored as 44, and -1 as 255. The value 99999999999 ends in 0xFF both in
// its own bits and when clamped to the largest 32-bit integer, so that row does not tell the two
// apart.
TEST_F(ControllerSettingsTest, EachSettingsKeyChangesOnlyItsByte) {
  struct Case {
    const char *key, *value;
    std::size_t offset;
    std::uint8_t byte;
  } cases[] = {
      {"rebuildRate", "80", 0x46, 80},
      {"synchronizationRate", "256", 0x47, 0},  // only the low 8 bits are kept
      {"mediaPatrolRate", "300", 0x48, 44},
      {"initializationRate", "abc", 0x4A, 0},
      {"migrationRate", "-1", 0x4B, 255},
      {"onlineExpansionRate", "33", 0x4B, 33},  // the byte migration also sets
      {"autoRebuildEnabled", " 1x", 0x4C, 1},
      {"mediaPatrolEnabled", "0", 0x4D, 0},
      {"smartCheckPollInterval", "+12", 0x4E, 12},
      {"smartEnabled", "1", 0x4F, 1},
      {"enclosurePollInterval", "99999999999", 0x50, 0xFF},
      {"AUTOREBUILDPOLICY", "3", 0x52, 3},
  };
  for (const Case& c : cases) {
    restart();
    // Must follow the restart, which clears the answers set for the previous case.
    std::vector<std::uint8_t> expected = answerPattern();
    expected[c.offset] = c.byte;
    Table t = Table::of({{c.key, c.value}});
    EXPECT_EQ(set("0", t), 0) << c.key;
    // Compares the whole record, so a key that touched any byte besides its own would fail.
    EXPECT_EQ(written(), expected) << c.key;
    EXPECT_EQ(t.at(c.key), c.value) << "the table is only read";
  }
}

// The method is one read and one write with the same descriptor and size. The index wraps to 16
// bits before either call, so 65537 reads and writes controller 1.
TEST_F(ControllerSettingsTest, ReadAndWriteNameTheControllerInTheDescriptor) {
  Table t;
  EXPECT_EQ(set("65537", t), 0);
  for (const char* fn : {"i2_getControllerSettings", "i2_setControllerSettings"}) {
    EXPECT_EQ(vx_test_call_count(fn), 1) << fn;
    EXPECT_EQ(lastArgs(fn), (std::vector<std::uint64_t>{1, 0, 0, 0x58})) << fn;
    EXPECT_EQ(lastBuffer(fn, 0), descriptor(1, 1, 0)) << fn;
  }
  // An empty table writes back what was read and returns the write's status.
  restart();
  std::vector<std::uint8_t> record = answerPattern();
  vx_test_fail("i2_setControllerSettings", 0x62, -1, -1);
  EXPECT_EQ(set("0", t), 0x62);
  EXPECT_EQ(written(), record);
}

// Both keys store into offset 0x4B, so the table's iteration order decides the outcome. A caller
// that sends both with different values cannot rely on either unless its table has a fixed order.
TEST_F(ControllerSettingsTest, MigrationAndOnlineExpansionShareAByteTheLaterKeyWins) {
  struct Case {
    std::initializer_list<std::pair<const char*, const char*>> pairs;
    std::uint8_t byte;
  } cases[] = {
      {{{"migrationRate", "20"}, {"onlineExpansionRate", "70"}}, 70},
      {{{"onlineExpansionRate", "70"}, {"migrationRate", "20"}}, 20},
  };
  for (const Case& c : cases) {
    restart();
    std::vector<std::uint8_t> expected = answerPattern();
    expected[0x4B] = c.byte;
    EXPECT_EQ(set("0", Table::orderedOf(c.pairs)), 0);
    EXPECT_EQ(written(), expected);
  }
}

// Setting is more lenient than getting: a key it does not know leaves the result at 0 instead of
// 256. This includes memorySize and slotNumber, which can be read but not set, and a port key
// beyond 7.
TEST_F(ControllerSettingsTest, UnknownKeysAndNonTextValuesChangeNothing) {
  std::vector<std::uint8_t> record = answerPattern();
  Table t = Table::of({{"noSuchKey", "5"}, {"portALPE8", "1"}, {"memorySize", "7"}, {"slotNumber", "1"}});
  // A value that is not a String is passed over like an unknown key.
  JNIEnv* e = env_;
  // The table helpers store text, so the Integer is boxed and put through plain JNI calls. Its key
  // is a real one, rebuildRate, so only the value's type can be the reason it is passed over.
  jclass ic = e->FindClass("java/lang/Integer");
  jobject five = e->CallStaticObjectMethod(ic, e->GetStaticMethodID(ic, "valueOf", "(I)Ljava/lang/Integer;"), 5);
  noThrow();
  jclass tc = e->GetObjectClass(t.obj());
  e->CallObjectMethod(t.obj(), e->GetMethodID(tc, "put", "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;"),
                      js("rebuildRate"), five);
  noThrow();
  EXPECT_EQ(set("0", t), 0);
  EXPECT_EQ(written(), record);
  EXPECT_EQ(vx_test_call_count("i2_setPortALPE"), 0);
}

// These keys have library functions of their own and no byte in the settings record, which is
// still written back as read. The switches test the converted byte: 256 turns the buzzer off
// because its low byte is 0, and 2 counts as on. Detection works in reverse, as turning it off
// adds the event to the ignore list.
TEST_F(ControllerSettingsTest, SwitchesAndPortsActAtOnce) {
  struct Case {
    const char *key, *value, *function;
    std::vector<std::uint64_t> args;
  } cases[] = {
      {"buzzerEnabled", "1", "i2_turnOnBuzzer", {0, 0, 0}},
      {"buzzerEnabled", "256", "i2_turnOffBuzzer", {0, 0, 0}},  // a zero byte
      {"batteryDetectionEnabled", "0", "i2_addIgnoreEvent", {0x10017}},
      {"batteryDetectionEnabled", "2", "i2_removeIgnoreEvent", {0x10017}},
      {"portALPE2", "1", "i2_setPortALPE", {2, 4}},
      {"PORTHOTPLUG5", "1", "i2_setPortHotPlug", {5, 4}},
      {"portHotPlug0", "0", "i2_setPortHotPlug", {0, 4}},
      {"3GTransferEnabled", "258", "i2_setDataTransferSpeedTX", {0, 0, 0, 4}},
  };
  for (const Case& c : cases) {
    restart();
    std::vector<std::uint8_t> record = answerPattern();
    EXPECT_EQ(set("0", Table::of({{c.key, c.value}})), 0) << c.key;
    EXPECT_EQ(vx_test_call_count(c.function), 1) << c.key;
    EXPECT_EQ(lastArgs(c.function), c.args) << c.key;
    EXPECT_EQ(written(), record) << c.key << " leaves the settings record as read";
  }
  // Port and transfer values are the converted byte, widened to 32 bits.
  restart();
  EXPECT_EQ(set("1", Table::of({{"portALPE6", "257"}, {"3GTransferEnabled", "-2"}})), 0);
  EXPECT_EQ(lastBuffer("i2_setPortALPE", 0), (std::vector<std::uint8_t>{1, 0, 0, 0}));
  // The value -2 becomes the byte 0xFE and is widened without its sign, so the upper three bytes
  // are 0 and not 0xFF.
  EXPECT_EQ(lastBuffer("i2_setDataTransferSpeedTX", 0), (std::vector<std::uint8_t>{0xFE, 0, 0, 0}));
  EXPECT_EQ(lastArgs("i2_setDataTransferSpeedTX")[0], 1u);
  // Their failures are not reported.
  restart();
  for (const char* fn : {"i2_turnOnBuzzer", "i2_removeIgnoreEvent", "i2_setPortHotPlug"})
    vx_test_fail(fn, 0x63, -1, -1);
  // The result is the status of the settings write alone, so a caller cannot learn from it that a
  // switch failed.
  EXPECT_EQ(set("0", Table::of({{"buzzerEnabled", "1"}, {"batteryDetectionEnabled", "1"}, {"portHotPlug1", "1"}})), 0);
}

// A record that could not be read must not be written, as that would overwrite the controller's
// settings with unread contents. The keys are walked all the same, and the read's status is
// returned.
TEST_F(ControllerSettingsTest, UnreadableSettingsAreNotWrittenBackButSwitchesStillAct) {
  vx_test_fail("i2_getControllerSettings", 0x64, -1, -1);
  Table t = Table::of({{"rebuildRate", "10"},
                       {"buzzerEnabled", "0"},
                       {"portHotPlug5", "0"},
                       {"batteryDetectionEnabled", "0"},
                       {"3GTransferEnabled", "1"}});
  EXPECT_EQ(set("0", t), 0x64);
  EXPECT_EQ(vx_test_call_count("i2_setControllerSettings"), 0);
  vx_test_clear_failures();
  // The controller kept its settings; the immediate keys took effect.
  Table after{"rebuildRate", "buzzerEnabled", "portHotPlug5", "batteryDetectionEnabled", "3GTransferEnabled"};
  EXPECT_EQ(get("1", "0", after), 0);
  // Each immediate value differs from what kMachine starts with, where the buzzer is on, port 5
  // has 1 and the transfer speed is 2. A switch that did nothing would show here.
  EXPECT_TRUE(hasValues(after, {{"rebuildRate", "81"},
                                {"buzzerEnabled", "0"},
                                {"portHotPlug5", "0"},
                                {"batteryDetectionEnabled", "0"},
                                {"3GTransferEnabled", "1"}}));
}

// Goes through both methods: the values are written to the settings record and mostly read back
// from the information record, so it also checks that the corresponding fields of the two agree.
TEST_F(ControllerSettingsTest, ChangesAreKeptAndReadBack) {
  Table t = Table::of({{"rebuildRate", "33"},
                       {"synchronizationRate", "34"},
                       {"mediaPatrolRate", "35"},
                       {"initializationRate", "36"},
                       {"migrationRate", "37"},
                       {"autoRebuildEnabled", "0"},
                       {"mediaPatrolEnabled", "1"},
                       {"smartCheckPollInterval", "5"},
                       {"smartEnabled", "0"},
                       {"enclosurePollInterval", "6"},
                       {"autoRebuildPolicy", "0"},
                       {"buzzerEnabled", "0"},
                       {"batteryDetectionEnabled", "0"},
                       {"portALPE4", "1"},
                       {"portHotPlug2", "1"},
                       {"3GTransferEnabled", "1"}});
  EXPECT_EQ(set("0", t), 0);
  // The keys are copied with placeholders instead of their values, so a key that is never answered
  // cannot pass by still holding what was set.
  Table back;
  for (const auto& [key, value] : t.entries()) back.put(key, "?");
  back.put("onlineExpansionRate", "?");
  EXPECT_EQ(get("1", "0", back), 0);
  for (const auto& [key, value] : t.entries()) EXPECT_EQ(back.at(key), value) << key;
  // Never set by this test, it follows migrationRate, since the library keeps a single rate for
  // both.
  EXPECT_EQ(back.at("onlineExpansionRate"), "37");
  // The other controller and the byte the bridge never writes are untouched.
  EXPECT_EQ(value("1", "rebuildRate"), "80");
  Table reserved;
  // An empty request is used as a probe: it writes back exactly what it read, which makes the
  // stored record visible in the write's buffer.
  EXPECT_EQ(set("0", reserved), 0);
  std::vector<std::uint8_t> written = lastBuffer("i2_setControllerSettings", 1);
  ASSERT_EQ(written.size(), 0x58u);
  // This is the reserved49 value of kMachine. No key reaches that byte, so it survives only
  // because the method modifies the record it read instead of building a new one.
  EXPECT_EQ(written[0x49], 73);

  // Detection on again takes the event off the ignore list.
  EXPECT_EQ(set("0", Table::of({{"batteryDetectionEnabled", "1"}})), 0);
  EXPECT_EQ(value("0", "batteryDetectionEnabled"), "1");
}

// An exception while the table is being read ends the call with -1 and stays pending for Java. The
// changes made so far exist only in the local record, so skipping the write leaves the
// controller's settings as they were.
TEST_F(ControllerSettingsTest, ExceptionFromTheTableStopsBeforeTheWrite) {
  JNIEnv* e = env_;
  jclass c = e->FindClass("com/kelvora/testsupport/ThrowingTable");
  jobject t = e->NewObject(c, e->GetMethodID(c, "<init>", "(Ljava/lang/String;I)V"), js("get"), 0);
  e->CallVoidMethod(t, e->GetMethodID(c, "add", "(Ljava/lang/Object;Ljava/lang/Object;)V"), js("rebuildRate"), js("1"));
  noThrow();
  EXPECT_EQ(call([&] { return Java_com_kelvora_raid_Controller_apiSetAttribute(env_, cls_, nullptr, js("0"), t); }),
            -1);
  // Taken before the last check, and it proves that the table's own exception arrived, not one
  // raised by the bridge.
  EXPECT_EQ(takeException(), "java.lang.IllegalStateException");
  EXPECT_EQ(vx_test_call_count("i2_setControllerSettings"), 0);
}

}  // namespace
