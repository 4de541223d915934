// Host: the library session and the subsystem numbers of the machine.
#include "jni_fixture.h"
#include "raidlib/records.h"

using namespace rt;

namespace {

// Each test starts with a session already open, since discovery is called without any initiate
// first. Statuses and lists are checked separately because a failing discovery can still fill the
// list.
class HostTest : public JniTest {
 protected:
  jint discover(const List& l) {
    return call([&] { return Java_com_kelvora_raid_Host_apiDiscover(env_, cls_, l.obj()); });
  }
  // Builds the JSON of one controller. The variant goes third in driverVersion, so 3 gives
  // [1,0,3,0].
  static std::string controller(const char* device, const char* subsystem, int variant) {
    return std::string("{\"deviceId\":\"") + device + "\",\"subsystemId\":\"" + subsystem +
           "\",\"driverVersion\":[1,0," + std::to_string(variant) + ",0]}";
  }
};

// Comparing all 256 bytes also proves that everything outside the two fields stays zero. The
// values are little-endian: byte 8 onwards reads 01 00 BA BA.
TEST_F(HostTest, InitiateFillsTheInitialisationBlock) {
  auto block = lastBuffer("i2_initialize", 0);
  ASSERT_EQ(block.size(), 256u);
  std::vector<std::uint8_t> expected(256, 0);
  raidlib::storeLe<std::uint32_t>(&expected[8], 0xBABA0001u);
  raidlib::storeLe<std::uint32_t>(&expected[16], 30);
  EXPECT_EQ(block, expected);
}

TEST_F(HostTest, InitiateAndFinalizeReportTheLibrary) {
  EXPECT_EQ(Java_com_kelvora_raid_Host_apiFinalize(env_, cls_), 0);
  // With the session closed the library refuses, and finalising again
  // passes its status on unchanged.
  EXPECT_NE(Java_com_kelvora_raid_Host_apiFinalize(env_, cls_), 0);
  vx_test_fail("i2_initialize", 9, -1, -1);
  // The library's 9 comes back as 1, so initiate does not pass the status through as finalize
  // does.
  EXPECT_EQ(Java_com_kelvora_raid_Host_apiInitiate(env_, cls_), 1);
  vx_test_clear_failures();
  EXPECT_EQ(Java_com_kelvora_raid_Host_apiInitiate(env_, cls_), 0);
}

TEST_F(HostTest, ListsEachSubsystemNumberOnce) {
  List l;
  EXPECT_EQ(discover(l), 0);
  // Controller 2 gives 13589, and more than one of the others gives 33536, so this also covers
  // duplicates.
  EXPECT_EQ(l.items(), (std::vector<std::string>{"33536", "13589"}));
  // Discovering again re-enumerates and never lists a number twice.
  EXPECT_EQ(discover(l), 0);
  EXPECT_EQ(l.items().size(), 2u);
  EXPECT_EQ(vx_test_call_count("i2_discover"), 2);
}

// The device id is the base: 0x3515 is 13589. For 0x8350 and 0xF350, subsystem 0x336 takes off
// 0x50, so 33616 becomes 33536. A variant up to 9999 is then added (13589 + 9999 = 23588); from
// 10000 it is ignored.
TEST_F(HostTest, SubsystemNumberRule) {
  struct Case {
    const char *device, *subsystem;
    int variant;
    const char* number;
  } cases[] = {
      {"0x8350", "0x336", 1, "33537"},     {"0x8350", "0x336", 0, "33536"},    {"0x8350", "0x337", 0, "33616"},
      {"0xF350", "0x336", 2, "62210"},     {"0x3515", "0x336", 9999, "23588"}, {"0x3515", "0x0", 10000, "13589"},
      {"0x3515", "0x0", 0x7FFFFFFF, "13589"},
  };
  for (const Case& c : cases) {
    loadMachine("{\"controllers\":[" + controller(c.device, c.subsystem, c.variant) + "]}");
    List l;
    EXPECT_EQ(discover(l), 0);
    EXPECT_EQ(l.items(), std::vector<std::string>{c.number}) << c.device << "/" << c.subsystem << "+" << c.variant;
  }
}

// With the driver readable this would be 33539; the failure drops the 3 but keeps the controller
// listed.
TEST_F(HostTest, UnreadableDriverLeavesTheNumberWithoutVariant) {
  loadMachine("{\"controllers\":[" + controller("0x8350", "0x336", 3) + "]}");
  vx_test_fail("i2_getDriverInfo", 0x44, -1, -1);
  List l;
  EXPECT_EQ(discover(l), 0x44);  // the last call's status
  EXPECT_EQ(l.items(), std::vector<std::string>{"33536"});
}

TEST_F(HostTest, UnreadableControllerIsSkippedAndItsStatusReturnedWhenLast) {
  vx_test_fail("i2_getControllerInfo", 0x55, 2, -1);
  List l;
  EXPECT_EQ(discover(l), 0x55);
  EXPECT_EQ(l.items(), std::vector<std::string>{"33536"});
  vx_test_clear_failures();
  // Index 0 fails but 33536 stays, because another controller has the same number. The later
  // successes overwrite 0x55, so the result is 0.
  vx_test_fail("i2_getControllerInfo", 0x55, 0, -1);
  // A new list is needed, as entries already in the first would hide what this run adds.
  List m;
  EXPECT_EQ(discover(m), 0);
  EXPECT_EQ(m.items(), (std::vector<std::string>{"33536", "13589"}));
}

TEST_F(HostTest, EnumerationFailures) {
  List l;
  vx_test_fail("i2_discover", 0x31, -1, -1);
  // A failed enumeration gives a fixed 2 in place of 0x31, while a failed count returns its own
  // status.
  EXPECT_EQ(discover(l), 2);
  vx_test_clear_failures();
  vx_test_fail("i2_getNumberOfHBA", 0x32, -1, -1);
  EXPECT_EQ(discover(l), 0x32);
  EXPECT_TRUE(l.items().empty());
}

// Controller indexes are 16-bit: a count beyond them asks for each index
// once, 65,536 in all, and lists what the real controllers answer.
TEST_F(HostTest, ControllerCountsBeyondSixteenBitsAskForEachIndexOnce) {
  // Cut to 16 bits these counts would be 0, 1 and 65535, so a truncated count would ask for too
  // few indexes.
  for (std::uint32_t count : {0x10000u, 0x10001u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(count);
    ASSERT_EQ(vx_test_set_answer("i2_getNumberOfHBA", 0, &count, sizeof count), 0);
    // The counter keeps running across iterations, so each one measures from its own start.
    std::int64_t before = vx_test_call_count("i2_getControllerInfo");
    List l;
    EXPECT_NE(discover(l), 0);  // the status of the last index, which names no controller
    EXPECT_EQ(l.items(), (std::vector<std::string>{"33536", "13589"}));
    EXPECT_EQ(vx_test_call_count("i2_getControllerInfo") - before, 65536);
    List s;
    EXPECT_NE(call([&] { return Java_com_kelvora_raid_Subsystem_apiDiscover(env_, cls_, js("13589"), s.obj()); }), 0);
    EXPECT_EQ(s.items(), std::vector<std::string>{"2"});
    EXPECT_EQ(vx_test_call_count("i2_getControllerInfo") - before, 2 * 65536);
  }
}

TEST_F(HostTest, NoControllersGivesZeroAndAnEmptyList) {
  loadMachine("{\"controllers\":[]}");
  List l;
  EXPECT_EQ(discover(l), 0);
  EXPECT_TRUE(l.items().empty());
}

}  // namespace
