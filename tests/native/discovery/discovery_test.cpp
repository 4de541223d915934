// Controller.apiDiscover: the identifiers of a controller's logical drives,
// enclosures, physical drives and battery. Drive lists and enclosure
// records come from the script of scripted_library.h; the controller
// information and the battery come from the replacement library.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "raidlib/records.h"
#include "tests/native/discovery/scripted_library.h"
#include "tests/native/jni_fixture.h"

using namespace rt;
using namespace raidlib;

namespace {

// Checks what apiDiscover lists for the kinds LD, PD, EC and BA, and what it asks the library on
// the way. A test loads answers into the shared script, calls through ids or discover, then
// compares identifiers, status and recorded calls. The bridge reads the controller information
// first and takes from it the limits that size the later queries. The three controllers cover
// ordinary limits, limits of 0, and limits of 300, which is more than the 256 identifiers one call
// collects.
constexpr const char* kMachine = R"({
  "controllers": [
    { "deviceId": "0x8350", "maxLogicalDrives": 32, "maxPhysicalDrives": 16, "enclosureSlots": 3,
      "battery": { "present": true } },
    { "deviceId": "0x8350", "maxLogicalDrives": 0, "maxPhysicalDrives": 0, "enclosureSlots": 0,
      "battery": { "present": false } },
    { "deviceId": "0x8350", "maxLogicalDrives": 300, "maxPhysicalDrives": 300, "enclosureSlots": 1 }
  ]
})";

// A drive list holding these identifiers; `used` overrides the header's
// used-byte count.
scripted::Answer driveList(std::size_t entrySize, std::size_t idOffset, const std::vector<std::uint16_t>& ids,
                           std::int64_t used = -1) {
  // With used at -1 the header gives the true size of the answer. Tests pass another count to make
  // the header disagree with the entries, up to 0xFFFFFFFF, which is why the parameter is a signed
  // 64-bit number.
  scripted::Answer a;
  a.bytes.assign(drive_list::kHeaderSize + entrySize * ids.size(), 0xA5);  // filler the bridge must not read
  MutableByteView v(a.bytes.data(), a.bytes.size());
  putField<drive_list::UsedBytes>(
      v, used >= 0 ? static_cast<std::uint32_t>(used) : static_cast<std::uint32_t>(a.bytes.size()));
  for (std::size_t k = 0; k < ids.size(); ++k)
    v.put<std::uint16_t>(drive_list::kHeaderSize + k * entrySize + idOffset, ids[k]);
  return a;
}
scripted::Answer logicalList(const std::vector<std::uint16_t>& ids, std::int64_t used = -1) {
  return driveList(drive_list::kLogicalEntrySize, drive_list::kLogicalIdOffset, ids, used);
}
scripted::Answer physicalList(const std::vector<std::uint16_t>& ids, std::int64_t used = -1) {
  return driveList(drive_list::kPhysicalEntrySize, drive_list::kPhysicalIdOffset, ids, used);
}
scripted::Answer enclosure(std::uint8_t type) {
  enclosure_info::Record r;
  r.set<enclosure_info::TypeCode>(type);
  // The bytes are copied into the answer because the record ends with this function.
  const auto* p = static_cast<const std::uint8_t*>(r.data());
  return {0, std::vector<std::uint8_t>(p, p + r.size())};
}
scripted::Answer failing(i2_status s) { return {s, {}}; }

// Lays the words out from offset 0 and leaves the rest zero, so words({0, 16}, 10) ends in two
// zero bytes. A word that does not fit fails the test instead of being lost.
std::vector<std::uint8_t> words(std::initializer_list<std::uint32_t> w, std::size_t size) {
  std::vector<std::uint8_t> out(size, 0);
  MutableByteView v(out.data(), out.size());
  std::size_t k = 0;
  for (std::uint32_t value : w) EXPECT_TRUE(v.put<std::uint32_t>(4 * k++, value)) << "target of " << size << " bytes";
  return out;
}

// The upper bound is left out: range(0, 2) gives 000 and 001, and equal bounds give an empty list.
std::vector<std::string> range(int from, int to) {
  std::vector<std::string> out;
  char text[16];
  for (int i = from; i < to; ++i) {
    std::snprintf(text, sizeof text, "%03d", i);
    out.push_back(text);
  }
  return out;
}

class DiscoveryTest : public JniTest {
 protected:
  void SetUp() override {
    JniTest::SetUp();
    // The script lives outside the fixture, so answers and recorded calls of an earlier test must
    // be cleared before each one.
    scripted::reset();
    loadMachine(kMachine);
  }
  jint discover(const char* controller, const char* kind, const List& l) {
    return call([&] {
      return Java_com_kelvora_raid_Controller_apiDiscover(env_, cls_, nullptr, js(controller), js(kind), l.obj());
    });
  }
  // Uses a new list each time and checks the status itself, so callers only compare identifiers.
  std::vector<std::string> ids(const char* controller, const char* kind, jint expected = 0) {
    List l;
    EXPECT_EQ(discover(controller, kind, l), expected) << kind;
    return l.items();
  }
  scripted::Script& script() { return scripted::script(); }
};

TEST_F(DiscoveryTest, LogicalDrivesAreListedInTheLibrarysOrder) {
  // Numbers are padded to at least three digits and longer ones kept whole. 65535 shows that the
  // identifier is read as unsigned.
  script().logical = logicalList({0, 1, 5, 1000, 65535});
  for (const char* kind : {"LD", "ld", "Ld"})
    EXPECT_EQ(ids("0", kind), (std::vector<std::string>{"000", "001", "005", "1000", "65535"})) << kind;
  const scripted::Call& c = script().logicalCalls.back();
  EXPECT_EQ(c.controller, 0);
  EXPECT_EQ(c.zero16, 0);
  EXPECT_EQ(c.zero32, 0u);
  // The second word is the controller's limit of 32, and the buffer has room for the header and
  // that many entries.
  EXPECT_EQ(c.target, words({0, 32}, 8));
  EXPECT_EQ(c.size, drive_list::kHeaderSize + 32 * drive_list::kLogicalEntrySize);
  EXPECT_EQ(c.firstWord, 0u);
}

TEST_F(DiscoveryTest, NoLogicalDriveLimitStillAsksForEight) {
  script().logical = logicalList({4});
  EXPECT_EQ(ids("1", "LD"), std::vector<std::string>{"004"});
  const scripted::Call& c = script().logicalCalls.back();
  EXPECT_EQ(c.controller, 1);
  // A limit of 0 is raised to 8 in the target and in the buffer size alike. Physical drives get no
  // such minimum.
  EXPECT_EQ(c.target, words({0, 8}, 8));
  EXPECT_EQ(c.size, drive_list::kHeaderSize + 8 * drive_list::kLogicalEntrySize);
}

TEST_F(DiscoveryTest, PhysicalDrivesAreListedByTheirEntryNumber) {
  script().physical = physicalList({2, 3, 11});
  EXPECT_EQ(ids("0", "pd"), (std::vector<std::string>{"002", "003", "011"}));
  const scripted::Call& c = script().physicalCalls.back();
  std::vector<std::uint8_t> target = words({0, 16}, 10);
  // The physical target is two bytes longer than the logical one, and byte 8 is 0xFF.
  target[8] = 0xFF;
  EXPECT_EQ(c.target, target);
  EXPECT_EQ(c.size, drive_list::kHeaderSize + 16 * drive_list::kPhysicalEntrySize);
  EXPECT_EQ(c.firstWord, 0u);

  // A limit of 0 is not replaced: the list holds no entry.
  script().physical = physicalList({2, 3});
  // The script still answers with two drives, but the buffer has room for the header alone.
  EXPECT_EQ(ids("1", "PD"), std::vector<std::string>{});
  target = words({0, 0}, 10);
  target[8] = 0xFF;
  EXPECT_EQ(script().physicalCalls.back().target, target);
  EXPECT_EQ(script().physicalCalls.back().size, drive_list::kHeaderSize);
}

TEST_F(DiscoveryTest, UsedByteCountIsClippedToTheBufferAndTheIdentifiers) {
  // The number listed is the used count less the 64-byte header, divided by the entry size (200
  // for LD, 664 for PD), then limited by the entries asked for and by 256. So 64 + 200 * 2 + 199
  // leaves 599, or 2 whole entries, and 64 + 664 * 3 - 1 leaves 1991, also 2. A count below 64
  // must give none and not wrap round to a huge number.
  struct Case {
    const char *controller, *kind;
    std::int64_t used;
    std::size_t listed;
  } cases[] = {
      {"0", "LD", 64 + 200 * 2 + 199, 2},  // a partial entry is not counted
      {"0", "LD", 64 + 200 * 40, 32},      // beyond the 32 entries asked for
      {"2", "LD", 64 + 200 * 300, 256},    // beyond the identifiers collected
      {"0", "LD", 0xFFFFFFFFll, 32},
      {"0", "LD", 64, 0},
      {"0", "LD", 63, 0},  // below the header: no entries
      {"0", "LD", 0, 0},
      {"0", "PD", 64 + 664 * 3 - 1, 2},
      {"0", "PD", 64 + 664 * 17, 16},
      {"2", "PD", 64 + 664 * 300, 256},
      {"0", "PD", 10, 0},
  };
  std::vector<std::uint16_t> many;
  for (std::uint16_t i = 0; i < 300; ++i) many.push_back(i);
  for (const Case& c : cases) {
    std::string kind = c.kind;
    // Answers with as many entries as the buffer holds, whatever the header claims.
    std::vector<std::uint16_t> held(many.begin(), many.begin() + (c.controller[0] == '2' ? 300
                                                                  : kind == "LD"         ? 32
                                                                                         : 16));
    script().logical = logicalList(held, c.used);
    script().physical = physicalList(held, c.used);
    EXPECT_EQ(ids(c.controller, c.kind), range(0, static_cast<int>(c.listed))) << c.kind << " used " << c.used;
  }
}

TEST_F(DiscoveryTest, FailingDriveListGivesItsStatusAndNothing) {
  // Different statuses show that each kind returns the one of its own query.
  script().logical = failing(0x31);
  script().physical = failing(0x32);
  EXPECT_EQ(ids("0", "LD", 0x31), std::vector<std::string>{});
  EXPECT_EQ(ids("0", "PD", 0x32), std::vector<std::string>{});
}

TEST_F(DiscoveryTest, EnclosuresPresentAmongTheSlotsAreListed) {
  // Slots 0 and 2 have no scripted answer; they are passed over and the result stays 0.
  script().enclosures[1] = enclosure(1);
  EXPECT_EQ(ids("0", "EC"), std::vector<std::string>{"001"});
  ASSERT_EQ(script().enclosureCalls.size(), 3u);
  for (std::uint16_t e = 0; e < 3; ++e) {
    const scripted::Call& c = script().enclosureCalls[e];
    // The slot number is in the first byte, and a slot is probed whether or not an earlier one was
    // occupied.
    EXPECT_EQ(c.target, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(e), 0, 1, 0})) << e;
    EXPECT_EQ(c.size, enclosure_info::kSize);
  }
  // No slots: nothing probed.
  EXPECT_EQ(ids("1", "ec"), std::vector<std::string>{});
  EXPECT_EQ(script().enclosureCalls.size(), 3u);
}

TEST_F(DiscoveryTest, EnclosureResultIsTheStatusOfTheLastProbe) {
  // A failing probe does not end the search, and the next probe replaces its status. In the first
  // case slot 2 fails last, so 0x41 comes back with 001 still listed; in the second, slot 0 fails
  // with 0x42 but slot 2 comes after it, so the result is 0.
  struct Case {
    std::map<std::uint16_t, scripted::Answer> slots;
    jint result;
    std::vector<std::string> listed;
  } cases[] = {
      {{{1, enclosure(1)}, {2, failing(0x41)}}, 0x41, {"001"}},
      {{{0, failing(0x42)}, {1, enclosure(2)}}, 0, {"001"}},
      {{{0, enclosure(1)}, {1, failing(0x43)}, {2, enclosure(3)}}, 0, {"000", "002"}},
      {{{0, enclosure(1)}, {2, failing(0x44)}}, 0x44, {"000"}},
  };
  for (const Case& c : cases) {
    scripted::reset();
    script().enclosures = c.slots;
    EXPECT_EQ(ids("0", "EC", c.result), c.listed) << c.result;
  }
}

TEST_F(DiscoveryTest, BatteryIsListedWhenItsPresenceBitIsSet) {
  EXPECT_EQ(ids("0", "BA"), std::vector<std::string>{"000"});
  EXPECT_EQ(lastArgs("i2_getBatteryInfo"), (std::vector<std::uint64_t>{0, 0, 0, battery_info::kSize}));
  EXPECT_EQ(lastBuffer("i2_getBatteryInfo", 0), std::vector<std::uint8_t>(4, 0));
  EXPECT_EQ(ids("1", "ba"), std::vector<std::string>{});

  struct Case {
    std::uint8_t presence;
    std::size_t listed;
  } cases[] = {{0x80, 1}, {0xFF, 1}, {0x7F, 0}, {0x00, 0}};
  // Only the top bit counts, so 0x7F lists nothing. Controller 1 has no battery on the machine,
  // hence one that is listed comes from the answer set here.
  for (const Case& c : cases) {
    battery_info::Record r;
    r.set<battery_info::PresenceState>(c.presence);
    ASSERT_EQ(vx_test_set_answer("i2_getBatteryInfo", 1, r.data(), r.size()), 0);
    EXPECT_EQ(ids("1", "BA").size(), c.listed) << int(c.presence);
  }
  vx_test_clear_answers();
  vx_test_fail("i2_getBatteryInfo", 0x45, -1, -1);
  EXPECT_EQ(ids("0", "BA", 0x45), std::vector<std::string>{});
}

TEST_F(DiscoveryTest, OtherKindsListNothingAndAnswerZero) {
  // A logical drive is on offer, so matching by prefix would show up for L or LDX.
  script().logical = logicalList({1});
  for (const char* kind : {"DA", "da", "SD", "", "LDX", "L", "BAT", "E C"})
    EXPECT_EQ(ids("0", kind), std::vector<std::string>{}) << kind;
  EXPECT_TRUE(script().logicalCalls.empty());
  EXPECT_TRUE(script().enclosureCalls.empty());
  EXPECT_EQ(vx_test_call_count("i2_getBatteryInfo"), 0);
}

TEST_F(DiscoveryTest, UnreadableControllerGivesItsStatusAndQueriesNothing) {
  script().logical = logicalList({1});
  // The controller information is read before the kind is acted on, so even DA, which otherwise
  // answers 0, returns 0x46 here.
  vx_test_fail("i2_getControllerInfo", 0x46, 0, -1);
  for (const char* kind : {"LD", "PD", "EC", "BA", "DA"})
    EXPECT_EQ(ids("0", kind, 0x46), std::vector<std::string>{}) << kind;
  EXPECT_TRUE(script().logicalCalls.empty());
  EXPECT_TRUE(script().physicalCalls.empty());
  EXPECT_TRUE(script().enclosureCalls.empty());
  EXPECT_EQ(vx_test_call_count("i2_getBatteryInfo"), 0);
  // The information query names the controller with the usual descriptor.
  EXPECT_EQ(lastArgs("i2_getControllerInfo"), (std::vector<std::uint64_t>{0, 0, 0, controller_info::kSize}));
  EXPECT_EQ(ids("7", "BA", 0x2004), std::vector<std::string>{});  // beyond the machine
}

// The bridge does not clear the list, so a caller wanting just the current drives must pass an
// empty one.
TEST_F(DiscoveryTest, RepeatedCallsAppendAgain) {
  script().logical = logicalList({3, 4});
  List l;
  EXPECT_EQ(discover("0", "LD", l), 0);
  EXPECT_EQ(discover("0", "LD", l), 0);
  EXPECT_EQ(l.items(), (std::vector<std::string>{"003", "004", "003", "004"}));
}

TEST_F(DiscoveryTest, NullArgumentsAndThrowingListsStopTheCall) {
  List l;
  EXPECT_EQ(discover(nullptr, "LD", l), -1);
  EXPECT_EQ(takeException(), "java.lang.NullPointerException");
  EXPECT_EQ(discover("0", nullptr, l), -1);
  EXPECT_EQ(takeException(), "java.lang.NullPointerException");
  EXPECT_EQ(call([&] {
              return Java_com_kelvora_raid_Controller_apiDiscover(env_, cls_, nullptr, js("0"), js("BA"), nullptr);
            }),
            -1);
  EXPECT_EQ(takeException(), "java.lang.NullPointerException");
  // Each of the three nulls was caught before the first library query.
  EXPECT_EQ(vx_test_call_count("i2_getControllerInfo"), 0);

  JNIEnv* e = env_;
  jclass c = e->FindClass("com/kelvora/testsupport/ThrowingList");
  jobject throwing = e->NewObject(c, e->GetMethodID(c, "<init>", "(Ljava/lang/String;I)V"), js("add"), 1);
  noThrow();
  // There are drives to add, so the bridge does reach the list's add; the exception raised there
  // comes through to the caller.
  script().logical = logicalList({1, 2, 3});
  EXPECT_EQ(call([&] {
              return Java_com_kelvora_raid_Controller_apiDiscover(env_, cls_, nullptr, js("0"), js("LD"), throwing);
            }),
            -1);
  EXPECT_EQ(takeException(), "java.lang.IllegalStateException");
}

}  // namespace
