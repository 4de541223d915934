// The events the library logs for what calls change, and the way every
// call reaches them.
#include "raidlib/records.h"
#include "vormex/events.h"
#include "vormex/progress.h"
#include "vormex_test.h"
#include "vx_fixture.h"

using namespace vt;
namespace ev = vx::events;

namespace {

// A mirror on the first extents of two drives. The second extent of drive 0 has no use given, so a
// test can turn it into a spare.
const char* const kMachine = R"({"controllers": [{
  "settings": {"rebuildRate": 80},
  "physicalDrives": [
    {"number": 0, "sectors": 2000000, "extents": [{"number": 0, "sectors": 1000000, "use": "array", "array": 0},
                                                   {"number": 1, "startLba": 1000000, "sectors": 1000000}]},
    {"number": 1, "sectors": 2000000, "extents": [{"number": 0, "sectors": 1000000, "use": "array", "array": 0}]}],
  "logicalDrives": [{"number": 0, "name": "Mirror", "raidLevel": 1, "sectors": 1000000,
                     "members": [{"drive": 0, "extent": 0}, {"drive": 1, "extent": 0}]}]}]})";

class RecordChangesTest : public ::testing::Test {
 protected:
  // Both machines start equal, so the only differences to be logged are those a test makes,
  // through c(), in after_.
  void SetUp() override { before_ = after_ = machineFrom(kMachine); }
  // Compares the two machines as if the call `fn` had run between them, at second 1234. The answer
  // is the whole log of the controller, so a test that records more than once clears the log in
  // between.
  std::vector<vx::Event> record(vx::Fn fn = vx::Fn::i2_setLogDrvSettings) {
    ev::recordChanges(before_, after_, fn, 1234);
    return after_.controllers[0].events;
  }
  vx::Controller& c() { return after_.controllers[0]; }
  vx::Machine before_, after_;
};

std::vector<std::uint32_t> ids(const std::vector<vx::Event>& events) {
  std::vector<std::uint32_t> out;
  for (const vx::Event& e : events) out.push_back(e.id);
  return out;
}

}  // namespace

TEST(EventIdsTest, SeveritiesFollowTheRuleReadersApply) {
  // Losing a drive or redundancy ranks highest at 2, work stopped early is 1, and a normal
  // completion is 0.
  EXPECT_EQ(ev::severity(ev::id(ev::kPhysicalDrive, ev::kFailed)), 2);
  EXPECT_EQ(ev::severity(ev::id(ev::kLogicalDrive, ev::kCritical)), 2);
  EXPECT_EQ(ev::severity(ev::id(ev::kMediaPatrol, ev::kStopped)), 1);
  EXPECT_EQ(ev::severity(ev::id(ev::kInitialization, ev::kCompleted)), 0);
  // The ids the built-in machine's log uses for the same events.
  EXPECT_EQ(ev::id(ev::kLogicalDrive, ev::kCreated), 0x20000u);
  // The upper 16 bits tell what the event is about and the lower ones what happened: logical drive
  // is 2 and critical is 7, which gives 0x20007.
  EXPECT_EQ(ev::id(ev::kLogicalDrive, ev::kCritical), 0x20007u);
  EXPECT_EQ(ev::id(ev::kPhysicalDrive, ev::kFailed), 0x50006u);
  EXPECT_EQ(ev::id(ev::kRebuild, ev::kStarted), 0x70000u);
  EXPECT_EQ(ev::id(ev::kRedundancyCheck, ev::kCompleted), 0x60001u);
  EXPECT_EQ(ev::id(ev::kController, ev::kSettingsChanged), 0x10001u);
}

TEST(EventIdsTest, SizesAndLevelsAsUsersReadThem) {
  // Sizes are sectors of 512 bytes in decimal units: 976773168 sectors are about 500.1 thousand
  // million bytes, shown as 500 GB. Decimals appear only where they say something, as in 1.82 TB
  // against 2 TB.
  EXPECT_EQ(ev::humanSize(976773168), "500 GB");
  EXPECT_EQ(ev::humanSize(3907029168ull), "2 TB");
  EXPECT_EQ(ev::humanSize(1953125), "1 GB");
  EXPECT_EQ(ev::humanSize(3555555555ull), "1.82 TB");
  EXPECT_EQ(ev::humanSize(1), "512 B");
  // The nested levels are the inner level times 16: 80 is 5 x 16 for RAID 50, 96 is 6 x 16 for
  // RAID 60, and 16 itself is RAID 10.
  EXPECT_EQ(ev::levelName(80), "RAID 50");
  EXPECT_EQ(ev::levelName(96), "RAID 60");
  EXPECT_EQ(ev::levelName(16), "RAID 10");
  EXPECT_EQ(ev::levelName(5), "RAID 5");
}

TEST_F(RecordChangesTest, NothingChangedLogsNothing) { EXPECT_TRUE(record().empty()); }

TEST_F(RecordChangesTest, SettingsChangesNameWhatChanged) {
  c().settings.rebuildRate = 60;
  c().settings.smart = false;
  auto events = record(vx::Fn::i2_setControllerSettings);
  // Two settings changed by one call make one event. A number is given with its old and new value,
  // a switch only with its new position.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, ev::id(ev::kController, ev::kSettingsChanged));
  EXPECT_EQ(events[0].time, 1234u);
  EXPECT_EQ(events[0].info, "Controller settings changed: rebuild rate from 80 to 60, SMART off");
}

TEST_F(RecordChangesTest, ADriveCreatedWithItsInitialisation) {
  vx::LogicalDrive ld;
  ld.number = 1;
  ld.name = "Scratch";
  ld.raidLevel = 80;
  ld.sectors = 3907029168ull;
  ld.members = {{0, 1}, {1, 0}};
  ld.task.kind = vx::Activity::kInitialization;
  // A drive that is in after_ but not in before_ counts as created. Its level and members are only
  // reported here, not checked against each other.
  c().logicalDrives.push_back(ld);
  auto events = record(vx::Fn::i2_addHBAArray);
  // The running task of a new drive has no earlier state to compare with, so it counts as started.
  // The creation must come first, as a reader expects the drive to exist before work on it begins.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].id, ev::id(ev::kLogicalDrive, ev::kCreated));
  EXPECT_EQ(events[0].info, "Logical drive 1 created (RAID 50, 2 members, 2 TB)");
  EXPECT_EQ(events[0].arrayName, "Scratch");
  // The first parameter carries the number of the logical drive, for readers that do not parse the
  // text.
  EXPECT_EQ(events[0].parameters[0], 1u);
  EXPECT_EQ(events[1].id, ev::id(ev::kInitialization, ev::kStarted));
  EXPECT_EQ(events[1].info, "Initialization started on logical drive 1");
}

TEST_F(RecordChangesTest, TheStepsOfAnOperation) {
  // The steps form one story and cannot be reordered: each changes the task as the step before
  // left it.
  struct Step {
    const char* name;
    void (*change)(vx::BackgroundTask&);
    std::uint32_t id;
    const char* info;
  } steps[] = {
      {"start", [](vx::BackgroundTask& t) { t.kind = vx::Activity::kRebuild, t.startTime = 100; },
       ev::id(ev::kRebuild, ev::kStarted), "Rebuild started on logical drive 0"},
      {"pause", [](vx::BackgroundTask& t) { t.paused = true; }, ev::id(ev::kRebuild, ev::kPaused),
       "Rebuild paused on logical drive 0"},
      {"resume", [](vx::BackgroundTask& t) { t.paused = false; }, ev::id(ev::kRebuild, ev::kResumed),
       "Rebuild resumed on logical drive 0"},
      {"restart", [](vx::BackgroundTask& t) { t.startTime = 200; }, ev::id(ev::kRebuild, ev::kRestarted),
       "Rebuild restarted on logical drive 0"},
      {"stop", [](vx::BackgroundTask& t) { t = vx::BackgroundTask{}; }, ev::id(ev::kRebuild, ev::kStopped),
       "Rebuild stopped on logical drive 0"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // The state before this step is the result of the last one. The log is emptied as well, so
    // that exactly one event is left to check.
    before_ = after_;
    c().events.clear();
    s.change(c().logicalDrives[0].task);
    // The same call is named for all the steps, so the event follows from the difference between
    // the tasks and not from the call.
    auto events = record(vx::Fn::i2_pauseRebuild);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, s.id);
    EXPECT_EQ(events[0].info, s.info);
    EXPECT_EQ(events[0].arrayName, "Mirror");
  }
  EXPECT_EQ(ev::severity(ev::id(ev::kRebuild, ev::kStopped)), 1);
}

TEST_F(RecordChangesTest, AFailedDriveAndItsCriticalArray) {
  c().physicalDrives[1].failed = true;
  c().logicalDrives[0].state = vx::ArrayState::kCritical;
  auto events = record(vx::Fn::i2_setLogDrvSettings);
  // The drive's failure is logged before the state of the array that suffers from it, the same
  // order in which vx_control_fail_drive reports them.
  EXPECT_EQ(ids(events), (std::vector<std::uint32_t>{ev::id(ev::kPhysicalDrive, ev::kFailed),
                                                     ev::id(ev::kLogicalDrive, ev::kCritical)}));
  EXPECT_EQ(events[0].info, "Physical drive 1 failed");
  EXPECT_EQ(events[1].arrayName, "Mirror");
}

TEST_F(RecordChangesTest, ExtentChangesAreLoggedForTheExtentCalls) {
  c().physicalDrives[0].extents[1].use = vx::ExtentUse::kGlobalSpare;
  auto events = record(vx::Fn::i2_spareHBAExtent);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].info, "Extent 1 of physical drive 0 assigned as global spare");
  // A call that merely uses an extent (creating an array) logs its own event.
  c().events.clear();
  // after_ still has the extent as a spare, so comparing it with a fresh before_ gives the same
  // difference again; only the call is another one.
  before_ = machineFrom(kMachine);
  EXPECT_TRUE(record(vx::Fn::i2_setLogDrvSettings).empty());
}

TEST_F(RecordChangesTest, IgnoredIdsAreNotLoggedAndTheLogKeepsItsNewest) {
  // The ignored id is the exact event that turning the buzzer off would log, so the log stays
  // empty and the count below starts from nothing.
  after_.ignoredEvents.push_back(ev::id(ev::kController, ev::kBuzzerOff));
  c().buzzer = false;
  EXPECT_TRUE(record(vx::Fn::i2_turnOffBuzzer).empty());
  // The index serves as the event's time. With five more than fit, the events of times 0 to 4 are
  // pushed out and time 5 becomes the oldest.
  for (std::uint32_t i = 0; i < ev::kCapacity + 5; ++i) ev::log(after_, 0, i, 16, {i}, "x", "");
  ASSERT_EQ(c().events.size(), ev::kCapacity);
  EXPECT_EQ(c().events.front().time, 5u);
  EXPECT_EQ(c().events.back().time, ev::kCapacity + 4);
}

// Through the library's calls: every call settles the machine and logs
// what it changed; calls that only read log nothing.
class CallEventsTest : public LibraryTest {};

TEST_F(CallEventsTest, ACallThatChangesSettingsLogsItAtTheMachinesTime) {
  ASSERT_EQ(vx_test_load_machine(R"({"controllers": [{"settings": {"rebuildRate": 80}}]})"), 0);
  ASSERT_EQ(openSession(), 0);
  vx_test_set_clock(1750000000000);
  raidlib::controller_query::Record query;
  raidlib::controller_settings::Record settings;
  // The settings are read first and written back with one field changed. A record filled from
  // nothing would alter other settings too, and the event would name them all.
  ASSERT_EQ(i2_getControllerSettings(0, 0, 0, query.data(), settings.data(), settings.size()), 0);
  settings.set<raidlib::controller_settings::RebuildRate>(30);
  ASSERT_EQ(i2_setControllerSettings(0, 0, 0, query.data(), settings.data(), settings.size()), 0);
  ASSERT_EQ(i2_turnOffBuzzer(0, 0, 0), 0);
  const auto& events = lib().machine.controllers[0].events;
  // Two events for three calls besides the opening of the session: reading the settings left none.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].info, "Controller settings changed: rebuild rate from 80 to 30");
  // The clock is in milliseconds and event times are in seconds.
  EXPECT_EQ(events[0].time, 1750000000u);
  EXPECT_EQ(events[1].info, "Buzzer turned off");

  // The log reads back through the library with the bridge's severity.
  std::uint32_t pair[2] = {raidlib::event_log::kAllEvents, 0};
  std::vector<std::uint8_t> buffer(raidlib::event_log::kBufferSize);
  ASSERT_EQ(i2_getHBAEvents(0, 0, 0, pair, buffer.data(), static_cast<std::uint32_t>(buffer.size())), 0);
  EXPECT_EQ(pair[1], 2u);
}

TEST_F(CallEventsTest, OperationsMoveBetweenCalls) {
  ASSERT_EQ(vx_test_load_machine(
                R"({"operationSpeed": 10, "controllers": [{"settings": {"synchronizationRate": 100},
                    "logicalDrives": [{"number": 0, "sectors": 1953125,
                      "task": {"kind": "redundancyCheck", "startTime": 1750000000}}]}]})"),
            0);
  vx_test_set_clock(1750000000000);
  ASSERT_EQ(openSession(), 0);
  std::uint32_t count = 0;
  // This call at the start time gives the check its starting point. The drive has 1 000 MB, so at
  // 10 MB/s and rate 100 one percent takes one second.
  ASSERT_EQ(i2_getNumberOfHBA(&count), 0);
  vx_test_set_clock(1750000030000);
  ASSERT_EQ(i2_getNumberOfHBA(&count), 0);
  EXPECT_EQ(lib().machine.controllers[0].logicalDrives[0].task.percent, 30);
  // The check was due after 100 s. A call that only reads still finishes it and logs the
  // completion, since it is the clock that made the change.
  vx_test_set_clock(1750000200000);
  ASSERT_EQ(i2_getNumberOfHBA(&count), 0);
  EXPECT_EQ(lib().machine.controllers[0].logicalDrives[0].task.kind, vx::Activity::kNone);
  EXPECT_EQ(lib().machine.controllers[0].events.back().info, "Redundancy check completed on logical drive 0");
}
