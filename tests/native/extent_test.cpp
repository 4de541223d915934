// Extend: extent attributes and status codes (also as the drive's extent
// listing shows them), the records the extent actions hand the library, and
// how the library changes a drive's extent table.
#include "drive_fixture.h"

using namespace rt;
using namespace raidlib;

namespace {

using namespace extent_entry;

// Tests change the machine with act, then read it back through get for one extent or extents for
// the whole drive. The controller is always 0.
class ExtentTest : public JniTest {
 protected:
  jint get(const char* drive, const char* extent, jobject table) {
    return call([&] {
      return Java_com_kelvora_raid_Extend_apiGetAttribute(env_, cls_, nullptr, js("0"), js(drive), js(extent), table);
    });
  }
  // Null params reach Java as null, which is a different case from the empty string; both occur in
  // the tests.
  jint act(const char* drive, const char* extent, const char* action, const char* params) {
    return call([&] {
      return Java_com_kelvora_raid_Extend_apiAction(env_, cls_, nullptr, js("0"), js(drive), js(extent), js(action),
                                                    params ? js(params) : nullptr);
    });
  }
  // The drive's extent listing and discovery, as "startLBA/sectors/status" per extent.
  std::vector<std::string> extents(const char* drive) {
    // The table starts empty, so the listing itself adds the keys. Discovery supplies the extent
    // numbers, and the loop joins the two by prefix: number 000 leads to ext000:size.
    OrderedTable t;
    call([&] {
      return Java_com_kelvora_raid_PhysicalDrive_apiGetAttribute(env_, cls_, nullptr, js("0"), js(drive), t.obj());
    });
    List numbers;
    call([&] {
      return Java_com_kelvora_raid_PhysicalDrive_apiDiscover(env_, cls_, nullptr, js("0"), js(drive), numbers.obj());
    });
    std::vector<std::string> out;
    for (const std::string& n : numbers.items()) {
      std::string p = "ext" + n + ":";
      std::string size = t.at((p + "size").c_str());
      // The size is in bytes, so 51200 becomes 100 sectors. The absent marker is passed through
      // because std::stoull would throw on it.
      std::string sectors = size == "<absent>" ? size : std::to_string(std::stoull(size) / 512);
      out.push_back(t.at((p + "startLBA").c_str()) + "/" + sectors + "/" + t.at((p + "status").c_str()));
    }
    return out;
  }
};

TEST_F(ExtentTest, StatusCodesInRuleOrder) {
  // Successive rows drop the flag that won before and keep the weaker ones, which pins the order
  // of the rules. For status: no kValid gives 4, then kInArray 1, kSpare 3, kDedicatedSpare 2,
  // kFree 0, and none of these 5.
  struct Case {
    std::uint32_t flags;
    // The two maintenance columns differ only over kPfa: the drive listing reports it as 6, ahead
    // of a rebuild, while the extent's own attribute ignores it. So kPfa with kRebuilding is 6 in
    // the listing and 1 here; kFailed gives 2 in both.
    const char *status, *functional, *listingMaintenance, *maintenance;
  } cases[] = {
      {0, "4", "0", "0", "0"},
      {kInArray | kFree, "4", "0", "0", "0"},
      {kValid | kInArray | kSpare | kDedicatedSpare | kFree, "1", "0", "0", "0"},
      {kValid | kSpare | kDedicatedSpare | kFree, "3", "0", "0", "0"},
      {kValid | kDedicatedSpare | kFree, "2", "0", "0", "0"},
      {kValid | kFree, "0", "0", "0", "0"},
      {kValid, "5", "0", "0", "0"},
      {kValid | kFunctional, "5", "1", "0", "0"},
      {kFailed | kPfa | kRebuilding, "4", "0", "2", "2"},
      {kPfa, "4", "0", "6", "0"},
      {kPfa | kRebuilding, "4", "0", "6", "1"},
      {kRebuilding | kSynchronizing | kInitializing | kPatrolling, "4", "0", "1", "1"},
      {kSynchronizing | kInitializing | kPatrolling, "4", "0", "3", "3"},
      {kInitializing | kPatrolling, "4", "0", "4", "4"},
      {kPatrolling, "4", "0", "5", "5"},
      {~(kValid | kInArray | kSpare | kDedicatedSpare | kFree | kFunctional | kFailed | kPfa | kRebuilding |
         kSynchronizing | kInitializing | kPatrolling),
       "4", "0", "0", "0"},
  };
  for (const Case& c : cases) {
    // Only the flags vary between cases, and the one scripted record serves both the attribute
    // call and the drive listing below.
    answer("i2_getPhyDrvInfo", 1, driveInfo({{0, c.flags, 1, 0, 1}}));
    Table t{"status", "assignmentStatus", "functionalStatus", "maintenanceStatus"};
    EXPECT_EQ(get("0", "0", t.obj()), 0);
    EXPECT_EQ(t.at("status"), c.status) << std::hex << c.flags;
    EXPECT_EQ(t.at("assignmentStatus"), c.status) << std::hex << c.flags;
    EXPECT_EQ(t.at("functionalStatus"), c.functional) << std::hex << c.flags;
    EXPECT_EQ(t.at("maintenanceStatus"), c.maintenance) << std::hex << c.flags;
    OrderedTable listing;
    call([&] {
      return Java_com_kelvora_raid_PhysicalDrive_apiGetAttribute(env_, cls_, nullptr, js("0"), js("0"),
                                                                 listing.obj());
    });
    EXPECT_EQ(listing.at("ext000:status"), c.status) << std::hex << c.flags;
    EXPECT_EQ(listing.at("ext000:functionalStatus"), c.functional) << std::hex << c.flags;
    EXPECT_EQ(listing.at("ext000:maintenanceStatus"), c.listingMaintenance) << std::hex << c.flags;
  }
}

TEST_F(ExtentTest, AttributesOfTheEntryAtThatPosition) {
  answer("i2_getPhyDrvInfo", 1,
         driveInfo({{9, kValid | kFree, 0xFFFF, 0, 100}, {4, kValid | kInArray, 12, 100, 0x100000000ull}}));
  Table t{"STARTLBA", "size", "arrayID", "colour"};
  EXPECT_EQ(get("3", "1", t.obj()), 256);
  EXPECT_TRUE(hasValues(t, {{"STARTLBA", "100"}, {"size", "2199023255552"}, {"arrayID", "012"}, {"colour", ""}}));
  // The extent index keeps its low 8 bits.
  Table first{"arrayID"};
  EXPECT_EQ(get("3", "256", first.obj()), 0);
  EXPECT_EQ(first.at("arrayID"), "65535");

  // An index at or beyond the drive's extent count is not read: 7, nothing put.
  for (const char* index : {"2", "15", "16", "255", "-1"}) {
    Table none{"size"};
    EXPECT_EQ(get("3", index, none.obj()), 7) << index;
    EXPECT_EQ(none.at("size"), "?") << index;
  }
  vx_test_clear_answers();
  Table none{"size"};
  EXPECT_EQ(get("99", "0", none.obj()), 7);
  EXPECT_EQ(none.at("size"), "?");
}

TEST_F(ExtentTest, ActionsHandTheLibraryTheirRecords) {
  // Answers without bytes are set for all five functions, so the test looks only at what is handed
  // over and not at whether the machine would allow the action.
  for (const char* fn : {"i2_spareHBAExtent", "i2_addHBAExtentToArray", "i2_freeHBAExtent", "i2_splitHBAExtentEx",
                         "i2_deleteHBAExtent"})
    ASSERT_EQ(vx_test_set_answer(fn, 0, nullptr, 0), 0);
  using Bytes = std::vector<std::uint8_t>;
  // Spare and add take three 16-bit words: extent, drive, array. The other three put the extent at
  // byte 0 and the drive at byte 4. Array 65539 is 0x10003 and arrives as 3.
  struct Case {
    const char *action, *params, *function;
    Bytes record;
    // The split offset travels as an argument of its own, not in the record, and 12345678901 shows
    // that it is not cut to 32 bits.
    std::uint64_t lastArg;
  } cases[] = {
      {"extentSpare", "<logicalDrive value='2'/>", "i2_spareHBAExtent", {3, 0, 5, 0, 2, 0}, 0},
      {"EXTENTADDTOARRAY", "<logicalDrive value='65539'/>", "i2_addHBAExtentToArray", {3, 0, 5, 0, 3, 0}, 0},
      {"extentFree", nullptr, "i2_freeHBAExtent", {3, 0, 0, 0, 5, 0, 0, 0}, 0},
      {"extentSplit", "<offset value='12345678901'/>", "i2_splitHBAExtentEx", {3, 0, 0, 0, 5, 0, 0, 0},
       12345678901ull},
      {"extentdelete", "", "i2_deleteHBAExtent", {3, 0, 0, 0, 5, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    // Drive 261 is 0x105 and extent 259 is 0x103; with the low 8 bits kept, the records show drive
    // 5 and extent 3.
    EXPECT_EQ(act("261", "259", c.action, c.params), 0) << c.action;
    EXPECT_EQ(lastBuffer(c.function, 0), c.record) << c.action;
    EXPECT_EQ(lastArgs(c.function).back(), c.lastArg) << c.action;
  }

  // A missing parameter or an unknown action: 16, and nothing is called.
  struct Refused {
    const char *action, *params;
  } refused[] = {
      {"extentSplit", nullptr}, {"extentSplit", "<size value='1'/>"}, {"extentSpare", ""},
      {"extentAddToArray", "<logicalDrive/>"}, {"extentMerge", "<offset value='1'/>"},
  };
  for (const Refused& r : refused) EXPECT_EQ(act("5", "3", r.action, r.params), 16) << r.action;
  // The single call to each function comes from the first loop; a refused action that still
  // reached the library would raise the count to 2.
  for (const Case& c : cases) EXPECT_EQ(vx_test_call_count(c.function), 1) << c.function;

  // Otherwise the result is the library's status.
  vx_test_fail("i2_freeHBAExtent", 0x81, -1, -1);
  EXPECT_EQ(act("5", "3", "extentFree", nullptr), 0x81);
}

TEST_F(ExtentTest, SplittingAndDeletingChangeTheExtentTable) {
  // Controller 0, drive 10: one free extent of 7811891200 sectors; the
  // controller allows four extents per drive.
  EXPECT_EQ(extents("10"), (std::vector<std::string>{"0/7811891200/0"}));
  // The offset counts from the start of the extent and becomes the length of the first part; the
  // second keeps the rest, 7811891200 - 1000000000 = 6811891200.
  EXPECT_EQ(act("10", "0", "extentSplit", "<offset value='1000000000'/>"), 0);
  EXPECT_EQ(extents("10"), (std::vector<std::string>{"0/1000000000/0", "1000000000/6811891200/0"}));
  EXPECT_EQ(act("10", "1", "extentSplit", "<offset value='2000'/>"), 0);
  // Extent 1 was split first because splitting extent 0 moves every later extent up by one
  // position.
  EXPECT_EQ(act("10", "0", "extentSplit", "<offset value='1000'/>"), 0);
  // Listed in disk order and numbered by position.
  EXPECT_EQ(extents("10"), (std::vector<std::string>{"0/1000/0", "1000/999999000/0", "1000000000/2000/0",
                                                     "1000002000/6811889200/0"}));
  EXPECT_EQ(act("10", "3", "extentSplit", "<offset value='1000'/>"), 0x200A);  // the controller's limit

  // Deleting gives the space to the free extent before it, else after it.
  EXPECT_EQ(act("10", "2", "extentDelete", nullptr), 0);
  // The 2000 sectors of extent 2 went to the extent before it, making 999999000 + 2000 =
  // 1000001000. Extent 0 has none before it, so its 1000 sectors go to the one after, which then
  // starts at 0 and holds 1000002000.
  EXPECT_EQ(act("10", "0", "extentDelete", nullptr), 0);
  EXPECT_EQ(extents("10"), (std::vector<std::string>{"0/1000002000/0", "1000002000/6811889200/0"}));
  EXPECT_EQ(act("10", "1", "extentDelete", nullptr), 0);
  EXPECT_EQ(extents("10"), (std::vector<std::string>{"0/7811891200/0"}));
  EXPECT_EQ(act("10", "0", "extentDelete", nullptr), 0x200A);  // no free neighbour to take the space

  // In these rows 0x2006 is an offset that would leave one part empty, 0 or the full length;
  // 0x2005 is an extent that is not there; 0x2009 and 0x200A are extents whose present use rules
  // the action out, or that have no neighbour to merge with.
  struct Refusal {
    const char *drive, *extent, *action, *params;
    jint status;
  } refusals[] = {
      {"10", "0", "extentSplit", "<offset value='0'/>", 0x2006},
      {"10", "0", "extentSplit", "<offset value='7811891200'/>", 0x2006},
      {"10", "1", "extentSplit", "<offset value='1'/>", 0x2005},      // not held
      {"10", "16", "extentFree", nullptr, 0x2005},
      {"0", "0", "extentSplit", "<offset value='1'/>", 0x2009},       // an array member
      {"0", "0", "extentFree", nullptr, 0x2009},
      {"0", "0", "extentDelete", nullptr, 0x2009},
      {"9", "0", "extentDelete", nullptr, 0x200A},                    // a spare is freed first
      {"99", "0", "extentFree", nullptr, 0x2005},
  };
  for (const Refusal& r : refusals)
    EXPECT_EQ(act(r.drive, r.extent, r.action, r.params), r.status) << r.drive << " " << r.extent << " " << r.action;
  // None of the refused actions may have changed the drive.
  EXPECT_EQ(extents("10"), (std::vector<std::string>{"0/7811891200/0"}));
}

TEST_F(ExtentTest, SparesAndArrayMembers) {
  // Drive 11: free extents of 975175680 and 977272832 sectors. Array 0
  // ("System") has members of 975175680 sectors; array 1 of 3904897024.
  struct Step {
    // The steps build on each other: each starts from what the one before left, so their order
    // matters.
    const char *extent, *action, *params;
    jint status;
    // The values after the step: state 0 is free, 1 an array member, 2 a spare for one array, 3 a
    // global spare, and array 65535 means none. A refused step repeats the values it found, as
    // when a global spare is added to an array before it is freed.
    const char *state, *array;
  } steps[] = {
      {"1", "extentSpare", "<logicalDrive value='0'/>", 0, "2", "000"},
      {"1", "extentFree", nullptr, 0, "0", "65535"},
      {"1", "extentSpare", "<logicalDrive value='65535'/>", 0, "3", "65535"},  // a global spare
      {"1", "extentAddToArray", "<logicalDrive value='0'/>", 0x2009, "3", "65535"},
      {"1", "extentFree", nullptr, 0, "0", "65535"},
      {"1", "extentSpare", "<logicalDrive value='1'/>", 0x200A, "0", "65535"},  // too small
      {"1", "extentSpare", "<logicalDrive value='7'/>", 0x2005, "0", "65535"},
      {"0", "extentAddToArray", "<logicalDrive value='0'/>", 0, "1", "000"},
      {"0", "extentFree", nullptr, 0x2009, "1", "000"},
      {"0", "extentSpare", "<logicalDrive value='2'/>", 0x2009, "1", "000"},
      // The drive now holds a member of array 0: no second one, no spare.
      {"1", "extentAddToArray", "<logicalDrive value='0'/>", 0x200A, "0", "65535"},
      {"1", "extentSpare", "<logicalDrive value='0'/>", 0x200A, "0", "65535"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(act("11", s.extent, s.action, s.params), s.status) << s.extent << " " << s.action << " " << s.params;
    Table t{"status", "arrayID"};
    // The extent is read back after refusals as well, so a step that fails but still changes
    // something is caught.
    EXPECT_EQ(get("11", s.extent, t.obj()), 0);
    EXPECT_EQ(t.at("status"), s.state) << s.extent << " " << s.action;
    EXPECT_EQ(t.at("arrayID"), s.array) << s.extent << " " << s.action;
  }
}

TEST_F(ExtentTest, ArrayMembersFollowTheirExtentsNewNumber) {
  // Drive 0: a small free extent before a member of array 0. Drive 1: a
  // free extent too small to stand in for that member.
  loadMachine(R"({"controllers": [{"maxExtentsPerDisk": 8,
    "physicalDrives": [
      {"number": 0, "sectors": 4000, "extents": [
        {"number": 0, "startLba": 0, "sectors": 100, "use": "free"},
        {"number": 1, "startLba": 100, "sectors": 1000, "use": "array", "array": 0}]},
      {"number": 1, "sectors": 4000, "extents": [{"number": 0, "startLba": 0, "sectors": 500, "use": "free"}]}],
    "logicalDrives": [{"number": 0, "members": [{"drive": 0, "extent": 1}]}]}]})");
  // The split puts a new extent at position 1 and moves the member to position 2, so the array's
  // record of its member has to change from 1 to 2 with it.
  EXPECT_EQ(act("0", "0", "extentSplit", "<offset value='50'/>"), 0);
  EXPECT_EQ(extents("0"), (std::vector<std::string>{"0/50/0", "50/50/0", "100/1000/1"}));
  // Were the member still numbered 1 it would name the 50-sector extent,
  // and the spare would fit.
  EXPECT_EQ(act("1", "0", "extentSpare", "<logicalDrive value='0'/>"), 0x200A);
  // Deleting the second 50-sector extent gives its space back to the first, and the member returns
  // from position 2 to 1; its array must follow in this direction too.
  EXPECT_EQ(act("0", "1", "extentDelete", nullptr), 0);
  EXPECT_EQ(extents("0"), (std::vector<std::string>{"0/100/0", "100/1000/1"}));
  EXPECT_EQ(act("1", "0", "extentSpare", "<logicalDrive value='0'/>"), 0x200A);
}

}  // namespace
