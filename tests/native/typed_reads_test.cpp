// The typed reads of com.kelvora.raid.api: each answers, in one byte[], the
// statuses and records of the library calls the object's peer read makes.
// Record fields are checked at the library's offsets inside their sections.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "jni_fixture.h"
#include "raidlib/records.h"
#include "raidlib/snapshots.h"

using namespace rt;
using namespace raidlib;

namespace {

class TypedReadsTest : public JniTest {
 protected:
  std::vector<std::uint8_t> bytes(jbyteArray a) {
    EXPECT_NE(a, nullptr);
    if (a == nullptr) return {};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(env_->GetArrayLength(a)));
    env_->GetByteArrayRegion(a, 0, static_cast<jsize>(out.size()), reinterpret_cast<jbyte*>(out.data()));
    env_->DeleteLocalRef(a);
    return out;
  }
  // The controller's read fills an array of the caller's and answers the
  // snapshot's size.
  std::vector<std::uint8_t> controller(jint subsystem, jint index) {
    jbyteArray into = env_->NewByteArray(static_cast<jsize>(controller_snapshot::kSize));
    jint written = call([&] { return Java_com_kelvora_raid_internal_NativeReads_controller(env_, cls_, into, subsystem, index); });
    EXPECT_EQ(written, static_cast<jint>(controller_snapshot::kSize));
    return bytes(into);
  }
  static std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return ByteView(b.data(), b.size()).u32(at);
  }
  // Calls of each library function made by `f`.
  template <class F>
  std::map<std::string, std::int64_t> callsOf(F&& f, std::initializer_list<const char*> names) {
    std::map<std::string, std::int64_t> before, out;
    for (const char* n : names) before[n] = vx_test_call_count(n);
    f();
    for (const char* n : names) out[n] = vx_test_call_count(n) - before[n];
    return out;
  }
};

TEST_F(TypedReadsTest, ControllerMakesThePeerReadsLibraryCalls) {
  auto names = {"i2_getControllerInfo", "i2_getDriverInfo", "i2_getBuzzerStatus", "i2_getIgnoreEventList",
                "i2_getControllerSettings", "i2_getPortALPE", "i2_getPortHotPlug", "i2_getDataTransferSpeedTX"};
  Table all;
  for (const char* k : {"adapterName", "driverVersion", "buzzerEnabled", "batteryDetectionEnabled",
                        "firmwareVersion", "autoRebuildPolicy", "3GTransferEnabled"})
    all.put(k, "?");
  for (int p = 0; p < 8; ++p) {
    all.put("portALPE" + std::to_string(p), "?");
    all.put("portHotPlug" + std::to_string(p), "?");
  }
  auto peer = callsOf(
      [&] { call([&] { return Java_com_kelvora_raid_Controller_apiGetAttribute(env_, cls_, js("33536"), js("0"), all.obj()); }); },
      names);
  std::vector<std::uint8_t> snapshot;
  auto typed = callsOf(
      [&] { snapshot = controller(33536, 0); },
      names);
  EXPECT_EQ(peer, typed);
  ASSERT_EQ(snapshot.size(), controller_snapshot::kSize);
  // The information record at its section: the serial number at 0x88.
  std::string serial(reinterpret_cast<const char*>(snapshot.data() + controller_snapshot::Info::offset + 0x88));
  EXPECT_EQ(serial, "QZ21-0A4417-0031");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(snapshot.data() + controller_snapshot::kModelName)),
            "Quilora Z200");
}

TEST_F(TypedReadsTest, FailuresAreStatusesInTheirSectionsAndStopAfterAnUnreadableController) {
  ASSERT_EQ(vx_test_fail("i2_getPortHotPlug", 4099, -1, -1), 0);
  auto s = controller(33536, 0);
  ASSERT_EQ(s.size(), controller_snapshot::kSize);
  EXPECT_EQ(u32(s, controller_snapshot::Info::status), 0u);
  EXPECT_EQ(u32(s, controller_snapshot::PortHotPlug::status + 7 * controller_snapshot::kPortStride), 4099u);
  EXPECT_EQ(u32(s, controller_snapshot::PortAlpe::status), 0u);

  std::int64_t driver = vx_test_call_count("i2_getDriverInfo");
  s = controller(0, 99);
  EXPECT_NE(u32(s, controller_snapshot::Info::status), 0u);
  EXPECT_EQ(vx_test_call_count("i2_getDriverInfo"), driver);

  ASSERT_EQ(vx_test_fail("i2_getBatteryInfo", 4097, 0, -1), 0);
  s = bytes(call([&] { return Java_com_kelvora_raid_internal_NativeReads_battery(env_, cls_, 0); }));
  EXPECT_EQ(u32(s, battery_snapshot::Info::status), 4097u);
}

// The typed discovery reads every controller once, whatever the number of
// subsystems: the host's discovery calls, made once (two per controller),
// where listing the subsystems and then each subsystem's controllers made
// two per controller per subsystem.
TEST_F(TypedReadsTest, ControllerListReadsEveryControllerOnce) {
  auto names = {"i2_discover", "i2_getNumberOfHBA", "i2_getControllerInfo", "i2_getDriverInfo"};
  for (int n : {1, 64, 2048}) {
    // Driver variants 0 to 3: four subsystems, 33536 to 33539 (variant 0 adds nothing).
    std::string machine = R"({"controllers": [)";
    for (int i = 0; i < n; ++i)
      machine += std::string(i ? "," : "") + R"({"deviceId": "0x8350", "subsystemId": "0x336", "driverVersion": [3, 2, )" +
                 std::to_string(i % 4) + ", 18]}";
    loadMachine(machine + "]}");
    std::vector<std::uint8_t> list;
    auto calls = callsOf([&] { list = bytes(call([&] { return Java_com_kelvora_raid_internal_NativeReads_controllers(env_, cls_); })); },
                         names);
    const std::int64_t each = n;
    EXPECT_EQ(calls, (std::map<std::string, std::int64_t>{{"i2_discover", 1}, {"i2_getNumberOfHBA", 1},
                                                          {"i2_getControllerInfo", each}, {"i2_getDriverInfo", each}}))
        << n << " controllers";
    ASSERT_EQ(list.size(), 8u + 8u * static_cast<std::size_t>(n)) << n;
    EXPECT_EQ(u32(list, 0), 0u);
    EXPECT_EQ(u32(list, 4), static_cast<std::uint32_t>(n));
    for (int i : {0, 1, 2, 3, n - 1}) {
      if (i >= n) continue;
      EXPECT_EQ(u32(list, 8 + 8 * static_cast<std::size_t>(i)), 33536u + static_cast<std::uint32_t>(i % 4)) << i;
      EXPECT_EQ(u32(list, 12 + 8 * static_cast<std::size_t>(i)), static_cast<std::uint32_t>(i)) << i;
    }
  }
}

// An unreadable controller is left out and its failure is the list's
// status when it was the last one read, as the host's discovery answers;
// a failing enumeration lists nothing.
TEST_F(TypedReadsTest, ControllerListLeavesOutAnUnreadableControllerAndAnswersTheLastStatus) {
  auto list = [&] { return bytes(call([&] { return Java_com_kelvora_raid_internal_NativeReads_controllers(env_, cls_); })); };
  ASSERT_EQ(vx_test_fail("i2_getControllerInfo", 4097, 1, -1), 0);
  auto l = list();
  ASSERT_EQ(l.size(), 8u + 8u * 2);
  EXPECT_EQ(u32(l, 0), 0u);
  EXPECT_EQ(u32(l, 4), 2u);
  EXPECT_EQ(u32(l, 8 + 4), 0u);
  EXPECT_EQ(u32(l, 16 + 4), 2u);

  ASSERT_EQ(vx_test_fail("i2_getControllerInfo", 4097, 2, -1), 0);
  l = list();
  ASSERT_EQ(l.size(), 8u + 8u * 1);
  EXPECT_EQ(u32(l, 0), 4097u);
  EXPECT_EQ(u32(l, 4), 1u);

  ASSERT_EQ(vx_test_fail("i2_discover", 4099, -1, -1), 0);
  l = list();
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(u32(l, 0), 2u);
  EXPECT_EQ(u32(l, 4), 0u);
}

// A controller's tree in one call: the library calls of the controller's
// and battery's reads, the three listings and every listed object's read,
// as many of each, and each part the bytes its own read answers.
TEST_F(TypedReadsTest, TreeIsTheOneObjectReadsInOneCall) {
  auto names = {"i2_getControllerInfo", "i2_getDriverInfo",      "i2_getBuzzerStatus",   "i2_getIgnoreEventList",
                "i2_getControllerSettings", "i2_getPortALPE",    "i2_getPortHotPlug",    "i2_getDataTransferSpeedTX",
                "i2_getBatteryInfo",    "i2_getLogDrvInfo",      "i2_getLogDrvSettings", "i2_getRebuildProgress",
                "i2_getRedundancyCheckProgress", "i2_getMigrationProgress", "i2_getLogDrvInitProgress",
                "i2_getPhyDrvInfo",     "i2_getPhyDrvSettings",  "i2_getHBAMediaPatrolProgress",
                "i2_getPhyDrvLocateStatus", "i2_getHBABSL",      "i2_getDataTransferSpeed", "i2_getEnclosureInfo",
                "i2_getEnclosureStatus"};
  for (auto [subsystem, index] : {std::pair{33536, 0}, std::pair{33536, 1}, std::pair{13589, 2}}) {
    std::vector<std::uint8_t> tree;
    auto inOne = callsOf(
        [&] { tree = bytes(call([&] { return Java_com_kelvora_raid_internal_NativeReads_tree(env_, cls_, subsystem, index); })); },
        names);
    // The same objects read one at a time.
    std::vector<std::vector<std::uint8_t>> parts;
    std::map<std::string, std::vector<int>> listed;
    auto oneByOne = callsOf(
        [&] {
          parts.push_back(controller(subsystem, index));
          parts.push_back(bytes(call([&] { return Java_com_kelvora_raid_internal_NativeReads_battery(env_, cls_, index); })));
          for (const char* kind : {"LD", "PD", "EC"}) {
            List l;
            EXPECT_EQ(call([&] {
                        return Java_com_kelvora_raid_Controller_apiDiscover(env_, cls_, nullptr,
                                                                            js(std::to_string(index).c_str()), js(kind),
                                                                            l.obj());
                      }),
                      0)
                << kind;
            for (const std::string& id : l.items()) listed[kind].push_back(std::stoi(id));
          }
          for (int n : listed["LD"])
            parts.push_back(bytes(call([&] { return Java_com_kelvora_raid_internal_NativeReads_logicalDrive(env_, cls_, index, n, JNI_FALSE); })));
          for (int n : listed["PD"])
            parts.push_back(bytes(call([&] { return Java_com_kelvora_raid_internal_NativeReads_physicalDrive(env_, cls_, index, n); })));
          for (int n : listed["EC"])
            parts.push_back(bytes(call([&] { return Java_com_kelvora_raid_internal_NativeReads_enclosure(env_, cls_, index, n); })));
        },
        names);
    EXPECT_EQ(inOne, oneByOne) << "controller " << index;

    // The layout: controller, battery, the three listings, then each object's number and snapshot.
    std::vector<std::uint8_t> expected;
    for (std::size_t i = 0; i < 2; ++i) expected.insert(expected.end(), parts[i].begin(), parts[i].end());
    auto word = [&](std::uint32_t v) {
      for (int b = 0; b < 4; ++b) expected.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    };
    for (const char* kind : {"LD", "PD", "EC"}) {
      word(0);
      word(static_cast<std::uint32_t>(listed[kind].size()));
    }
    std::size_t part = 2;
    for (const char* kind : {"LD", "PD", "EC"})
      for (int n : listed[kind]) {
        word(static_cast<std::uint32_t>(n));
        expected.insert(expected.end(), parts[part].begin(), parts[part].end());
        ++part;
      }
    EXPECT_EQ(tree.size(), expected.size()) << "controller " << index;
    EXPECT_TRUE(tree == expected) << "controller " << index << ": the tree's bytes differ from the one-object reads'";
  }
}

TEST_F(TypedReadsTest, TheControllerReadRewritesTheWholeArrayAndRefusesOneThatCannotHoldIt) {
  // Java reuses one array per thread: a read after another leaves nothing
  // of the earlier one, not even past an unreadable controller's status.
  const auto size = static_cast<jsize>(controller_snapshot::kSize);
  jbyteArray into = env_->NewByteArray(size);
  std::vector<jbyte> stale(controller_snapshot::kSize, static_cast<jbyte>(0xEE));
  env_->SetByteArrayRegion(into, 0, size, stale.data());
  EXPECT_EQ(call([&] { return Java_com_kelvora_raid_internal_NativeReads_controller(env_, cls_, into, 33536, 99); }), size);
  auto s = bytes(into);
  EXPECT_NE(u32(s, controller_snapshot::Info::status), 0u);
  EXPECT_EQ(std::count(s.begin() + controller_snapshot::Info::offset, s.end(), 0xEE), 0);

  // Null or one byte short: nothing read, nothing written, no exception.
  std::int64_t reads = vx_test_call_count("i2_getControllerInfo");
  EXPECT_EQ(call([&] { return Java_com_kelvora_raid_internal_NativeReads_controller(env_, cls_, nullptr, 33536, 0); }), 0);
  jbyteArray shorter = env_->NewByteArray(size - 1);
  env_->SetByteArrayRegion(shorter, 0, size - 1, stale.data());
  EXPECT_EQ(call([&] { return Java_com_kelvora_raid_internal_NativeReads_controller(env_, cls_, shorter, 33536, 0); }), 0);
  EXPECT_FALSE(env_->ExceptionCheck());
  s = bytes(shorter);
  EXPECT_EQ(std::count(s.begin(), s.end(), 0xEE), size - 1);
  EXPECT_EQ(vx_test_call_count("i2_getControllerInfo"), reads);
}

TEST_F(TypedReadsTest, RecordsPassUnchangedWhateverTheyHold) {
  // A battery record of the library's own bytes, and an event log whose
  // count runs far past the 51 records its buffer holds: the bytes are
  // handed over as they are, the decoder bounds them.
  battery_info::Record b;
  std::memset(b.data(), 0xA5, battery_info::kSize);
  ASSERT_EQ(vx_test_set_answer("i2_getBatteryInfo", 1, b.data(), b.size()), 0);
  auto s = bytes(call([&] { return Java_com_kelvora_raid_internal_NativeReads_battery(env_, cls_, 0); }));
  ASSERT_EQ(s.size(), battery_snapshot::kSize);
  EXPECT_EQ(std::memcmp(s.data() + battery_snapshot::Info::offset, b.data(), battery_info::kSize), 0);

  std::uint32_t pair[2] = {0, 100000};
  ASSERT_EQ(vx_test_set_answer("i2_getHBAEvents", 0, pair, sizeof pair), 0);
  s = bytes(call([&] { return Java_com_kelvora_raid_internal_NativeReads_events(env_, cls_, 0); }));
  ASSERT_EQ(s.size(), events_snapshot::kSize);
  EXPECT_EQ(u32(s, events_snapshot::kStatus), 0u);
  EXPECT_EQ(u32(s, events_snapshot::kCount), 100000u);
}

TEST_F(TypedReadsTest, LogicalDriveReadsTheProgressRecordsOnlyWhenAsked) {
  auto names = {"i2_getLogDrvInfo", "i2_getLogDrvSettings", "i2_getRebuildProgress",
                "i2_getRedundancyCheckProgress", "i2_getMigrationProgress", "i2_getLogDrvInitProgress"};
  std::vector<std::uint8_t> quick, full;
  auto without = callsOf(
      [&] { quick = bytes(call([&] { return Java_com_kelvora_raid_internal_NativeReads_logicalDrive(env_, cls_, 0, 0, JNI_FALSE); })); },
      names);
  auto with = callsOf(
      [&] { full = bytes(call([&] { return Java_com_kelvora_raid_internal_NativeReads_logicalDrive(env_, cls_, 0, 0, JNI_TRUE); })); },
      names);
  EXPECT_EQ(without["i2_getLogDrvInfo"], 1);
  EXPECT_EQ(without["i2_getLogDrvSettings"], 1);
  EXPECT_EQ(without["i2_getRebuildProgress"] + without["i2_getMigrationProgress"], 0);
  for (const char* n : {"i2_getRebuildProgress", "i2_getMigrationProgress", "i2_getLogDrvInitProgress"})
    EXPECT_EQ(with[n], 1) << n;
  EXPECT_EQ(u32(quick, logical_drive_snapshot::kFlags) & logical_drive_snapshot::kProgressRead, 0u);
  EXPECT_EQ(u32(full, logical_drive_snapshot::kFlags) & logical_drive_snapshot::kProgressRead, 1u);

  ASSERT_EQ(vx_test_fail("i2_getPhyDrvInfo", 4098, -1, -1), 0);
  auto pd = bytes(call([&] { return Java_com_kelvora_raid_internal_NativeReads_physicalDrive(env_, cls_, 0, 0); }));
  EXPECT_EQ(u32(pd, physical_drive_snapshot::Info::status), 4098u);
  EXPECT_EQ(u32(pd, physical_drive_snapshot::Settings::status), 0u);
  auto enclosure = bytes(call([&] { return Java_com_kelvora_raid_internal_NativeReads_enclosure(env_, cls_, 0, 0); }));
  EXPECT_EQ(u32(enclosure, enclosure_snapshot::Info::status), 0u);
}

}  // namespace
