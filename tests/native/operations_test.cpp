// Background operations driven through the bridge from start to end, with
// the library's clock set by the test: progress, pause and resume, the
// drive's state on completion, and the events each step logs.
#include <string>
#include <vector>

#include "jni_fixture.h"

using namespace rt;

namespace {

constexpr std::int64_t kT0 = 1750000000000;  // milliseconds

class OperationsTest : public JniTest {
 protected:
  void TearDown() override {
    vx_test_set_clock(-1);
    JniTest::TearDown();
  }
  static void at(double seconds) { vx_test_set_clock(kT0 + static_cast<std::int64_t>(seconds * 1000)); }

  std::string drive(const char* drive, const char* key) {
    Table t{key};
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
  // The info texts of controller 0's events from the n-th on, in order.
  std::vector<std::string> eventsFrom(std::size_t n) {
    std::string xml =
        call([&] { return str(Java_com_kelvora_raid_Controller_getEvents(env_, cls_, nullptr, js("0"))); });
    std::vector<std::string> infos;
    for (std::size_t at = 0; (at = xml.find("<info>", at)) != std::string::npos;) {
      std::size_t end = xml.find("</info>", at);
      infos.push_back(xml.substr(at + 6, end - at - 6));
      at = end;
    }
    return n < infos.size() ? std::vector<std::string>(infos.begin() + static_cast<std::ptrdiff_t>(n), infos.end())
                            : std::vector<std::string>{};
  }
};

}  // namespace

// 2 000 MB at 10 MB/s: 200 s of patrolling.
TEST_F(OperationsTest, MediaPatrolFromStartToItsCompletedLoop) {
  at(0);
  loadMachine(R"({"operationSpeed": 10, "controllers": [{"settings": {"mediaPatrolRate": 100},
      "physicalDrives": [{"number": 0, "sectors": 3906250, "patrol": {"loops": 4}}]}]})");
  ASSERT_EQ(driveAction("0", "patrolStart"), 0);
  EXPECT_EQ(drive("0", "patrolState"), "1");
  EXPECT_EQ(drive("0", "patrolStartTime"), "1750000000");
  at(50);
  EXPECT_EQ(drive("0", "patrolProgress"), "25");
  EXPECT_EQ(drive("0", "patrolWatermark"), "976562");
  ASSERT_EQ(driveAction("0", "patrolPause"), 0);
  at(500);
  EXPECT_EQ(drive("0", "patrolState"), "2");
  EXPECT_EQ(drive("0", "patrolProgress"), "25");
  ASSERT_EQ(driveAction("0", "patrolResume"), 0);
  EXPECT_EQ(drive("0", "patrolLastResumeTime"), "1750000500");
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
  EXPECT_EQ(eventsFrom(5), (std::vector<std::string>{"Media patrol stopped on physical drive 0"}));
}
