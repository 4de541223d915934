// The fault catalogue: each fault's events and what the records show,
// faults at a machine time (from the controls and from a description),
// medium errors that media patrol finds, and calls that fail or are slow.
#include <cstring>

#include "vormex/events.h"
#include "vormex/faults.h"
#include "vormex_control.h"
#include "vormex_faults.h"
#include "vormex_test.h"
#include "vx_fixture.h"

using namespace vt;

namespace {

// Drives the fault commands as text and compares what they leave behind: events in the
// controller's log, records answered by the i2_ calls and the fields of the machine model. The
// fixture fixes the clock at kT0 and loads kMachine, so event times can be compared exactly.
// Commands run at once through vx_fault_run or wait in the machine's fault list, from
// vx_fault_after or from a description, until vx_control_advance_clock passes their time. Tests
// that go through controller calls open a session first; the others read the model or the parser
// directly.
constexpr std::int64_t kT0 = 1750000000000;

// A RAID 1 of drives 0 and 1, a third drive, one enclosure with two fans,
// two temperature sensors and three rails, and a battery.
const char* const kMachine = R"({"operationSpeed": 10, "controllers": [{
  "settings": {"autoRebuild": false, "mediaPatrolRate": 100},
  "battery": {"present": true, "state": 0, "temperature": 3031, "voltage": 4100, "capacity": 1850},
  "physicalDrives": [
    {"number": 0, "sectors": 1953125, "extents": [{"sectors": 1953125, "use": "array", "array": 0}]},
    {"number": 1, "sectors": 1953125, "extents": [{"sectors": 1953125, "use": "array", "array": 0}]},
    {"number": 2, "sectors": 1953125, "extents": [{"sectors": 1953125}]}],
  "logicalDrives": [{"number": 0, "name": "M", "raidLevel": 1, "sectors": 1953125,
                     "members": [{"drive": 0, "extent": 0}, {"drive": 1, "extent": 0}]}],
  "enclosures": [{"number": 0, "fans": 2, "temperatureSensors": 2, "voltageSensors": 3, "sensors": [
    {"kind": 1, "reading": 3000}, {"kind": 5, "reading": 35}, {"kind": 1, "reading": 3100},
    {"kind": 5, "reading": 38}, {"kind": 3, "reading": 5010}, {"kind": 4, "reading": 12050}]}]}]})";

class FaultTest : public LibraryTest {
 protected:
  // The clock is set before the machine is loaded because faults given with "at" count from the
  // moment of loading.
  void SetUp() override {
    LibraryTest::SetUp();
    vx_test_set_clock(kT0);
    ASSERT_EQ(vx_test_load_machine(kMachine), 0);
  }
  // Looks the controller up at each call instead of keeping a reference, because several tests
  // load a new machine halfway through.
  vx::Controller& c() { return lib().machine.controllers.at(0); }
  // Needs at least one event in the log, as back() on an empty vector is undefined.
  const vx::Event& last() { return c().events.back(); }
};

}  // namespace

TEST_F(FaultTest, EachFaultReportsWhatAControllerWould) {
  // Most rows aim at drive 2, which belongs to no array: pulling it gives one event, where losing
  // a member of the mirror would add one for the logical drive. Arguments left out get defaults,
  // so "smart-fail 0 2" reports attribute 5 with value 0. For "voltage 0 0 5 4400" the second
  // parameter is 3, the kind of the 5 V sensor in kMachine and not its place in the list, which is
  // 4.
  struct Case {
    const char* command;
    std::uint32_t id;
    std::vector<std::uint32_t> parameters;
    const char* info;
  } cases[] = {
      {"smart-fail 0 2", 0x00050003, {2, 5, 0}, "SMART threshold exceeded on physical drive 2: reallocated sectors"},
      {"smart-fail 0 2 197 12", 0x00050003, {2, 197, 12}, "SMART threshold exceeded on physical drive 2: pending sectors"},
      {"slow-drive 0 2 500", 0x00050013, {2, 500}, "Physical drive 2 answers slowly: 500 ms a command"},
      {"pull-drive 0 2", 0x00050007, {2}, "Physical drive 2 removed"},
      {"fan 0 0 1 1500", 0x00080003, {0, 1, 1500}, "Enclosure 0 fan 1 below 2000 rpm"},
      {"fan-stop 0 0 0", 0x00080006, {0, 0, 0}, "Enclosure 0 fan 0 stopped"},
      {"temperature 0 0 1 52", 0x00080013, {0, 1, 52}, "Enclosure 0 temperature sensor 1 high: 52 C"},
      {"temperature 0 0 0 75", 0x00080016, {0, 0, 75}, "Enclosure 0 temperature sensor 0 critical: 75 C"},
      {"voltage 0 0 5 4400", 0x00080026, {0, 3, 4400}, "Enclosure 0 5 V rail out of range: 4.40 V"},
      {"battery 0 charging", 0x00090000, {0, 0}, "Battery backup unit charging"},
      {"battery 0 failed", 0x00090006, {0}, "Battery backup unit failed"},
      {"battery 0 missing", 0x00010017, {0}, "Battery backup unit not detected"},
      {"battery-temperature 0 45", 0x00090003, {0, 45}, "Battery backup unit temperature high: 45 C"},
      {"battery-voltage 0 3100", 0x00090007, {0, 3100}, "Battery backup unit voltage out of range: 3.10 V"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.command);
    // A fresh machine for each row keeps one fault from changing what the next one reports.
    ASSERT_EQ(vx_test_load_machine(kMachine), 0);
    // Counted after loading, so that the check below sees just the events of the command: exactly
    // one.
    std::size_t before = c().events.size();
    ASSERT_EQ(vx_fault_run(k.command), 0) << vx_fault_last_error();
    ASSERT_EQ(c().events.size(), before + 1);
    EXPECT_EQ(last().id, k.id);
    // Events carry seconds while the clock counts milliseconds, so 1750000000000 becomes
    // 1750000000.
    EXPECT_EQ(last().time, static_cast<std::uint32_t>(kT0 / 1000));
    // Compares only as many parameters as the row lists; further ones in the event are not looked
    // at.
    for (std::size_t i = 0; i < k.parameters.size(); ++i) EXPECT_EQ(last().parameters[i], k.parameters[i]);
    EXPECT_EQ(last().info, k.info);
  }
}

TEST_F(FaultTest, TheRecordsShowTheFault) {
  ASSERT_EQ(openSession(), 0);
  ASSERT_EQ(vx_fault_run("fan-stop 0 0 1"), 0);
  ASSERT_EQ(vx_fault_run("temperature 0 0 1 61"), 0);
  ASSERT_EQ(vx_fault_run("battery 0 failed"), 0);
  ASSERT_EQ(vx_fault_run("battery-temperature 0 50"), 0);
  std::uint8_t target[4] = {0, 0, 1, 0};
  // Exactly room for the six sensors of kMachine: 0x44 + 6 * 8 = 0x74.
  std::uint8_t status[0x74] = {};
  ASSERT_EQ(i2_getEnclosureStatus(0, 0, 0, target, status, sizeof status), 0);
  // Entries at 0x44 + 8 i: kind, then the reading at 4. Fan 1 is entry 2, sensor 1 entry 3.
  std::int32_t fan = 0, temperature = 0;
  // The reading of entry 2 lies at 0x44 + 16 + 4 = 0x58, that of entry 3 at 0x60. Copying the
  // bytes avoids reading an integer through a pointer into a byte array.
  std::memcpy(&fan, status + 0x44 + 8 * 2 + 4, 4);
  std::memcpy(&temperature, status + 0x44 + 8 * 3 + 4, 4);
  EXPECT_EQ(fan, 0);
  EXPECT_EQ(temperature, 61);
  std::uint8_t battery[0x70] = {};
  std::uint8_t none[4] = {};
  ASSERT_EQ(i2_getBatteryInfo(0, 0, 0, none, battery, sizeof battery), 0);
  EXPECT_EQ(battery[0x6E], 0x83);                      // present, state 3: failed
  // The low byte comes first. 50 C is 500 tenths, plus 2731 for the zero of the Celsius scale,
  // which makes 3231.
  EXPECT_EQ(battery[0x64] | battery[0x65] << 8, 3231);  // 50.0 C in tenths of a kelvin
  // A missing battery does not make the call fail: it still answers 0, and only the present bit
  // 0x80 tells the caller.
  ASSERT_EQ(vx_fault_run("battery 0 missing"), 0);
  ASSERT_EQ(i2_getBatteryInfo(0, 0, 0, none, battery, sizeof battery), 0);
  EXPECT_EQ(battery[0x6E] & 0x80, 0);
}

TEST_F(FaultTest, APulledDriveIsNotListedAndItsArrayLosesItUntilItIsBack) {
  ASSERT_EQ(openSession(), 0);
  ASSERT_EQ(vx_fault_run("pull-drive 0 1"), 0);
  // Byte 0 holds the drive number, 1, so the same query serves before and after the drive is put
  // back.
  std::uint8_t query[10] = {1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0};
  std::uint8_t record[0x2D8] = {};
  EXPECT_EQ(i2_getPhyDrvInfo(0, 0, 0, query, record, sizeof record), vx::status::kNoObject);
  // One of the mirror's two members is left, so the array is critical but still there.
  EXPECT_EQ(c().logicalDrive(0)->state, vx::ArrayState::kCritical);
  EXPECT_EQ(vx_fault_run("fail-drive 0 1"), vx::status::kNoObject);  // not there to fail
  EXPECT_EQ(vx_fault_run("pull-drive 0 1"), vx::status::kNoObject);
  // Back in: the mirror ran on without it, so it is rebuilt.
  ASSERT_EQ(vx_fault_run("insert-drive 0 1"), 0);
  EXPECT_EQ(i2_getPhyDrvInfo(0, 0, 0, query, record, sizeof record), 0);
  // kMachine has autoRebuild false, so the member stays marked, and the last event is the drive's
  // own and not one of a rebuild.
  EXPECT_TRUE(c().logicalDrive(0)->members[1].needsRebuild);
  EXPECT_EQ(last().info, "Physical drive 1 online");
  // A drive that is present gives kInvalidState, whereas pulling one that is already gone gives
  // kNoObject: the first exists in the wrong state, the second cannot be found.
  EXPECT_EQ(vx_fault_run("insert-drive 0 1"), vx::status::kInvalidState);
  EXPECT_STREQ(vx_fault_last_error(), "physical drive 1 is in its slot");
}

TEST_F(FaultTest, FaultsHappenAtTheirMachineTimeInOrderWithOperations) {
  // The later fault is given first on purpose, to show that the list is kept by time and not by
  // order of entry.
  ASSERT_EQ(vx_fault_after(60000, "fail-drive 0 0"), 0);
  ASSERT_EQ(vx_fault_after(30000, "fan-stop 0 0 0"), 0);
  EXPECT_EQ(vx_fault_after(10000, "fail-drive 0 9"), vx::status::kNoObject);  // checked when given
  EXPECT_EQ(vx_fault_after(10000, "melt 0"), vx::status::kBadArgument);
  EXPECT_STREQ(vx_fault_last_error(), "unknown fault: melt");
  // The two refused commands left nothing behind, and the fan fault due at 30 s now stands before
  // the drive fault due at 60 s.
  ASSERT_EQ(lib().machine.faults.size(), 2u);
  EXPECT_EQ(lib().machine.faults[0].command, "fan-stop 0 0 0");
  // One second short of the first fault, so the fan must still show its loaded 3000 rpm.
  ASSERT_EQ(vx_control_advance_clock(29000), 0);
  EXPECT_EQ(c().enclosure(0)->sensors[0].reading, 3000);
  // Jumps from 29 s to 129 s, past both faults in a single step. Each must still be stamped with
  // its own due time, as the list below checks.
  ASSERT_EQ(vx_control_advance_clock(100000), 0);
  EXPECT_TRUE(c().physicalDrive(0)->failed);
  EXPECT_TRUE(lib().machine.faults.empty());
  std::vector<std::pair<std::uint32_t, std::string>> seen;
  // The fan gives one event and the failed drive two, its own and the array's. With fewer than
  // three events the unsigned subtraction wraps, the loop does not run and the comparison fails.
  for (std::size_t i = c().events.size() - 3; i < c().events.size(); ++i)
    seen.emplace_back(c().events[i].time, c().events[i].info);
  const auto t = static_cast<std::uint32_t>(kT0 / 1000);
  EXPECT_EQ(seen, (std::vector<std::pair<std::uint32_t, std::string>>{{t + 30, "Enclosure 0 fan 0 stopped"},
                                                                       {t + 60, "Physical drive 0 failed"},
                                                                       {t + 60, "Logical drive 0 critical"}}));
}

TEST_F(FaultTest, ADescriptionsFaultsCountFromWhenItIsLoaded) {
  std::string json = kMachine;
  // The last brace closes the outermost object, so inserting before it makes "faults" a member of
  // the machine itself, beside "controllers".
  json.insert(json.rfind('}'), R"(, "faults": [{"at": 120, "run": "battery 0 failed"}, {"at": 5, "run": "pull-drive 0 2"}])");
  ASSERT_EQ(vx_test_load_machine(json.c_str()), 0) << vx_test_last_error();
  ASSERT_EQ(lib().machine.faults.size(), 2u);
  // Written as 120 then 5 in the description, but ordered by time once loaded: 5 s becomes kT0 +
  // 5000 ms.
  EXPECT_EQ(lib().machine.faults[0].time, kT0 + 5000);
  EXPECT_EQ(lib().machine.faults[1].time, kT0 + 120000);
  ASSERT_EQ(vx_control_advance_clock(200000), 0);
  // anyPhysicalDrive still finds a pulled drive and shows its missing flag.
  EXPECT_TRUE(c().anyPhysicalDrive(2)->missing);
  EXPECT_EQ(c().battery.state, 3);

  // Faults in a description are checked while it loads, so a bad one refuses the whole machine.
  // The error gives the path to the entry, followed for a bad command by the parser's own message.
  struct Bad {
    const char* faults;
    const char* error;
  } bad[] = {
      {R"([{"at": 5, "run": "melt 0"}])", "machine description: machine.faults[0].run: unknown fault: melt"},
      {R"([{"at": 5, "run": "pull-drive 0"}])", "machine description: machine.faults[0].run: pull-drive takes CTRL DRIVE"},
      {R"([{"run": "pull-drive 0 1"}])",
       "machine description: machine.faults[0]: give either \"at\" (seconds after loading) or \"time\" (milliseconds)"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.faults);
    std::string wrong = kMachine;
    wrong.insert(wrong.rfind('}'), std::string(R"(, "faults": )") + b.faults);
    EXPECT_NE(vx_test_load_machine(wrong.c_str()), 0);
    EXPECT_STREQ(vx_test_last_error(), b.error);
  }
}

TEST_F(FaultTest, MediaPatrolFindsMediumErrorsAsItPassesThem) {
  ASSERT_EQ(vx_fault_run("medium-error 0 2 1000000 4"), 0);
  ASSERT_EQ(vx_fault_run("medium-error 0 2 100"), 0);
  // The drive has 1953125 sectors, so its last LBA is 1953124 and this is the first one outside.
  EXPECT_EQ(vx_fault_run("medium-error 0 2 1953125"), vx::status::kInvalidState);  // beyond the drive
  EXPECT_TRUE(c().physicalDrive(2)->badSectors.empty());  // nobody read them yet
  ASSERT_EQ(openSession(), 0);
  std::uint8_t target[8] = {2, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(i2_startHBAMediaPatrol(0, 0, 0, target), 0);
  // 1 000 MB at 10 MB/s: LBA 100 after 0 s, LBA 1 000 000 after 51.2 s, done at 100 s.
  ASSERT_EQ(vx_control_advance_clock(30000), 0);
  vx::PhysicalDrive& d = *c().physicalDrive(2);
  // At 30 s the patrol has passed LBA 100 but not LBA 1000000, so one error has moved to the
  // bad-sector list and been counted.
  ASSERT_EQ(d.badSectors.size(), 1u);
  EXPECT_EQ(d.badSectors[0].lba, 100u);
  EXPECT_EQ(d.patrol.errors, 1);
  // Now at 130 s, beyond both the second error at 51.2 s and the end of the patrol at 100 s.
  ASSERT_EQ(vx_control_advance_clock(100000), 0);
  ASSERT_EQ(d.badSectors.size(), 2u);
  EXPECT_EQ(d.badSectors[1].lba, 1000000u);
  EXPECT_EQ(d.badSectors[1].count, 4);
  // Errors that were found leave the pending list, so a later pass has nothing left to discover
  // here.
  EXPECT_TRUE(d.mediumErrors.empty());
  const std::size_t n = c().events.size();
  EXPECT_EQ(c().events[n - 2].info, "Media patrol found a bad sector on physical drive 2 at LBA 1000000");
  EXPECT_EQ(c().events[n - 2].id, 0x00040003u);
  // 51.2 s is cut to whole seconds: the event has the time the patrol reached the sector, not the
  // time the clock was advanced to.
  EXPECT_EQ(c().events[n - 2].time, static_cast<std::uint32_t>(kT0 / 1000 + 51));
  EXPECT_EQ(c().events[n - 2].parameters[1], 1000000u);
  EXPECT_EQ(c().events[n - 1].info, "Media patrol completed on physical drive 2, 2 errors");
  // The bad-sector log answers them.
  std::uint8_t log[0x220] = {};
  ASSERT_EQ(i2_getHBABSL(0, 0, 0, 2, log, sizeof log), 0);
  // Two entries of 16 bytes after 64: the four-sector error counts as one entry. The sum, 96, fits
  // in the one byte compared.
  EXPECT_EQ(log[0x24], 64 + 2 * 16);
}

TEST_F(FaultTest, CallsOfAControllerFailByPatternUntilCleared) {
  ASSERT_EQ(openSession(), 0);
  std::uint8_t none[4] = {};
  std::uint8_t battery[0x70] = {};
  std::uint8_t target[8] = {0, 0, 0, 0, 1, 0, 0, 0};
  std::uint8_t info[0x108] = {};
  // The pattern covers names that start with i2_get and end in Info, so the battery and logical
  // drive calls both answer the given status, while i2_getRebuildProgress goes on working.
  ASSERT_EQ(vx_fault_run("fail-calls 0 0x2009 i2_get*Info"), 0);
  EXPECT_EQ(i2_getBatteryInfo(0, 0, 0, none, battery, sizeof battery), 0x2009);
  EXPECT_EQ(i2_getLogDrvInfo(0, 0, 0, target, info, sizeof info), 0x2009);
  std::uint8_t progress[0x58] = {};
  EXPECT_EQ(i2_getRebuildProgress(0, 0, 0, target, progress, sizeof progress), 0);  // not a match
  // A pattern that fits no call is refused, so a misspelt name shows up at once instead of failing
  // nothing.
  EXPECT_EQ(vx_fault_run("fail-calls 0 7 i2_nothing*"), vx::status::kBadArgument);
  ASSERT_EQ(vx_fault_run("clear-calls 0"), 0);
  EXPECT_EQ(i2_getBatteryInfo(0, 0, 0, none, battery, sizeof battery), 0);

  ASSERT_EQ(vx_fault_run("controller-offline 0"), 0);
  EXPECT_EQ(i2_getLogDrvInfo(0, 0, 0, target, info, sizeof info), 0x2004);
  std::uint32_t count = 0;
  // This call takes no controller index, so it succeeds while the controller itself is offline.
  EXPECT_EQ(i2_getNumberOfHBA(&count), 0);  // still counted
  ASSERT_EQ(vx_fault_run("controller-online 0"), 0);
  EXPECT_EQ(i2_getLogDrvInfo(0, 0, 0, target, info, sizeof info), 0);
}

TEST_F(FaultTest, ASlowDriveDelaysItsCallsAndThoseOfItsArrays) {
  ASSERT_EQ(vx_fault_run("slow-drive 0 1 250"), 0);
  const vx::Machine& m = lib().machine;
  // Asks for the delay instead of making the call, so the test does not have to wait. The last
  // argument is the object the call is about: a physical drive here, a logical drive for
  // i2_getLogDrvInfo, and -1 where there is none.
  EXPECT_EQ(vx::faults::latency(m, vx::Fn::i2_getPhyDrvInfo, 0, 1), 250u);
  EXPECT_EQ(vx::faults::latency(m, vx::Fn::i2_getPhyDrvInfo, 0, 2), 0u);
  EXPECT_EQ(vx::faults::latency(m, vx::Fn::i2_getLogDrvInfo, 0, 0), 250u);  // drive 1 is a member
  EXPECT_EQ(vx::faults::latency(m, vx::Fn::i2_getBatteryInfo, 0, -1), 0u);
  // A delay of 0 ends the fault, and is reported with wording of its own.
  ASSERT_EQ(vx_fault_run("slow-drive 0 1 0"), 0);
  EXPECT_EQ(last().info, "Physical drive 1 answers in time again");
  EXPECT_EQ(vx::faults::latency(m, vx::Fn::i2_getPhyDrvInfo, 0, 1), 0u);
}

TEST_F(FaultTest, FaultCommandsAreCheckedWordByWord) {
  // parseFault gets no machine, so these rows cover only what the text can show: number of words,
  // ranges and keywords. The numbers sit one past their limits, such as 60001 ms where 60000 is
  // the highest.
  struct Case {
    const char* command;
    const char* error;
  } cases[] = {
      {"", "no fault named"},
      {"pull-drive", "pull-drive takes CTRL DRIVE"},
      {"pull-drive 0 1 2", "pull-drive takes CTRL DRIVE"},
      {"pull-drive 65536 1", "pull-drive: not a controller index (0 to 65535): 65536"},
      {"slow-drive 0 1 60001", "slow-drive: not milliseconds (0 to 60000): 60001"},
      {"battery 0 exploded", "battery takes CTRL ready|charging|discharging|failed|missing"},
      {"voltage 0 0 7 5000", "voltage takes CTRL ENCLOSURE 3.3|5|12 MILLIVOLTS"},
      {"fail-calls 0 0 i2_get*", "fail-calls: a failure needs a non-zero status"},
      {"smart-fail 0 1 256", "smart-fail: not a SMART attribute (1 to 255): 256"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.command);
    vx::FaultCommand f;
    std::string error;
    EXPECT_FALSE(vx::parseFault(k.command, f, error));
    EXPECT_EQ(error, k.error);
  }
  // From here on the commands parse well but name parts kMachine lacks: its fans are 0 and 1, and
  // its sensors include no 3.3 V rail. Only running the command against the machine can find that.
  EXPECT_EQ(vx_fault_run("fan 0 0 2 100"), vx::status::kNoObject);
  EXPECT_STREQ(vx_fault_last_error(), "enclosure 0 has no fan 2");
  EXPECT_EQ(vx_fault_run("voltage 0 0 3.3 3300"), vx::status::kNoObject);
  EXPECT_STREQ(vx_fault_last_error(), "enclosure 0 has no 3.3 V rail");
  EXPECT_TRUE(vx::globMatch("i2_get*Info", "i2_getPhyDrvInfo"));
  // The pattern must cover the whole name, so a matching start is not enough.
  EXPECT_FALSE(vx::globMatch("i2_get*Info", "i2_getPhyDrvSettings"));
  EXPECT_TRUE(vx::globMatch("i2_?etBatteryInfo", "i2_getBatteryInfo"));
}
