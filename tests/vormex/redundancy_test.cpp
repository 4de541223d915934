// What each RAID level survives: failure sequences and the states, tasks
// and events they lead to, rebuild targets that are no sources, spares
// taken for a second failure, and the work a rebuild goes through.
#include "vormex/events.h"
#include "vormex/redundancy.h"
#include "vormex_control.h"
#include "vormex_test.h"
#include "vx_fixture.h"

using namespace vt;
using vx::Activity;
using vx::ArrayState;

namespace {

constexpr std::int64_t kT0 = 1750000000000;

// Array 0 of `level` over drives 0 to members-1, 1 000 MB on each, then
// `spares` global spares of the same size, at 10 MB/s and rebuild rate 100
// (a rebuild of one member's share takes 100 s).
std::string machine(int level, int members, int groups, int spares) {
  std::string drives;
  for (int d = 0; d < members + spares; ++d) {
    bool member = d < members;
    drives += std::string(d ? "," : "") + R"({"number": )" + std::to_string(d) +
              R"(, "sectors": 1953125, "extents": [{"number": 0, "sectors": 1953125, )" +
              (member ? R"("use": "array", "array": 0)" : R"("use": "globalSpare")") + "}]}";
  }
  std::string list;
  for (int d = 0; d < members; ++d) list += std::string(d ? "," : "") + R"({"drive": )" + std::to_string(d) + R"(, "extent": 0})";
  std::uint32_t data = vx::dataMembers(static_cast<std::uint32_t>(level), static_cast<std::size_t>(members),
                                       static_cast<std::uint32_t>(groups));
  return R"({"operationSpeed": 10, "controllers": [{"settings": {"rebuildRate": 100, "autoRebuild": true},
    "physicalDrives": [)" + drives + R"(],
    "logicalDrives": [{"number": 0, "name": "A", "raidLevel": )" + std::to_string(level) +
         R"(, "subArrayCount": )" + std::to_string(groups) + R"(, "sectors": )" + std::to_string(1953125ull * data) +
         R"(, "members": [)" + list + "]}]}]}";
}

class RedundancyTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    vx_test_set_clock(kT0);
  }
  vx::Controller& c(int i = 0) { return lib().machine.controllers.at(static_cast<std::size_t>(i)); }
  vx::LogicalDrive& ld(int n = 0, int ci = 0) { return *c(ci).logicalDrive(static_cast<std::uint32_t>(n)); }
  // The drives of the members that wait for a rebuild.
  std::vector<int> targets(int n = 0, int ci = 0) {
    std::vector<int> out;
    for (const vx::Member& m : ld(n, ci).members)
      if (m.needsRebuild) out.push_back(m.drive);
    return out;
  }
  std::vector<std::string> infosFrom(std::size_t first, int ci = 0) {
    std::vector<std::string> out;
    for (std::size_t i = first; i < c(ci).events.size(); ++i) out.push_back(c(ci).events[i].info);
    return out;
  }
};

}  // namespace

TEST_F(RedundancyTest, FailureSequencesLeadToTheStatesAndEventsOfTheLevel) {
  struct Case {
    const char* name;
    int level, members, groups, spares;
    std::vector<std::uint16_t> fails;  // one after the other, at the same moment
    ArrayState state;
    Activity task;
    std::vector<int> targets;
    std::vector<std::string> lastEvents;  // what the last failure logged
  } cases[] = {
      {"RAID 0 loses a member", 0, 2, 0, 1, {1}, ArrayState::kOffline, Activity::kNone, {},
       {"Physical drive 1 failed", "Logical drive 0 offline"}},
      {"RAID 1: a spare takes the failed member's place", 1, 2, 0, 1, {0}, ArrayState::kCritical, Activity::kRebuild, {2},
       {"Physical drive 0 failed", "Logical drive 0 critical", "Rebuild started on logical drive 0 onto physical drive 2"}},
      {"RAID 1 loses its only source while it rebuilds", 1, 2, 0, 1, {0, 1}, ArrayState::kOffline, Activity::kNone, {2},
       {"Physical drive 1 failed", "Logical drive 0 offline", "Rebuild stopped on logical drive 0"}},
      {"RAID 5 loses a source while it rebuilds", 5, 3, 0, 1, {1, 2}, ArrayState::kOffline, Activity::kNone, {3},
       {"Physical drive 2 failed", "Logical drive 0 offline", "Rebuild stopped on logical drive 0"}},
      {"RAID 5 loses its rebuild target: the next free spare takes over", 5, 3, 0, 2, {1, 3}, ArrayState::kCritical,
       Activity::kRebuild, {4},
       {"Physical drive 3 failed", "Rebuild restarted on logical drive 0 onto physical drive 4"}},
      // The failed target still holds none of the data.
      {"RAID 5 loses its rebuild target with no spare left", 5, 3, 0, 1, {1, 3}, ArrayState::kCritical, Activity::kNone,
       {3}, {"Physical drive 3 failed", "Rebuild stopped on logical drive 0"}},
      {"RAID 5 without a spare loses two", 5, 3, 0, 0, {0, 1}, ArrayState::kOffline, Activity::kNone, {},
       {"Physical drive 1 failed", "Logical drive 0 offline"}},
      {"RAID 6 rebuilds on after a second failure", 6, 4, 0, 1, {0, 1}, ArrayState::kCritical, Activity::kRebuild, {4},
       {"Physical drive 1 failed"}},
      {"RAID 6: a second free spare joins the rebuild", 6, 4, 0, 2, {0, 1}, ArrayState::kCritical, Activity::kRebuild,
       {4, 5}, {"Physical drive 1 failed", "Rebuild restarted on logical drive 0 onto physical drive 5"}},
      {"RAID 6 loses 3 of 4", 6, 4, 0, 0, {0, 1, 2}, ArrayState::kOffline, Activity::kNone, {},
       {"Physical drive 2 failed", "Logical drive 0 offline"}},
      {"RAID 6 loses 3 of 4 while it rebuilds", 6, 4, 0, 1, {0, 1, 2}, ArrayState::kOffline, Activity::kNone, {4},
       {"Physical drive 2 failed", "Logical drive 0 offline", "Rebuild stopped on logical drive 0"}},
      {"RAID 10 loses one of each mirror pair", 16, 4, 0, 0, {0, 1}, ArrayState::kCritical, Activity::kNone, {},
       {"Physical drive 1 failed"}},
      {"RAID 10 loses both drives of a pair", 16, 4, 0, 0, {0, 2}, ArrayState::kOffline, Activity::kNone, {},
       {"Physical drive 2 failed", "Logical drive 0 offline"}},
      {"RAID 50 loses one in each sub-array", 80, 6, 2, 0, {0, 3}, ArrayState::kCritical, Activity::kNone, {},
       {"Physical drive 3 failed"}},
      {"RAID 50 loses two in one sub-array", 80, 6, 2, 0, {0, 2}, ArrayState::kOffline, Activity::kNone, {},
       {"Physical drive 2 failed", "Logical drive 0 offline"}},
      {"RAID 60 loses two in each sub-array", 96, 8, 2, 0, {0, 1, 4, 5}, ArrayState::kCritical, Activity::kNone, {},
       {"Physical drive 5 failed"}},
      {"RAID 60 loses three in one sub-array", 96, 8, 2, 0, {4, 5, 7}, ArrayState::kOffline, Activity::kNone, {},
       {"Physical drive 7 failed", "Logical drive 0 offline"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(vx_test_load_machine(machine(k.level, k.members, k.groups, k.spares).c_str()), 0);
    std::size_t before = 0;
    for (std::uint16_t d : k.fails) {
      before = c().events.size();
      ASSERT_EQ(vx_control_fail_drive(0, d), 0) << vx_control_last_error();
    }
    EXPECT_EQ(ld().state, k.state);
    EXPECT_EQ(ld().task.kind, k.task);
    EXPECT_EQ(targets(), k.targets);
    EXPECT_EQ(infosFrom(before), k.lastEvents);
  }
}

TEST_F(RedundancyTest, OfflineAndCriticalAreErrorsAndAStoppedRebuildAWarning) {
  ASSERT_EQ(vx_test_load_machine(machine(5, 3, 0, 1).c_str()), 0);
  ASSERT_EQ(vx_control_fail_drive(0, 1), 0);
  std::size_t before = c().events.size();
  ASSERT_EQ(vx_control_fail_drive(0, 2), 0);
  ASSERT_EQ(c().events.size(), before + 3);
  EXPECT_EQ(c().events[before + 1].id, 0x0002000Eu);
  EXPECT_EQ(c().events[before + 2].id, 0x0007000Bu);
  EXPECT_EQ(vx::events::severity(c().events[before + 1].id), 2);
  EXPECT_EQ(vx::events::severity(c().events[before + 2].id), 1);
  EXPECT_EQ(c().events[before + 1].parameters[0], 0u);
}

TEST_F(RedundancyTest, ARebuildCompletesOnlineOrStaysCriticalWithAMemberStillLost) {
  // RAID 6 loses two, one spare: the rebuild onto it completes after one
  // member's share (100 s); drive 1 is still lost.
  ASSERT_EQ(vx_test_load_machine(machine(6, 4, 0, 1).c_str()), 0);
  ASSERT_EQ(vx_control_fail_drive(0, 0), 0);
  ASSERT_EQ(vx_control_fail_drive(0, 1), 0);
  ASSERT_EQ(vx_control_advance_clock(99000), 0);
  EXPECT_EQ(ld().task.kind, Activity::kRebuild);
  ASSERT_EQ(vx_control_advance_clock(2000), 0);
  EXPECT_EQ(ld().task.kind, Activity::kNone);
  EXPECT_EQ(ld().state, ArrayState::kCritical);
  EXPECT_TRUE(targets().empty());
  EXPECT_EQ(c().events.back().info, "Rebuild completed on logical drive 0");

  // A replaced drive is written in place, and the array is whole again.
  ASSERT_EQ(vx_control_replace_drive(0, 1), 0);
  EXPECT_EQ(targets(), std::vector<int>{1});
  EXPECT_EQ(ld().task.kind, Activity::kRebuild);
  EXPECT_EQ(c().events.back().info, "Rebuild started on logical drive 0 onto physical drive 1");
  ASSERT_EQ(vx_control_advance_clock(101000), 0);
  EXPECT_EQ(ld().state, ArrayState::kOnline);
  EXPECT_EQ(c().events.back().info, "Logical drive 0 online");
}

TEST_F(RedundancyTest, TheSpareTakenIsDedicatedFirstThenTheSmallestThatFits) {
  // Drives 3-6: a global spare of 2 000 MB, a global one of 1 000 MB, one
  // too small, and one dedicated to another array.
  ASSERT_EQ(vx_test_load_machine(R"({"controllers": [{"settings": {"autoRebuild": true},
    "physicalDrives": [
      {"number": 0, "sectors": 1953125, "extents": [{"sectors": 1953125, "use": "array", "array": 0}]},
      {"number": 1, "sectors": 1953125, "extents": [{"sectors": 1953125, "use": "array", "array": 0}]},
      {"number": 2, "sectors": 1953125, "extents": [{"sectors": 1953125, "use": "array", "array": 0}]},
      {"number": 3, "sectors": 3906250, "extents": [{"sectors": 3906250, "use": "globalSpare"}]},
      {"number": 4, "sectors": 1953125, "extents": [{"sectors": 1953125, "use": "globalSpare"}]},
      {"number": 5, "sectors": 1953125, "extents": [{"sectors": 1000, "use": "globalSpare"}]},
      {"number": 6, "sectors": 3906250, "extents": [{"sectors": 3906250, "use": "dedicatedSpare", "array": 1}]},
      {"number": 7, "sectors": 1953125, "extents": [{"sectors": 1953125, "use": "array", "array": 1}]},
      {"number": 8, "sectors": 1953125, "extents": [{"sectors": 1953125, "use": "array", "array": 1}]}],
    "logicalDrives": [
      {"number": 0, "raidLevel": 5, "sectors": 3906250,
       "members": [{"drive": 0, "extent": 0}, {"drive": 1, "extent": 0}, {"drive": 2, "extent": 0}]},
      {"number": 1, "raidLevel": 1, "sectors": 1953125, "members": [{"drive": 7, "extent": 0}, {"drive": 8, "extent": 0}]}]}]})"),
            0);
  ASSERT_EQ(vx_control_fail_drive(0, 0), 0);
  EXPECT_EQ(ld(0).members[0].drive, 4);
  ASSERT_EQ(vx_control_fail_drive(0, 7), 0);
  EXPECT_EQ(ld(1).members[0].drive, 6);
  ASSERT_EQ(vx_control_fail_drive(0, 4), 0);  // the target: the large global spare is the one left
  EXPECT_EQ(ld(0).members[0].drive, 3);
}

TEST_F(RedundancyTest, TheBuiltInLogsMirrorGoesOfflineWhenItsOnlySourceFails) {
  ASSERT_EQ(openSession(), 0);
  // "Logs", logical drive 1 of controller 1, rebuilds onto drive 7 from drive 6.
  EXPECT_EQ(ld(1, 1).state, ArrayState::kCritical);
  EXPECT_EQ(targets(1, 1), std::vector<int>{7});
  std::size_t before = c(1).events.size();
  ASSERT_EQ(vx_control_fail_drive(1, 6), 0);
  EXPECT_EQ(ld(1, 1).state, ArrayState::kOffline);
  EXPECT_EQ(ld(1, 1).task.kind, Activity::kNone);
  EXPECT_EQ(infosFrom(before, 1), (std::vector<std::string>{"Physical drive 6 failed", "Logical drive 1 offline",
                                                           "Rebuild stopped on logical drive 1"}));
  EXPECT_EQ(c(1).events[before + 1].arrayName, "Logs");
  // It stays so as the clock moves on: no rebuild completes.
  ASSERT_EQ(vx_control_advance_clock(86400000), 0);
  EXPECT_EQ(ld(1, 1).state, ArrayState::kOffline);
  EXPECT_EQ(c(1).events.size(), before + 3);
}

TEST_F(RedundancyTest, ARebuildNeedsAMemberToWriteAndWritesNoHealthyOne) {
  ASSERT_EQ(vx_test_load_machine(machine(5, 3, 0, 0).c_str()), 0);
  c().settings.autoRebuild = false;
  auto rebuild = [](std::uint32_t drive) {
    std::uint8_t entry[16] = {};
    entry[4] = static_cast<std::uint8_t>(drive);
    return i2_startHBARebuildExtent(0, 0, 0, 1, entry);
  };
  ASSERT_EQ(openSession(), 0);
  EXPECT_EQ(rebuild(0), vx::status::kInvalidState);  // an online array
  ASSERT_EQ(vx_control_fail_drive(0, 1), 0);
  ASSERT_EQ(vx_control_replace_drive(0, 1), 0);
  EXPECT_EQ(ld().task.kind, Activity::kNone);  // auto rebuild is off
  EXPECT_EQ(rebuild(0), vx::status::kInvalidState);  // a source, not a target
  EXPECT_EQ(rebuild(1), 0);
  EXPECT_EQ(targets(), std::vector<int>{1});
}

TEST_F(RedundancyTest, TheTableKnowsEachLevelsLayouts) {
  struct Case {
    std::uint32_t level;
    std::size_t members;
    std::uint32_t groups;
    std::uint32_t data;  // 0: no such array
  } cases[] = {
      {0, 1, 0, 1},  {0, 4, 0, 4},  {1, 2, 0, 1},  {1, 1, 0, 0},  {1, 3, 0, 0},   {5, 2, 0, 0},  {5, 3, 0, 2},
      {6, 3, 0, 0},  {6, 4, 0, 2},  {16, 4, 0, 2}, {16, 5, 0, 0}, {16, 2, 0, 0},  {80, 6, 2, 4}, {80, 6, 1, 0},
      {80, 4, 2, 0}, {80, 7, 2, 0}, {96, 8, 2, 4}, {96, 6, 2, 0}, {96, 12, 3, 6}, {7, 3, 0, 0},  {2, 3, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("level " + std::to_string(k.level) + ", " + std::to_string(k.members) + " members");
    EXPECT_EQ(vx::dataMembers(k.level, k.members, k.groups), k.data);
    EXPECT_EQ(vx::layoutProblem(k.level, k.members, k.groups).empty(), k.data != 0);
  }
  EXPECT_EQ(vx::layoutProblem(5, 1, 0), "RAID 5 needs at least 3 members, not 1 member");
  EXPECT_EQ(vx::layoutProblem(7, 3, 0), "RAID level 7 is none the library knows (0, 1, 5, 6, 16, 80, 96)");
}
