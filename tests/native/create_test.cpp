// Controller.apiAction: the array creation record the library receives, the
// parameters that refuse the call when missing, and arrays created on the
// replacement library's machine.
#include <string>
#include <vector>

#include "jni_fixture.h"
#include "logical_support.h"

using namespace rt;
using ldt::Bytes;

namespace {

// Creates arrays through the JNI entry points and checks them at two levels: the bytes of the
// record handed to i2_addHBAArray, and the logical drives that then appear on the replacement
// library's machine. Parameters are built as a run of tags, create passes them to apiAction, and
// sent and calls tell what reached the library. Status 8 means the bridge refused before any
// library call, so refusal tests check the call count as well. The tests on the machine list
// drives and read attributes back through the same bridge.
constexpr std::size_t kCreateSize = 0x870;

std::string tag(const std::string& name, const std::string& value) { return "<" + name + " value='" + value + "'/>"; }
// The order of these tags is the order of the drive entries in the record. A call by size sends
// extent 0 whatever the tag holds.
std::string drive(int number, int extent) {
  return "<physicalDrive value='" + std::to_string(number) + "' extent='" + std::to_string(extent) + "'/>";
}

class CreateTest : public JniTest {
 protected:
  jint create(const char* action, const std::string& params, const char* controller = "0") {
    return call([&] {
      return Java_com_kelvora_raid_Controller_apiAction(env_, cls_, js("33536"), js(controller), js(action),
                                                          js(params));
    });
  }
  std::vector<std::uint8_t> sent() { return lastBuffer("i2_addHBAArray", 0); }
  std::int64_t calls() { return vx_test_call_count("i2_addHBAArray"); }
  // The library accepts every record without creating anything, so that a
  // test can assert the call's result before it reads the record.
  void acceptAll() { ASSERT_EQ(vx_test_set_answer("i2_addHBAArray", 0, nullptr, 0), 0); }

  // Takes a fresh list each time, since apiDiscover appends to the list it is given.
  std::vector<std::string> logicalDrives(const char* controller) {
    List l;
    EXPECT_EQ(call([&] {
                return Java_com_kelvora_raid_Controller_apiDiscover(env_, cls_, nullptr, js(controller), js("LD"),
                                                                    l.obj());
              }),
              0);
    return l.items();
  }
  // The names t was built with choose the attributes asked for, and the values are read back from
  // t. The parameter drive hides the tag builder of the same name in here.
  jint attributes(const char* controller, const char* drive, Table& t) {
    return call([&] {
      return Java_com_kelvora_raid_LogicalDrive_apiGetAttribute(env_, cls_, nullptr, js(controller), js(drive),
                                                                t.obj());
    });
  }
};

// The parameters every case shares; the name holds a blank.
std::string common(int level) {
  // The size is 2 to the power 40, so a copy cut to 32 bits would read 0. There is no sectorSize:
  // cases by size must add it or be refused with 8.
  return tag("arrayName", "Data 2") + tag("raidLevel", std::to_string(level)) + tag("stripeBlockSize", "128") +
         tag("writeCache", "1") + tag("gigabyteBoundary", "1") + tag("initMethod", "2") +
         tag("arraySize", "1099511627776");
}

// The record fields every case shares: stripe, cache 1 sent as 3, name,
// level, the fixed 1, the boundary, the mode and the drives.
Bytes base(int level, bool bySize, const std::vector<std::pair<int, int>>& drives) {
  // Callers write over what differs by level or sector size, for instance 0x5A, which starts as 2
  // and becomes 8 for sectors of 4096 bytes.
  Bytes r(kCreateSize);
  r.u32(0x00, 128).u32(0x04, 3).text(0x18, "Data 2").u16(0x58, static_cast<std::uint16_t>(level));
  // 0x5D tells the two actions apart, and 0x5E is the number of drives.
  r.u8(0x5A, 2).u8(0x5B, 1).u8(0x5C, 1).u8(0x5D, bySize ? 3 : 0).u8(0x5E, static_cast<std::uint8_t>(drives.size()));
  if (bySize) r.u64(0x10, 1099511627776ull);
  // An entry takes eight bytes, extent first and drive number second. For {3, 1}, {7, 0} by
  // extent, 0x70 holds 1, 0x74 holds 3, 0x78 holds 0 and 0x7C holds 7.
  for (std::size_t n = 0; n < drives.size(); ++n)
    r.u32(0x70 + 8 * n, bySize ? 0 : static_cast<std::uint32_t>(drives[n].second))
        .u32(0x74 + 8 * n, static_cast<std::uint32_t>(drives[n].first));
  return r;
}

// Compares the entire record, so a byte written where a case expects none fails as well. Each
// level runs by extent and by size because the two actions fill different fields.
TEST_F(CreateTest, CreationRecordHoldsEveryFieldAtItsOffset) {
  // Unsorted numbers with mixed extents show that drives keep the order of their tags.
  std::vector<std::pair<int, int>> drives = {{3, 1}, {7, 0}, {9, 2}, {12, 0}, {4, 3}, {5, 1}};
  std::string driveTags;
  for (auto [d, e] : drives) driveTags += drive(d, e);
  struct Case {
    const char* what;
    const char* action;
    std::string params;
    Bytes expected;
  };
  std::vector<Case> cases;
  {  // By extent: size and sector size in the text are ignored.
    Bytes r = base(5, false, drives);
    cases.push_back({"level 5 by extent", "logicalDriveCreateByExtent",
                     common(5) + tag("sectorSize", "4096") + tag("subArrayCount", "3") + driveTags, r});
  }
  {  // Any sector size but 512 sends initialisation method 8.
    Bytes r = base(5, true, drives);
    // The sector size itself goes to 0x6C. The case by extent passes the same 4096 and leaves both
    // fields alone.
    r.u8(0x5A, 8).u32(0x6C, 4096);
    cases.push_back({"level 5 by size", "logicalDriveCreateBySize", common(5) + tag("sectorSize", "4096") + driveTags, r});
  }
  {
    Bytes r = base(80, false, drives);
    // Level 80 sends its sub-array count at 0x64; level 5 above passes the same 3 and expects that
    // field unset.
    r.u8(0x64, 3);
    cases.push_back(
        {"level 80 by extent", "logicalDriveCreateByExtent", common(80) + tag("subArrayCount", "3") + driveTags, r});
  }
  {  // No sub-array count: 2.
    Bytes r = base(80, true, drives);
    r.u8(0x64, 2).u32(0x6C, 512);
    cases.push_back({"level 80 by size", "logicalDriveCreateBySize", common(80) + tag("sectorSize", "512") + driveTags, r});
  }
  {  // The parity count overrides the sub-array count; by extent also sets 0x60.
    Bytes r = base(96, false, drives);
    // 0x5F takes 2 from parityCount, not 3 from subArrayCount. 0x62 is 0xFFFF for this level by
    // either action.
    r.u8(0x5F, 2).u8(0x60, 1).u16(0x62, 0xFFFF);
    cases.push_back({"level 96 by extent", "logicalDriveCreateByExtent",
                     common(96) + tag("subArrayCount", "3") + tag("parityCount", "2") + driveTags, r});
  }
  {
    Bytes r = base(96, true, drives);
    // Without a parityCount the sub-array count lands at 0x5F, and not at 0x64 as for level 80.
    r.u8(0x5F, 4).u16(0x62, 0xFFFF).u32(0x6C, 512);
    cases.push_back({"level 96 by size", "logicalDriveCreateBySize",
                     common(96) + tag("sectorSize", "512") + tag("subArrayCount", "4") + driveTags, r});
  }
  for (const Case& c : cases) {
    // The status is ignored, as the record counts whether or not the machine can build the array.
    // A refusal by the bridge shows up in the count after the loop.
    create(c.action, c.params);
    EXPECT_EQ(ldt::firstDifference(sent(), c.expected.b), "") << c.what;
  }
  EXPECT_EQ(calls(), static_cast<std::int64_t>(cases.size()));
  auto args = lastArgs("i2_addHBAArray");
  EXPECT_EQ(args, (std::vector<std::uint64_t>{0, 0, 0}));
}

TEST_F(CreateTest, SmallFieldsFollowTheirRules) {
  struct Case {
    const char* what;
    const char* action;
    std::string extra;
    std::size_t offset;
    std::uint32_t width;
    std::uint32_t expected;
  } cases[] = {
      {"96 without counts: 2", "logicalDriveCreateBySize", tag("raidLevel", "96"), 0x5F, 1, 2},
      {"96 by size: no 0x60", "logicalDriveCreateBySize", tag("raidLevel", "96"), 0x60, 1, 0},
      {"96 parity only", "logicalDriveCreateByExtent", tag("raidLevel", "96") + tag("parityCount", "3"), 0x5F, 1, 3},
      {"5 never reads subArrayCount", "logicalDriveCreateByExtent", tag("raidLevel", "5") + tag("subArrayCount", "3"),
       0x64, 1, 0},
      {"5 keeps parityCount", "logicalDriveCreateByExtent", tag("raidLevel", "5") + tag("parityCount", "1"), 0x5F, 1,
       1},
      {"level in low 16 bits", "logicalDriveCreateByExtent", tag("raidLevel", "65541"), 0x58, 2, 5},
      {"writeCache 0", "logicalDriveCreateByExtent", tag("raidLevel", "1") + tag("writeCache", "0"), 0x04, 4, 0},
      {"writeCache 2", "logicalDriveCreateByExtent", tag("raidLevel", "1") + tag("writeCache", "2"), 0x04, 4, 2},
      {"writeCache 1 is 3", "logicalDriveCreateByExtent", tag("raidLevel", "1") + tag("writeCache", "1"), 0x04, 4, 3},
      {"512 keeps the method", "logicalDriveCreateBySize", tag("raidLevel", "1") + tag("sectorSize", "512"), 0x5A, 1,
       6},
      {"4096 sends 8", "logicalDriveCreateBySize", tag("raidLevel", "1") + tag("sectorSize", "4096"), 0x5A, 1, 8},
  };
  // Everything else the call needs; the first tag of a name is the one read.
  std::string rest = tag("arrayName", "A") + tag("sectorSize", "512") + tag("stripeBlockSize", "64") +
                     tag("writeCache", "0") + tag("gigabyteBoundary", "0") + tag("initMethod", "6") +
                     tag("arraySize", "1000") + drive(1, 0);
  acceptAll();
  for (const Case& c : cases) {
    ASSERT_EQ(create(c.action, c.extra + rest), 0) << c.what;
    std::vector<std::uint8_t> r = sent();
    ASSERT_EQ(r.size(), 0x870u) << c.what;
    std::uint32_t v = c.width == 1 ? r.at(c.offset) : c.width == 2 ? ldt::le16(r, c.offset) : ldt::le32(r, c.offset);
    EXPECT_EQ(v, c.expected) << c.what;
  }
}

TEST_F(CreateTest, DriveListTakesSixteenAndDefaultsTheExtent) {
  acceptAll();
  std::string tags;
  for (int n = 0; n < 17; ++n) tags += drive(n + 20, n);
  ASSERT_EQ(create("logicalDriveCreateByExtent", common(0) + tags), 0);
  std::vector<std::uint8_t> r = sent();
  ASSERT_EQ(r.size(), 0x870u);
  EXPECT_EQ(r.at(0x5E), 16);
  EXPECT_EQ(ldt::le32(r, 0x70 + 8 * 15), 15u);
  EXPECT_EQ(ldt::le32(r, 0x74 + 8 * 15), 35u);
  EXPECT_EQ(ldt::le32(r, 0x74 + 8 * 16), 0u);  // the seventeenth is not sent

  // A last tag without "extent" sends extent 0; one before a tag that has
  // it takes that tag's extent, since the search runs on.
  ASSERT_EQ(create("logicalDriveCreateByExtent",
                   common(1) + "<physicalDrive value='4'/>" + drive(6, 2) + "<physicalDrive value='8'/>"),
            0);
  r = sent();
  ASSERT_EQ(r.size(), 0x870u);
  EXPECT_EQ(r.at(0x5E), 3);
  EXPECT_EQ(ldt::le32(r, 0x70), 2u);
  EXPECT_EQ(ldt::le32(r, 0x74), 4u);
  EXPECT_EQ(ldt::le32(r, 0x78), 2u);
  EXPECT_EQ(ldt::le32(r, 0x80), 0u);
  EXPECT_EQ(ldt::le32(r, 0x84), 8u);
}

// Leaves out one required parameter at a time. sectorSize and arraySize are tried by size only, as
// creation by extent does without them.
TEST_F(CreateTest, MissingParameterRefusesWith8AndNoCall) {
  struct Case {
    const char* missing;
    bool bySize;
  } cases[] = {{"arrayName", false},       {"raidLevel", false},  {"stripeBlockSize", false},
               {"writeCache", false},      {"gigabyteBoundary", false}, {"initMethod", false},
               {"physicalDrive", false},   {"sectorSize", true},  {"arraySize", true},
               {"arrayName", true},        {"physicalDrive", true}};
  for (const Case& c : cases) {
    std::string params;
    // All parameters but the missing one are present, so the refusal can be put down to that one.
    for (const char* t : {"arrayName", "raidLevel", "sectorSize", "stripeBlockSize", "writeCache", "gigabyteBoundary",
                          "initMethod", "arraySize"})
      if (std::string(t) != c.missing) params += tag(t, t == std::string("arrayName") ? "X" : "5");
    if (std::string(c.missing) != "physicalDrive") params += drive(1, 0) + drive(2, 0) + drive(3, 0);
    EXPECT_EQ(create(c.bySize ? "logicalDriveCreateBySize" : "logicalDriveCreateByExtent", params), 8) << c.missing;
  }
  EXPECT_EQ(calls(), 0);

  // By extent, neither size nor sector size is needed.
  std::string byExtent = tag("arrayName", "X") + tag("raidLevel", "0") + tag("stripeBlockSize", "64") +
                         tag("writeCache", "0") + tag("gigabyteBoundary", "0") + tag("initMethod", "0") +
                         drive(10, 0);
  EXPECT_EQ(create("logicalDriveCreateByExtent", byExtent), 0);
  // Going from 0 to 1 also shows that the counter would have noticed a call in the loop above.
  EXPECT_EQ(calls(), 1);
}

// The action is matched whole and without regard to case. An unknown one gets 8, like a missing
// parameter, whereas a null action or controller raises an exception and returns -1.
TEST_F(CreateTest, ActionNameAndArguments) {
  std::string params = common(1) + tag("sectorSize", "512") + drive(1, 0);
  EXPECT_EQ(create("logicalDriveDelete", params), 8);
  EXPECT_EQ(create("logicalDriveCreate", params), 8);
  EXPECT_EQ(calls(), 0);
  EXPECT_NE(create("LOGICALDRIVECREATEBYSIZE", params), 8);
  // This field proves which of the two actions was recognised, which the status alone would not.
  EXPECT_EQ(sent().at(0x5D), 3);
  EXPECT_NE(create("logicaldrivecreatebyEXTENT", params), 8);
  EXPECT_EQ(sent().at(0x5D), 0);

  // Any subsystem text, even none; the controller is decimal text.
  EXPECT_NE(call([&] {
              return Java_com_kelvora_raid_Controller_apiAction(env_, cls_, nullptr, js("65538 and more"),
                                                                  js("logicalDriveCreateBySize"), js(params));
            }),
            8);
  // 65538 is 0x10002: the text after the digits is ignored and the number is cut to its low 16
  // bits, giving 2.
  EXPECT_EQ(lastArgs("i2_addHBAArray").at(0), 2u);

  // No parameter text: nothing to read, refused.
  EXPECT_EQ(call([&] {
              return Java_com_kelvora_raid_Controller_apiAction(env_, cls_, nullptr, js("0"),
                                                                  js("logicalDriveCreateBySize"), nullptr);
            }),
            8);
  // Two calls for the odd spellings and one for controller 2; the refused ones add nothing.
  EXPECT_EQ(calls(), 3);

  EXPECT_EQ(call([&] {
              return Java_com_kelvora_raid_Controller_apiAction(env_, cls_, nullptr, js("0"), nullptr, js(params));
            }),
            -1);
  EXPECT_EQ(takeException(), "java.lang.NullPointerException");
  EXPECT_EQ(call([&] {
              return Java_com_kelvora_raid_Controller_apiAction(env_, cls_, nullptr, nullptr,
                                                                  js("logicalDriveCreateBySize"), js(params));
            }),
            -1);
  EXPECT_EQ(takeException(), "java.lang.NullPointerException");
  EXPECT_EQ(calls(), 3);
}

TEST_F(CreateTest, NameFillsItsFieldButIsNeverCutOrOverrun) {
  std::string rest = tag("raidLevel", "1") + tag("stripeBlockSize", "64") + tag("writeCache", "0") +
                     tag("gigabyteBoundary", "0") + tag("initMethod", "0") + drive(10, 0) + drive(11, 0);
  std::string full(64, 'n');
  acceptAll();
  full[0] = 'F';
  ASSERT_EQ(create("logicalDriveCreateByExtent", tag("arrayName", full) + rest), 0);
  std::vector<std::uint8_t> r = sent();
  ASSERT_EQ(r.size(), 0x870u);
  EXPECT_EQ(std::string(r.begin() + 0x18, r.begin() + 0x58), full);
  EXPECT_EQ(r.at(0x58), 1);  // the level follows at once

  EXPECT_EQ(create("logicalDriveCreateByExtent", tag("arrayName", full + "x") + rest), 8);
  EXPECT_EQ(calls(), 1);
}

// The name goes into the record in standard UTF-8; its 64 bytes count in
// that form, and a name holding U+0000 is refused.
TEST_F(CreateTest, NameIsSentInStandardUtf8) {
  std::string rest = tag("raidLevel", "1") + tag("stripeBlockSize", "64") + tag("writeCache", "0") +
                     tag("gigabyteBoundary", "0") + tag("initMethod", "0") + drive(10, 0) + drive(11, 0);
  const std::string javaSmile = "\xED\xA0\xBD\xED\xB8\x80", smile = "\xF0\x9F\x98\x80";  // U+1F600
  std::string java, utf8;
  for (int i = 0; i < 16; ++i) java += javaSmile, utf8 += smile;
  create("logicalDriveCreateByExtent", tag("arrayName", java) + rest);
  ASSERT_EQ(calls(), 1);
  std::vector<std::uint8_t> r = sent();
  EXPECT_EQ(std::string(r.begin() + 0x18, r.begin() + 0x58), utf8);

  EXPECT_EQ(create("logicalDriveCreateByExtent", tag("arrayName", java + "x") + rest), 8);
  EXPECT_EQ(create("logicalDriveCreateByExtent", tag("arrayName", "a\xC0\x80" "b") + rest), 8);
  EXPECT_EQ(create("logicalDriveCreateByExtent", tag("arrayName", "half\xED\xA0\xBD") + rest), 8);
  EXPECT_EQ(calls(), 1);

  // On the machine, the new drive reads back under the name it was given.
  ASSERT_EQ(create("logicalDriveCreateByExtent", tag("arrayName", "smile" + javaSmile) + rest), 0);
  Table t{"driveName"};
  EXPECT_EQ(attributes("0", "003", t), 0);
  EXPECT_EQ(t.at("driveName"), "smile" + javaSmile);
}

// Arrays created on the machine show up with what they were created with.
TEST_F(CreateTest, CreatedArraysJoinTheControllersLogicalDrives) {
  EXPECT_EQ(logicalDrives("0"), (std::vector<std::string>{"000", "001", "002"}));
  // A mirror of 100 GiB on drives 10 and 11; write cache 1 means write-through with read-ahead.
  std::string params = tag("arrayName", "Mirror") + tag("raidLevel", "1") + tag("sectorSize", "512") +
                       tag("stripeBlockSize", "64") + tag("writeCache", "1") + tag("gigabyteBoundary", "0") +
                       tag("initMethod", "0") + tag("arraySize", "107374182400") + drive(10, 0) + drive(11, 0);
  ASSERT_EQ(create("logicalDriveCreateBySize", params), 0);
  ASSERT_EQ(logicalDrives("0"), (std::vector<std::string>{"000", "001", "002", "003"}));
  Table t{"driveName", "raidLevel", "driveSize", "stripeSize", "sectorSize", "drivesInLogicalDrive", "driveStatus",
          "driveActivity", "driverWriteCache", "readAhead"};
  EXPECT_EQ(attributes("0", "003", t), 0);
  EXPECT_TRUE(hasValues(t, {{"driveName", "Mirror"},
                            {"raidLevel", "1"},
                            {"driveSize", "107374182400"},
                            {"stripeSize", "64"},
                            {"sectorSize", "512"},
                            {"drivesInLogicalDrive", "010,011,"},
                            {"driveStatus", "1"},
                            {"driveActivity", "0"},
                            {"driverWriteCache", "1"},
                            {"readAhead", "1"}}));

  // The mirror took extent 0 of drive 10 and split drive 11's larger
  // free extent: drive 10's extent 0 is no longer free.
  std::string taken = tag("arrayName", "Again") + tag("raidLevel", "1") + tag("stripeBlockSize", "64") +
                      tag("writeCache", "0") + tag("gigabyteBoundary", "0") + tag("initMethod", "0") +
                      drive(10, 0) + drive(11, 0);
  EXPECT_EQ(create("logicalDriveCreateByExtent", taken), 0x2009);
  EXPECT_EQ(logicalDrives("0").size(), 4u);

  // By extent with initialisation: the drive starts initialising.
  std::string byExtent = tag("arrayName", "Pair") + tag("raidLevel", "1") + tag("stripeBlockSize", "128") +
                         tag("writeCache", "4") + tag("gigabyteBoundary", "0") + tag("initMethod", "1") +
                         drive(2, 0) + drive(3, 0);
  ASSERT_EQ(create("logicalDriveCreateByExtent", byExtent, "2"), 0);
  Table p{"driveName", "driveSize", "driveActivity", "driverWriteCache"};
  EXPECT_EQ(attributes("2", "1", p), 0);
  EXPECT_EQ(p.at("driveName"), "Pair");
  EXPECT_EQ(p.at("driveSize"), std::to_string(1952448512ull * 512));
  EXPECT_EQ(p.at("driveActivity"), "4");
  EXPECT_EQ(p.at("driverWriteCache"), "4");
}

TEST_F(CreateTest, LevelsFiftyAndSixtyKeepTheirSubArrays) {
  std::string drives;
  std::string machine = R"({"controllers":[{"maxLogicalDrives":8,"physicalDrives":[)";
  for (int n = 0; n < 8; ++n) {
    machine += (n ? "," : "") + std::string(R"({"number":)") + std::to_string(n) +
               R"(,"sectors":2000000,"extents":[{"number":0,"sectors":1000000}]})";
    drives += drive(n, 0);
  }
  loadMachine(machine + "]}]}");
  std::string rest = tag("stripeBlockSize", "64") + tag("writeCache", "0") + tag("gigabyteBoundary", "0") +
                     tag("initMethod", "0");
  ASSERT_EQ(create("logicalDriveCreateByExtent",
                   tag("arrayName", "Sixty") + tag("raidLevel", "96") + tag("subArrayCount", "2") + rest + drives),
            0);
  Table t{"raidLevel", "subArrayCount", "parityCount", "driveSize", "minDriveSize"};
  EXPECT_EQ(attributes("0", "0", t), 0);
  EXPECT_TRUE(hasValues(t, {{"raidLevel", "96"}, {"subArrayCount", "2"}, {"parityCount", "4"}}));
  EXPECT_EQ(t.at("driveSize"), std::to_string(4 * 1000000ull * 512));
  EXPECT_EQ(t.at("minDriveSize"), std::to_string(1000000ull * 512));

  // Deleting it frees the drives for a RAID 50 of two sub-arrays of three.
  ASSERT_EQ(call([&] {
              return Java_com_kelvora_raid_LogicalDrive_apiAction(env_, cls_, nullptr, js("0"), js("0"),
                                                                  js("logicalDriveDelete"), nullptr);
            }),
            0);
  std::string six;
  for (int n = 0; n < 6; ++n) six += drive(n, 0);
  ASSERT_EQ(create("logicalDriveCreateBySize", tag("arrayName", "Fifty") + tag("raidLevel", "80") +
                                                   tag("sectorSize", "512") + tag("arraySize", "1024000000") + rest +
                                                   six),
            0);
  Table f{"raidLevel", "subArrayCount", "driveSize", "minDriveSize"};
  EXPECT_EQ(attributes("0", "0", f), 0);
  EXPECT_TRUE(hasValues(
      f, {{"raidLevel", "80"}, {"subArrayCount", "2"}, {"driveSize", "1024000000"}, {"minDriveSize", "256000000"}}));
}

TEST_F(CreateTest, LibraryRefusesWhatItCannotBuild) {
  // The size of 0 is a default that the too large case overrides by putting its own arraySize in
  // front.
  std::string rest = tag("arrayName", "X") + tag("sectorSize", "512") + tag("stripeBlockSize", "64") +
                     tag("writeCache", "0") + tag("gigabyteBoundary", "0") + tag("initMethod", "0") +
                     tag("arraySize", "0");
  struct Case {
    const char* what;
    const char* action;
    std::string params;
  } cases[] = {
      {"unknown level", "logicalDriveCreateBySize", tag("raidLevel", "7") + rest + drive(10, 0) + drive(11, 0)},
      {"missing drive", "logicalDriveCreateBySize", tag("raidLevel", "1") + rest + drive(10, 0) + drive(99, 0)},
      {"drive in use", "logicalDriveCreateByExtent", tag("raidLevel", "1") + rest + drive(10, 0) + drive(0, 0)},
      {"no such extent", "logicalDriveCreateByExtent", tag("raidLevel", "1") + rest + drive(10, 0) + drive(11, 5)},
      {"spare is no member", "logicalDriveCreateByExtent", tag("raidLevel", "1") + rest + drive(10, 0) + drive(9, 0)},
      {"same drive twice", "logicalDriveCreateBySize", tag("raidLevel", "1") + rest + drive(10, 0) + drive(10, 0)},
      {"too few for level 5", "logicalDriveCreateBySize", tag("raidLevel", "5") + rest + drive(10, 0) + drive(11, 0)},
      {"too large", "logicalDriveCreateBySize",
       tag("raidLevel", "1") + tag("arraySize", "99999999999999999") + rest + drive(10, 0) + drive(11, 0)},
  };
  for (const Case& c : cases) {
    jint result = create(c.action, c.params);
    EXPECT_NE(result, 0) << c.what;
    EXPECT_NE(result, 8) << c.what;  // the library's refusal, not the bridge's
  }
  // A refused creation leaves no drive behind: these are the three the machine began with.
  EXPECT_EQ(logicalDrives("0").size(), 3u);
  EXPECT_EQ(create("logicalDriveCreateBySize", tag("raidLevel", "1") + rest + drive(10, 0) + drive(11, 0), "7"),
            0x2004);  // no such controller
}

}  // namespace
