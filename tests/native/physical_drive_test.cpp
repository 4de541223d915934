// PhysicalDrive: discovery of a drive's extents, the two-pass attribute
// request, settings and actions, over canned records and the built-in
// machine.
#include <algorithm>
#include <cstring>

#include "drive_fixture.h"

using namespace rt;
using namespace raidlib;

namespace {

namespace pdi = physical_drive_info;
using namespace extent_entry;

class PhysicalDriveTest : public JniTest {
 protected:
  jint get(const char* controller, const char* drive, jobject table) {
    return call([&] {
      return Java_com_kelvora_raid_PhysicalDrive_apiGetAttribute(env_, cls_, nullptr, js(controller), js(drive), table);
    });
  }
  jint discover(const char* controller, const char* drive, const List& l) {
    return call([&] {
      return Java_com_kelvora_raid_PhysicalDrive_apiDiscover(env_, cls_, nullptr, js(controller), js(drive), l.obj());
    });
  }
  jint set(const char* controller, const char* drive, const Table& t) {
    return call([&] {
      return Java_com_kelvora_raid_PhysicalDrive_apiSetAttribute(env_, cls_, nullptr, js(controller), js(drive),
                                                                 t.obj());
    });
  }
  jint action(const char* controller, const char* drive, const char* name) {
    return call([&] {
      return Java_com_kelvora_raid_PhysicalDrive_apiAction(env_, cls_, nullptr, js(controller), js(drive), js(name),
                                                           js("<x value='1'/>"));
    });
  }
  // The value a single live key reads on controller 0, drive 5, and in
  // `code` the call's answer.
  std::string live(const char* key, jint* code = nullptr) {
    OrderedTable t{key};
    jint answer = get("0", "5", t.obj());
    if (code != nullptr) *code = answer;
    return t.at(key);
  }
};

// A drive whose model fills its field without a terminating zero, with one
// array member and one free extent marked for predictive failure.
std::vector<std::uint8_t> sampleInfo() {
  std::vector<std::uint8_t> r = driveInfo({{0, kValid | kInArray | kFunctional, 1, 0, 1000},
                                           {1, kValid | kFree | kPfa, 0xFFFF, 1000, 2000}});
  put<std::uint16_t>(r, 0x4A, 2);  // port
  put<std::uint16_t>(r, 0x4C, 5);  // target id
  put<std::uint16_t>(r, 0x4E, 1);  // enclosure
  put<std::uint16_t>(r, 0x50, 4);  // carrier
  r[0x54] = 1;                     // write cache supported
  r[0x56] = 1;                     // SMART supported
  r[0x57] = 1;                     // SMART enabled
  put<std::uint64_t>(r, 0x58, 976773168);
  put<std::uint32_t>(r, 0x74, 969021);  // cylinders
  put<std::uint16_t>(r, 0x78, 16);      // heads
  put<std::uint16_t>(r, 0x7A, 63);      // sectors per track
  put<std::uint32_t>(r, 0x7C, 0x10000);
  std::memcpy(&r[0x80], "ABCDEFGHIJKLMNOPQRSTUV", 22);  // the model fills its field up to 0x96
  std::memcpy(&r[0x96], "SN-1", 4);
  std::memcpy(&r[0xAE], "FW01", 4);
  r[0xD0] = 7;     // multiword DMA supported
  r[0xD1] = 2;     // multiword DMA mode
  r[0xD2] = 4;     // PIO mode
  r[0xD3] = 0x7F;  // Ultra DMA supported
  r[0xD4] = 6;     // Ultra DMA mode
  r[0xD5] = 1;     // 3 Gb/s supported
  return r;
}

// The settings record (80 bytes): TCQ and NCQ supported at 0x4A and 0x4B,
// NCQ enabled at 0x4D.
std::vector<std::uint8_t> sampleSettings() {
  std::vector<std::uint8_t> s(0x50, 0);
  s[0x4A] = 1;
  s[0x4B] = 1;
  s[0x4D] = 1;
  return s;
}

// The puts in the order they arrive, compared as a whole, so a moved attribute fails as well as a
// wrong one. There are 29 fixed attributes followed by six for each extent. A new attribute needs
// an entry here and a higher 29 in the discovery test.
const std::vector<std::string> kSamplePuts = {
    "driveModel=ABCDEFGHIJKLMNOPQRSTUV", "firmwareVersion=FW01", "driveSN=SN-1", "driveStatus=1",
    "driveSize=500107862016", "driveSector=63", "driveHead=16", "driveCylinder=969021", "portNumber=3",
    "targetID=5", "smartSupport=1", "smartEnabled=1", "smartStatus=1", "ultraDMASupport=127", "ultraDMAMode=6",
    "multiWordDMASupport=7", "multiWordDMAMode=2", "pioMode=4", "writeCacheSupport=1", "writeCacheEnabled=0",
    "enclosureID=001", "pdType=1", "carrierIDInEnclosure=4", "3GTransferSupported=1", "3GTransferState=0",
    "TCQSupport=1", "TCQEnabled=0", "NCQSupport=1", "NCQEnabled=1",
    "ext000:startLBA=0", "ext000:size=512000", "ext000:arrayID=001", "ext000:status=1",
    "ext000:functionalStatus=1", "ext000:maintenanceStatus=0",
    "ext001:startLBA=1000", "ext001:size=1024000", "ext001:arrayID=65535", "ext001:status=0",
    "ext001:functionalStatus=0", "ext001:maintenanceStatus=6"};

TEST_F(PhysicalDriveTest, EveryFixedAttributeAndTheExtentListingArriveOnEveryCall) {
  answer("i2_getPhyDrvInfo", 1, sampleInfo());
  answer("i2_getPhyDrvSettings", 1, sampleSettings());
  OrderedTable empty;
  EXPECT_EQ(get("0", "3", empty.obj()), 0);
  EXPECT_EQ(empty.puts(), kSamplePuts);

  // Keys that are not live are passed over in the first pass: a fixed key
  // is answered by the second, an unknown one keeps the caller's value.
  OrderedTable asked{"driveModel", "driveColour"};
  EXPECT_EQ(get("0", "3", asked.obj()), 0);
  EXPECT_EQ(asked.puts(), kSamplePuts);
  EXPECT_EQ(asked.at("driveColour"), "?");

  // The settings are read first, the information record next, each with
  // its selector; the drive index keeps its low 8 bits.
  ASSERT_EQ(get("0", "259", empty.obj()), 0);
  auto target = lastBuffer("i2_getPhyDrvInfo", 0);
  ASSERT_EQ(target.size(), 10u);
  EXPECT_EQ(loadLe<std::uint32_t>(&target[0]), 3u);
  EXPECT_EQ(loadLe<std::uint32_t>(&target[4]), 1u);
  EXPECT_EQ(loadLe<std::uint16_t>(&target[8]), 0xFFu);
  auto settingsTarget = lastBuffer("i2_getPhyDrvSettings", 0);
  ASSERT_EQ(settingsTarget.size(), 10u);
  EXPECT_EQ(loadLe<std::uint16_t>(&settingsTarget[8]), 1u);
}

TEST_F(PhysicalDriveTest, UnreadableRecords) {
  // No drive: 7, nothing put. No settings: the queueing values read 0.
  OrderedTable t{"patrolState"};
  EXPECT_EQ(get("0", "99", t.obj()), 7);
  EXPECT_TRUE(t.puts().empty());
  // A missing controller gives the same 7 as a missing drive.
  EXPECT_EQ(get("9", "0", t.obj()), 7);

  answer("i2_getPhyDrvInfo", 1, sampleInfo());
  // Only the settings fail here. The request still returns 0, so a caller cannot tell unreadable
  // settings from queueing that is unsupported and off.
  vx_test_fail("i2_getPhyDrvSettings", 0x31, -1, -1);
  OrderedTable empty;
  EXPECT_EQ(get("0", "3", empty.obj()), 0);
  auto puts = empty.puts();
  for (const char* zero : {"TCQSupport=0", "TCQEnabled=0", "NCQSupport=0", "NCQEnabled=0"})
    EXPECT_NE(std::find(puts.begin(), puts.end(), zero), puts.end()) << zero;
}

// A library status of -1 is a status like any other: the live key answers
// it, and the fixed attributes and the extent listing are still put.
TEST_F(PhysicalDriveTest, LiveKeyStatusOfMinusOneStillPutsEveryFixedAttribute) {
  OrderedTable plain{"patrolState"};
  ASSERT_EQ(get("0", "5", plain.obj()), 0);
  ASSERT_NE(plain.at("ext000:startLBA"), "<absent>");
  const std::vector<std::string> fixed = plain.puts();
  struct Case {
    const char* key;
    const char* function;
    jint result;
  } cases[] = {
      {"patrolState", "i2_getHBAMediaPatrolProgress", -1},
      {"patrolProgress", "i2_getHBAMediaPatrolProgress", -1},
      {"patrolStartTime", "i2_getHBAMediaPatrolProgress", -1},
      {"patrolLastResumeTime", "i2_getHBAMediaPatrolProgress", -1},
      {"patrolWatermark", "i2_getHBAMediaPatrolProgress", -1},
      {"patrolLoopCount", "i2_getHBAMediaPatrolProgress", -1},
      {"patrolErrorCount", "i2_getHBAMediaPatrolProgress", -1},
      {"identifyState", "i2_getPhyDrvLocateStatus", -1},
      {"BSLLog", "i2_getHBABSL", -1},
      {"3GTransferEnabled", "i2_getDataTransferSpeed", 0},  // its status does not count
  };
  for (const Case& c : cases) {
    vx_test_clear_failures();
    vx_test_fail(c.function, -1, -1, -1);
    OrderedTable t{c.key};
    EXPECT_EQ(get("0", "5", t.obj()), c.result) << c.key;
    EXPECT_EQ(rt::takeException(), "") << c.key;
    // The live key's put comes first, then the same fixed ones as ever.
    std::vector<std::string> puts = t.puts();
    ASSERT_EQ(puts.size(), fixed.size()) << c.key;
    for (std::size_t i = 1; i < puts.size(); ++i) EXPECT_EQ(puts[i], fixed[i]) << c.key;
  }
}

TEST_F(PhysicalDriveTest, ResultIsTheStatusOfTheLastLiveCall) {
  // Fails the patrol calls only, so each case shows whether a later key replaces their status. In
  // the first, identifyState succeeds last and the result is 0; in the second the order is turned
  // round and 0x55 remains. In the third, 3GTransferEnabled comes last but leaves the status
  // alone. In the fourth, the keys after PATROLPROGRESS are not live and make no live call.
  vx_test_fail("i2_getHBAMediaPatrolProgress", 0x55, -1, -1);
  struct Case {
    std::vector<const char*> keys;
    jint result;
    std::vector<std::pair<const char*, const char*>> values;
  } cases[] = {
      {{"patrolState", "identifyState"}, 0, {{"patrolState", ""}, {"identifyState", "0"}}},
      {{"identifyState", "patrolStartTime"}, 0x55, {{"patrolStartTime", "0"}}},
      {{"patrolLastResumeTime", "3GTransferEnabled"}, 0x55, {{"patrolLastResumeTime", "0"}, {"3GTransferEnabled", "1"}}},
      {{"PATROLPROGRESS", "driveColour", "driveModel"}, 0x55, {{"PATROLPROGRESS", ""}, {"driveColour", "?"}}},
  };
  for (const Case& c : cases) {
    OrderedTable t;
    for (const char* k : c.keys) t.add(k, "?");
    EXPECT_EQ(get("0", "5", t.obj()), c.result) << c.keys[0];
    // After a failed call the two time keys read 0, while the state and the progress read as empty
    // text.
    for (const auto& [key, value] : c.values) EXPECT_EQ(t.at(key), value) << key;
    // Live keys are put in the first pass, before the fixed attributes.
    EXPECT_EQ(t.puts().front().rfind(c.keys[0], 0), 0u) << c.keys[0];
  }
}

TEST_F(PhysicalDriveTest, PatrolValues) {
  struct Case {
    std::uint16_t state, progress, loops, errors;
    std::uint32_t start, resume;
    std::uint64_t watermark;
    const char *stateText, *startText, *resumeText;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0, "0", "0", "0"},
      {1, 37, 2, 1, 10001, 10000, 123456789012ull, "1", "10001", "0"},
      {4, 100, 65535, 65535, 0x80000000u, 0xFFFFFFFFu, ~0ull, "4", "0", "0"},
      {5, 65535, 0, 0, 0x7FFFFFFFu, 1766300000u, 0, "0", "2147483647", "1766300000"},
  };
  for (const Case& c : cases) {
    patrol_progress::Record p;
    p.set<patrol_progress::State>(c.state);
    p.set<patrol_progress::Progress>(c.progress);
    p.set<patrol_progress::Loops>(c.loops);
    p.set<patrol_progress::Errors>(c.errors);
    p.set<patrol_progress::StartTime>(c.start);
    p.set<patrol_progress::LastResumeTime>(c.resume);
    p.set<patrol_progress::Watermark>(c.watermark);
    answer("i2_getHBAMediaPatrolProgress", 1, p);
    EXPECT_EQ(live("patrolState"), c.stateText);
    EXPECT_EQ(live("patrolProgress"), std::to_string(c.progress));
    EXPECT_EQ(live("patrolLoopCount"), std::to_string(c.loops));
    EXPECT_EQ(live("patrolErrorCount"), std::to_string(c.errors));
    EXPECT_EQ(live("patrolStartTime"), c.startText);
    EXPECT_EQ(live("patrolLastResumeTime"), c.resumeText);
    EXPECT_EQ(live("patrolWatermark"), std::to_string(c.watermark));
  }
  // The library is given {drive, 1} and a record whose size word says 124.
  auto target = lastBuffer("i2_getHBAMediaPatrolProgress", 0);
  EXPECT_EQ(target, (std::vector<std::uint8_t>{5, 0, 0, 0, 1, 0, 0, 0}));
  auto record = lastBuffer("i2_getHBAMediaPatrolProgress", 1);
  ASSERT_EQ(record.size(), 124u);
  EXPECT_EQ(loadLe<std::uint32_t>(&record[0x20]), 124u);
  EXPECT_EQ(lastArgs("i2_getHBAMediaPatrolProgress").back(), 124u);
}

TEST_F(PhysicalDriveTest, BadSectorLogText) {
  auto log = [](std::uint32_t length, int entries) {
    bad_sector_log::Record r;
    r.set<bad_sector_log::Length>(length);
    for (int i = 0; i < entries; ++i) {
      MutableByteView e = r.view().sub(bad_sector_log::kHeaderSize + i * bad_sector_log::kEntrySize, 16);
      putField<bad_sector_entry::Count>(e, static_cast<std::uint16_t>(i + 1));
      putField<bad_sector_entry::Status>(e, 0xABCD);
      putField<bad_sector_entry::Flags>(e, 0);
      putField<bad_sector_entry::LbaHigh>(e, 1);
      putField<bad_sector_entry::LbaLow>(e, 0x2345);
    }
    return r;
  };
  const std::string entry1 =
      "<BSLLog><LBA>0x0000000100002345</LBA><Count>0x       1</Count><Status>0x    abcd</Status>"
      "<Flags>0x       0</Flags></BSLLog>";
  answer("i2_getHBABSL", 0, log(64 + 16, 2));
  EXPECT_EQ(live("BSLLog"), "<BSLLogSet>" + entry1 + "</BSLLogSet>");

  // The length says how many entries count, whatever else the record holds.
  for (std::uint32_t length : {64u, 79u, 50u, 0u, 0x80000000u, 0xFFFFFFFFu}) {
    answer("i2_getHBABSL", 0, log(length, 30));
    EXPECT_EQ(live("BSLLog"), "<BSLLogSet></BSLLogSet>") << length;
  }
  // A length beyond the record is capped at the 30 entries it holds.
  answer("i2_getHBABSL", 0, log(100000, 30));
  std::string capped = live("BSLLog");
  std::size_t count = 0;
  for (std::size_t at = capped.find("<BSLLog>"); at != std::string::npos; at = capped.find("<BSLLog>", at + 1)) ++count;
  EXPECT_EQ(count, 30u);
  EXPECT_GT(capped.size(), 128u);  // beyond the value buffer

  vx_test_clear_answers();
  vx_test_fail("i2_getHBABSL", 0x66, -1, -1);
  jint code = 0;
  EXPECT_EQ(live("BSLLog", &code), "");
  EXPECT_EQ(code, 0x66);
}

TEST_F(PhysicalDriveTest, BadSectorLogOfTheBuiltInMachine) {
  OrderedTable t{"BSLLog"};
  EXPECT_EQ(get("0", "10", t.obj()), 0);
  EXPECT_EQ(t.at("BSLLog"),
            "<BSLLogSet><BSLLog><LBA>0x0000000004d78a87</LBA><Count>0x       1</Count><Status>0x       1</Status>"
            "<Flags>0x       0</Flags></BSLLog><BSLLog><LBA>0x000000013161bf15</LBA><Count>0x       8</Count>"
            "<Status>0x       3</Status><Flags>0x       1</Flags></BSLLog></BSLLogSet>");
  EXPECT_EQ(lastArgs("i2_getHBABSL"), (std::vector<std::uint64_t>{0, 0, 0, 10, 0x220}));
}

TEST_F(PhysicalDriveTest, TransferSpeedGoesByModelAndFirmware) {
  answer("i2_getPhyDrvInfo", 1, sampleInfo());
  std::uint32_t speed = 0xFFFFFFFFu;
  ASSERT_EQ(vx_test_set_answer("i2_getDataTransferSpeed", 2, &speed, sizeof speed), 0);
  EXPECT_EQ(live("3GTransferEnabled"), "-1");
  // The model text ends at its field even without a terminating zero.
  auto model = lastBuffer("i2_getDataTransferSpeed", 0);
  EXPECT_EQ(std::string(model.begin(), model.end()), "ABCDEFGHIJKLMNOPQRSTUV");
  auto firmware = lastBuffer("i2_getDataTransferSpeed", 1);
  EXPECT_EQ(std::string(firmware.begin(), firmware.end()), "FW01");

  // A call that writes nothing reads 0; a failing one too, without a code.
  ASSERT_EQ(vx_test_set_answer("i2_getDataTransferSpeed", 2, nullptr, 0), 0);
  EXPECT_EQ(live("3GTransferEnabled"), "0");
  vx_test_clear_answers();
  vx_test_fail("i2_getDataTransferSpeed", 0x44, -1, -1);
  jint code = -1;
  EXPECT_EQ(live("3GTransferEnabled", &code), "0");
  EXPECT_EQ(code, 0);
}

TEST_F(PhysicalDriveTest, DiscoveryListsExtentNumbers) {
  List two;
  EXPECT_EQ(discover("0", "11", two), 0);
  EXPECT_EQ(two.items(), (std::vector<std::string>{"000", "001"}));
  List none;
  // Discovery reports a missing drive as 13, where the attribute request gives 7.
  EXPECT_EQ(discover("0", "99", none), 13);
  EXPECT_TRUE(none.items().empty());

  // The entry's number is listed, not its position; a drive without
  // extents lists nothing; a count beyond the record's 16 entries is capped.
  answer("i2_getPhyDrvInfo", 1, driveInfo({{7, kValid, 0, 0, 1}, {1234, kValid, 0, 1, 1}}));
  List numbers;
  EXPECT_EQ(discover("0", "0", numbers), 0);
  // Three digits are the least width, not the limit: 7 is padded to 007, while 1234 keeps its four
  // digits.
  EXPECT_EQ(numbers.items(), (std::vector<std::string>{"007", "1234"}));
  answer("i2_getPhyDrvInfo", 1, driveInfo({}));
  List empty;
  EXPECT_EQ(discover("0", "0", empty), 0);
  EXPECT_TRUE(empty.items().empty());
  OrderedTable status;
  get("0", "0", status.obj());
  // A drive that is present but has no extents reads status 0, against 1 for the sample drive.
  EXPECT_EQ(status.at("driveStatus"), "0");
  EXPECT_EQ(status.at("ext000:status"), "<absent>");

  std::vector<ExtentSpec> sixteen;
  for (std::uint16_t i = 0; i < 16; ++i) sixteen.push_back({i, kValid | kFree, 0, i * 100u, 100});
  // The record claims 255 extents but has room for 16, so following the count would read beyond
  // the record.
  answer("i2_getPhyDrvInfo", 1, driveInfo(sixteen, 255));
  List capped;
  EXPECT_EQ(discover("0", "0", capped), 0);
  EXPECT_EQ(capped.items().size(), 16u);
  OrderedTable listing;
  EXPECT_EQ(get("0", "0", listing.obj()), 0);
  EXPECT_EQ(listing.puts().size(), 29u + 16u * 6u);
  // The last extent starts at 15 * 100 = 1500, which shows that the final entry is read from its
  // own place.
  EXPECT_EQ(listing.at("ext015:startLBA"), "1500");
}

TEST_F(PhysicalDriveTest, SettingsAreReadModifiedAndWrittenBack) {
  std::vector<std::uint8_t> current = sampleSettings();
  current[0x48] = 0;  // write cache off
  answer("i2_getPhyDrvSettings", 1, current);
  ASSERT_EQ(vx_test_set_answer("i2_setPhyDrvSettings", 1, nullptr, 0), 0);
  auto written = [] {
    auto b = lastBuffer("i2_setPhyDrvSettings", 1);
    return b.size() == 0x50 ? b : std::vector<std::uint8_t>(0x50, 0xEE);
  };
  auto expect = [&](std::initializer_list<std::pair<std::size_t, std::uint8_t>> changes) {
    std::vector<std::uint8_t> r = current;
    for (auto [off, v] : changes) r.at(off) = v;
    return r;
  };

  EXPECT_EQ(set("0", "2", Table{}), 0);
  EXPECT_EQ(written(), expect({}));
  EXPECT_EQ(set("0", "2", Table::of({{"writeCacheEnabled", "1"}, {"driveColour", "blue"}})), 0);
  EXPECT_EQ(written(), expect({{0x48, 1}}));
  EXPECT_EQ(set("0", "2", Table::of({{"tcqenabled", "257"}, {"SMARTENABLED", "2"}, {"NCQEnabled", "0"}})), 0);
  EXPECT_EQ(written(), expect({{0x4C, 1}, {0x49, 2}, {0x4D, 0}}));
  auto target = lastBuffer("i2_setPhyDrvSettings", 0);
  ASSERT_EQ(target.size(), 10u);
  EXPECT_EQ(loadLe<std::uint16_t>(&target[8]), 1u);

  // The write-back's status is the result; an unreadable record writes nothing.
  vx_test_fail("i2_setPhyDrvSettings", 0x71, -1, -1);
  EXPECT_EQ(set("0", "2", Table{}), 0x71);
  vx_test_fail("i2_getPhyDrvSettings", 0x72, -1, -1);
  EXPECT_EQ(set("0", "2", Table::of({{"writeCacheEnabled", "1"}})), 8);
  EXPECT_EQ(vx_test_call_count("i2_setPhyDrvSettings"), 4);
}

TEST_F(PhysicalDriveTest, TransferSettingGoesThroughTheInformationRecord) {
  Table t = Table::of({{"3GTransferEnabled", "0"}});
  EXPECT_EQ(set("0", "5", t), 0);
  auto model = lastBuffer("i2_setDataTransferSpeed", 0);
  // The caller gives only a drive number; the model comes from that drive's information record,
  // which has to be read first.
  EXPECT_EQ(std::string(model.begin(), model.end()), "Stellan ST1000DM");
  // The speed travels as a 32-bit word, here 0.
  EXPECT_EQ(lastBuffer("i2_setDataTransferSpeed", 2), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  // The speed is kept per model and firmware: every such drive reads it.
  OrderedTable state;
  get("0", "11", state.obj());
  EXPECT_EQ(state.at("3GTransferState"), "0");

  // Its status does not count, nor does an unreadable drive.
  vx_test_fail("i2_setDataTransferSpeed", 0x73, -1, -1);
  EXPECT_EQ(set("0", "5", Table::of({{"3GTransferEnabled", "1"}})), 0);
  vx_test_fail("i2_getPhyDrvInfo", 0x74, -1, -1);
  EXPECT_EQ(set("0", "5", Table::of({{"3GTransferEnabled", "1"}})), 0);
  // The first two calls got as far as the library. The third had no record to take a model from,
  // so it set nothing, although it returned 0 as well.
  EXPECT_EQ(vx_test_call_count("i2_setDataTransferSpeed"), 2);
}

TEST_F(PhysicalDriveTest, TheLibraryRefusesFeaturesADriveLacks) {
  // Drives of the built-in machine have no TCQ.
  EXPECT_EQ(set("0", "5", Table::of({{"TCQEnabled", "1"}})), 0x2008);
  EXPECT_EQ(set("0", "5", Table::of({{"writeCacheEnabled", "0"}, {"NCQEnabled", "0"}})), 0);
  OrderedTable t;
  get("0", "5", t.obj());
  EXPECT_TRUE(hasValues(t, {{"writeCacheEnabled", "0"}, {"NCQEnabled", "0"}, {"TCQEnabled", "0"}}));
}

TEST_F(PhysicalDriveTest, ActionsCallTheLibrary) {
  struct Case {
    const char *action, *function;
    std::vector<std::uint64_t> args;
  } cases[] = {
      {"patrolStart", "i2_startHBAMediaPatrol", {0, 0, 0}},   {"PATROLPAUSE", "i2_pauseHBAMediaPatrol", {0, 0, 0}},
      {"patrolresume", "i2_resumeHBAMediaPatrol", {0, 0, 0}}, {"patrolAbort", "i2_stopHBAMediaPatrol", {0, 0, 0}},
      {"identifyStart", "i2_locatePhyDrv", {0, 0, 0, 7, 0}},  {"identifyStop", "i2_stopLocatePhyDrv", {0, 0, 0, 7}},
      {"removeDiskMDD", "i2_removeHBADiskMDD", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // 263 is 0x107, which the low 8 bits turn into drive 7. The first letter r picks out
    // removeDiskMDD, the one action here that the library refuses for this drive.
    EXPECT_EQ(action("0", "263", c.action), c.action[0] == 'r' ? 0x2009 : 0) << c.action;
    EXPECT_EQ(vx_test_call_count(c.function), 1) << c.action;
    EXPECT_EQ(lastArgs(c.function), c.args) << c.action;
    // The functions with three arguments take the drive through a pointer, as the pair {7, 1}, so
    // it is looked up in the buffer. The two locate functions take it as a plain number, already
    // compared above.
    if (c.args.size() == 3) {
      EXPECT_EQ(lastBuffer(c.function, 0), (std::vector<std::uint8_t>{7, 0, 0, 0, 1, 0, 0, 0})) << c.action;
    }
  }
  // An unknown name and an empty one both give 12.
  EXPECT_EQ(action("0", "7", "patrolRestart"), 12);
  EXPECT_EQ(action("0", "7", ""), 12);
}

TEST_F(PhysicalDriveTest, MediaPatrolAndIdentifyFollowTheActions) {
  // Each step answers the library's status; the live keys show the state.
  struct Step {
    const char* action;
    jint result;
    // The steps share one drive and build on each other, so their order matters. A start while
    // running is refused with 0x2009; a pause or resume that does not fit the state is refused
    // with 0x200A. A refused step leaves the state alone. After an abort only a new start sets the
    // patrol going again, not a resume.
    const char* state;
  } steps[] = {
      {"patrolPause", 0x200A, "0"}, {"patrolStart", 0, "1"},  {"patrolStart", 0x2009, "1"},
      {"patrolPause", 0, "2"},      {"patrolPause", 0x200A, "2"}, {"patrolResume", 0, "1"},
      {"patrolAbort", 0, "3"},      {"patrolResume", 0x200A, "3"}, {"patrolStart", 0, "1"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(action("0", "5", s.action), s.result) << s.action;
    EXPECT_EQ(live("patrolState"), s.state) << s.action;
  }
  EXPECT_EQ(live("patrolProgress"), "0");
  // Start times up to 10000 read as 0, so a larger number shows that a time was really recorded.
  EXPECT_GT(std::stoll(live("patrolStartTime")), 10000);
  // A running patrol marks the drive's extents.
  OrderedTable t;
  get("0", "5", t.obj());
  EXPECT_EQ(t.at("ext000:maintenanceStatus"), "5");

  EXPECT_EQ(live("identifyState"), "0");
  EXPECT_EQ(action("0", "5", "identifyStart"), 0);
  EXPECT_EQ(live("identifyState"), "1");
  EXPECT_EQ(action("0", "5", "identifyStop"), 0);
  EXPECT_EQ(live("identifyState"), "0");
  // The library's own status comes through unchanged; 7 and 13 for a missing drive belong to the
  // attribute request and to discovery.
  EXPECT_EQ(action("0", "99", "identifyStart"), 0x2005);
}

TEST_F(PhysicalDriveTest, RemovingMetadataLeavesOneFreeExtent) {
  EXPECT_EQ(action("0", "0", "removeDiskMDD"), 0x2009);  // an array member
  EXPECT_EQ(action("0", "11", "removeDiskMDD"), 0);
  OrderedTable t;
  get("0", "11", t.obj());
  EXPECT_EQ(t.at("ext000:status"), "0");
  // One extent of 1952448512 sectors of 512 bytes.
  EXPECT_EQ(t.at("ext000:size"), "999653638144");  // both extents' space
  EXPECT_EQ(t.at("ext001:status"), "<absent>");
}

TEST_F(PhysicalDriveTest, NullParameterTextIsFineForDriveActions) {
  // Drive actions take no parameters: a null text is never read.
  EXPECT_EQ(call([&] {
              return Java_com_kelvora_raid_PhysicalDrive_apiAction(env_, cls_, nullptr, js("0"), js("5"),
                                                                   js("identifyStart"), nullptr);
            }),
            0);
}

}  // namespace
