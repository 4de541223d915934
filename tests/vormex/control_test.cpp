// The controls of the simulated machine: failing and replacing drives,
// the machine's clock and speed, and the state file made anew.
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "vormex/events.h"
#include "vormex/state.h"
#include "vormex_control.h"
#include "vormex_faults.h"
#include "vormex_test.h"
#include "vx_fixture.h"

using namespace vt;
namespace ev = vx::events;

namespace {

// Milliseconds. In seconds this is 1750000000, the start time of the check in kMachine, so that
// check has no elapsed time when a test begins.
constexpr std::int64_t kT0 = 1750000000000;

// A RAID 5 of drives 0-2, a RAID 0 of drive 3, a RAID 10 of drives 4-7, a
// global spare on drive 8 and a small one on drive 9. 1 000 MB per member.
const char* const kMachine = R"({"operationSpeed": 10, "controllers": [{
  "settings": {"rebuildRate": 100, "autoRebuild": true},
  "physicalDrives": [
    {"number": 0, "sectors": 1953125, "extents": [{"number": 0, "sectors": 1953125, "use": "array", "array": 0}]},
    {"number": 1, "sectors": 1953125, "extents": [{"number": 0, "sectors": 1953125, "use": "array", "array": 0}]},
    {"number": 2, "sectors": 1953125, "extents": [{"number": 0, "sectors": 1953125, "use": "array", "array": 0}]},
    {"number": 3, "sectors": 1953125, "extents": [{"number": 0, "sectors": 1953125, "use": "array", "array": 1}]},
    {"number": 4, "sectors": 1953125, "extents": [{"number": 0, "sectors": 1953125, "use": "array", "array": 2}]},
    {"number": 5, "sectors": 1953125, "extents": [{"number": 0, "sectors": 1953125, "use": "array", "array": 2}]},
    {"number": 6, "sectors": 1953125, "extents": [{"number": 0, "sectors": 1953125, "use": "array", "array": 2}]},
    {"number": 7, "sectors": 1953125, "extents": [{"number": 0, "sectors": 1953125, "use": "array", "array": 2}]},
    {"number": 8, "sectors": 1953125, "extents": [{"number": 0, "sectors": 1953125, "use": "globalSpare"}]},
    {"number": 9, "sectors": 1953125, "extents": [{"number": 0, "sectors": 1000, "use": "globalSpare"}]}],
  "logicalDrives": [
    {"number": 0, "name": "Five", "raidLevel": 5, "sectors": 3906250,
     "members": [{"drive": 0, "extent": 0}, {"drive": 1, "extent": 0}, {"drive": 2, "extent": 0}],
     "task": {"kind": "redundancyCheck", "startTime": 1750000000}},
    {"number": 1, "name": "Zero", "raidLevel": 0, "sectors": 1953125, "members": [{"drive": 3, "extent": 0}]},
    {"number": 2, "name": "Ten", "raidLevel": 16, "sectors": 3906250,
     "members": [{"drive": 4, "extent": 0}, {"drive": 5, "extent": 0}, {"drive": 6, "extent": 0},
                 {"drive": 7, "extent": 0}]}]}]})";

class ControlTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    vx_test_set_clock(kT0);
    ASSERT_EQ(vx_test_load_machine(kMachine), 0);
  }
  // Looked up anew on each use, because a test may load the machine again and a kept reference
  // would then point into the old one.
  vx::Controller& c() { return lib().machine.controllers[0]; }
  // The drive must exist, since the pointer is followed without a test.
  vx::LogicalDrive& ld(int n) { return *c().logicalDrive(static_cast<std::uint32_t>(n)); }
  std::vector<std::string> infos() {
    std::vector<std::string> out;
    for (const vx::Event& e : c().events) out.push_back(e.info);
    return out;
  }
};

}  // namespace

TEST_F(ControlTest, AFailedDriveMakesItsArrayCriticalAndASpareRebuildsIt) {
  ASSERT_EQ(vx_control_fail_drive(0, 1), 0);
  EXPECT_TRUE(c().physicalDrive(1)->failed);
  EXPECT_TRUE(c().physicalDrive(1)->extents[0].failed);
  // The check stopped; the spare on drive 8 (the one on 9 is too small)
  // replaced the failed member and a rebuild started.
  EXPECT_EQ(ld(0).state, vx::ArrayState::kCritical);
  EXPECT_EQ(ld(0).task.kind, vx::Activity::kRebuild);
  EXPECT_EQ(ld(0).members[1].drive, 8);
  EXPECT_EQ(c().physicalDrive(8)->extents[0].use, vx::ExtentUse::kArray);
  EXPECT_EQ(c().physicalDrive(8)->extents[0].array, 0);
  EXPECT_EQ(c().physicalDrive(1)->extents[0].use, vx::ExtentUse::kFree);
  EXPECT_EQ(infos(), (std::vector<std::string>{"Physical drive 1 failed", "Logical drive 0 critical",
                                               "Redundancy check stopped on logical drive 0",
                                               "Rebuild started on logical drive 0 onto physical drive 8"}));
  EXPECT_EQ(ev::severity(c().events[0].id), 2);
  EXPECT_EQ(ev::severity(c().events[1].id), 2);

  // One member's share, 1 000 MB, at 10 MB/s: done after 100 s, and online again.
  ASSERT_EQ(vx_control_advance_clock(300000), 0);
  EXPECT_EQ(ld(0).task.kind, vx::Activity::kNone);
  EXPECT_EQ(ld(0).state, vx::ArrayState::kOnline);
  EXPECT_EQ(c().events[c().events.size() - 2].info, "Rebuild completed on logical drive 0");
  EXPECT_EQ(c().events[c().events.size() - 2].time, static_cast<std::uint32_t>(kT0 / 1000 + 100));
  EXPECT_EQ(infos().back(), "Logical drive 0 online");
}

TEST_F(ControlTest, ArraysGoOfflineBeyondTheirRedundancy) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> drives;
    int array;
    vx::ArrayState state;
  } cases[] = {
      {"RAID 0 loses its only drive", {3}, 1, vx::ArrayState::kOffline},
      // Member i mirrors member i + n/2, as the member list pairs them.
      {"RAID 10 loses one of each pair", {4, 7}, 2, vx::ArrayState::kCritical},
      {"RAID 10 loses the first of both pairs", {4, 5}, 2, vx::ArrayState::kCritical},
      {"RAID 10 loses a whole pair", {4, 6}, 2, vx::ArrayState::kOffline},
      {"RAID 5 loses two without a spare", {8, 0, 1}, 0, vx::ArrayState::kOffline},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(vx_test_load_machine(kMachine), 0);
    c().settings.autoRebuild = false;
    for (std::uint16_t d : k.drives) ASSERT_EQ(vx_control_fail_drive(0, d), 0);
    EXPECT_EQ(ld(k.array).state, k.state);
    if (k.state == vx::ArrayState::kOffline) {
      EXPECT_EQ(ld(k.array).task.kind, vx::Activity::kNone);
    }
  }
}

TEST_F(ControlTest, AReplacedDriveLeavesItsArrayCriticalUntilRebuilt) {
  // With automatic rebuild on, the spare on drive 8 could take the place of drive 4 before the
  // test gets to replace it.
  c().settings.autoRebuild = false;
  ASSERT_EQ(vx_control_fail_drive(0, 4), 0);
  EXPECT_EQ(vx_control_replace_drive(0, 4), 0);
  EXPECT_FALSE(c().physicalDrive(4)->failed);
  EXPECT_FALSE(c().physicalDrive(4)->extents[0].failed);
  // The new drive is healthy but holds none of the array's data, so clearing the failed marks must
  // not bring the array online.
  EXPECT_EQ(ld(2).state, vx::ArrayState::kCritical);
  EXPECT_EQ(infos().back(), "Physical drive 4 online");
}

TEST_F(ControlTest, ControlsRefuseWhatIsNotThere) {
  ASSERT_EQ(vx_control_state_info(nullptr, 0, nullptr, nullptr, nullptr), 0);
  std::string before = vx::machineText(lib().machine, lib().machineFailures);
  EXPECT_EQ(vx_control_fail_drive(3, 0), vx::status::kNoController);
  EXPECT_STREQ(vx_control_last_error(), "no controller 3");
  EXPECT_EQ(vx_control_fail_drive(0, 42), vx::status::kNoObject);
  EXPECT_EQ(vx_control_replace_drive(0, 0), vx::status::kInvalidState);
  EXPECT_STREQ(vx_control_last_error(), "physical drive 0 has not failed");
  EXPECT_EQ(vx_control_advance_clock(-1), vx::status::kBadArgument);
  // The clock stops where the records' time stamps end, and says so.
  EXPECT_EQ(vx_control_advance_clock(INT64_MAX), vx::status::kBadArgument);
  EXPECT_STREQ(vx_control_last_error(), "the machine's clock cannot go beyond 4294967295 s ahead of the wall clock");
  EXPECT_EQ(vx_control_reset(), vx::status::kBadArgument);  // no state file to make
  EXPECT_EQ(vx::machineText(lib().machine, lib().machineFailures), before);
}

// Two threads refused in turn each read the reason of their own refusal,
// after the other's: the machine controls', the faults' and the test
// controls' reasons are the calling thread's. The threads take turns (the
// test itself has no race); every round the reasons differ.
TEST_F(ControlTest, EachThreadReadsTheReasonOfItsOwnRefusal) {
  std::mutex m;
  std::condition_variable changed;
  int turn = 0;
  // Step `mine` of each round of four: 0 and 1 are refused, 2 and 3 read.
  auto inTurn = [&](int mine, const std::function<void()>& body) {
    std::unique_lock<std::mutex> lock(m);
    changed.wait(lock, [&] { return turn % 4 == mine; });
    body();
    ++turn;
    changed.notify_all();
  };
  std::vector<std::string> problems;
  auto expect = [&](const char* read, const std::string& expected) {
    if (expected != read) problems.push_back("read '" + std::string(read) + "', expected '" + expected + "'");
  };
  constexpr int kRounds = 20;
  std::thread first([&] {
    for (int r = 0; r < kRounds; ++r) {
      inTurn(0, [&] { vx_control_fail_drive(0, static_cast<std::uint16_t>(100 + r)); });
      inTurn(2, [&] {
        expect(vx_control_last_error(), "no physical drive " + std::to_string(100 + r));
        expect(vx_fault_last_error(), "no physical drive " + std::to_string(100 + r));
        expect(vx_test_last_error(), "");
      });
    }
  });
  std::thread second([&] {
    for (int r = 0; r < kRounds; ++r) {
      const std::string fault = "melt" + std::to_string(r);
      inTurn(1, [&] {
        vx_fault_run(fault.c_str());
        vx_test_load_machine("[");
      });
      inTurn(3, [&] {
        expect(vx_fault_last_error(), "unknown fault: " + fault);
        expect(vx_control_last_error(), "unknown fault: " + fault);
        expect(std::string(vx_test_last_error()).substr(0, 22).c_str(), "machine description: p");
      });
    }
  });
  first.join();
  second.join();
  EXPECT_EQ(problems, std::vector<std::string>{});
}

// A reason longer than the thread's buffer (4096 bytes with its end) is cut
// at the end of a character, with "...".
TEST_F(ControlTest, ALongReasonIsCutAtACharacter) {
  const std::string prefix = "unknown fault: ";  // 15 bytes
  struct Case {
    std::string word;
    std::string expected;
  } cases[] = {
      {std::string(4080, 'x'), prefix + std::string(4080, 'x')},                      // 4095 bytes: whole
      {std::string(4081, 'x'), prefix + std::string(4077, 'x') + "..."},              // 4096: cut
      {"x" + [] { std::string e; for (int i = 0; i < 3000; ++i) e += "\xc3\xa9"; return e; }(),
       prefix + "x" + [] { std::string e; for (int i = 0; i < 2038; ++i) e += "\xc3\xa9"; return e; }() + "..."},
  };
  for (const Case& c : cases) {
    EXPECT_NE(vx_fault_run(c.word.c_str()), 0);
    EXPECT_EQ(std::string(vx_fault_last_error()), c.expected) << c.word.size() << " bytes";
  }
}

TEST_F(ControlTest, ASpeedChangeCountsFromNowOn) {
  std::uint32_t n = 0;
  ASSERT_EQ(vx_control_set_speed(10), 0);  // the check: 1 000 MB a member at 10 MB/s x rate 50, 200 s
  vx_test_set_clock(kT0 + 100000);
  ASSERT_EQ(vx_control_set_speed(20), 0);  // half way at the old speed
  EXPECT_EQ(ld(0).task.percent, 50);
  vx_test_set_clock(kT0 + 125000);
  ASSERT_EQ(openSession(), 0);
  ASSERT_EQ(i2_getNumberOfHBA(&n), 0);
  EXPECT_EQ(ld(0).task.percent, 75);
}

TEST_F(ControlTest, TheMachineTextAndTheStateFileMadeAnew) {
  TempDir dir;
  ScopedEnv state("VORMEX_STATE", dir.file("state.json"));
  // The restart comes after the variable is set, so that the library starts with this state file
  // and without the machine that SetUp loaded.
  restartProcess();
  ASSERT_EQ(vx_control_fail_drive(1, 3), 0);  // the built-in machine, loaded by the control
  std::size_t length = 0;
  // The first call, without a buffer, only asks for the length; the second fills a buffer of that
  // size.
  ASSERT_EQ(vx_control_machine(nullptr, 0, &length), 0);
  std::string text(length, '\0');
  ASSERT_EQ(vx_control_machine(text.data(), text.size(), &length), 0);
  EXPECT_TRUE(machineFrom(text).controllers.at(1).physicalDrive(3)->failed);
  char path[256];
  std::uint32_t layout = 0;
  std::uint64_t generation = 0;
  std::int64_t clock = 0;
  ASSERT_EQ(vx_control_state_info(path, sizeof path, &layout, &generation, &clock), 0);
  EXPECT_EQ(std::string(path), dir.file("state.json"));
  EXPECT_EQ(generation, 2u);

  // A broken file is no obstacle to reset; the generation goes on.
  writeFile(dir.file("state.json"), "broken");
  EXPECT_EQ(vx_control_reset(), 0);
  // Starting again drops what the process holds in memory, so the healthy drive and generation 3
  // below come from the file that the reset wrote.
  restartProcess();
  ASSERT_EQ(openSession(), 0);
  EXPECT_FALSE(lib().machine.controllers.at(1).physicalDrive(3)->failed);
  ASSERT_EQ(vx_control_state_info(path, sizeof path, &layout, &generation, &clock), 0);
  EXPECT_EQ(generation, 3u);
}
