// Machine descriptions that no machine could be: refused with one line
// naming the file, the object and the rule it breaks.
#include "vormex/machine_check.h"
#include "vormex_test.h"
#include "vx_fixture.h"

using namespace vt;

namespace {

// A RAID 5 of drives 0-2 (1 000 MB each), a RAID 1 of drives 3 and 4, a
// dedicated spare of the RAID 5 on drive 5.
std::string machine(const std::string& drive0 = R"({"number": 0, "sectors": 1953125, "extents": [{"sectors": 1953125, "use": "array", "array": 0}]})",
                    const std::string& five = R"("raidLevel": 5, "sectors": 3906250)",
                    const std::string& fiveMembers = R"([{"drive": 0, "extent": 0}, {"drive": 1, "extent": 0}, {"drive": 2, "extent": 0}])",
                    const std::string& spare = R"({"number": 5, "sectors": 1953125, "extents": [{"sectors": 1953125, "use": "dedicatedSpare", "array": 0}]})") {
  // Makes a drive whose single extent fills it and belongs to the given array. Drives 1 to 4 are
  // built this way in each description, while drives 0 and 5 come from the arguments.
  auto drive = [](int n, int array) {
    return R"({"number": )" + std::to_string(n) +
           R"(, "sectors": 1953125, "extents": [{"sectors": 1953125, "use": "array", "array": )" + std::to_string(array) + "}]}";
  };
  // With its default arguments this gives a valid machine, so a test can break one rule at a time
  // by replacing one piece. Both arrays are full: three members of 1953125 sectors leave two for
  // data in a RAID 5, which is 3906250.
  return R"({"controllers": [{"physicalDrives": [)" + drive0 + "," + drive(1, 0) + "," + drive(2, 0) + "," + drive(3, 1) +
         "," + drive(4, 1) + "," + spare + R"(],
    "logicalDrives": [{"number": 0, )" + five + R"(, "members": )" + fiveMembers + R"(},
      {"number": 1, "raidLevel": 1, "sectors": 1953125, "members": [{"drive": 3, "extent": 0}, {"drive": 4, "extent": 0}]}]}]})";
}

}  // namespace

TEST(MachineCheck, ImpossibleMachinesAreNamedByTheirObjectAndRule) {
  // The three strings repeat the defaults of machine(), because a call that changes a later
  // argument has to pass the earlier ones too.
  const std::string d0 = R"({"number": 0, "sectors": 1953125, "extents": [{"sectors": 1953125, "use": "array", "array": 0}]})";
  const std::string five = R"("raidLevel": 5, "sectors": 3906250)";
  const std::string members = R"([{"drive": 0, "extent": 0}, {"drive": 1, "extent": 0}, {"drive": 2, "extent": 0}])";
  // Rows near a limit come in pairs: 3906250 sectors fit the RAID 5 and 3906251 do not; a member
  // on absent drive 9 is refused while the array is online and accepted once it is critical.
  // Levels 16, 80 and 96 stand for RAID 10, 50 and 60. An extent ends at start plus length, so
  // 2048 + 1953125 gives 1955173, and one that starts at 999999 overlaps one that ends at 1000000.
  struct Case {
    const char* name;
    std::string json;
    const char* problem;  // "" when it could be a machine
  } cases[] = {
      {"the machine as it is", machine(), ""},
      {"one extent in two arrays", machine(d0, five, R"([{"drive": 0, "extent": 0}, {"drive": 1, "extent": 0}, {"drive": 3, "extent": 0}])"),
       "controllers[0].logicalDrives[0].members[2]: extent 0 of physical drive 3 is not marked as a member of logical drive 0"},
      {"one extent twice", machine(d0, five, R"([{"drive": 0, "extent": 0}, {"drive": 1, "extent": 0}, {"drive": 1, "extent": 0}])"),
       "controllers[0].logicalDrives[0].members[2]: extent 0 of physical drive 1 is a member already "
       "(controllers[0].logicalDrives[0].members[1])"},
      {"RAID 5 with one member", machine(d0, R"("raidLevel": 5, "sectors": 100)", R"([{"drive": 0, "extent": 0}])"),
       "controllers[0].logicalDrives[0]: RAID 5 needs at least 3 members, not 1 member"},
      {"an array 50 times its members", machine(d0, R"("raidLevel": 5, "sectors": 195312500)", members),
       "controllers[0].logicalDrives[0]: 195312500 sectors are more than its members hold (3906250)"},
      {"an array just what its members hold", machine(d0, R"("raidLevel": 5, "sectors": 3906250)", members), ""},
      {"an array a sector beyond", machine(d0, R"("raidLevel": 5, "sectors": 3906251)", members),
       "controllers[0].logicalDrives[0]: 3906251 sectors are more than its members hold (3906250)"},
      {"a member on a missing drive", machine(d0, five, R"([{"drive": 0, "extent": 0}, {"drive": 1, "extent": 0}, {"drive": 9, "extent": 0}])"),
       "controllers[0].logicalDrives[0].members[2]: physical drive 9 is not there, and the array is online"},
      {"a critical array that lost the drive", machine(d0, std::string(five) + R"(, "state": "critical")",
                                                       R"([{"drive": 0, "extent": 0}, {"drive": 1, "extent": 0}, {"drive": 9, "extent": 0}])"),
       ""},
      {"a duplicate drive number", machine(R"({"number": 1, "sectors": 1953125, "extents": [{"sectors": 1953125, "use": "array", "array": 0}]})"),
       "controllers[0].physicalDrives[1]: physical drive number 1 is taken by controllers[0].physicalDrives[0]"},
      {"RAID level 7", machine(d0, R"("raidLevel": 7, "sectors": 100)", members),
       "controllers[0].logicalDrives[0]: RAID level 7 is none the library knows (0, 1, 5, 6, 16, 80, 96)"},
      {"a dedicated spare for a missing array",
       machine(d0, five, members, R"({"number": 5, "sectors": 1953125, "extents": [{"sectors": 1953125, "use": "dedicatedSpare", "array": 4}]})"),
       "controllers[0].physicalDrives[5].extents[0]: a dedicated spare of logical drive 4, which is not there"},
      {"an extent beyond its drive",
       machine(R"({"number": 0, "sectors": 1953125, "extents": [{"startLba": 2048, "sectors": 1953125, "use": "array", "array": 0}]})"),
       "controllers[0].physicalDrives[0].extents[0]: ends at sector 1955173, beyond the drive's 1953125"},
      {"overlapping extents",
       machine(R"({"number": 0, "sectors": 1953125, "extents": [{"number": 0, "sectors": 1000000, "use": "array", "array": 0},
                  {"number": 1, "startLba": 999999, "sectors": 1000}]})"),
       "controllers[0].physicalDrives[0].extents[1]: overlaps extents[0] (sectors 0 to 1000000)"},
      {"RAID 10 of three", machine(d0, R"("raidLevel": 16, "sectors": 100)", members),
       "controllers[0].logicalDrives[0]: RAID 10 needs an even number of members, 4 or more, not 3 members"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The whole text is compared, so only one problem may be reported. Giving drive 0 the number 1
    // also leaves the RAID 5 without its drive 0, yet the duplicate number is what is named:
    // drives are checked before the arrays that use them.
    EXPECT_EQ(vx::machineProblem(machineFrom(k.json)), k.problem);
  }
}

TEST_F(LibraryTest, AnImpossibleDescriptionFileIsRefusedWithItsName) {
  // The directory has to last until the reset below has read the file from it.
  TempDir dir;
  const std::string path = dir.file("machine.json");
  // The first drive takes number 1, which the second drive has as well, so the complaint falls on
  // physicalDrives[1], the later of the two.
  writeFile(path, machine(R"({"number": 1, "sectors": 10, "extents": []})"));
  // Must be set before the reset, which is when the library reads the description that this
  // variable names.
  ScopedEnv env("VORMEX_MACHINE", path);
  // Capture has to start before the reset, since the message is written during it. The expected
  // text below is one whole line, with the file's path in front of the problem, so any further
  // output would fail the test.
  testing::internal::CaptureStderr();
  EXPECT_EQ(vx_test_reset(), vx::status::kMachineFile);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vormex: " + path +
                ": controllers[0].physicalDrives[1]: physical drive number 1 is taken by controllers[0].physicalDrives[0]\n");
}

TEST(MachineCheck, TheMachinesThatShipAreWhole) {
  // Guards the descriptions kept in the source tree: a new rule in the checker that one of them
  // breaks is noticed here, with the file's name in the trace. A description added to the tree is
  // covered only once it is listed.
  for (const char* file : {"vormex/machines/sample.json", "bench/machines/drives256.json", "bench/machines/polled.json",
                           "bench/machines/hosts64.json", "bench/machines/subsystem64.json",
                           "tests/java/machines/full.json", "tests/java/machines/logical.json",
                           "tests/java/machines/health.json", "tests/java/machines/monitor.json"}) {
    SCOPED_TRACE(file);
    // Paths start from the source directory given at build time, so the test does not depend on
    // the directory it is run from.
    EXPECT_EQ(vx::machineProblem(machineFrom(readFile(std::string(RAID_SOURCE_DIR) + "/" + file))), "");
  }
}
