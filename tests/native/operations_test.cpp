// Background operations driven through the bridge from start to end, with
// the library's clock set by the test: progress, pause and resume, the
// drive's state on completion, and the events each step logs.
#include <string>
#include <vector>

#include "jni_fixture.h"
#include "vormex_control.h"

using namespace rt;

namespace {

// Each test loads a machine from JSON at a set clock, starts an operation through the Java native
// entry points, then moves the clock with at() and reads attributes and the event log back as
// text. A progress figure therefore follows from the configured speed, the drive's size and the
// seconds the operation has been running, pauses left out. Times are seconds added to this base,
// which reads back as 1750000000 where an attribute is given in whole seconds.
constexpr std::int64_t kT0 = 1750000000000;  // milliseconds

class OperationsTest : public JniTest {
 protected:
  // The clock is set in the library, not in this object, so a value left by at() could outlast the
  // test; -1 replaces it before the base class tears down.
  void TearDown() override {
    vx_test_set_clock(-1);
    JniTest::TearDown();
  }
  // Seconds count from kT0, not from the previous call: at(50) followed by at(500) lets 450 s
  // pass. Fractions below a millisecond are cut off.
  static void at(double seconds) { vx_test_set_clock(kT0 + static_cast<std::int64_t>(seconds * 1000)); }

  std::string drive(const char* drive, const char* key) {
    Table t{key};
    // The status is dropped, so a failing request shows only as an unexpected text in the table.
    call([&] {
      return Java_com_kelvora_raid_PhysicalDrive_apiGetAttribute(env_, cls_, nullptr, js("0"), js(drive), t.obj());
    });
    return t.at(key);
  }
  jint driveAction(const char* drive, const char* name) {
    return call([&] {
      return Java_com_kelvora_raid_PhysicalDrive_apiAction(env_, cls_, nullptr, js("0"), js(drive), js(name), js(""));
    });
  }
  std::string array(const char* key) {
    Table t{key};
    call([&] {
      return Java_com_kelvora_raid_LogicalDrive_apiGetAttribute(env_, cls_, nullptr, js("0"), js("0"), t.obj());
    });
    return t.at(key);
  }
  // Actions that need an operand take it as element text, such as the spare for rebuildStart; the
  // others pass the empty default.
  jint arrayAction(const char* name, const char* parameters = "") {
    return call([&] {
      return Java_com_kelvora_raid_LogicalDrive_apiAction(env_, cls_, nullptr, js("0"), js("0"), js(name),
                                                          js(parameters));
    });
  }
  // The info texts of controller 0's events from the n-th on, in order.
  std::vector<std::string> eventsFrom(std::size_t n) {
    // The log is read afresh from its beginning on each call, so n counts the events logged since
    // the machine was loaded, not since the last call.
    std::string xml =
        call([&] { return str(Java_com_kelvora_raid_Controller_getEvents(env_, cls_, nullptr, js("0"))); });
    std::vector<std::string> infos;
    // The 6 is the length of "<info>". Searching on from the closing tag cannot find the same
    // entry again, because the slash keeps "</info>" from matching. Without a closing tag the rest
    // of the text is taken and the loop ends.
    for (std::size_t at = 0; (at = xml.find("<info>", at)) != std::string::npos;) {
      std::size_t end = xml.find("</info>", at);
      infos.push_back(xml.substr(at + 6, end - at - 6));
      at = end;
    }
    // With n at or past the end the result is empty, so a missing event fails the comparison
    // instead of forming an iterator out of range.
    return n < infos.size() ? std::vector<std::string>(infos.begin() + static_cast<std::ptrdiff_t>(n), infos.end())
                            : std::vector<std::string>{};
  }
};

}  // namespace

// 2 000 MB at 10 MB/s: 200 s of patrolling.
TEST_F(OperationsTest, MediaPatrolFromStartToItsCompletedLoop) {
  at(0);
  // 3906250 sectors of 512 bytes are 2 000 000 000 bytes. The loop count starts at 4 so that
  // completion must add to it rather than set it to 1.
  loadMachine(R"({"operationSpeed": 10, "controllers": [{"settings": {"mediaPatrolRate": 100},
      "physicalDrives": [{"number": 0, "sectors": 3906250, "patrol": {"loops": 4}}]}]})");
  ASSERT_EQ(driveAction("0", "patrolStart"), 0);
  EXPECT_EQ(drive("0", "patrolState"), "1");
  EXPECT_EQ(drive("0", "patrolStartTime"), "1750000000");
  at(50);
  EXPECT_EQ(drive("0", "patrolProgress"), "25");
  // A quarter of 3906250 sectors is 976562.5, and the half sector is cut off.
  EXPECT_EQ(drive("0", "patrolWatermark"), "976562");
  ASSERT_EQ(driveAction("0", "patrolPause"), 0);
  // The 450 s spent paused must not count: progress stays at the 25 % reached at 50 s.
  at(500);
  EXPECT_EQ(drive("0", "patrolState"), "2");
  EXPECT_EQ(drive("0", "patrolProgress"), "25");
  ASSERT_EQ(driveAction("0", "patrolResume"), 0);
  EXPECT_EQ(drive("0", "patrolLastResumeTime"), "1750000500");
  // 50 s were done before the pause, so 150 s remain from the resume at 500 and the patrol ends at
  // 650. At 649 it has run 199 of 200 s, 99.5 %, which reads 99.
  at(649);
  EXPECT_EQ(drive("0", "patrolProgress"), "99");
  at(651);
  EXPECT_EQ(drive("0", "patrolState"), "4");
  EXPECT_EQ(drive("0", "patrolProgress"), "100");
  EXPECT_EQ(drive("0", "patrolLoopCount"), "5");
  EXPECT_EQ(eventsFrom(0), (std::vector<std::string>{
                               "Media patrol started on physical drive 0",
                               "Media patrol paused on physical drive 0",
                               "Media patrol resumed on physical drive 0",
                               "Media patrol completed on physical drive 0, 0 errors",
                           }));
  // Started again and stopped: the stop is a warning in the log.
  ASSERT_EQ(driveAction("0", "patrolStart"), 0);
  ASSERT_EQ(driveAction("0", "patrolAbort"), 0);
  EXPECT_EQ(drive("0", "patrolState"), "3");
  // Skips the four events above and the second start.
  EXPECT_EQ(eventsFrom(5), (std::vector<std::string>{"Media patrol stopped on physical drive 0"}));
}

// A mirror of drives 0 and 1 loses drive 1 and is rebuilt onto the spare on
// drive 2: 1 000 MB at 10 MB/s, 100 s of rebuilding.
TEST_F(OperationsTest, RebuildOfACriticalMirrorOntoASpareUntilItIsOnline) {
  at(0);
  // 1953125 sectors of 512 bytes are 1 000 000 000 bytes. With autoRebuild off the spare stays
  // idle after the failure, so the activity reads 0 until the test starts the rebuild itself.
  loadMachine(R"({"operationSpeed": 10, "controllers": [{
      "settings": {"rebuildRate": 100, "autoRebuild": false},
      "physicalDrives": [
        {"number": 0, "sectors": 1953125, "extents": [{"number": 0, "sectors": 1953125, "use": "array", "array": 0}]},
        {"number": 1, "sectors": 1953125, "extents": [{"number": 0, "sectors": 1953125, "use": "array", "array": 0}]},
        {"number": 2, "sectors": 1953125, "extents": [{"number": 0, "sectors": 1953125, "use": "globalSpare"}]}],
      "logicalDrives": [{"number": 0, "name": "Mirror", "raidLevel": 1, "targetRaidMode": 1, "sectors": 1953125,
                         "members": [{"drive": 0, "extent": 0}, {"drive": 1, "extent": 0}]}]}]})");
  EXPECT_EQ(array("driveStatus"), "1");

  ASSERT_EQ(vx_control_fail_drive(0, 1), 0);
  EXPECT_EQ(array("driveStatus"), "2");
  EXPECT_EQ(array("driveActivity"), "0");
  EXPECT_EQ(eventsFrom(0), (std::vector<std::string>{"Physical drive 1 failed", "Logical drive 0 critical"}));

  ASSERT_EQ(arrayAction("rebuildStart", "<physicalDrive value='2' extent='0'/>"), 0);
  EXPECT_EQ(array("driveActivity"), "2");
  EXPECT_EQ(array("rebuildProgress"), "0");
  // The spare takes the failed drive's place in the member list as soon as the rebuild starts,
  // though the status stays 2 until it ends.
  EXPECT_EQ(array("drivesInLogicalDrive"), "000,002,");
  at(25);
  EXPECT_EQ(array("rebuildProgress"), "25");
  EXPECT_EQ(array("driveStatus"), "2");

  ASSERT_EQ(arrayAction("rebuildPause"), 0);
  at(60);
  EXPECT_EQ(array("driveActivityState"), "2");
  EXPECT_EQ(array("rebuildProgress"), "25");
  ASSERT_EQ(arrayAction("rebuildResume"), 0);
  EXPECT_EQ(array("driveActivityState"), "1");
  // 25 s were done before the pause, so 75 s remain from the resume at 60 and the rebuild ends at
  // 135; the checks sit one second to either side.
  at(134);
  EXPECT_EQ(array("rebuildProgress"), "99");
  EXPECT_EQ(array("driveStatus"), "2");

  at(136);
  EXPECT_EQ(array("driveActivity"), "0");
  EXPECT_EQ(array("driveStatus"), "1");
  EXPECT_EQ(eventsFrom(2), (std::vector<std::string>{
                               "Rebuild started on logical drive 0 onto physical drive 2",
                               "Rebuild paused on logical drive 0",
                               "Rebuild resumed on logical drive 0",
                               "Rebuild completed on logical drive 0",
                               "Logical drive 0 online",
                           }));
  // The rebuilt mirror can be checked; the check of a healthy drive ends too.
  ASSERT_EQ(arrayAction("syncStart"), 0);
  EXPECT_EQ(array("driveActivity"), "1");
  at(1000);
  EXPECT_EQ(array("driveActivity"), "0");
  // Two events of the failure and five of the rebuild come before these.
  EXPECT_EQ(eventsFrom(7), (std::vector<std::string>{"Redundancy check started on logical drive 0",
                                                     "Redundancy check completed on logical drive 0"}));
}
