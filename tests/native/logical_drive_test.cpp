// LogicalDrive.apiGetAttribute, apiSetAttribute and apiAction: the keys
// answered from the information, progress and settings records, the
// settings record written back, the records each action sends, and the
// replacement library's model of the background operations.
#include <string>
#include <vector>

#include "jni_fixture.h"
#include "logical_support.h"

using namespace rt;
using ldt::Bytes;

namespace {

// Sizes of the two records as the wrappers pass them to the library: the target checks below
// expect 0x108 and 0xB3 as the last argument of the matching read.
constexpr std::size_t kInfoSize = 0x108;
constexpr std::size_t kSettingsSize = 0xB3;
// Status the replacement library gives for something it does not hold: drive 9, a drive already
// deleted, or an extent number that no longer exists.
constexpr std::int32_t kNoObject = 0x2005;

// A logical drive information record.
struct Info {
  // The defaults describe an idle level 5 drive with no status bits and no members, so a test sets
  // just the fields its case depends on.
  std::uint8_t level = 5;
  std::uint32_t status = 0;
  std::uint64_t sectors = 0;
  std::vector<std::uint8_t> members;
  // The count is kept apart from the list so that a test can claim more or fewer members than it
  // stores. The marker itself cannot be tested as a count, which is why the oversized case uses
  // 0xFFFE.
  std::uint16_t memberCount = 0xFFFF;  // 0xFFFF: members.size()
  std::uint8_t parity = 0;
  std::uint8_t subArrays = 0;

  // Builds the record the library would return. Bytes not named here stay zero, so a key read from
  // a wrong offset tends to answer 0 instead of the expected value.
  Bytes bytes() const {
    Bytes r(kInfoSize);
    r.u8(0x42, level).u32(0x44, status).u64(0x4C, sectors);
    r.u16(0x66, memberCount == 0xFFFF ? static_cast<std::uint16_t>(members.size()) : memberCount);
    // Members take one byte each from 0xCC. The bound of 28 ends the list at 0xE7, just before the
    // parity count at 0xE8; a longer list would be overwritten by the next line.
    for (std::size_t i = 0; i < members.size() && i < 28; ++i) r.u8(0xCC + i, members[i]);
    r.u8(0xE8, parity).u8(0xEC, subArrays);
    return r;
  }
};

class LogicalDriveTest : public JniTest {
 protected:
  // Returns the status of the native call, while the answers land in the table passed in. Tests
  // check the two separately, because a key can be answered even when the status is an error.
  template <class T>
  jint get(const char* controller, const char* drive, const T& t) {
    return call([&] {
      return Java_com_kelvora_raid_LogicalDrive_apiGetAttribute(env_, cls_, nullptr, js(controller), js(drive),
                                                                t.obj());
    });
  }
  template <class T>
  jint set(const char* controller, const char* drive, const T& t) {
    return call([&] {
      return Java_com_kelvora_raid_LogicalDrive_apiSetAttribute(env_, cls_, nullptr, js(controller), js(drive),
                                                                t.obj());
    });
  }
  // The parameters are a run of tags as built by tag() and drive(). The default empty string
  // stands for an action sent without any.
  jint act(const char* controller, const char* drive, const char* action, const std::string& params = "") {
    return call([&] {
      return Java_com_kelvora_raid_LogicalDrive_apiAction(env_, cls_, nullptr, js(controller), js(drive), js(action),
                                                          js(params));
    });
  }
  // Answers one key of drive 0 of controller 0.
  std::string key(const char* name) {
    // The status of the request is dropped here, so a failure shows only as an unexpected value.
    // Tests that care about the status call get() themselves.
    Table t{name};
    get("0", "0", t);
    return t.at(name);
  }
  // The canned record takes the place of the built-in machine's and stays in force for later
  // calls, so one answer can serve several requests.
  void answerInfo(const Info& i) { i.bytes().answer("i2_getLogDrvInfo"); }
  // Settings record: cache flags at 0x44 and a sentinel in every other byte.
  Bytes settings(std::uint32_t flags) {
    // The 0xA5 fill makes lost data visible: a byte that the write path fails to carry over from
    // the record it read differs from the expected record.
    Bytes r(kSettingsSize, 0xA5);
    r.u32(0x44, flags);
    return r;
  }
};

// The value goes between single quotes without escaping, so it must not contain a quote or markup
// characters.
std::string tag(const std::string& name, const std::string& value) { return "<" + name + " value='" + value + "'/>"; }
std::string drive(int number, int extent) {
  return "<physicalDrive value='" + std::to_string(number) + "' extent='" + std::to_string(extent) + "'/>";
}

// ---------------------------------------------------------------------------
// Attributes

TEST_F(LogicalDriveTest, StatusBitsDecideInTheirOrder) {
  // Most cases set more than one bit to fix the precedence. Status tests bit 24, then 25, then 26;
  // activity tests bits 8, 11, 12, 9 and 10 in that order. Bits 11 and 12 together therefore give
  // activity 1, not 3. The last case sets everything except bits 8 to 12, so activity must be 0
  // while the other two keys are 1.
  struct Case {
    std::uint32_t bits;
    const char *status, *config, *activity;
  } cases[] = {
      {0, "0", "0", "0"},
      {1u << 24 | 1u << 25, "1", "0", "0"},
      {1u << 25 | 1u << 26, "2", "0", "0"},
      {1u << 26 | 1u, "3", "1", "0"},
      {1u << 8 | 1u << 11, "0", "0", "2"},
      {1u << 11 | 1u << 12, "0", "0", "1"},
      {1u << 12 | 1u << 9 | 1u << 10, "0", "0", "3"},
      {1u << 9 | 1u << 10, "0", "0", "4"},
      {1u << 10, "0", "0", "5"},
      {0xFFFFFFFFu & ~(0x1Fu << 8), "1", "1", "0"},
  };
  for (const Case& c : cases) {
    Info i;
    i.status = c.bits;
    answerInfo(i);
    Table t{"driveStatus", "driveConfig", "driveActivity"};
    EXPECT_EQ(get("0", "0", t), 0);
    EXPECT_EQ(t.at("driveStatus"), c.status) << std::hex << c.bits;
    EXPECT_EQ(t.at("driveConfig"), c.config) << std::hex << c.bits;
    EXPECT_EQ(t.at("driveActivity"), c.activity) << std::hex << c.bits;
  }
  // Ten cases with three keys each make ten reads: the information record is fetched once per
  // request and shared by the keys that need it.
  EXPECT_EQ(vx_test_call_count("i2_getLogDrvInfo"), 10);
}

TEST_F(LogicalDriveTest, ActivityStateComesFromTheRunningOperationsProgress) {
  // The bits reuse the precedence of driveActivity: the operation that wins there is the one whose
  // progress record supplies the state.
  struct Case {
    std::uint32_t bits;
    const char* state;
    const char* function;  // the one progress call made, or null
  } cases[] = {
      {1u << 8 | 1u << 11, "11", "i2_getRebuildProgress"},
      {1u << 10, "22", "i2_getRedundancyCheckProgress"},
      {1u << 11 | 1u << 12, "22", "i2_getRedundancyCheckProgress"},
      {1u << 12 | 1u << 9, "33", "i2_getMigrationProgress"},
      {1u << 9, "44", "i2_getLogDrvInitProgress"},
      {1u << 24, "0", nullptr},
  };
  const char* progress[] = {"i2_getRebuildProgress", "i2_getRedundancyCheckProgress", "i2_getMigrationProgress",
                            "i2_getLogDrvInitProgress"};
  for (const Case& c : cases) {
    // The call counts checked below are exact, so each case has to start from zero.
    ASSERT_EQ(vx_test_reset(), 0);
    Info i;
    i.status = c.bits;
    answerInfo(i);
    // Each record carries its own state, 11, 22, 33 or 44, so the answer tells which record was
    // read. The 99 sits in the neighbouring progress field and would show up if the two fields
    // were confused.
    Bytes(0x58).u8(0x40, 11).u8(0x42, 99).answer("i2_getRebuildProgress");
    Bytes(0x48).u8(0x46, 22).u8(0x47, 99).answer("i2_getRedundancyCheckProgress");
    Bytes(0xD0).u8(0x46, 33).u16(0x44, 99).answer("i2_getMigrationProgress");
    Bytes(0x20C).u8(0x46, 44).u8(0x47, 99).answer("i2_getLogDrvInitProgress");
    EXPECT_EQ(key("driveActivityState"), c.state) << std::hex << c.bits;
    // The three other progress calls must stay at zero, and with no activity bit set all four
    // must.
    for (const char* f : progress)
      EXPECT_EQ(vx_test_call_count(f), c.function && std::string(f) == c.function ? 1 : 0) << f;
  }

  // Each progress call names the drive, with its own word at 4, and the
  // size of its record.
  ASSERT_EQ(vx_test_reset(), 0);
  // word4 is the second word of the target buffer. It is 1 for the migration, settings and
  // information calls and 0 for the other three, so the target cannot be built the same way for
  // all of them.
  struct Target {
    const char* key;
    const char* function;
    std::uint32_t word4;
    std::uint64_t size;
  } targets[] = {{"rebuildProgress", "i2_getRebuildProgress", 0, 0x58},
                 {"rcProgress", "i2_getRedundancyCheckProgress", 0, 0x48},
                 {"migrationProgress", "i2_getMigrationProgress", 1, 0xD0},
                 {"initProgress", "i2_getLogDrvInitProgress", 0, 0x20C},
                 {"readAhead", "i2_getLogDrvSettings", 1, 0xB3},
                 {"driveName", "i2_getLogDrvInfo", 1, 0x108}};
  for (const Target& t : targets) {
    // Drive numbers are taken by their low byte: 258 is 0x102, which addresses drive 2. The
    // expected first word of the target below depends on this.
    Table one{t.key};
    get("1", "258", one);  // drive 2 of controller 1
    // Buffer 0 is the target that names the drive. The scalar arguments checked further down are
    // the controller, two zeros and the size of the result record.
    std::vector<std::uint8_t> target = lastBuffer(t.function, 0);
    // Stops the test before the two words are read from a buffer that is too short to hold them.
    ASSERT_GE(target.size(), 8u) << t.function;
    EXPECT_EQ(ldt::le32(target, 0), 2u) << t.function;
    EXPECT_EQ(ldt::le32(target, 4), t.word4) << t.function;
    EXPECT_EQ(lastArgs(t.function), (std::vector<std::uint64_t>{1, 0, 0, t.size})) << t.function;
  }
}

// Bit 8 selects the rebuild record, so its failing call decides the state key. The key is still
// answered, with 0, whereas a failing progress key is left unanswered and ends the request.
TEST_F(LogicalDriveTest, FailingStateCallAnswersZeroAndSetsTheResult) {
  Info i;
  i.status = 1u << 8;
  answerInfo(i);
  vx_test_fail("i2_getRebuildProgress", 0x55, -1, -1);
  Table t{"driveActivityState"};
  EXPECT_EQ(get("0", "0", t), 0x55);
  EXPECT_EQ(t.at("driveActivityState"), "0");
  // A later successful call resets the result.
  Table o = Table::ordered({"driveActivityState", "readAhead"});
  EXPECT_EQ(get("0", "0", o), 0);
  EXPECT_EQ(o.at("driveActivityState"), "0");
}

TEST_F(LogicalDriveTest, SizesPerRaidLevel) {
  // driveSize is the sector count times 512, and minDriveSize divides that by a number that
  // depends on the level: n - 1 for 5, n / 2 rounded down for 16, n less the sub-arrays for 80, n
  // less the parity count for 96, and n for 0 and 6. For level 80, 1200 sectors are 614400 bytes,
  // and 6 - 2 = 4 gives 153600. A divisor of zero or less answers 0. In the last case 2^32 sectors
  // give 2^41 bytes, which 32-bit arithmetic would lose.
  struct Case {
    std::uint8_t level;
    std::uint16_t members;
    std::uint8_t subArrays, parity;
    std::uint64_t sectors;
    const char *size, *minSize;
  } cases[] = {
      {5, 3, 0, 0, 1000, "512000", "256000"},
      {1, 2, 0, 0, 1000, "512000", "512000"},
      {16, 4, 0, 0, 1000, "512000", "256000"},
      {16, 5, 0, 0, 1000, "512000", "256000"},  // 5 / 2 = 2
      {80, 6, 2, 1, 1200, "614400", "153600"},
      {96, 8, 2, 4, 1000, "512000", "128000"},
      {0, 3, 9, 9, 3000, "1536000", "512000"},
      {6, 4, 0, 2, 1000, "512000", "128000"},  // any other level divides by n
      // divisors that are not positive
      {5, 0, 0, 0, 0, "0", "0"},
      {1, 1, 0, 0, 1000, "512000", "0"},
      {16, 1, 0, 0, 1000, "512000", "0"},
      {5, 1, 0, 0, 1000, "512000", "0"},
      {80, 4, 4, 0, 1000, "512000", "0"},
      {96, 4, 0, 6, 1000, "512000", "0"},
      {0, 0, 0, 0, 1000, "512000", "0"},
      // 64-bit sizes
      {0, 1, 0, 0, 0x100000000ull, "2199023255552", "2199023255552"},
  };
  for (const Case& c : cases) {
    Info i;
    i.level = c.level;
    i.members.assign(c.members < 28 ? c.members : 28, 1);
    // The count is set explicitly because the divisor comes from this field and not from the
    // number of member bytes present.
    i.memberCount = c.members;
    i.subArrays = c.subArrays;
    i.parity = c.parity;
    i.sectors = c.sectors;
    answerInfo(i);
    Table t{"driveSize", "minDriveSize"};
    EXPECT_EQ(get("0", "0", t), 0);
    EXPECT_EQ(t.at("driveSize"), c.size) << int(c.level) << "/" << c.members;
    EXPECT_EQ(t.at("minDriveSize"), c.minSize) << int(c.level) << "/" << c.members;
  }
}

TEST_F(LogicalDriveTest, MemberListPairsMirrorsOfLevel16Only) {
  // Numbers are padded to three digits and each is followed by a comma, the last one too. Level 16
  // pairs entry i with entry i + count / 2: members 1, 2, 5, 6 have a half of 2 and list as 1, 5,
  // 2, 6. An odd count drops what is left over, so a count of 5 lists two pairs and a count of 1
  // lists nothing.
  struct Case {
    std::uint8_t level;
    std::vector<std::uint8_t> members;
    std::uint16_t count;
    std::string list;
  } cases[] = {
      {16, {1, 2, 5, 6}, 0xFFFF, "001,005,002,006,"},
      {1, {1, 2}, 0xFFFF, "001,002,"},
      {5, {0, 17, 255}, 0xFFFF, "000,017,255,"},
      {5, {}, 0, ""},
      {16, {9}, 1, ""},
      {16, {1, 2, 3, 4, 5, 6}, 5, "001,003,002,004,"},
  };
  for (const Case& c : cases) {
    Info i;
    i.level = c.level;
    i.members = c.members;
    i.memberCount = c.count;
    answerInfo(i);
    Table t{"drivesInLogicalDrive", "drivesMapping"};
    EXPECT_EQ(get("0", "0", t), 0);
    EXPECT_EQ(t.at("drivesInLogicalDrive"), c.list);
    EXPECT_EQ(t.at("drivesMapping"), c.list);
  }

  // A count beyond the 28 entries of the record lists those 28 and no more.
  std::vector<std::uint8_t> all;
  std::string listed, paired;
  // Numbers from 100 up already have three digits, so the expected text needs no padding.
  for (int n = 0; n < 28; ++n) {
    all.push_back(static_cast<std::uint8_t>(100 + n));
    listed += std::to_string(100 + n) + ",";
  }
  // With the count limited to 28 the half is 14, so 100 pairs with 114, 101 with 115, and so on.
  // Halving the claimed count before limiting it would give other partners.
  for (int n = 0; n < 14; ++n) paired += std::to_string(100 + n) + "," + std::to_string(114 + n) + ",";
  Info wide;
  wide.members = all;
  // The largest count the helper can express, since 0xFFFF would be replaced by the size of the
  // list.
  wide.memberCount = 0xFFFE;
  answerInfo(wide);
  EXPECT_EQ(key("drivesInLogicalDrive"), listed);
  wide.level = 16;
  answerInfo(wide);
  EXPECT_EQ(key("drivesMapping"), paired);
}

TEST_F(LogicalDriveTest, FieldsAndTimes) {
  Bytes r(kInfoSize);
  std::string name(32, 'N');  // fills its field: no terminator
  // The 32-byte name starts at 0x74 and ends right where the serial number begins at 0x94. Reading
  // the name up to a terminator instead of to the end of its field would append SER-1234.
  r.u8(0x42, 96).u8(0x43, 80).u32(0x6C, 256).text(0x74, name).text(0x94, "SER-1234").u8(0xE8, 4).u8(0xEC, 2);
  r.u32(0xF8, 4096).u32(0xF0, 10001).u32(0xF4, 0xFFFFFFFFu);
  r.answer("i2_getLogDrvInfo");
  Table t{"driveName", "raidLevel", "targetRaidMode", "stripeSize", "serialNumber", "parityCount", "subArrayCount",
          "sectorSize", "bgaStartTime", "bgaLastResumeTime"};
  EXPECT_EQ(get("0", "0", t), 0);
  EXPECT_TRUE(hasValues(t, {{"driveName", name},
                            {"raidLevel", "96"},
                            {"targetRaidMode", "80"},
                            {"stripeSize", "256"},
                            {"serialNumber", "SER-1234"},
                            {"parityCount", "4"},
                            {"subArrayCount", "2"},
                            {"sectorSize", "4096"},
                            {"bgaStartTime", "10001"},
                            {"bgaLastResumeTime", "0"}}));

  // Both times answer 0 for values up to 10000 and the number itself from 10001. The all-ones
  // value differs: it counts as no time for the last resume, but is returned unchanged for the
  // start. One less, 4294967294, is an ordinary resume time.
  struct Time {
    std::uint32_t start, resume;
    const char *startText, *resumeText;
  } times[] = {{10000, 10000, "0", "0"}, {0, 10001, "0", "10001"}, {0xFFFFFFFFu, 0xFFFFFFFEu, "4294967295", "4294967294"}};
  for (const Time& x : times) {
    Bytes(kInfoSize).u32(0xF0, x.start).u32(0xF4, x.resume).answer("i2_getLogDrvInfo");
    Table tt{"bgaStartTime", "bgaLastResumeTime"};
    get("0", "0", tt);
    EXPECT_EQ(tt.at("bgaStartTime"), x.startText);
    EXPECT_EQ(tt.at("bgaLastResumeTime"), x.resumeText);
  }
}

// Migration progress is a 16-bit field, which the value 300 proves: read as a single byte it would
// come out as 44. The state bytes are set to 1 so that a mix-up with the progress field would
// show.
TEST_F(LogicalDriveTest, ProgressKeysReadTheirRecords) {
  Bytes(0x58).u8(0x40, 1).u8(0x42, 42).answer("i2_getRebuildProgress");
  Bytes(0x48).u8(0x46, 1).u8(0x47, 37).answer("i2_getRedundancyCheckProgress");
  Bytes(0xD0).u8(0x46, 1).u16(0x44, 300).answer("i2_getMigrationProgress");
  Bytes(0x20C).u8(0x46, 1).u8(0x47, 9).answer("i2_getLogDrvInitProgress");
  Table t{"syncProgress", "rcProgress", "rebuildProgress", "migrationProgress", "expansionProgress", "initProgress"};
  EXPECT_EQ(get("0", "0", t), 0);
  EXPECT_TRUE(hasValues(t, {{"syncProgress", "37"},
                            {"rcProgress", "37"},
                            {"rebuildProgress", "42"},
                            {"migrationProgress", "300"},
                            {"expansionProgress", "300"},
                            {"initProgress", "9"}}));
  // Two keys share each of these records, and each key makes its own call. Progress is not kept
  // for the length of a request as the information record is.
  EXPECT_EQ(vx_test_call_count("i2_getRedundancyCheckProgress"), 2);
  EXPECT_EQ(vx_test_call_count("i2_getMigrationProgress"), 2);
}

TEST_F(LogicalDriveTest, FailingProgressKeyEndsTheRequest) {
  vx_test_fail("i2_getRebuildProgress", 0x66, -1, -1);
  // The ordered tables matter here, since what is answered depends on the position of the failing
  // key. A question mark is what the table holds for a key that was never answered.
  Table first = Table::ordered({"rebuildProgress", "driveName", "raidLevel"});
  EXPECT_EQ(get("0", "0", first), 0x66);
  for (const char* k : {"rebuildProgress", "driveName", "raidLevel"}) EXPECT_EQ(first.at(k), "?") << k;

  // The name comes before the failure and keeps its answer from the built-in machine; the level
  // after it is not reached, although its own record could be read.
  Table middle = Table::ordered({"driveName", "rebuildProgress", "raidLevel"});
  EXPECT_EQ(get("0", "0", middle), 0x66);
  EXPECT_TRUE(hasValues(middle, {{"driveName", "System"}, {"rebuildProgress", "?"}, {"raidLevel", "?"}}));
}

TEST_F(LogicalDriveTest, LastLibraryCallOrUnknownKeyDecidesTheResult) {
  // An unknown key is answered with an empty string and sets the result to 256, but the successful
  // settings read for the next key replaces that with 0.
  Table unknownFirst = Table::ordered({"driveColour", "driverWriteCache"});
  EXPECT_EQ(get("0", "0", unknownFirst), 0);
  EXPECT_EQ(unknownFirst.at("driveColour"), "");
  EXPECT_EQ(unknownFirst.at("driverWriteCache"), "4");  // write-back with read-ahead

  // The same keys in the other order: nothing follows the unknown key, so its 256 is what the
  // caller gets.
  Table unknownLast = Table::ordered({"driverWriteCache", "driveColour"});
  EXPECT_EQ(get("0", "0", unknownLast), 256);

  vx_test_fail("i2_getLogDrvSettings", 0x77, -1, -1);
  // A failed settings read leaves an empty answer and the request goes on, unlike a failed
  // progress call. The unknown key sets 256 in between, then the last key fails in its turn and
  // puts 0x77 back.
  Table failing = Table::ordered({"readAhead", "raidLevel", "driveColour", "driverWriteCacheState"});
  EXPECT_EQ(get("0", "0", failing), 0x77);
  EXPECT_TRUE(hasValues(failing, {{"readAhead", ""}, {"raidLevel", "1"}, {"driverWriteCacheState", ""}}));

  // A drive the library does not know: zeros, and the read's status unless
  // a later call or key changes it.
  vx_test_clear_failures();
  Table missing{"raidLevel", "driveName", "drivesInLogicalDrive"};
  EXPECT_EQ(get("0", "9", missing), kNoObject);
  EXPECT_TRUE(hasValues(missing, {{"raidLevel", "0"}, {"driveName", ""}, {"drivesInLogicalDrive", ""}}));
  // With no keys there is nothing to fail, so the result is 0.
  Table none;
  EXPECT_EQ(get("0", "0", none), 0);
}

TEST_F(LogicalDriveTest, CacheKeysDecodeTheFlags) {
  // Bit 3 alone decides the auto switch and takes precedence in the write cache key, which then
  // answers 8. Without it, bit 0 gives 1, otherwise bit 2 gives 4. The state key ignores bit 3, so
  // flags 0x9 answer 8 for the write cache and 1 for the state. Bit 1 is read-ahead, and the
  // higher bits have no effect.
  struct Case {
    std::uint32_t flags;
    const char *writeCache, *state, *autoSwitch, *readAhead;
  } cases[] = {
      {0x0, "0", "0", "0", "0"}, {0x1, "1", "1", "0", "0"}, {0x4, "4", "4", "0", "0"},
      {0x5, "1", "1", "0", "0"}, {0x9, "8", "1", "1", "0"}, {0x2, "0", "0", "0", "1"},
      {0xC, "8", "4", "1", "0"}, {0xFFFFFFF0u, "0", "0", "0", "0"},
  };
  for (const Case& c : cases) {
    settings(c.flags).answer("i2_getLogDrvSettings");
    // The changed capitals are deliberate: key names match without regard to case.
    Table t{"DriverWriteCache", "driverWriteCacheState", "driverwritecacheautoswitch", "readAhead"};
    EXPECT_EQ(get("0", "0", t), 0);
    EXPECT_EQ(t.at("DriverWriteCache"), c.writeCache) << c.flags;
    EXPECT_EQ(t.at("driverWriteCacheState"), c.state) << c.flags;
    EXPECT_EQ(t.at("driverwritecacheautoswitch"), c.autoSwitch) << c.flags;
    EXPECT_EQ(t.at("readAhead"), c.readAhead) << c.flags;
  }
}

TEST_F(LogicalDriveTest, BuiltInMachineDrivesAndTheirOperations) {
  // Controller 0: a RAID 5 under a redundancy check at 37 %.
  Table data{"driveName", "raidLevel", "driveStatus", "driveActivity", "driveActivityState", "rcProgress",
             "drivesInLogicalDrive", "driverWriteCache", "readAhead", "bgaStartTime"};
  // No canned answers are set in this test, so the values come from the replacement library's
  // built-in machine and must agree across its information, progress and settings records.
  EXPECT_EQ(get("0", "1", data), 0);
  EXPECT_TRUE(hasValues(data, {{"driveName", "Data"},
                               {"raidLevel", "5"},
                               {"driveStatus", "1"},
                               {"driveActivity", "1"},
                               {"driveActivityState", "1"},
                               {"rcProgress", "37"},
                               {"drivesInLogicalDrive", "002,003,004,"},
                               {"driverWriteCache", "8"},
                               {"readAhead", "1"},
                               {"bgaStartTime", "1766480000"}}));

  // Its RAID 10 lists mirror pairs.
  Table scratch{"drivesInLogicalDrive"};
  EXPECT_EQ(get("0", "2", scratch), 0);
  EXPECT_EQ(scratch.at("drivesInLogicalDrive"), "005,007,006,008,");

  // Controller 1: a critical mirror rebuilding at 42 %, and a RAID 50.
  Table logs{"driveStatus", "driveActivity", "rebuildProgress", "minDriveSize"};
  EXPECT_EQ(get("1", "1", logs), 0);
  EXPECT_TRUE(hasValues(logs, {{"driveStatus", "2"}, {"driveActivity", "2"}, {"rebuildProgress", "42"}}));
  EXPECT_EQ(logs.at("minDriveSize"), "999653638144");  // a mirror of two: the whole size
  // For level 80 the divisor is members less sub-arrays, here 6 - 2 = 4, so the value is a quarter
  // of the size of the logical drive.
  Table archive{"raidLevel", "subArrayCount", "minDriveSize"};
  EXPECT_EQ(get("1", "0", archive), 0);
  EXPECT_EQ(archive.at("raidLevel"), "80");
  EXPECT_EQ(archive.at("minDriveSize"), "3999688294400");  // six members, two sub-arrays
}

// ---------------------------------------------------------------------------
// Settings

TEST_F(LogicalDriveTest, SettingsAreReadModifiedAndWrittenBack) {
  // A write cache key clears bits 0, 2 and 3 and then sets the bit for code 1, 4 or 8; other codes
  // set none. Bit 1 and the high bits survive: 0xFFFFFF0B with code 4 becomes 0xFFFFFF06. Codes
  // count by their low byte, so 260 is 4 and a read-ahead of 256 is 0. Keys are applied in table
  // order, so the auto switch and the write cache can undo each other's bit 3.
  struct Case {
    const char* what;
    std::uint32_t before;
    std::vector<std::pair<const char*, const char*>> keys;
    std::uint32_t after;
  } cases[] = {
      {"write cache 4 over bits 0 and 3", 0xFFFFFF0B, {{"driverWriteCache", "4"}}, 0xFFFFFF06},
      {"260 acts as 4", 0x1, {{"driverWriteCache", "260"}}, 0x4},
      {"write cache 8", 0x5, {{"driverWriteCache", "8"}}, 0x8},
      {"write cache 1", 0xE, {{"driverWriteCache", "1"}}, 0x3},
      {"other codes clear", 0xF, {{"driverWriteCache", "7"}}, 0x2},
      {"not a number clears", 0xD, {{"driverWriteCache", "fast"}}, 0x0},
      {"read-ahead 2 sets", 0x0, {{"readAhead", "2"}}, 0x2},
      {"read-ahead 0 clears", 0xF, {{"readAhead", "0"}}, 0xD},
      {"read-ahead 256 is 0", 0x2, {{"readAhead", "256"}}, 0x0},
      {"auto switch on", 0x1, {{"driverWriteCacheAutoSwitch", "1"}}, 0x9},
      {"auto switch off", 0xF, {{"DRIVERWRITECACHEAUTOSWITCH", "0"}}, 0x7},
      {"later key wins", 0x0, {{"driverWriteCache", "8"}, {"driverWriteCacheAutoSwitch", "0"}}, 0x0},
      {"later key wins again", 0x0, {{"driverWriteCacheAutoSwitch", "1"}, {"driverWriteCache", "1"}}, 0x1},
      {"unknown keys change nothing", 0x6, {{"driveColour", "9"}, {"raidLevel", "1"}}, 0x6},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(vx_test_reset(), 0);
    Bytes before = settings(c.before);
    before.answer("i2_getLogDrvSettings");
    Bytes(1).answer("i2_setLogDrvSettings", 0);  // the write is accepted as it is
    Table t = Table::ordered({});
    // Adding the keys one by one keeps their order, on which the two cases where the later key
    // wins depend.
    for (const auto& [k, v] : c.keys) t.put(k, v);
    EXPECT_EQ(set("0", "0", t), 0) << c.what;
    // One read and one write per request, however many keys it holds: the changes are collected in
    // a single copy of the record.
    EXPECT_EQ(vx_test_call_count("i2_getLogDrvSettings"), 1) << c.what;
    ASSERT_EQ(vx_test_call_count("i2_setLogDrvSettings"), 1) << c.what;
    // Comparing the whole record shows that only the flag word changed, because every other byte
    // must come back with its fill value.
    Bytes expected = settings(c.after);
    EXPECT_EQ(ldt::firstDifference(lastBuffer("i2_setLogDrvSettings", 1), expected.b), "") << c.what;
  }
  // Both calls name the drive with 1 at 4, and the record's size.
  for (const char* f : {"i2_getLogDrvSettings", "i2_setLogDrvSettings"}) {
    // Buffer 0 names the drive in both calls; in the write, buffer 1 carries the record.
    std::vector<std::uint8_t> target = lastBuffer(f, 0);
    EXPECT_EQ(ldt::le32(target, 0), 0u);
    EXPECT_EQ(ldt::le32(target, 4), 1u);
    EXPECT_EQ(lastArgs(f), (std::vector<std::uint64_t>{0, 0, 0, kSettingsSize}));
  }
}

TEST_F(LogicalDriveTest, NameReplacesTheOldOneWithItsTerminator) {
  // The old name is longer than the new one, so the bytes behind the new terminator can be checked
  // as well.
  settings(0).text(0x50, "A much longer old name").answer("i2_getLogDrvSettings");
  Bytes(1).answer("i2_setLogDrvSettings", 0);
  Table t = Table::orderedOf({{"driveName", "New"}});
  EXPECT_EQ(set("0", "0", t), 0);
  // The new name overwrites just its own four bytes, the terminator included. The rest of the old
  // name, from its fifth character on, stays in the record behind the terminator and is not
  // cleared.
  Bytes expected = settings(0).text(0x50, "A much longer old name").text(0x50, std::string("New") + '\0');
  EXPECT_EQ(ldt::firstDifference(lastBuffer("i2_setLogDrvSettings", 1), expected.b), "");

  // An empty name leaves only its terminator.
  Table empty = Table::orderedOf({{"driveName", ""}});
  EXPECT_EQ(set("0", "0", empty), 0);
  EXPECT_EQ(lastBuffer("i2_setLogDrvSettings", 1).at(0x50), 0);
  // The second character of the old name, a space, is still there. The canned answer gives the old
  // name afresh for each read, so the previous write does not matter.
  EXPECT_EQ(lastBuffer("i2_setLogDrvSettings", 1).at(0x51), ' ');

  // 98 characters and the terminator end exactly at the record's end.
  std::string longest(98, 'L');
  Table fits = Table::orderedOf({{"driveName", longest.c_str()}});
  ASSERT_EQ(set("0", "0", fits), 0);
  std::vector<std::uint8_t> written = lastBuffer("i2_setLogDrvSettings", 1);
  ASSERT_EQ(written.size(), 0xB3u);
  EXPECT_EQ(std::string(written.begin() + 0x50, written.begin() + 0xB2), longest);
  EXPECT_EQ(written.at(0xB2), 0);

  // One more does not fit: refused with 8, nothing written.
  std::string tooLong(99, 'L');
  // The read-ahead change comes first and is valid, yet it is lost with the refused name, because
  // the record is written only after all keys have been applied.
  Table refused = Table::orderedOf({{"readAhead", "1"}, {"driveName", tooLong.c_str()}});
  EXPECT_EQ(set("0", "0", refused), 8);
  // The three writes are those of the three accepted names above.
  EXPECT_EQ(vx_test_call_count("i2_setLogDrvSettings"), 3);
}

TEST_F(LogicalDriveTest, UnreadableSettingsAreNeverWritten) {
  vx_test_fail("i2_getLogDrvSettings", 0x44, -1, -1);
  Table t = Table::orderedOf({{"readAhead", "1"}});
  // The read's status is returned and the write is skipped. Writing after a failed read would
  // replace the drive's settings with a record that never came from it.
  EXPECT_EQ(set("0", "0", t), 0x44);
  EXPECT_EQ(vx_test_call_count("i2_setLogDrvSettings"), 0);
  EXPECT_EQ(set("0", "9", t), 0x44);

  // A write that fails returns its status; an empty table still writes.
  vx_test_clear_failures();
  vx_test_fail("i2_setLogDrvSettings", 0x45, -1, -1);
  Table empty = Table::ordered({});
  EXPECT_EQ(set("0", "0", empty), 0x45);
  EXPECT_EQ(vx_test_call_count("i2_setLogDrvSettings"), 1);
  vx_test_clear_failures();
  EXPECT_EQ(set("0", "9", empty), kNoObject);  // the library knows no drive 9
}

TEST_F(LogicalDriveTest, SettingsAreKeptByTheLibrary) {
  // Neither settings call has a canned answer here, so the write reaches the library's model. The
  // name is read back through the information record although it was written through the settings
  // record, so the model has to keep the two in step.
  Table t = Table::orderedOf({{"driveName", "Renamed"}, {"driverWriteCache", "1"}, {"readAhead", "0"}});
  EXPECT_EQ(set("0", "0", t), 0);
  Table back{"driveName", "driverWriteCache", "driverWriteCacheState", "readAhead"};
  EXPECT_EQ(get("0", "0", back), 0);
  EXPECT_TRUE(hasValues(
      back, {{"driveName", "Renamed"}, {"driverWriteCache", "1"}, {"driverWriteCacheState", "1"}, {"readAhead", "0"}}));
  // The library holds names of up to 32 bytes.
  Table longName = Table::orderedOf({{"driveName", std::string(33, 'x').c_str()}});
  // The wrapper lets up to 98 bytes through, so this refusal comes from the library. The read that
  // follows shows that a refused write leaves the earlier name in place.
  EXPECT_NE(set("0", "0", longName), 0);
  EXPECT_EQ(get("0", "0", back), 0);
  EXPECT_EQ(back.at("driveName"), "Renamed");
}

// Java hands names over in modified UTF-8; records take standard UTF-8.
TEST_F(LogicalDriveTest, NamesAreWrittenInStandardUtf8AndReadBackAsGiven) {
  // Modified UTF-8 writes the character as two surrogates, U+D83D and U+DE00, of three bytes each.
  // Standard UTF-8 needs a single sequence of four bytes.
  const std::string smile = "smile\xED\xA0\xBD\xED\xB8\x80";  // "smile" and U+1F600 as Java gives them
  Table t = Table::orderedOf({{"driveName", smile.c_str()}});
  EXPECT_EQ(set("0", "0", t), 0);
  std::vector<std::uint8_t> written = lastBuffer("i2_setLogDrvSettings", 1);
  // Five letters, four bytes for the character and the terminator make ten bytes, from 0x50 up to
  // but not including 0x5A.
  EXPECT_EQ(std::string(written.begin() + 0x50, written.begin() + 0x5A), std::string("smile\xF0\x9F\x98\x80") + '\0');
  Table back{"driveName"};
  EXPECT_EQ(get("0", "0", back), 0);
  // Reading converts the other way, so the caller gets the six-byte surrogate form back and not
  // the four bytes stored in the record.
  EXPECT_EQ(back.at("driveName"), smile);

  // U+0000, or half of a surrogate pair, cannot be written: refused with 8,
  // nothing written, the name kept.
  for (const char* refused : {"a\xC0\x80" "b", "x\xED\xA0\xBD", "\xED\xB8\x80y"}) {
    // C0 80 is how modified UTF-8 writes U+0000, which would end the name early in the record. The
    // other two hold a high surrogate with no low one after it and a low one with no high one
    // before it; neither has a standard UTF-8 form.
    Table bad = Table::orderedOf({{"driveName", refused}});
    EXPECT_EQ(set("0", "0", bad), 8) << refused;
  }
  // Still the single write of the accepted name: the three refusals happen before the library is
  // asked to store anything.
  EXPECT_EQ(vx_test_call_count("i2_setLogDrvSettings"), 1);
  EXPECT_EQ(get("0", "0", back), 0);
  EXPECT_EQ(back.at("driveName"), smile);

  // The limit of 98 bytes counts the UTF-8 form: 24 such characters take 96
  // bytes there (144 as Java gives them) and are sent; 25 are not.
  std::string java, utf8;
  for (int i = 0; i < 24; ++i) java += "\xED\xA0\xBD\xED\xB8\x80", utf8 += "\xF0\x9F\x98\x80";
  Table longest = Table::orderedOf({{"driveName", java.c_str()}});
  set("0", "0", longest);
  // The status of this request is not checked, because the library holds names of up to 32 bytes
  // and this one has 96. The raised count shows that the wrapper's own limit let it through.
  EXPECT_EQ(vx_test_call_count("i2_setLogDrvSettings"), 2);
  written = lastBuffer("i2_setLogDrvSettings", 1);
  EXPECT_EQ(std::string(written.begin() + 0x50, written.begin() + 0x50 + 97), utf8 + '\0');
  java += "\xED\xA0\xBD\xED\xB8\x80";
  Table tooLong = Table::orderedOf({{"driveName", java.c_str()}});
  // Twenty-five characters need 100 bytes in UTF-8, two over the limit of 98.
  EXPECT_EQ(set("0", "0", tooLong), 8);
  EXPECT_EQ(vx_test_call_count("i2_setLogDrvSettings"), 2);
}

// ---------------------------------------------------------------------------
// Actions

TEST_F(LogicalDriveTest, ActionsWithoutParametersNameTheDrive) {
  // Most of these calls take a 16-byte record with the drive number in its first word, while the
  // initialisation calls take the full 0x20C-byte record. Drive 259 is 0x103, hence the 3.
  Bytes target = Bytes(16).u32(0, 3);
  Bytes init = Bytes(0x20C).u32(0, 3);
  struct Case {
    const char* action;
    const char* function;
    const Bytes* record;
  } cases[] = {
      {"syncPause", "i2_pauseRedundancyCheck", &target},   {"syncResume", "i2_resumeRedundancyCheck", &target},
      {"syncAbort", "i2_stopRedundancyCheck", &target},    {"rebuildPause", "i2_pauseRebuild", &target},
      {"rebuildResume", "i2_resumeRebuild", &target},      {"rebuildAbort", "i2_stopRebuild", &target},
      {"rebuildRestart", "i2_restartRebuild", &target},    {"migrationPause", "i2_PauseMigration", &target},
      {"expansionPause", "i2_PauseMigration", &target},    {"migrationResume", "i2_ResumeMigration", &target},
      {"expansionResume", "i2_ResumeMigration", &target},  {"initPause", "i2_pauseLogDrvInit", &init},
      {"initResume", "i2_resumeLogDrvInit", &init},        {"initAbort", "i2_stopLogDrvInit", &init},
  };
  for (const Case& c : cases) {
    // Several actions share a function, such as migrationPause and expansionPause, so the count is
    // compared with its value before the action and not with 1.
    std::int64_t before = vx_test_call_count(c.function);
    // The kind tags are there to be ignored: only the start actions read them, so the bytes behind
    // the drive number must stay zero. The status is dropped, since the record sent is what counts
    // here.
    act("1", "259", c.action, "<syncKind value='5'/><initKind value='5'/>");
    EXPECT_EQ(vx_test_call_count(c.function), before + 1) << c.action;
    EXPECT_EQ(ldt::firstDifference(lastBuffer(c.function, 0), c.record->b), "") << c.action;
    EXPECT_EQ(lastArgs(c.function), (std::vector<std::uint64_t>{1, 0, 0})) << c.action;
  }

  // Delete sends a count of one followed by the drive number, so the drive stands at offset 4 and
  // not at 0 as in the other records.
  act("1", "3", "logicalDriveDelete");
  EXPECT_EQ(ldt::firstDifference(lastBuffer("i2_delDiskArray", 0), Bytes(8).u32(0, 1).u32(4, 3).b), "");
  EXPECT_EQ(lastArgs("i2_delDiskArray"), (std::vector<std::uint64_t>{1, 0, 0, 8}));
  act("1", "3", "logicalDriveActivate");
  // Activate and identify have no target buffer to check; the drive number travels as a plain
  // argument after the two zeros.
  EXPECT_EQ(lastArgs("i2_activateLogDrv"), (std::vector<std::uint64_t>{1, 0, 0, 3}));
  act("1", "3", "identifyStart");
  EXPECT_EQ(lastArgs("i2_locateLogDrv"), (std::vector<std::uint64_t>{1, 0, 0, 3, 0}));
}

TEST_F(LogicalDriveTest, KindsTakeTheirLowByte) {
  // The kind goes into byte 4 and defaults to 0 without a tag. 258 is 0x102, so its low byte 2 is
  // sent. The spellings show that action names match without regard to case.
  struct Case {
    const char* action;
    std::string params;
    std::uint8_t kind;
  } cases[] = {{"syncStart", "", 0}, {"SYNCSTART", tag("syncKind", "258"), 2}, {"syncstart", tag("syncKind", "1"), 1}};
  for (const Case& c : cases) {
    act("0", "4", c.action, c.params);
    EXPECT_EQ(ldt::firstDifference(lastBuffer("i2_startRedundancyCheck", 0), Bytes(16).u32(0, 4).u8(4, c.kind).b), "")
        << c.params;
  }
  act("0", "4", "initStart");
  // Without a kind, byte 4 is 0, but the two 16-bit fields at 6 and 8 must still be filled with
  // 0xFFFF.
  Bytes init = Bytes(0x20C).u32(0, 4).u16(6, 0xFFFF).u16(8, 0xFFFF);
  EXPECT_EQ(ldt::firstDifference(lastBuffer("i2_startLogDrvInit", 0), init.b), "");
  EXPECT_EQ(lastArgs("i2_startLogDrvInit"), (std::vector<std::uint64_t>{0, 0, 0, 0x20C}));
  act("0", "4", "initStart", tag("initKind", "513"));
  // 513 is 0x201, so the kind is 1. The expected record is changed in place, which keeps both
  // 0xFFFF fields in the comparison.
  EXPECT_EQ(ldt::firstDifference(lastBuffer("i2_startLogDrvInit", 0), init.u8(4, 1).b), "");
}

TEST_F(LogicalDriveTest, UnknownActionRefusedWith15) {
  // Names must match as a whole: a trailing space is enough to refuse rebuildStart, and an empty
  // name is refused like any other unknown one.
  for (const char* action : {"syncStop", "", "logicalDriveCreateBySize", "rebuildStart "})
    EXPECT_EQ(act("0", "0", action, drive(1, 0)), 15) << action;
  for (const char* f : {"i2_getLogDrvInfo", "i2_startHBARebuildExtent", "i2_delDiskArray"})
    EXPECT_EQ(vx_test_call_count(f), 0) << f;
}

TEST_F(LogicalDriveTest, RebuildEntryList) {
  // Builds the expected list with 16 bytes per target: the logical drive, the physical drive, the
  // extent, and a last word that stays zero.
  auto entries = [](const std::vector<std::pair<int, int>>& targets, std::uint32_t drive) {
    Bytes r(16 * targets.size());
    for (std::size_t n = 0; n < targets.size(); ++n)
      r.u32(16 * n, drive)
          .u32(16 * n + 4, static_cast<std::uint32_t>(targets[n].first))
          .u32(16 * n + 8, static_cast<std::uint32_t>(targets[n].second));
    return r;
  };
  // The third tag has no extent, which is sent as 0.
  std::string three = drive(4, 1) + drive(6, 0) + "<physicalDrive value='9'/>";
  // The number of entries sent is the smaller of targetCount and the tags present, and one when
  // the count is missing. A count of 0 still makes the call, with an empty list, so the last
  // argument must be 0.
  struct Case {
    const char* what;
    std::string params;
    std::vector<std::pair<int, int>> sent;
  } cases[] = {
      {"no count: the first drive", three, {{4, 1}}},
      {"count 2 of 3", tag("targetCount", "2") + three, {{4, 1}, {6, 0}}},
      {"count 3", tag("targetCount", "3") + three, {{4, 1}, {6, 0}, {9, 0}}},
      {"count beyond the tags", tag("targetCount", "5") + drive(8, 2), {{8, 2}}},
      {"count 0", tag("targetCount", "0") + three, {}},
  };
  for (const Case& c : cases) {
    act("1", "257", "rebuildStart", c.params);
    EXPECT_EQ(lastArgs("i2_startHBARebuildExtent"), (std::vector<std::uint64_t>{1, 0, 0, c.sent.size()})) << c.what;
    EXPECT_EQ(ldt::firstDifference(lastBuffer("i2_startHBARebuildExtent", 0), entries(c.sent, 1).b), "") << c.what;
  }

  std::string sixteen;
  std::vector<std::pair<int, int>> all;
  // Seventeen tags are built but sixteen are expected, so the tag beyond the count must be left
  // out of the longest list allowed.
  for (int n = 0; n < 17; ++n) {
    sixteen += drive(n, n % 3);
    if (n < 16) all.push_back({n, n % 3});
  }
  act("0", "2", "rebuildStart", tag("targetCount", "16") + sixteen);
  EXPECT_EQ(ldt::firstDifference(lastBuffer("i2_startHBARebuildExtent", 0), entries(all, 2).b), "");
  std::int64_t calls = vx_test_call_count("i2_startHBARebuildExtent");
  // A count over 16 is refused instead of being cut to 16. The second value does not fit in 32
  // bits and must be refused as well, not wrapped into a small count.
  EXPECT_EQ(act("0", "2", "rebuildStart", tag("targetCount", "17") + sixteen), 15);
  EXPECT_EQ(act("0", "2", "rebuildStart", tag("targetCount", "99999999999") + sixteen), 15);
  EXPECT_EQ(vx_test_call_count("i2_startHBARebuildExtent"), calls);
}

TEST_F(LogicalDriveTest, MigrationRecord) {
  Bytes info(kInfoSize);
  info.u8(0x42, 5).u32(0x6C, 0x12345);  // the stripe is sent in 16 bits
  info.answer("i2_getLogDrvInfo");
  std::string drives = drive(3, 1) + drive(7, 0);
  // The record opens with the logical drive (262 is 0x106, so 6), the number of drives, the level
  // and the stripe cut from 0x12345 to 0x2345. The pairs from 0x10 hold the extent first and then
  // the drive, the reverse of the rebuild list: drive 3 with extent 1 is stored as 1, 3.
  auto record = [](std::uint16_t level) {
    Bytes r(0x810);
    r.u16(0x00, 6).u16(0x02, 2).u16(0x04, level).u16(0x06, 0x2345);
    r.u32(0x10, 1).u32(0x14, 3).u32(0x18, 0).u32(0x1C, 7);
    return r;
  };
  // Each case passes both counts to show which one its level uses. Level 96 sends the parity count
  // at 0x09, together with a 1 at 0x0A and 0xFFFF at 0x0C, and drops the sub-array count. Level 80
  // sends only the sub-array count, at 0x08. Level 6 uses neither.
  struct Case {
    const char* what;
    std::string params;
    Bytes expected;
  } cases[] = {
      {"to level 96", tag("raidLevel", "96") + tag("parityCount", "2") + tag("subArrayCount", "3") + drives,
       record(96).u8(0x09, 2).u8(0x0A, 1).u16(0x0C, 0xFFFF)},
      {"to level 80", tag("raidLevel", "80") + tag("subArrayCount", "3") + tag("parityCount", "2") + drives,
       record(80).u8(0x08, 3)},
      {"to level 6: no counts read", tag("raidLevel", "6") + tag("subArrayCount", "3") + tag("parityCount", "2") + drives,
       record(6)},
  };
  for (const Case& c : cases) {
    act("0", "262", "migrationStart", c.params);
    EXPECT_EQ(ldt::firstDifference(lastBuffer("i2_migrateHBAArray", 0), c.expected.b), "") << c.what;
    EXPECT_EQ(lastArgs("i2_migrateHBAArray"), (std::vector<std::uint64_t>{0, 0, 0})) << c.what;
  }
  // The information read names the drive with 1 at 4.
  EXPECT_EQ(ldt::firstDifference(lastBuffer("i2_getLogDrvInfo", 0), Bytes(8).u32(0, 6).u32(4, 1).b), "");

  // No drives at all is a migration too; 300 tags send the first 256.
  act("0", "6", "migrationStart", tag("raidLevel", "0"));
  EXPECT_EQ(ldt::le16(lastBuffer("i2_migrateHBAArray", 0), 0x02), 0);
  std::string many;
  // The record has room for 256 pairs, as 0x10 + 8 * 256 is its full 0x810 bytes. Drives beyond
  // that are dropped and the request is not refused.
  for (int n = 0; n < 300; ++n) many += drive(n, 0);
  act("0", "6", "migrationStart", tag("raidLevel", "0") + many);
  std::vector<std::uint8_t> r = lastBuffer("i2_migrateHBAArray", 0);
  EXPECT_EQ(ldt::le16(r, 0x02), 256);
  // The last pair has index 255, and its drive number follows the extent by four bytes.
  EXPECT_EQ(ldt::le32(r, 0x10 + 8 * 255 + 4), 255u);
}

TEST_F(LogicalDriveTest, MigrationRefusals) {
  // Each level insists on just the count it sends. The other count is present in the last two
  // cases and does not make up for the missing one.
  struct Case {
    const char* what;
    std::string params;
  } cases[] = {
      {"no level", drive(3, 0)},
      {"80 without sub-array count", tag("raidLevel", "80") + tag("parityCount", "1") + drive(3, 0)},
      {"96 without parity count", tag("raidLevel", "96") + tag("subArrayCount", "2") + drive(3, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(act("0", "0", "migrationStart", c.params), 15) << c.what;
  // A missing level outranks a failed information read.
  vx_test_fail("i2_getLogDrvInfo", 0x31, -1, -1);
  EXPECT_EQ(act("0", "0", "migrationStart", drive(3, 0)), 15);
  EXPECT_EQ(act("0", "0", "migrationStart", tag("raidLevel", "5") + drive(3, 0)), 0x31);
  // Expansion takes its level from the information record, so a missing raidLevel is no error here
  // and the failed read is what the caller sees.
  EXPECT_EQ(act("0", "0", "expansionStart", drive(3, 0)), 0x31);
  EXPECT_EQ(vx_test_call_count("i2_migrateHBAArray"), 0);
  // Six requests, six reads: the information record is read even when the level turns out to be
  // missing, and only then is it decided which error to return.
  EXPECT_EQ(vx_test_call_count("i2_getLogDrvInfo"), 6);
}

TEST_F(LogicalDriveTest, ExpansionKeepsLevelAndStripe) {
  Bytes info(kInfoSize);
  info.u8(0x42, 16).u32(0x6C, 128);
  info.answer("i2_getLogDrvInfo");
  std::string ten;
  for (int n = 0; n < 10; ++n) ten += drive(20 + n, n);
  // The level and sub-array tags must be ignored, since the expected record keeps level 16 and
  // stripe 128 from the information read. Of the ten drives the first eight are sent, a lower
  // limit than the 256 of a migration.
  act("0", "1", "expansionStart", tag("raidLevel", "5") + tag("subArrayCount", "3") + ten);
  Bytes expected(0x810);
  expected.u16(0x00, 1).u16(0x02, 8).u16(0x04, 16).u16(0x06, 128);
  // Extents run from 0 to 7 and drives from 20 to 27, so swapping the two halves of a pair or
  // shifting the list would show.
  for (int n = 0; n < 8; ++n) expected.u32(0x10 + 8 * n, static_cast<std::uint32_t>(n)).u32(0x14 + 8 * n, 20u + n);
  EXPECT_EQ(ldt::firstDifference(lastBuffer("i2_migrateHBAArray", 0), expected.b), "");
}

// The library's model: what each operation does to the drive's state.
TEST_F(LogicalDriveTest, OperationsChangeTheDrivesActivity) {
  // Joins activity and state into one text such as 1/2. In the steps below state 1 is a running
  // operation, 2 a paused one, and 0/0 an idle drive.
  auto state = [&](const char* controller, const char* drive) {
    Table t{"driveActivity", "driveActivityState"};
    get(controller, drive, t);
    return t.at("driveActivity") + "/" + t.at("driveActivityState");
  };
  // Redundancy check on the idle mirror of controller 0.
  EXPECT_EQ(state("0", "0"), "0/0");
  EXPECT_EQ(act("0", "0", "syncStart"), 0);
  EXPECT_EQ(state("0", "0"), "1/1");
  EXPECT_EQ(act("0", "0", "syncStart"), 0x2009);  // already busy
  EXPECT_EQ(act("0", "0", "syncPause"), 0);
  EXPECT_EQ(state("0", "0"), "1/2");
  // Pausing twice is refused, so the state changes only through a resume or an abort.
  EXPECT_NE(act("0", "0", "syncPause"), 0);
  EXPECT_EQ(act("0", "0", "syncResume"), 0);
  EXPECT_EQ(act("0", "0", "syncAbort"), 0);
  EXPECT_EQ(state("0", "0"), "0/0");
  EXPECT_EQ(act("0", "0", "syncStart", tag("syncKind", "1")), 0);
  // The same start action with kind 1 reports activity 5 instead of 1: the status has bit 10 set
  // without bit 11.
  EXPECT_EQ(state("0", "0"), "5/1");
  EXPECT_EQ(act("0", "0", "syncAbort"), 0);

  // Initialisation.
  EXPECT_EQ(act("0", "0", "initStart", tag("initKind", "1")), 0);
  EXPECT_EQ(state("0", "0"), "4/1");
  EXPECT_EQ(act("0", "0", "initPause"), 0);
  EXPECT_EQ(state("0", "0"), "4/2");
  EXPECT_EQ(act("0", "0", "initAbort"), 0);
  EXPECT_EQ(act("0", "0", "rebuildPause"), 0x200A);  // nothing to pause

  // The rebuild of controller 1: stopped, then started again in place.
  EXPECT_EQ(state("1", "1"), "2/1");
  EXPECT_EQ(act("1", "1", "rebuildPause"), 0);
  EXPECT_EQ(state("1", "1"), "2/2");
  // Aborting a paused rebuild leaves the drive idle, and the rebuild that follows starts again at
  // 0 percent while the drive is still critical.
  EXPECT_EQ(act("1", "1", "rebuildAbort"), 0);
  EXPECT_EQ(state("1", "1"), "0/0");
  EXPECT_EQ(act("1", "1", "rebuildStart", drive(7, 0)), 0);
  Table rebuild{"driveActivity", "rebuildProgress", "driveStatus"};
  EXPECT_EQ(get("1", "1", rebuild), 0);
  EXPECT_TRUE(hasValues(rebuild, {{"driveActivity", "2"}, {"rebuildProgress", "0"}, {"driveStatus", "2"}}));
  // A healthy drive has nothing to rebuild; a RAID 0 nothing to check.
  EXPECT_EQ(act("1", "0", "rebuildStart", drive(7, 0)), 0x200A);
  EXPECT_EQ(act("2", "0", "syncStart"), 0x200A);

  // Expansion of the RAID 0 of controller 2 onto drive 2.
  EXPECT_EQ(act("2", "0", "expansionStart", drive(2, 0)), 0);
  // The new drive is listed as a member as soon as the expansion starts, at 0 percent, and not
  // when it ends.
  Table grown{"driveActivity", "raidLevel", "targetRaidMode", "drivesInLogicalDrive", "expansionProgress"};
  EXPECT_EQ(get("2", "0", grown), 0);
  EXPECT_TRUE(hasValues(grown, {{"driveActivity", "3"},
                                {"raidLevel", "0"},
                                {"targetRaidMode", "0"},
                                {"drivesInLogicalDrive", "000,001,002,"},
                                {"expansionProgress", "0"}}));
  EXPECT_EQ(act("2", "0", "expansionPause"), 0);
  EXPECT_EQ(state("2", "0"), "3/2");
  // An expansion can be resumed under the migration's name, because both actions end in
  // i2_ResumeMigration.
  EXPECT_EQ(act("2", "0", "migrationResume"), 0);
  // Migration of the mirror of controller 0 to RAID 5 onto a drive in use.
  EXPECT_EQ(act("0", "0", "migrationStart", tag("raidLevel", "5") + drive(2, 0)), 0x2009);
  // Drive 10 is free, as the next request shows, so this refusal is about the level: 0x2006 for an
  // unsupported level, against 0x2009 for a drive in use.
  EXPECT_EQ(act("0", "0", "migrationStart", tag("raidLevel", "7") + drive(10, 0)), 0x2006);
  EXPECT_EQ(act("0", "0", "migrationStart", tag("raidLevel", "5") + drive(10, 0)), 0);
  EXPECT_EQ(state("0", "0"), "3/1");
  Table migrated{"targetRaidMode", "raidLevel", "parityCount", "drivesInLogicalDrive"};
  EXPECT_EQ(get("0", "0", migrated), 0);
  EXPECT_EQ(migrated.at("targetRaidMode"), "5");
  EXPECT_EQ(migrated.at("raidLevel"), "1");    // until the migration completes
  EXPECT_EQ(migrated.at("parityCount"), "1");  // of the layout being built
  EXPECT_EQ(migrated.at("drivesInLogicalDrive"), "000,001,010,");

  // Identify and delete.
  EXPECT_EQ(act("0", "2", "identifyStart"), 0);
  EXPECT_EQ(act("0", "2", "logicalDriveDelete"), 0);
  // The drive is gone after the first delete, so the second finds no object. Discovery below must
  // then list just the two drives left on the controller.
  EXPECT_EQ(act("0", "2", "logicalDriveDelete"), kNoObject);
  List l;
  EXPECT_EQ(call([&] {
              return Java_com_kelvora_raid_Controller_apiDiscover(env_, cls_, nullptr, js("0"), js("LD"), l.obj());
            }),
            0);
  EXPECT_EQ(l.items(), (std::vector<std::string>{"000", "001"}));
  EXPECT_EQ(act("0", "2", "syncStart"), kNoObject);
}

// Freed extents join their free neighbours; the extents after them are
// numbered by position again, and the arrays on them follow.
TEST_F(LogicalDriveTest, DeletingRenumbersTheExtentsThatFollow) {
  // Both physical drives get the same layout: extent 0 belongs to logical drive 1, extent 1 is
  // free and extent 2 belongs to logical drive 0, with 1000 sectors each.
  std::string drives;
  for (int n = 0; n < 2; ++n)
    drives += std::string(n ? "," : "") + R"({"number":)" + std::to_string(n) +
              R"(,"sectors":3000,"extents":[{"number":0,"startLba":0,"sectors":1000,"use":"array","array":1},)"
              R"({"number":1,"startLba":1000,"sectors":1000},)"
              R"({"number":2,"startLba":2000,"sectors":1000,"use":"array","array":0}]})";
  // Logical drive 0 is critical and its member on drive 0 needs a rebuild, which gives the
  // requests at the end something to rebuild in place.
  loadMachine(R"({"controllers":[{"physicalDrives":[)" + drives +
              R"(],"logicalDrives":[{"number":0,"raidLevel":1,"state":"critical","sectors":1000,)"
              R"("members":[{"drive":0,"extent":2,"needsRebuild":true},{"drive":1,"extent":2}]},)"
              R"({"number":1,"raidLevel":1,"sectors":1000,"members":[{"drive":0,"extent":0},{"drive":1,"extent":0}]}]}]})");
  // Deleting logical drive 1 frees extent 0, which joins the free extent behind it into one of
  // 2000 sectors. The old extent 2 thereby becomes number 1 on both drives.
  ASSERT_EQ(act("0", "1", "logicalDriveDelete"), 0);
  // Drive 0's extents are now {0: free, 1: drive 0's member}: a rebuild in
  // place names the member by its new number.
  EXPECT_EQ(act("0", "0", "rebuildStart", drive(0, 2)), kNoObject);
  EXPECT_EQ(act("0", "0", "rebuildStart", drive(0, 1)), 0);
}

}  // namespace
