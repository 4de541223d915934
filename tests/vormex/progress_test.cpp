// Background operations that move with the machine's clock.
#include "vormex/events.h"
#include "vormex/progress.h"
#include "vx_fixture.h"

using namespace vt;
using vx::Activity;
using vx::ArrayState;

namespace {

// Checks how vx::settle turns elapsed machine time into progress, completion and events. Tests
// load a description into a Machine of their own, settle it first at kT0 as the starting point and
// then at later times, and read the percentage, the state and the event log. Changes to a task, a
// rate or a state are made directly on the model between two settles. Time is passed in as an
// argument, so hours of work are tested without waiting.
constexpr std::int64_t kT0 = 1750000000000;  // milliseconds
constexpr std::int64_t kSecond = 1000;

// One controller with a four-drive set: a RAID 5 of drives 0-2 of 2 000 MB,
// 1 000 MB on each member, whose rebuild, check or initialisation takes
// 100 s at the speed of 10 MB/s at rate 100, and a fourth drive.
std::string machineJson(const std::string& task, const std::string& extra = "") {
  // `task` becomes the logical drive's background task. `extra` is pasted straight after the
  // fourth drive and so must start with a comma. 1953125 sectors of 512 bytes are 1 000 MB, so at
  // rate 100 one second is one percent, which lets the tests read seconds as percent.
  return R"({"operationSpeed": 10, "controllers": [{
    "settings": {"rebuildRate": 100, "synchronizationRate": 50, "initializationRate": 100, "migrationRate": 100,
                 "mediaPatrolRate": 100},
    "physicalDrives": [
      {"number": 0, "sectors": 1953125, "extents": [{"number": 0, "sectors": 1953125, "use": "array", "array": 0}]},
      {"number": 1, "sectors": 1953125, "extents": [{"number": 0, "sectors": 1953125, "use": "array", "array": 0}]},
      {"number": 2, "sectors": 1953125, "extents": [{"number": 0, "sectors": 1953125, "use": "array", "array": 0}]},
      {"number": 3, "sectors": 1953125, "extents": [{"number": 0, "sectors": 1953125, "use": "array", "array": 0}]}
      )" + extra + R"(],
    "logicalDrives": [{"number": 0, "name": "Vault", "raidLevel": 5, "sectors": 3906250, "parityCount": 1,
      "members": [{"drive": 0, "extent": 0}, {"drive": 1, "extent": 0}, {"drive": 2, "extent": 0}],
      "task": )" + task + R"(}]}]})";
}

class ProgressTest : public ::testing::Test {
 protected:
  // Replaces the whole machine, running operations and events included, so references taken before
  // a load must not be used after it.
  void load(const std::string& json) { m_ = machineFrom(json); }
  vx::LogicalDrive& ld() { return m_.controllers[0].logicalDrives[0]; }
  vx::Controller& c() { return m_.controllers[0]; }
  // Settles at kT0 + `s` seconds and answers the task's percent.
  int at(double s) {
    // Fractions of a second are kept down to the millisecond: 0.001 settles one millisecond after
    // kT0.
    vx::settle(m_, kT0 + static_cast<std::int64_t>(s * kSecond));
    return ld().task.percent;
  }
  // Needs an event in the log, so use it only after something has completed.
  const vx::Event& lastEvent() { return c().events.back(); }

  vx::Machine m_;
};

// Descriptions give task times in seconds; 1750000000 is the same instant as kT0.
const std::string kRebuild = R"({"kind": "rebuild", "startTime": 1750000000, "lastResumeTime": 1750000000})";

}  // namespace

TEST_F(ProgressTest, RunsWithTheClockAndPausesWithTheTask) {
  load(machineJson(kRebuild));
  // A rebuild belongs to a critical array; from this state its completion can bring the drive
  // online and add the second event checked at the end.
  ld().state = ArrayState::kCritical;
  EXPECT_EQ(at(0), 0);
  EXPECT_EQ(at(25), 25);
  EXPECT_EQ(at(50), 50);
  ld().task.paused = true;
  // Settling at the moment of the change closes the stretch that ran. The 40 s up to the next
  // settle then count as paused, and the same is done on resuming at 90 s.
  EXPECT_EQ(at(50), 50);
  EXPECT_EQ(at(90), 50);  // no work while paused
  ld().task.paused = false;
  EXPECT_EQ(at(90), 50);
  // 25 s after resuming at 90 s adds 25 percent to the 50 held. The last 25 percent then end at
  // 115 + 25 = 140 s.
  EXPECT_EQ(at(115), 75);
  EXPECT_EQ(ld().task.kind, Activity::kRebuild);
  ASSERT_EQ(m_.operations.size(), 1u);

  // Done at 140 s; asked much later, it completes as of 140 s.
  at(500);
  EXPECT_EQ(ld().task.kind, Activity::kNone);
  EXPECT_EQ(ld().state, ArrayState::kOnline);
  EXPECT_TRUE(m_.operations.empty());
  ASSERT_GE(c().events.size(), 2u);
  // The completion stands before the online event, so it is the last but one.
  const vx::Event& done = c().events[c().events.size() - 2];
  EXPECT_EQ(done.id, vx::events::id(vx::events::kRebuild, vx::events::kCompleted));
  // Stamped with the moment the work ended, not with the 500 s at which it was noticed.
  EXPECT_EQ(done.time, static_cast<std::uint32_t>((kT0 + 140 * kSecond) / 1000));
  EXPECT_EQ(done.info, "Rebuild completed on logical drive 0");
  EXPECT_EQ(done.arrayName, "Vault");
  EXPECT_EQ(lastEvent().id, vx::events::id(vx::events::kLogicalDrive, vx::events::kOnline));
}

TEST_F(ProgressTest, FollowsTheControllersRateForTheKindOfWork) {
  load(machineJson(kRebuild));
  EXPECT_EQ(at(0), 0);
  EXPECT_EQ(at(40), 40);
  c().settings.rebuildRate = 25;  // a quarter of the speed from here on
  // Settled again at 40 s so that the new rate holds from here and leaves the 40 percent already
  // done alone. At a quarter of the speed, the next 40 s add 10 percent.
  EXPECT_EQ(at(40), 40);
  EXPECT_EQ(at(80), 50);
  // A redundancy check runs at the synchronisation rate (50 here).
  load(machineJson(R"({"kind": "redundancyCheck", "startTime": 1750000000})"));
  EXPECT_EQ(at(0), 0);
  // At rate 50 the work runs at half speed, so the 100 s that would finish it at rate 100 bring it
  // to 50 percent.
  EXPECT_EQ(at(100), 50);
}

TEST_F(ProgressTest, ContinuesFromTheProgressADescriptionGives) {
  load(machineJson(R"({"kind": "initialization", "percent": 37, "startTime": 1750000000})"));
  EXPECT_EQ(at(0), 37);
  // 10 s of work are added to the 37 percent the description starts with.
  EXPECT_EQ(at(10), 47);
}

TEST_F(ProgressTest, ARestartOrAStopLeavesTheOldCountBehind) {
  load(machineJson(kRebuild));
  EXPECT_EQ(at(0), 0);
  EXPECT_EQ(at(60), 60);
  // A restart in the same second: the task says 0 again.
  ld().task.percent = 0;
  // No time has passed and the start time is unchanged, so only the percentage set back to 0 tells
  // the restart from the old run. The old count of 60 must not return.
  EXPECT_EQ(at(60), 0);
  EXPECT_EQ(at(70), 10);
  // An empty task is how a stop looks to the clock; the next settle drops the operation that
  // belonged to it.
  ld().task = vx::BackgroundTask{};
  at(70);
  EXPECT_TRUE(m_.operations.empty());
  EXPECT_EQ(at(1000), 0);
  EXPECT_TRUE(c().events.empty());  // stopping is the call's event, not the clock's
}

TEST_F(ProgressTest, SpeedZeroHoldsEveryOperationWhereItStands) {
  load(machineJson(R"({"kind": "redundancyCheck", "percent": 37, "startTime": 1750000000})"));
  // Set before the first settle, so no work is done at the old speed. Even a million seconds then
  // leave the check at 37 percent and still running.
  m_.operationSpeed = 0;
  EXPECT_EQ(at(0), 37);
  EXPECT_EQ(at(1e6), 37);
  EXPECT_EQ(ld().task.kind, Activity::kRedundancyCheck);
}

TEST_F(ProgressTest, AFastMachineFinishesAtTheNextCall) {
  load(machineJson(R"({"kind": "initialization", "startTime": 1750000000})"));
  // At this speed the 1 000 MB of a member take a microsecond, so the work is over by the next
  // millisecond but not yet at the settle that starts it.
  m_.operationSpeed = 1000000000;
  at(0);
  at(0.001);
  EXPECT_EQ(ld().task.kind, Activity::kNone);
  EXPECT_EQ(lastEvent().id, vx::events::id(vx::events::kInitialization, vx::events::kCompleted));
}

// The new size is the data members times 1953125 sectors: RAID 5 on four drives keeps three for
// data, RAID 6 on four keeps two, and RAID 0 on three uses all three. The event's category depends
// on the level: unchanged, it is an expansion; changed, a migration.
TEST_F(ProgressTest, AMigrationEndsInItsNewLevelAndSize) {
  struct Case {
    const char* name;
    std::uint8_t target;  // the level being built
    bool fourthDrive;
    std::uint8_t level;
    std::uint64_t sectors;
    std::uint32_t category;
  } cases[] = {
      {"expansion onto a fourth drive", 5, true, 5, 3 * 1953125ull, vx::events::kExpansion},
      {"RAID 5 to RAID 6 with a fourth drive", 6, true, 6, 2 * 1953125ull, vx::events::kMigration},
      {"RAID 5 to RAID 0 on its three drives", 0, false, 0, 3 * 1953125ull, vx::events::kMigration},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    load(machineJson(R"({"kind": "migration", "startTime": 1750000000})"));
    // Extent 0 of drive 3 is already marked for array 0 in machineJson, so it only has to be added
    // to the members.
    if (k.fourthDrive) ld().members.push_back({3, 0});
    ld().targetRaidMode = k.target;
    at(0);
    at(1000);
    EXPECT_EQ(ld().task.kind, Activity::kNone);
    EXPECT_EQ(ld().raidLevel, k.level);
    // Once the migration is over, the target equals the level reached, so no change is left
    // pending.
    EXPECT_EQ(ld().targetRaidMode, k.level);
    EXPECT_EQ(ld().sectors, k.sectors);
    EXPECT_EQ(lastEvent().id, vx::events::id(k.category, vx::events::kCompleted));
  }
}

TEST_F(ProgressTest, ARebuildWithAMemberStillFailedLeavesTheDriveCritical) {
  load(machineJson(kRebuild));
  ld().state = ArrayState::kCritical;
  // With a member still failed, finishing the work cannot make the array whole: the state stays
  // critical, and the last event is the completion with no online event after it.
  c().physicalDrives[1].failed = true;
  at(0);
  at(1000);
  EXPECT_EQ(ld().task.kind, Activity::kNone);
  EXPECT_EQ(ld().state, ArrayState::kCritical);
  EXPECT_EQ(lastEvent().id, vx::events::id(vx::events::kRebuild, vx::events::kCompleted));
}

TEST_F(ProgressTest, MediaPatrolRunsOverTheWholeDriveAndCountsItsLoop) {
  // The array has no task here, so only the patrol moves. Drive 4 holds 3906250 sectors, 2 000 MB,
  // which take 200 s in full.
  load(machineJson(R"({"kind": "none"})",
                   R"(, {"number": 4, "sectors": 3906250, "patrol": {"state": 1, "loops": 2, "startTime": 1750000000}})"));
  vx::PhysicalDrive& d = c().physicalDrives[4];
  vx::settle(m_, kT0);
  vx::settle(m_, kT0 + 50 * kSecond);  // 2 000 MB at 10 MB/s: a quarter
  EXPECT_EQ(d.patrol.progress, 25);
  // Integer division gives 976562, the whole sectors passed in a quarter of the drive.
  EXPECT_EQ(d.patrol.watermark, 3906250u / 4);
  // State 2 holds the patrol. As with a paused task, a settle at the same instant comes first, so
  // that the 450 s after it add nothing.
  d.patrol.state = 2;
  vx::settle(m_, kT0 + 50 * kSecond);
  vx::settle(m_, kT0 + 500 * kSecond);
  EXPECT_EQ(d.patrol.progress, 25);
  d.patrol.state = 1;
  vx::settle(m_, kT0 + 500 * kSecond);
  // Resumed at 500 s with 150 s of work left, the patrol ends at 650 s. That is the time its event
  // carries, although the settle comes 50 s later.
  vx::settle(m_, kT0 + 700 * kSecond);
  EXPECT_EQ(d.patrol.state, 4);
  EXPECT_EQ(d.patrol.progress, 100);
  // The description starts with 2 loops, and completing the pass adds one.
  EXPECT_EQ(d.patrol.loops, 3);
  EXPECT_EQ(d.patrol.watermark, 3906250u);
  EXPECT_EQ(lastEvent().id, vx::events::id(vx::events::kMediaPatrol, vx::events::kCompleted));
  EXPECT_EQ(lastEvent().time, static_cast<std::uint32_t>((kT0 + 650 * kSecond) / 1000));
}

TEST_F(ProgressTest, TheMachineClockIsTheTestClockOrTheWallClockPlusTheOffset) {
  vx::Machine m;
  m.clockOffset = 5000;
  EXPECT_EQ(vx::machineClock(m, kT0), kT0 + 5000);
  // Read before the machine clock, so the later reading can only be equal or higher while the wall
  // clock runs forward. The 60 s of room below keep a slow test run from failing.
  std::int64_t wall = vx::wallClock();
  EXPECT_GE(vx::machineClock(m, std::nullopt), wall + 5000);
  EXPECT_LT(vx::machineClock(m, std::nullopt), wall + 5000 + 60 * kSecond);
}

// A controller goes through every member at once: a rebuild, check or
// initialisation takes as long as one member's share, whatever the level;
// 1 TB on each member at 80 MB/s and rate 100 is 12 500 s.
TEST_F(ProgressTest, RebuildCheckAndInitialisationGoThroughOneMembersShare) {
  // `groups` is the number of sub-arrays in RAID 50 and 60, and 0 for the levels without any.
  struct Case {
    const char* name;
    int level, members, groups;
    const char* kind;
  } cases[] = {
      {"RAID 5 of 3, rebuild", 5, 3, 0, "rebuild"},
      {"RAID 50 of 6 in 2, rebuild", 80, 6, 2, "rebuild"},
      {"RAID 60 of 8 in 2, check", 96, 8, 2, "redundancyCheck"},
      {"RAID 10 of 4, initialisation", 16, 4, 0, "initialization"},
      {"RAID 1, rebuild", 1, 2, 0, "rebuild"},
      {"RAID 6 of 5, synchronisation", 6, 5, 0, "synchronization"},
      {"RAID 0 of 3, initialisation", 0, 3, 0, "initialization"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string drives, members;
    for (int d = 0; d < k.members; ++d) {
      drives += std::string(d ? "," : "") + R"({"number": )" + std::to_string(d) +
                R"(, "sectors": 1953125000, "extents": [{"sectors": 1953125000, "use": "array", "array": 0}]})";
      members += std::string(d ? "," : "") + R"({"drive": )" + std::to_string(d) + R"(, "extent": 0})";
    }
    // The logical drive is sized to fill its members, so its capacity differs from row to row: two
    // members' worth for RAID 5 of 3, four for RAID 50 of 6 in 2. The expected time stays the
    // same, which shows that it follows the member's share and not the array's size.
    std::uint64_t data = vx::dataMembers(static_cast<std::uint32_t>(k.level), static_cast<std::size_t>(k.members),
                                         static_cast<std::uint32_t>(k.groups));
    load(R"({"operationSpeed": 80, "controllers": [{"settings": {"rebuildRate": 100, "synchronizationRate": 100,
      "initializationRate": 100}, "physicalDrives": [)" + drives + R"(], "logicalDrives": [{"number": 0,
      "raidLevel": )" + std::to_string(k.level) + R"(, "subArrayCount": )" + std::to_string(k.groups) +
         R"(, "sectors": )" + std::to_string(1953125000ull * data) + R"(, "members": [)" + members +
         R"(], "task": {"kind": ")" + k.kind + R"(", "startTime": 1750000000}}]}]})");
    EXPECT_EQ(at(0), 0);
    EXPECT_EQ(at(6250), 50);
    // 12499 of 12500 s is 99.99 percent, cut down to 99: 100 is not shown while work is left.
    EXPECT_EQ(at(12499), 99);
    at(12501);
    EXPECT_EQ(ld().task.kind, Activity::kNone);
    // Settled at 12501 s, yet the event says 12500, the second in which the work ended.
    EXPECT_EQ(lastEvent().time, static_cast<std::uint32_t>(kT0 / 1000 + 12500));
  }
}
