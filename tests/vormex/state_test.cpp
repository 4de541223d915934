// The machine written as text and read back, and the state file that
// processes share.
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "vormex/machine_json.h"
#include "vormex/machine_writer.h"
#include "vormex/state.h"
#include "vormex_control.h"
#include "vormex_test.h"
#include "vx_fixture.h"

// Exercises the text form of a machine and the state file built on it, partly in this process and
// partly through the hammer and vormexctl programs run in pipes. The text tests parse a
// description, write it and parse it again, comparing by value. The state tests share a fixture
// that points VORMEX_STATE into a temporary directory; a test sets its variables and files first,
// then calls restartProcess, then openSession, so that the session starts from what is on disk.
// Helpers take file locks, limit file sizes, fork as another user or change the umask to bring
// about failures, and the tests then compare status codes, messages and file contents.
extern const char kVormexSampleMachine[];

using nlohmann::json;
using namespace vt;

namespace {

// Numbers given as text ("0x8350") compare by value.
std::optional<long long> numberOf(const json& j) {
  // Floating-point numbers and booleans fall through to nullopt, so 1.5 is never rounded into a
  // match.
  if (j.is_number_integer()) return j.get<long long>();
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    char* end = nullptr;
    // Base 0 lets the prefix choose the radix: "0x8350" gives 33616 and "12" gives 12, while a
    // leading 0 means octal.
    long long v = std::strtoll(s.c_str(), &end, 0);
    // The whole text must be used up, so "12 MB" stays a text. The empty text needs its own test:
    // strtoll would stop at its terminator at once and it would pass as 0.
    if (!s.empty() && *end == '\0') return v;
  }
  return std::nullopt;
}

// The first place where `written` lacks or changes what `given` says, or "".
std::string firstLoss(const json& given, const json& written, const std::string& at) {
  // The comparison runs one way. Keys that stand only in `written` are passed over, because a
  // description may leave out fields that the writer fills in.
  if (given.is_object()) {
    if (!written.is_object()) return at + ": not an object";
    for (auto it = given.begin(); it != given.end(); ++it) {
      // This test must come before the lookup below: operator[] on a const json object may not be
      // given a key that is absent.
      if (!written.contains(it.key())) return at + "." + it.key() + ": missing";
      // The path grows with the recursion, so a loss deep inside reads like
      // "machine.controllers[0].slot: missing".
      std::string loss = firstLoss(it.value(), written[it.key()], at + "." + it.key());
      if (!loss.empty()) return loss;
    }
    return "";
  }
  if (given.is_array()) {
    // Unlike objects, lists must agree in length, since their elements are matched by position; an
    // extra element is a difference too.
    if (!written.is_array() || written.size() != given.size()) return at + ": list differs";
    for (std::size_t i = 0; i < given.size(); ++i) {
      std::string loss = firstLoss(given[i], written[i], at + "[" + std::to_string(i) + "]");
      if (!loss.empty()) return loss;
    }
    return "";
  }
  // Numbers are tried before plain equality so that "0x8350" in the description matches 33616 in
  // the written text, although one is a string and the other an integer.
  auto a = numberOf(given), b = numberOf(written);
  if (a && b) return *a == *b ? "" : at + ": " + given.dump() + " became " + written.dump();
  // A flag may be given as true and written as a number; then any nonzero number counts as true.
  // Two booleans do not come here, as numberOf gives nothing for a boolean, and are compared
  // below.
  if (given.is_boolean() && b) return given.get<bool>() == (*b != 0) ? "" : at + ": flag changed";
  return given == written ? "" : at + ": " + given.dump() + " became " + written.dump();
}

// Makes two checks. The written text must hold all that the description says, and parsing that
// text and writing it again must give the same bytes. A failed ASSERT leaves only this helper,
// which is why the tests that call it do nothing afterwards.
void expectRoundTrip(const std::string& description) {
  json given = json::parse(description);
  std::vector<vx::FailRule> failures;
  std::string error;
  std::optional<vx::Machine> m = vx::parseMachine(given, failures, error);
  ASSERT_TRUE(m) << error;
  // The fail rules travel beside the machine rather than in it: parseMachine fills them into a
  // list, and the writer needs that list to put them back into the text.
  std::string text = vx::machineText(*m, failures);
  EXPECT_EQ(firstLoss(given, json::parse(text), "machine"), "");
  std::vector<vx::FailRule> again;
  std::optional<vx::Machine> back = vx::parseMachine(json::parse(text), again, error);
  ASSERT_TRUE(back) << error;
  // Catches what firstLoss cannot see: a field that the writer adds on its own but that the reader
  // drops or changes would alter the second text.
  EXPECT_EQ(vx::machineText(*back, again), text);
}

// A description that sets every field the reader knows to a value other
// than its default.
const char* const kEveryField = R"({
  "controllers": [{
    "deviceId": 4660, "subsystemId": 22136, "slot": 3, "serialNumber": "S-1",
    "driverVersion": [1, 2, 3, 4], "biosVersion": [5, 6, 7, 8], "firmwareVersion": [9, 10, 11, 12],
    "memoryType": 3, "memoryEccType": 0, "memorySpeed": 667, "memorySize": 1024,
    "maxLogicalDrives": 8, "maxPhysicalDrives": 12, "enclosureSlots": 2, "maxExtentsPerDisk": 6, "portCount": 4,
    "settings": {"rebuildRate": 11, "synchronizationRate": 12, "mediaPatrolRate": 13, "reserved49": 14,
                 "initializationRate": 15, "migrationRate": 16, "autoRebuild": false, "mediaPatrol": false,
                 "smartCheckPollInterval": 17, "smart": false, "enclosurePollInterval": 18, "autoRebuildPolicy": 2},
    "buzzer": false, "transferSpeedTX": 3,
    "battery": {"present": true, "state": 5, "temperature": 2900, "voltage": 4000, "capacity": 900},
    "physicalDrives": [{
      "number": 4, "port": 2, "targetId": 7, "enclosure": 1, "carrier": 9, "model": "M \u00e9", "serialNumber": "X",
      "firmware": "F1", "sectors": 123456789, "cylinders": 77, "heads": 8, "sectorsPerTrack": 32,
      "driveType": 2, "writeCacheSupport": false, "writeCacheEnabled": false, "smartSupport": false,
      "smartEnabled": false, "multiwordDmaSupport": 3, "multiwordDmaMode": 1, "pioMode": 2, "ultraDmaSupport": 31,
      "ultraDmaMode": 4, "transfer3GSupported": false, "transfer3GState": false, "transferSpeed": 2,
      "tcqSupported": true, "ncqSupported": false, "tcqEnabled": true, "ncqEnabled": false, "failed": true,
      "locating": true,
      "extents": [{"number": 0, "startLba": 0, "sectors": 1000, "use": "array", "array": 1},
                  {"number": 1, "startLba": 1000, "sectors": 2000, "use": "dedicatedSpare", "array": 1, "failed": true},
                  {"number": 2, "startLba": 3000, "sectors": 3000, "use": "globalSpare"},
                  {"number": 3, "startLba": 6000, "sectors": 4000, "use": "free"}],
      "patrol": {"state": 2, "progress": 40, "loops": 3, "errors": 1, "watermark": 5000, "startTime": 20000,
                 "lastResumeTime": 30000},
      "badSectors": [{"lba": 99, "count": 2, "status": 1, "flags": 4}]
    }],
    "logicalDrives": [{
      "number": 1, "name": "Data", "serialNumber": "L-1", "raidLevel": 80, "targetRaidMode": 96,
      "state": "critical", "sectors": 5555, "stripeSize": 128, "sectorSize": 4096, "parityCount": 2,
      "subArrayCount": 2, "members": [{"drive": 4, "extent": 0}], "cacheFlags": 9,
      "task": {"kind": "migration", "paused": true, "detail": 2, "percent": 55, "startTime": 40000,
               "lastResumeTime": 50000}
    }],
    "enclosures": [{"number": 0, "type": 2, "fans": 2, "carriers": 8, "temperatureSensors": 1, "voltageSensors": 3,
                    "sensors": [{"kind": 1, "reading": 4200}, {"kind": 5, "reading": -3}]}],
    "events": [{"time": 1700000000, "id": 458759, "parameters": [1, 2, 3, 4, 5, 6], "info": "i", "arrayName": "a"}]
  }],
  "ignoredEvents": [65559, 7],
  "ports": [{"port": 3, "alpe": 1, "hotPlug": 2}, {"port": 200, "alpe": 5, "hotPlug": 0}],
  "operationSpeed": 250, "clockOffset": -5000,
  "operations": [{"target": "logicalDrive", "controller": 0, "object": 1, "kind": "migration", "startTime": 40000,
                  "done": 550000, "checkpoint": 1700000000000, "rate": 16, "percent": 55, "paused": true},
                 {"target": "mediaPatrol", "controller": 0, "object": 4, "kind": "none", "startTime": 20000,
                  "done": 400000, "checkpoint": 1700000000001, "rate": 13, "percent": 40, "paused": true}],
  "failures": [{"function": "i2_getBatteryInfo", "status": 4099, "controller": 0, "object": -1}]
})";

// Gives each test its own directory and leaves VORMEX_STATE alone until the test asks for it, so
// that a test can prepare files or other variables beforehand. Without useState the same fixture
// also serves to show what happens when no state file is named.
class StateFileTest : public LibraryTest {
 protected:
  std::string statePath() const { return dir_.file("state.json"); }
  // As a process started with VORMEX_STATE would.
  void useState() {
    // The variable is set before the restart so that the restarted library finds it. Calling
    // emplace again destroys the earlier ScopedEnv before the new one is built.
    env_.emplace("VORMEX_STATE", statePath());
    restartProcess();
  }

  // Returns the port's value, which stays 0 if the call stores nothing. A caller that must tell a
  // failure from a stored 0 passes `s` and checks the status.
  static std::uint32_t alpe(std::uint8_t port, i2_status* s = nullptr) {
    std::uint32_t v = 0;
    i2_status r = i2_getPortALPE(port, &v, 4);
    if (s != nullptr) *s = r;
    return v;
  }
  static i2_status setAlpe(std::uint8_t port, std::uint32_t v) { return i2_setPortALPE(port, &v, 4); }
  // Reads the file anew at each call, so the result shows what is on disk and not what the library
  // holds in memory. Text that is not JSON makes json::parse throw, which fails the test.
  json stateDoc() const { return json::parse(readFile(statePath())); }

  // Declared before env_ and therefore destroyed after it: the variable's scope ends while the
  // directory object is still alive.
  TempDir dir_;
  std::optional<ScopedEnv> env_;
};

}  // namespace

TEST(MachineTextTest, BuiltInMachineSurvivesTheRoundTrip) { expectRoundTrip(kVormexSampleMachine); }

TEST(MachineTextTest, EveryFieldSurvivesTheRoundTrip) { expectRoundTrip(kEveryField); }

// Limits are tried in pairs where it matters, the last accepted value beside the first refused
// one, such as slot 65535 and 65536 or progress 100 and 101. The messages must name the field by
// its full path, with the list index in it.
TEST(MachineTextTest, OutOfRangeFieldsAreRefusedByNameAndRange) {
  // Texts of exactly the limit and one byte more: 22 and 23 for a drive's model, 32 and 33 for a
  // logical drive's name.
  const std::string x22(22, 'x'), x23(23, 'x'), x32(32, 'x'), x33(33, 'x');
  struct Case {
    std::string description;
    // Matched as a part of the error, so an entry may stop early, as the one for "0x10000" does
    // before the range. That entry also shows that a number given as text is reported in decimal,
    // as 65536.
    const char* says;  // "" when accepted
  } cases[] = {
      {R"({"controllers": [{"slot": 65535}]})", ""},
      {R"({"controllers": [{"slot": 65536}]})", "controllers[0].slot: 65536 is outside the accepted range 0 to 65535"},
      {R"({"controllers": [{"slot": -1}]})", "controllers[0].slot: -1 is outside the accepted range 0 to 65535"},
      {R"({"controllers": [{"slot": "0x10000"}]})", "controllers[0].slot: 65536 is outside the accepted range"},
      {R"({"controllers": [{"slot": "lots"}]})", "controllers[0].slot: \"lots\" is not a whole number (accepted: 0 to 65535)"},
      {R"({"controllers": [{"slot": 1.5}]})", "controllers[0].slot: expected a whole number from 0 to 65535"},
      {R"({"controllers": [{"battery": {"state": 128}}]})",
       "controllers[0].battery.state: 128 is outside the accepted range 0 to 127"},
      {R"({"controllers": [{"physicalDrives": [{"patrol": {"progress": 100}}]}]})", ""},
      {R"({"controllers": [{"physicalDrives": [{"patrol": {"progress": 101}}]}]})",
       "controllers[0].physicalDrives[0].patrol.progress: 101 is outside the accepted range 0 to 100"},
      {R"({"controllers": [{"logicalDrives": [{"task": {"percent": 101}}]}]})",
       "controllers[0].logicalDrives[0].task.percent: 101 is outside the accepted range 0 to 100"},
      {R"({"clockOffset": -4294967295999})", ""},
      {R"({"clockOffset": -4294967296000})", "machine.clockOffset: -4294967296000 is outside the accepted range"},
      {R"({"operations": [{"checkpoint": -1}]})", "machine.operations[0].checkpoint: -1 is outside the accepted range 0 to 4294967295999"},
      {R"({"controllers": [{"physicalDrives": [{"sectors": 281474976710657}]}]})",
       "controllers[0].physicalDrives[0].sectors: 281474976710657 is outside the accepted range 0 to 281474976710656"},
      {R"({"controllers": [{"physicalDrives": [{"model": ")" + x22 + R"("}]}]})", ""},
      {R"({"controllers": [{"physicalDrives": [{"model": ")" + x23 + R"("}]}]})",
       "controllers[0].physicalDrives[0].model: a text of 23 bytes; its record field holds at most 22"},
      {R"({"controllers": [{"logicalDrives": [{"name": ")" + x32 + R"("}]}]})", ""},
      {R"({"controllers": [{"logicalDrives": [{"name": ")" + x33 + R"("}]}]})",
       "controllers[0].logicalDrives[0].name: a text of 33 bytes; its record field holds at most 32"},
      {R"({"controllers": [{"logicalDrives": [{"task": {"kind": "resting"}}]}]})",
       "controllers[0].logicalDrives[0].task.kind: expected one of none, rebuild, redundancyCheck, synchronization, "
       "migration, initialization"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    std::vector<vx::FailRule> failures;
    std::string error;
    std::optional<vx::Machine> m = vx::parseMachine(json::parse(c.description), failures, error);
    if (*c.says == '\0') {
      EXPECT_TRUE(m) << error;
    } else {
      // A refusal gives no machine at all, not one with the bad field left at its default.
      EXPECT_FALSE(m);
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
  }
}

TEST(MachineTextTest, TextsThatAreNotUtf8StillMakeAFile) {
  vx::Machine m = machineFrom(R"({"controllers": [{"logicalDrives": [{"name": "x"}]}]})");
  // The literal is split because B is a hexadecimal digit and would otherwise be read as part of
  // \xff. The length 3 covers A, the byte 0xFF and B; 0xFF cannot occur in UTF-8.
  m.controllers[0].logicalDrives[0].name = std::string("A\xff" "B", 3);
  std::string text = vx::machineText(m, {});
  // The bad byte comes back as EF BF BD, the UTF-8 form of the replacement character U+FFFD, with
  // its neighbours intact. The name is thus changed by the round trip, but the file stays valid
  // JSON.
  EXPECT_EQ(machineFrom(text).controllers[0].logicalDrives[0].name, "A\xEF\xBF\xBD" "B");
}

TEST_F(StateFileTest, MadeFromTheBuiltInMachineOnFirstUse) {
  useState();
  ASSERT_EQ(openSession(), 0);
  json doc = stateDoc();
  EXPECT_EQ(doc["format"], "vormex machine state");
  EXPECT_EQ(doc["layout"], 1);
  // Making the file counts as its first generation; the tests below count changes from this 1.
  EXPECT_EQ(doc["generation"], 1);
  // Compared through firstLoss rather than by equality, since the stored machine may spell numbers
  // differently and hold fields that the built-in description leaves out.
  EXPECT_EQ(firstLoss(json::parse(kVormexSampleMachine), doc["machine"], "machine"), "");
  EXPECT_TRUE(std::filesystem::exists(statePath() + ".lock"));
}

TEST_F(StateFileTest, MadeFromTheMachineDescriptionAndThenPreferredToIt) {
  std::string description = dir_.file("machine.json");
  writeFile(description, R"({"controllers": [{"serialNumber": "FROM-FILE"}]})");
  // Set before useState, because the description is consulted when the first session finds no
  // state file.
  ScopedEnv machine("VORMEX_MACHINE", description);
  useState();
  ASSERT_EQ(openSession(), 0);
  EXPECT_EQ(stateDoc()["machine"]["controllers"][0]["serialNumber"], "FROM-FILE");
  // Once the state exists, the description is no longer read at all.
  writeFile(description, "not json");
  // The restart drops the machine held in memory. Without it the session below could answer from
  // there and would not show that the broken description goes unread.
  restartProcess();
  ASSERT_EQ(openSession(), 0);
  EXPECT_EQ(lib().machine.controllers.at(0).serialNumber, "FROM-FILE");
}

TEST_F(StateFileTest, ChangesAreWrittenAndReadBackByTheNextProcess) {
  useState();
  ASSERT_EQ(openSession(), 0);
  ASSERT_EQ(setAlpe(5, 77), 0);
  // Generation 1 was the making of the file, so one acknowledged change brings it to 2.
  EXPECT_EQ(stateDoc()["generation"], 2);
  // Calls that change nothing write nothing.
  EXPECT_EQ(alpe(5), 77u);
  // Setting the value that the port already has succeeds but is no change, so the generation must
  // stay at 2.
  EXPECT_EQ(setAlpe(5, 77), 0);
  EXPECT_EQ(stateDoc()["generation"], 2);

  // After the restart the 77 can come only from the file.
  restartProcess();
  ASSERT_EQ(openSession(), 0);
  EXPECT_EQ(alpe(5), 77u);
}

TEST_F(StateFileTest, ChangesOfAnotherProcessAreSeenAtTheNextCall) {
  useState();
  ASSERT_EQ(openSession(), 0);
  // Gives port 0 a value of this process's own first, so that the machine in memory is already in
  // use when the other process changes the file.
  ASSERT_EQ(setAlpe(0, 5), 0);
  // The hammer owns ports 0-7 as process 0 with one thread.
  std::string command = std::string(VX_HAMMER) + " 0 1 1";
  std::FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::map<int, std::uint32_t> written;
  char line[128];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    int port = 0;
    unsigned value = 0;
    // Lines of another form do not yield two fields and are skipped. If a port is reported more
    // than once, the last value replaces the earlier ones.
    if (std::sscanf(line, "port %d %u", &port, &value) == 2) written[port] = value;
  }
  // pclose waits for the hammer to end, so its writes are finished before the values are compared.
  ASSERT_EQ(::pclose(p), 0);
  // Without this check a hammer that printed nothing would let the loop below pass without
  // comparing anything.
  ASSERT_FALSE(written.empty());
  // There is no restart here on purpose: the session opened above must notice by itself that the
  // file has changed.
  for (const auto& [port, value] : written) EXPECT_EQ(alpe(static_cast<std::uint8_t>(port)), value) << port;
}

TEST_F(StateFileTest, UnusableFilesAreRefusedAndLeftAsTheyAre) {
  std::string description = json::parse(kVormexSampleMachine).dump();
  // A whole, valid state file. The "cut short" case takes its first half, so the truncation is
  // what makes that case fail.
  std::string good = "{\"format\": \"vormex machine state\", \"layout\": 1, \"generation\": 3, \"machine\": " +
                     description + "}";
  struct Case {
    const char* name;
    std::string content;
    const char* says;
  } cases[] = {
      {"older layout", "{\"format\": \"vormex machine state\", \"layout\": 0, \"generation\": 3, \"machine\": {}}",
       "written in layout 0 by an older library"},
      {"newer layout", "{\"format\": \"vormex machine state\", \"layout\": 2, \"generation\": 3, \"machine\": {}}",
       "written in layout 2 by a newer library"},
      {"machine description", description, "not a machine state file"},
      {"cut short", good.substr(0, good.size() / 2), "corrupt"},
      {"bad field",
       "{\"format\": \"vormex machine state\", \"layout\": 1, \"generation\": 3, \"machine\": "
       "{\"controllers\": [{\"slot\": -1}]}}",
       "controllers[0].slot"},
      {"empty", "", "corrupt: parse error at line 1, column 1"},
      {"clock offset beyond reach",
       "{\"format\": \"vormex machine state\", \"layout\": 1, \"generation\": 3, \"machine\": "
       "{\"clockOffset\": 9223372036854775807}}",
       "machine.clockOffset: 9223372036854775807 is outside the accepted range -4294967295999 to 4294967295999"},
      {"text longer than its record field",
       "{\"format\": \"vormex machine state\", \"layout\": 1, \"generation\": 3, \"machine\": "
       "{\"controllers\": [{\"events\": [{\"info\": \"" + std::string(261, 'x') + "\"}]}]}}",
       "controllers[0].events[0].info: a text of 261 bytes; its record field holds at most 260"},
  };
  useState();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The content is put in place before the restart, so the new session meets it as its first
    // sight of the file. Each round overwrites what the one before left.
    writeFile(statePath(), c.content);
    restartProcess();
    testing::internal::CaptureStderr();
    EXPECT_EQ(openSession(), vx::status::kStateFile);
    std::string said = testing::internal::GetCapturedStderr();
    // The message must name the file as well as the reason.
    EXPECT_NE(said.find(statePath()), std::string::npos) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    // A refused file keeps its bytes, so that whoever owns it can still repair it or open it with
    // the library that wrote it.
    EXPECT_EQ(readFile(statePath()), c.content);
    // A second try refuses again rather than carrying on in memory.
    testing::internal::CaptureStderr();
    EXPECT_EQ(openSession(), vx::status::kStateFile);
    // The text is not needed, but the capture has to be ended: the test framework allows one
    // stderr capture at a time and aborts on a second one.
    testing::internal::GetCapturedStderr();
  }
}

TEST_F(StateFileTest, ADirectoryInPlaceOfTheFileIsRefused) {
  std::filesystem::create_directory(statePath());
  useState();
  testing::internal::CaptureStderr();
  EXPECT_EQ(openSession(), vx::status::kStateFile);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot read it"), std::string::npos);
}

TEST_F(StateFileTest, AFileInAMissingDirectoryIsRefused) {
  // Sets the variable directly, because useState would name a file in a directory that exists.
  env_.emplace("VORMEX_STATE", dir_.file("gone/state.json"));
  restartProcess();
  testing::internal::CaptureStderr();
  EXPECT_EQ(openSession(), vx::status::kStateFile);
  std::string said = testing::internal::GetCapturedStderr();
  // The reason names the lock file, not the state file: the lock is the first thing opened, so a
  // missing directory shows up there.
  EXPECT_NE(said.find("gone/state.json.lock: No such file or directory"), std::string::npos) << said;
}

TEST_F(StateFileTest, ALinkPlantedAsTheLockFileIsNotFollowed) {
  std::string victim = dir_.file("victim");
  writeFile(victim, "precious");
  // The link leads to a file that exists and could be opened, so following it would succeed. Only
  // a refusal to follow links makes the open fail here.
  std::filesystem::create_symlink(victim, statePath() + ".lock");
  useState();
  testing::internal::CaptureStderr();
  EXPECT_EQ(openSession(), vx::status::kStateFile);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot open the lock file"), std::string::npos);
  EXPECT_EQ(readFile(victim), "precious");
  // Without the lock no state file may be made, although nothing stands in its own place.
  EXPECT_FALSE(std::filesystem::exists(statePath()));
}

TEST_F(StateFileTest, AFileLockedTooLongIsRefusedAfterTheWait) {
  useState();
  ASSERT_EQ(openSession(), 0);
  // The session that made the file is dropped before the lock is taken, so that the openSession
  // below has to go through the lock itself.
  restartProcess();
  std::string before = readFile(statePath());
  int fd = ::open((statePath() + ".lock").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // A flock lock belongs to the open file description, not to the process. The library's own open
  // of the same file therefore conflicts with this one, even though both happen in one process.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  {
    // Shortens the wait to 200 ms for this block; the last openSession runs after it has ended.
    ScopedEnv wait("VORMEX_STATE_WAIT", "200");
    auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    EXPECT_EQ(openSession(), vx::status::kStateFile);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("locked by another process for more than 200 ms"),
              std::string::npos);
    // Shows that the library really waited out the time and did not give up at the first busy
    // answer. No upper bound is checked, since a loaded machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  }
  EXPECT_EQ(readFile(statePath()), before);
  ::close(fd);
  // Closing the descriptor released the lock, so the same process can open its session now; the
  // earlier refusal does not stick.
  EXPECT_EQ(openSession(), 0);
}

TEST_F(StateFileTest, AFileThatVanishesFailsTheCallsAndIsNotMadeAgain) {
  useState();
  ASSERT_EQ(openSession(), 0);
  // Removed while the session is open, which differs from a first use: there a missing file is
  // made, here it is an error.
  std::filesystem::remove(statePath());
  testing::internal::CaptureStderr();
  i2_status s = 0;
  alpe(1, &s);
  // A query fails too instead of answering from memory, since the machine it should describe is
  // gone.
  EXPECT_EQ(s, vx::status::kStateFile);
  EXPECT_EQ(setAlpe(1, 9), vx::status::kStateFile);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("has disappeared"), std::string::npos);
  // Neither the query nor the change may bring the file back; a new file would hide the loss of
  // the old one.
  EXPECT_FALSE(std::filesystem::exists(statePath()));
}

TEST_F(StateFileTest, AChangeThatCannotBeWrittenFailsAndIsNotKept) {
  useState();
  ASSERT_EQ(openSession(), 0);
  // Stores 1 first, so that the end of the test can tell a kept old value from a default.
  ASSERT_EQ(setAlpe(2, 1), 0);
  // Something the writer can neither create nor remove sits where its
  // temporary file goes.
  std::string temp = statePath() + ".tmp";
  std::filesystem::create_directory(temp);
  // The entry inside makes the directory non-empty, so neither unlink nor rmdir can clear it away.
  std::filesystem::create_directory(temp + "/inside");
  std::string before = readFile(statePath());
  testing::internal::CaptureStderr();
  EXPECT_EQ(setAlpe(2, 2), vx::status::kStateFile);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("cannot create " + temp + ": Is a directory; the change was not made"), std::string::npos) << said;
  EXPECT_EQ(readFile(statePath()), before);
  std::filesystem::remove_all(temp);
  // The refused 2 must not linger in memory: after the failed write the library answers with 1, as
  // the file does.
  EXPECT_EQ(alpe(2), 1u);
}

namespace {

// Files may grow to `bytes` at most while it lives: writes beyond fail
// with EFBIG, as they would on a full disk.
class FileSizeLimit {
 public:
  // By default SIGXFSZ ends the process when a write passes the limit. It has to be ignored before
  // the limit is set, so that the write returns EFBIG instead.
  explicit FileSizeLimit(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    // Lowers the soft limit only. The hard limit stays as it was, so the destructor can raise the
    // soft one again without privileges.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  // The limits found at the start, kept whole so that the destructor puts back both the soft and
  // the hard value.
  rlimit old_{};
};

// Runs `body` in a child process as the unprivileged user "nobody" (when
// this process is root) and returns what it returned; -1 when the user
// cannot be changed.
int asAnotherUser(const std::function<int()>& body) {
  // Only root may change to another user. Callers take the -1 as a reason to skip the test, or as
  // a failed plant, and it cannot be confused with an exit status, which is 0 to 255.
  if (::geteuid() != 0) return -1;
  // Empties the stdio buffers before the fork. Otherwise the child would start with a copy of the
  // pending output and could print it a second time.
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    // The group must be changed first: once the user is no longer root, setgid would be refused.
    // The exit is by _exit, so the child runs no exit handlers or destructors that belong to the
    // parent, such as that of the temporary directory.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // An exit status carries 8 bits, so `body` must return a small nonnegative number. 100 means
  // that the user could not be changed and 101 that the child did not exit normally; bodies here
  // use 0 to 3.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

}  // namespace

TEST_F(StateFileTest, AQueryAnswersWhenItsProgressCannotBeSaved) {
  // Fixes the clock before the session opens, so that the progress measured below starts from a
  // known instant.
  vx_test_set_clock(1750000000000);
  useState();
  ASSERT_EQ(openSession(), 0);  // the built-in machine runs a redundancy check
  std::string before = readFile(statePath());
  testing::internal::CaptureStderr();
  {
    // Allows 4096 bytes, less than the built-in machine's file needs, so writing the temporary
    // file breaks off partway. The limit ends with this block, before the last checks.
    FileSizeLimit full(4096);
    for (int i = 1; i <= 3; ++i) {
      // Moves the clock a whole second for each query, which makes the progress due for saving
      // each time and so leads to three failed saves.
      vx_test_set_clock(1750000000000 + i * 1000);
      i2_status s = -1;
      alpe(0, &s);
      // The answer does not depend on the save: a query that can read the machine succeeds even
      // when its progress is lost.
      EXPECT_EQ(s, 0) << "query " << i;
    }
    // A change cannot be kept, and says why.
    EXPECT_EQ(setAlpe(4, 4), vx::status::kStateFile);
  }
  std::string said = testing::internal::GetCapturedStderr();
  const std::string progress = "the progress of its running operations was not saved (the answer stands): cannot write " +
                               statePath() + ".tmp: File too large";
  std::size_t first = said.find(progress);
  EXPECT_NE(first, std::string::npos) << said;
  // Three queries failed to save, but the message may stand there once; a second occurrence after
  // the first is an error.
  EXPECT_EQ(said.find(progress, first + 1), std::string::npos) << "reported once: " << said;
  EXPECT_NE(said.find("File too large; the change was not made"), std::string::npos) << said;
  EXPECT_EQ(readFile(statePath()), before);
  // The half-written temporary file must be cleaned up after the failure, or it would take up room
  // on a full disk.
  EXPECT_FALSE(std::filesystem::exists(statePath() + ".tmp"));
  // With room again, both go through.
  EXPECT_EQ(setAlpe(4, 4), 0);
  EXPECT_EQ(alpe(4), 4u);
  EXPECT_GT(stateDoc()["generation"].get<int>(), 1);
}

TEST_F(StateFileTest, AReadOnlyFileAnswersQueriesAndRefusesChanges) {
  useState();
  ASSERT_EQ(openSession(), 0);
  ASSERT_EQ(setAlpe(6, 6), 0);
  // Mode 0444. The refusal expected below rests on the mode itself: it must come for root too,
  // whom the system would let write regardless.
  std::filesystem::permissions(statePath(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                std::filesystem::perms::others_read);
  std::string before = readFile(statePath());
  // Opens the session afresh on the read-only file, so opening and querying are shown to need no
  // write.
  restartProcess();
  testing::internal::CaptureStderr();
  ASSERT_EQ(openSession(), 0);
  EXPECT_EQ(alpe(6), 6u);
  EXPECT_EQ(setAlpe(6, 7), vx::status::kStateFile);
  // A reset would replace the file, so it is refused like any other change.
  EXPECT_EQ(vx_control_reset(), vx::status::kStateFile);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("vormex: state file " + statePath() +
                      ": is read-only (mode 0444): the machine is left as it is; make the file writable to change it"),
            std::string::npos)
      << said;
  EXPECT_EQ(readFile(statePath()), before);
  // Asked after the refusals, so neither the 7 nor the reset machine may have stayed in memory.
  EXPECT_EQ(alpe(6), 6u);
}

TEST_F(StateFileTest, AUserWhoMayOnlyReadCanLook) {
  useState();
  ASSERT_EQ(openSession(), 0);
  ASSERT_EQ(setAlpe(7, 7), 0);
  restartProcess();
  namespace fs = std::filesystem;
  // The other user needs the right to pass through the directory and read it, but gets no right to
  // write in it. Without this the child would fail for want of access to the path.
  fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  // The files are the owner's alone as made; the owner lets others read them.
  EXPECT_EQ(fs::status(statePath()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // Widened to 0644 by hand. The lock file is included, because a reader who is not the owner must
  // be able to open it in order to share the lock.
  for (const std::string& file : {statePath(), statePath() + ".lock"})
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
  const std::string before = readFile(statePath());
  // The order matters: the round with the lock file runs first, since the other one removes it. A
  // reader who cannot create the lock file must still get an answer.
  for (bool lockFileThere : {true, false}) {
    SCOPED_TRACE(lockFileThere ? "lock file there" : "no lock file");
    if (!lockFileThere) fs::remove(statePath() + ".lock");
    // The results 1 to 3 tell which step failed in the child, whose own test assertions would not
    // reach this process.
    int r = asAnotherUser([&] {
      if (openSession() != 0) return 1;
      if (alpe(7) != 7u) return 2;
      std::uint32_t v = 8;
      if (i2_setPortALPE(7, &v, 4) != vx::status::kStateFile) return 3;
      return 0;
    });
    // Leaves the test in the first round when it is not run by root, before the lock file has been
    // removed.
    if (r == -1) GTEST_SKIP() << "needs root to run as another user";
    EXPECT_EQ(r, 0);
    EXPECT_EQ(readFile(statePath()), before);
  }
}

TEST_F(StateFileTest, ReadersShareTheLockThatAChangeWaitsFor) {
  useState();
  ASSERT_EQ(openSession(), 0);
  ASSERT_EQ(setAlpe(1, 1), 0);
  // A descriptor open for reading is enough, as flock does not look at the access mode.
  int fd = ::open((statePath() + ".lock").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_SH), 0);  // another reader
  // Keeps the refused change below short: it has to wait for an exclusive lock, which cannot be
  // had while the shared one is held.
  ScopedEnv wait("VORMEX_STATE_WAIT", "100");
  // A query takes a shared lock, which goes together with the one held above, so it is answered at
  // once.
  EXPECT_EQ(alpe(1), 1u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(setAlpe(1, 2), vx::status::kStateFile);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("locked by another process"), std::string::npos);
  ::close(fd);
  // The very change that was refused goes through once the other reader has let go.
  EXPECT_EQ(setAlpe(1, 2), 0);
}

TEST_F(StateFileTest, TheNextWriterRemovesWhatDeadWritersLeft) {
  useState();
  ASSERT_EQ(openSession(), 0);
  restartProcess();
  // The three forms that count as leftovers: the plain temporary name and the name followed by
  // digits, here 4242 and 17.
  for (const char* name : {"state.json.tmp", "state.json.tmp.4242", "state.json.tmp.17"})
    writeFile(dir_.file(name), "half a machine");
  // Has the same beginning but no number at the end, so the cleaning must leave it alone.
  writeFile(dir_.file("state.json.tmp.notes"), "not ours");
  ASSERT_EQ(openSession(), 0);
  ASSERT_EQ(setAlpe(3, 1), 0);
  std::set<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) left.insert(e.path().filename().string());
  // The whole directory is compared, so both a leftover that stayed and a file removed by mistake
  // would show.
  EXPECT_EQ(left, (std::set<std::string>{"state.json", "state.json.lock", "state.json.tmp.notes"}));
}

TEST_F(StateFileTest, MachineFailuresAndTestMachinesGoIntoTheFile) {
  useState();
  ASSERT_EQ(openSession(), 0);
  // Replaces the machine in the running session. The rule for i2_getPortALPE has to reach the file
  // together with the machine.
  ASSERT_EQ(vx_test_load_machine(
                R"({"controllers": [{}], "failures": [{"function": "i2_getPortALPE", "status": 77}]})"),
            0);
  json doc = stateDoc();
  EXPECT_EQ(doc["machine"]["failures"][0]["function"], "i2_getPortALPE");
  restartProcess();
  ASSERT_EQ(openSession(), 0);
  i2_status s = 0;
  alpe(0, &s);
  // The 77 survives the restart, so the rule was read back from the file and applied to the call.
  EXPECT_EQ(s, 77);
}

TEST_F(StateFileTest, WithoutTheVariableNothingIsWritten) {
  ASSERT_EQ(openSession(), 0);
  ASSERT_EQ(setAlpe(3, 3), 0);
  // Without useState the library works in memory alone: the change above succeeds, yet neither a
  // state file nor a lock file appears.
  EXPECT_FALSE(lib().state.active());
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

// vormexctl reads the machine while other processes write it: each look is
// one whole machine.
TEST_F(StateFileTest, VormexctlShowsOneWholeMachineWhileOthersWrite) {
  useState();
  ASSERT_EQ(openSession(), 0);
  restartProcess();
  // The arguments are the process number 1, 3 seconds and 2 threads. Its output is thrown away, so
  // it cannot fill a pipe that is not read until the end and then stall.
  std::string hammer = std::string(VX_HAMMER) + " 1 3 2 >/dev/null";
  std::FILE* writer = ::popen(hammer.c_str(), "r");
  ASSERT_NE(writer, nullptr);
  // 60 rounds of two commands give 120 looks, alternating between the JSON form and the plain one.
  for (int i = 0; i < 60; ++i) {
    for (bool show : {true, false}) {
      const char* command = show ? " show" : " status";
      std::FILE* p = ::popen((std::string(VX_VORMEXCTL) + command + " 2>&1").c_str(), "r");
      ASSERT_NE(p, nullptr);
      std::string out;
      char chunk[4096];
      std::size_t n = 0;
      while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
      int status = ::pclose(p);
      // The exit status is checked for both commands. A look that met a half-written file would
      // fail here or at the parse below.
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << " " << i << ": " << out;
      if (show) {
        // With exceptions turned off, the parser returns a discarded value for broken text, so the
        // failure can show the start of the output.
        ASSERT_FALSE(json::parse(out, nullptr, false).is_discarded()) << out.substr(0, 200);
      }
    }
  }
  // Waits for the writer to end and checks that it did not fail beside the readers.
  EXPECT_EQ(::pclose(writer), 0);
}

// Eight processes of two threads each change the one state file at once;
// every change the library acknowledged must be in the file afterwards.
// VORMEX_HAMMER_SECONDS sets how long (3 s by default).
TEST_F(StateFileTest, ProcessesAndThreadsLoseNoAcknowledgedChange) {
  const char* given = std::getenv("VORMEX_HAMMER_SECONDS");
  const int seconds = given != nullptr ? std::atoi(given) : 3;
  constexpr int kProcesses = 8;
  useState();
  ASSERT_EQ(openSession(), 0);  // the file exists before the processes start
  restartProcess();

  std::vector<std::FILE*> pipes;
  for (int p = 0; p < kProcesses; ++p) {
    std::string command = std::string(VX_HAMMER) + " " + std::to_string(p) + " " + std::to_string(seconds) + " 2";
    // All processes are started before the first pipe is read; reading each one to its end here
    // would run them one after another.
    pipes.push_back(::popen(command.c_str(), "r"));
    ASSERT_NE(pipes.back(), nullptr);
  }
  // Kept in order of the port number, which the check of each process's turn needs: for process 1
  // it compares the first port from 16 on with the first from 32 on, and equal positions mean that
  // there is none between.
  std::map<int, std::uint32_t> ports;
  std::set<std::uint32_t> ids;
  long calls = 0, failures = 0;
  for (std::FILE* p : pipes) {
    char line[128];
    while (std::fgets(line, sizeof line, p) != nullptr) {
      int port = 0;
      unsigned value = 0;
      long c = 0, f = 0;
      // Each line is tried against three patterns, and the number of fields read tells which one
      // it is. A port's last reported value wins.
      if (std::sscanf(line, "port %d %u", &port, &value) == 2) ports[port] = value;
      if (std::sscanf(line, "ignore %u", &value) == 1) ids.insert(value);
      if (std::sscanf(line, "calls %ld failures %ld", &c, &f) == 2) calls += c, failures += f;
    }
    EXPECT_EQ(::pclose(p), 0);
  }
  // `calls` includes the refused ones, so the acknowledged calls are the difference of the two
  // sums.
  std::printf("[ figures  ] %d processes x 2 threads, %d s: %ld calls acknowledged (%.0f per second), %ld refused\n",
              kProcesses, seconds, calls - failures, static_cast<double>(calls - failures) / seconds, failures);
  EXPECT_EQ(failures, 0);
  // Every process got its turn (ports 16p to 16p+15 are process p's).
  for (int p = 0; p < kProcesses; ++p)
    EXPECT_NE(ports.lower_bound(16 * p), ports.lower_bound(16 * p + 16)) << "process " << p << " never got through";

  json machine = stateDoc()["machine"];
  std::map<int, std::uint32_t> stored;
  for (const json& p : machine["ports"]) stored[p["port"].get<int>()] = p["alpe"].get<std::uint32_t>();
  // A port that is absent from the file reads as 0 here, because operator[] inserts it, so a lost
  // nonzero value shows as a mismatch.
  for (const auto& [port, value] : ports) EXPECT_EQ(stored[port], value) << "port " << port;
  std::set<std::uint32_t> storedIds;
  for (const json& id : machine["ignoredEvents"]) storedIds.insert(id.get<std::uint32_t>());
  // Checked in one direction: ids in the file that no process reported are no error, since the
  // built-in machine may bring its own.
  for (std::uint32_t id : ids) EXPECT_TRUE(storedIds.count(id)) << "ignored event " << id;
}

namespace {

// The output of a shell command and its exit status.
struct Ran {
  std::string out;
  // Stays -1 when the command could not be started or did not exit normally, so it cannot pass for
  // a real exit status.
  int status = -1;
};

// Collects standard output until the command closes it. Standard error is included only when the
// command itself ends in 2>&1.
Ran run(const std::string& command) {
  Ran r;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return r;
  char chunk[4096];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) r.out.append(chunk, n);
  int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Only builds the command line; run executes it. Callers put variable settings in front of it, so
// they hold for that one command.
std::string vormexctl(const std::string& arguments) { return std::string(VX_VORMEXCTL) + " " + arguments; }

// 'vormexctl status' without its first line (the file's generation).
std::string afterFirstLine(const std::string& status) { return status.substr(std::min(status.find('\n'), status.size())); }

// The clock line of 'vormexctl status'.
std::string clockLine(const std::string& status) {
  // Takes the text from the first "clock " up to the end of its line. Without one the result is
  // empty, which fails a comparison with an expected line.
  std::size_t at = status.find("clock ");
  return at == std::string::npos ? "" : status.substr(at, status.find('\n', at) - at);
}

}  // namespace

// What vormexctl prints that came from its arguments, a state file's name,
// a capture or a machine (a refusal, a call rule's pattern) reaches the terminal
// escaped: an ESC, a CSI (U+009B) and a right-to-left override show as
// \u escapes, and none of their bytes is printed.
TEST_F(StateFileTest, VormexctlPrintsHostileTextEscaped) {
  // The three controls in UTF-8: ESC is 1B, U+009B is C2 9B and U+202E is E2 80 AE. The literal is
  // split after \x9b because the 3 that follows would be read as another hexadecimal digit.
  const std::string hostile = "\x1b[2J\xc2\x9b" "31m\xe2\x80\xae";
  const std::string shown = "\\u001b[2J\\u009b31m\\u202e";
  const std::string machine = dir_.file("rules.json");
  writeFile(machine, R"({"controllers": [{"deviceId": "0x8350"}],
      "callRules": [{"controller": 0, "functions": "i2_get*\u001b[2J\u009b31m\u202e", "status": 8196}]})");
  const std::string capture = dir_.file("hostile.capture");
  writeFile(capture, R"({"format": 1, "function": "\u001b[2J\u009b31m\u202e", "status": 0})" "\n");
  const std::string state = dir_.file(hostile + ".json");
  // The single quotes keep the shell from interpreting the bytes of the name.
  const std::string given = "VORMEX_STATE='" + state + "' ";
  ASSERT_EQ(run(given + vormexctl("reset")).status, 0);
  // Made read-only after the reset has created it, so that the later controls are refused with a
  // message that contains the file's name.
  ASSERT_EQ(::chmod(state.c_str(), 0444), 0);
  struct Row {
    const char* what;
    std::string command, expected;
    int status;
  };
  // The first row has to stay first: it makes rules-state.json, which the second row and the check
  // after the loop read. It exports VORMEX_STATE for both of its commands, while VORMEX_MACHINE
  // holds for the reset alone. The status 8196 given in the rules is the 0x2004 that is printed.
  const Row rows[] = {
      {"a call rule's pattern",
       "export VORMEX_STATE=" + dir_.file("rules-state.json") + "; VORMEX_MACHINE=" + machine + " " +
           vormexctl("reset") + " && " + vormexctl("faults"),
       "call rule    controller 0: i2_get*" + shown + " answer 0x2004\n", 0},
      {"the machine as JSON", "VORMEX_STATE=" + dir_.file("rules-state.json") + " " + vormexctl("show"),
       "\"functions\": \"i2_get*" + shown + "\"", 0},
      {"an argument echoed", vormexctl("fail-drive 0 '" + hostile + "'"),
       "vormexctl: not a physical drive number: " + shown + " (see 'vormexctl --help')\n", 2},
      {"a fault's argument echoed", vormexctl("medium-error 0 '" + hostile + "' 5"),
       "not a physical drive number (0 to 65535): " + shown, 2},
      {"a control refused", given + vormexctl("speed 5"),
       "vormexctl: vormex: state file " + dir_.path() + "/" + shown + ".json: is read-only (mode 0444)", 1},
      {"a fault refused", given + vormexctl("pull-drive 0 3"),
       "vormexctl: vormex: state file " + dir_.path() + "/" + shown + ".json: is read-only (mode 0444)", 1},
      {"the state file's name", given + vormexctl("status"), "state file   " + dir_.path() + "/" + shown + ".json (layout 1", 0},
      {"a capture's path", vormexctl("import '" + dir_.file(hostile) + "'"),
       "vormexctl: " + dir_.path() + "/" + shown + ": cannot read the capture\n", 1},
      {"a function named in a capture", vormexctl("import " + capture),
       "vormexctl: import: line 1: unknown function \"" + shown + "\"", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Ran r = run(row.command + " 2>&1");
    EXPECT_EQ(r.status, row.status) << r.out;
    EXPECT_NE(r.out.find(row.expected), std::string::npos) << r.out;
    // Looks for the raw bytes anywhere in the output, so a place that prints the text a second
    // time unescaped is found even when the expected line is right.
    for (const char* raw : {"\x1b", "\xc2\x9b", "\xe2\x80\xae"}) EXPECT_EQ(r.out.find(raw), std::string::npos) << r.out;
  }
  // The escaped JSON reads back as the same machine.
  json shownMachine = json::parse(run("VORMEX_STATE=" + dir_.file("rules-state.json") + " " + vormexctl("show")).out);
  EXPECT_EQ(shownMachine["callRules"][0]["functions"], "i2_get*" + hostile);
}

// Controls from four processes (the clock moved on, the speed set) beside
// two processes changing the machine through the library: every control
// acknowledged is in the file afterwards, and none was refused.
TEST_F(StateFileTest, EveryAcknowledgedControlIsKeptBesideOtherWriters) {
  useState();
  ASSERT_EQ(openSession(), 0);
  restartProcess();
  // The child processes inherit this. With a wait of 60 seconds, crowding at the lock should not
  // lead to refusals, so a refusal points to something else.
  ScopedEnv wait("VORMEX_STATE_WAIT", "60000");
  std::vector<std::FILE*> hammers;
  for (int p = 0; p < 2; ++p) {
    // Process numbers 0 and 1, for 2 seconds with one thread each, so the controls meet other
    // writers during the run.
    hammers.push_back(::popen((std::string(VX_HAMMER) + " " + std::to_string(p) + " 2 1").c_str(), "r"));
    ASSERT_NE(hammers.back(), nullptr);
  }
  std::vector<std::FILE*> loops;
  for (int p = 0; p < 4; ++p) {
    // Four loops of 25 rounds make 100 advances. The advance keeps its output, which is counted
    // below; that of the speed is dropped. "refused" is printed if either of the two fails.
    std::string loop = "for i in $(seq 25); do " + vormexctl("advance 1") + " && " +
                       vormexctl("speed " + std::to_string(100 + p)) + " >/dev/null || echo refused; done";
    loops.push_back(::popen(loop.c_str(), "r"));
    ASSERT_NE(loops.back(), nullptr);
  }
  int advanced = 0, refused = 0;
  for (std::FILE* p : loops) {
    char line[256];
    while (std::fgets(line, sizeof line, p) != nullptr) {
      if (std::strncmp(line, "clock moved on by 1 s", 21) == 0) ++advanced;
      if (std::strncmp(line, "refused", 7) == 0) ++refused;
    }
    EXPECT_EQ(::pclose(p), 0);
  }
  for (std::FILE* p : hammers) {
    char line[256];
    // Reads the output to its end before pclose. Closing earlier could leave the hammer writing
    // into a closed pipe, and its exit status would then not be 0.
    while (std::fgets(line, sizeof line, p) != nullptr) {
    }
    EXPECT_EQ(::pclose(p), 0);
  }
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(advanced, 100);
  json machine = stateDoc()["machine"];
  // Each advance adds one second, stored in milliseconds: 100 acknowledged advances must give
  // exactly 100000. A smaller sum would mean that one writer had overwritten another's step.
  EXPECT_EQ(machine["clockOffset"], advanced * 1000);
  // The loops set the speeds 100 to 103 and the last one wins. Which one that is depends on
  // timing, so any of the four is accepted.
  std::set<std::uint32_t> speeds = {100, 101, 102, 103};
  EXPECT_TRUE(speeds.count(machine["operationSpeed"].get<std::uint32_t>())) << machine["operationSpeed"];
}

// A control that cannot be kept fails with its reason (exit status 1) and
// is not acknowledged.
TEST_F(StateFileTest, AControlThatCannotBeKeptFailsWithItsReason) {
  useState();
  ASSERT_EQ(openSession(), 0);
  restartProcess();
  std::string before = readFile(statePath());
  int fd = ::open((statePath() + ".lock").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // A shared lock is enough to block a control, which needs the exclusive one.
  ASSERT_EQ(::flock(fd, LOCK_SH), 0);  // a reader that does not let go
  ScopedEnv wait("VORMEX_STATE_WAIT", "100");
  for (const char* control : {"advance 5", "speed 7", "fail-drive 0 1"}) {
    SCOPED_TRACE(control);
    Ran r = run(vormexctl(control) + " 2>&1");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("locked by another process for more than 100 ms"), std::string::npos) << r.out;
    // The acknowledgement must not be printed before the change is in the file, or a caller could
    // count a step that was not kept.
    EXPECT_EQ(r.out.find("clock moved on"), std::string::npos) << r.out;
  }
  ::close(fd);
  EXPECT_EQ(readFile(statePath()), before);
}

// VORMEX_CLOCK=frozen holds the machine's clock in the state file: processes
// started apart see the same instant and the same progress, until advance
// moves the clock for all of them; speed 0 holds the operations. A reset
// without the variable lets the clock run again.
TEST_F(StateFileTest, AFrozenClockHoldsForEveryProcessSharingTheFile) {
  // No restartProcess is needed: this test goes through vormexctl processes, which take the
  // variable from the environment.
  env_.emplace("VORMEX_STATE", statePath());
  const std::string frozen = "VORMEX_CLOCK=frozen ";
  ASSERT_EQ(run(frozen + vormexctl("reset")).status, 0);
  EXPECT_TRUE(stateDoc().contains("heldClock"));
  Ran first = run(frozen + vormexctl("status"));
  ASSERT_EQ(first.status, 0) << first.out;
  ASSERT_NE(first.out.find("redundancy check"), std::string::npos) << first.out;
  // Longer than a second, because the status shows the clock in whole seconds; a clock that still
  // ran would show a different one.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // Another process, with the variable or without: the same instant.
  for (const std::string& clock : {frozen, std::string("VORMEX_CLOCK= ")}) {
    Ran again = run(clock + vormexctl("status"));
    // The first line carries the file's generation and is left out, so the comparison concerns the
    // machine alone.
    EXPECT_EQ(afterFirstLine(again.out), afterFirstLine(first.out)) << clock;
  }
  ASSERT_EQ(run(vormexctl("advance 30")).status, 0);
  // Read after the advance, yet 30000 is still added below: heldClock keeps the instant of the
  // reset, and the advance is kept apart from it.
  const std::int64_t held = stateDoc()["heldClock"].get<std::int64_t>();
  Ran moved = run(frozen + vormexctl("status"));
  // Milliseconds become whole seconds by dropping the rest, so a held 1750000000999 would show as
  // 1750000030.
  std::time_t later = static_cast<std::time_t>((held + 30000) / 1000);
  char when[64];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&later));
  EXPECT_EQ(clockLine(moved.out),
            "clock        " + std::string(when) + " (held in the state file, VORMEX_CLOCK=frozen; advanced +30 s)")
      << moved.out;
  // The 30 seconds must also have moved the operations' progress or the clock line, or the status
  // would have stayed the same.
  EXPECT_NE(afterFirstLine(moved.out), afterFirstLine(first.out));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(afterFirstLine(run(vormexctl("status")).out), afterFirstLine(moved.out));

  // Speed 0: the clock moves, the operations stand.
  ASSERT_EQ(run(vormexctl("speed 0")).status, 0);
  // Taken after the speed was set to 0, so that the later comparison starts from the progress at
  // which the operations stopped.
  Ran held0 = run(vormexctl("status"));
  ASSERT_EQ(run(vormexctl("advance 600")).status, 0);
  Ran after = run(vormexctl("status"));
  EXPECT_NE(clockLine(after.out), clockLine(held0.out));
  // Compares from the word "operation" to the end, which leaves out the clock line that is
  // expected to differ.
  EXPECT_EQ(after.out.substr(after.out.find("operation")), held0.out.substr(held0.out.find("operation")));

  // Run without VORMEX_CLOCK, so the file is made anew without a held instant and the clock
  // follows the wall clock again.
  ASSERT_EQ(run(vormexctl("reset")).status, 0);
  EXPECT_FALSE(stateDoc().contains("heldClock"));
  EXPECT_NE(clockLine(run(vormexctl("status")).out).find("(+0 s from the wall clock)"), std::string::npos);
}

// A machine description given while the state file holds a machine made
// from another one is not used, and says so naming the way to start anew;
// the same description (under any path), or none, says nothing.
TEST_F(StateFileTest, ADescriptionTheFileDoesNotHoldIsNamedAsUnused) {
  const std::string a = dir_.file("a.json"), copy = dir_.file("copy-of-a.json"), b = dir_.file("b.json");
  writeFile(a, R"({"controllers": [{"serialNumber": "FROM-A"}]})");
  // The same bytes under another path: what counts is the content of the description, not its
  // name.
  writeFile(copy, readFile(a));
  writeFile(b, R"({"controllers": [{"serialNumber": "FROM-B"}]})");
  useState();
  {
    ScopedEnv machine("VORMEX_MACHINE", a);
    restartProcess();
    ASSERT_EQ(openSession(), 0);
  }
  const std::string unused = "vormex: VORMEX_MACHINE=" + b + " is not used: the state file " + statePath() +
                             " holds a machine made from another description, and goes on with it. 'vormexctl "
                             "reset' makes the state file anew from " + b;
  struct Case {
    // No value leaves VORMEX_MACHINE unset for that case.
    std::optional<std::string> machine;
    std::string says;
  } cases[] = {{a, ""}, {copy, ""}, {std::nullopt, ""}, {b, unused}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine.value_or("no description"));
    ScopedEnv machine("VORMEX_MACHINE", c.machine);
    restartProcess();
    testing::internal::CaptureStderr();
    ASSERT_EQ(openSession(), 0);
    std::string said = testing::internal::GetCapturedStderr();
    // Compares only the beginning, since the message may go on after the path. For an empty
    // expectation this holds trivially, which is why the check below asks for complete silence.
    EXPECT_EQ(said.substr(0, c.says.size()), c.says);
    if (c.says.empty()) {
      EXPECT_EQ(said, "");
    }
    // In all four cases, also with b given, the machine made from a remains in use.
    EXPECT_EQ(lib().machine.controllers.at(0).serialNumber, "FROM-A");
  }
  // Made anew from b, the file holds b's machine and says nothing more.
  Ran reset = run("VORMEX_MACHINE=" + b + " " + vormexctl("reset") + " 2>&1");
  ASSERT_EQ(reset.status, 0) << reset.out;
  ScopedEnv machine("VORMEX_MACHINE", b);
  restartProcess();
  testing::internal::CaptureStderr();
  ASSERT_EQ(openSession(), 0);
  // The file now holds the machine made from b, so giving b is no longer a mismatch and brings no
  // message.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(lib().machine.controllers.at(0).serialNumber, "FROM-B");
}

namespace {

// A machine of `n` controllers: the built-in machine's three over and
// over, each with its running operations.
std::string machineOf(std::size_t n) {
  json doc = json::parse(kVormexSampleMachine);
  json controllers = json::array();
  for (std::size_t i = 0; i < n; ++i) {
    // The index wraps around, so the fifth controller, i = 4, is a copy of the second one with the
    // serial number SN4.
    json c = doc["controllers"][i % 3];
    c["serialNumber"] = "SN" + std::to_string(i);
    controllers.push_back(c);
  }
  doc["controllers"] = controllers;
  return doc.dump();
}

}  // namespace

// With a state file, queries write nothing and make no machine text while
// only their operations' progress moves, whatever the machine's size; the
// progress is saved once a second of the machine's clock has passed, and a
// change is written once.
TEST_F(StateFileTest, AQueryCostsTheSameWhateverTheSizeOfTheMachine) {
  constexpr std::int64_t kT0 = 1750000000000;
  constexpr int kQueries = 20;
  for (std::size_t n : {3, 30, 600}) {
    SCOPED_TRACE(std::to_string(n) + " controllers");
    const std::string description = dir_.file("machine" + std::to_string(n) + ".json");
    writeFile(description, machineOf(n));
    ScopedEnv machine("VORMEX_MACHINE", description);
    // Each size has a state file of its own; a shared one would keep the first machine and ignore
    // the later descriptions.
    ScopedEnv state("VORMEX_STATE", dir_.file("state" + std::to_string(n) + ".json"));
    restartProcess();
    // Set before the session opens, so that the making of the file, with its write, happens at kT0
    // and falls before the first count.
    vx_test_set_clock(kT0);
    ASSERT_EQ(openSession(), 0);
    const vx::StateFile::Counts start = lib().state.counts();
    for (int k = 1; k <= kQueries; ++k) {
      // Steps of 10 ms end at kT0 + 200, well within the second after which progress is saved.
      vx_test_set_clock(kT0 + 10 * k);
      std::uint32_t count = 0;
      ASSERT_EQ(i2_getNumberOfHBA(&count), 0);
      ASSERT_EQ(count, n);
      alpe(0);
    }
    const vx::StateFile::Counts queried = lib().state.counts();
    // Each round makes two queries, so the totals are divided by 40.
    std::printf("[ figures  ] %zu controllers: %.1f state file writes and %.0f bytes of machine text per query\n", n,
                static_cast<double>(queried.writes - start.writes) / (2 * kQueries),
                static_cast<double>(queried.bytesSerialised - start.bytesSerialised) / (2 * kQueries));
    EXPECT_EQ(queried.writes, start.writes);
    // Checked beside the writes, because making the text without writing it would still cost more
    // for a larger machine.
    EXPECT_EQ(queried.bytesSerialised, start.bytesSerialised);

    // 1500 ms after the file was made, so one query is now due to save the progress.
    vx_test_set_clock(kT0 + 1500);
    alpe(0);
    const vx::StateFile::Counts saved = lib().state.counts();
    EXPECT_EQ(saved.writes, queried.writes + 1);
    EXPECT_GT(saved.bytesSerialised, queried.bytesSerialised);
    ASSERT_EQ(setAlpe(1, 7), 0);
    // One write for the change itself; the progress was saved just before at the same clock time
    // and needs no second write.
    EXPECT_EQ(lib().state.counts().writes, saved.writes + 1);
  }
}

namespace {

std::uint32_t modeOf(const std::string& path) {
  struct stat st {};
  // lstat looks at the name itself and does not follow a link. The mask keeps the set-ID and
  // sticky bits, so 06755 is not taken for 0755, and 0xFFFF for a failure equals no masked mode.
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
}

// The process's umask for a scope.
class ScopedUmask {
 public:
  // umask returns the former mask as it sets the new one, so nothing needs to be read beforehand.
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

}  // namespace

// The state, lock and temporary files are the user's alone whatever the
// umask, and a file of the user's made wider (an older library made them
// 0644) is made private again; VORMEX_STATE_SHARE=group gives the group
// read and write too. Never a set-ID bit.
TEST_F(StateFileTest, FilesAreMadePrivateWhateverTheUmask) {
  // A mask of 0 takes nothing away, so the modes found below are those that the library asked for
  // itself.
  ScopedUmask open(0);
  useState();
  ASSERT_EQ(openSession(), 0);
  EXPECT_EQ(modeOf(statePath()), 0600u);
  EXPECT_EQ(modeOf(statePath() + ".lock"), 0600u);
  ::chmod(statePath().c_str(), 06755);
  ::chmod((statePath() + ".lock").c_str(), 0644);
  restartProcess();
  ASSERT_EQ(openSession(), 0);
  ASSERT_EQ(setAlpe(2, 2), 0);
  // The set-ID bits and the rights of others put on by hand above must both be gone after a
  // session and one change.
  EXPECT_EQ(modeOf(statePath()), 0600u);
  EXPECT_EQ(modeOf(statePath() + ".lock"), 0600u);
  ScopedEnv group("VORMEX_STATE_SHARE", "group");
  restartProcess();
  ASSERT_EQ(openSession(), 0);
  ASSERT_EQ(setAlpe(2, 3), 0);
  // The files exist with 0600 from the step before, so sharing must widen files already made as
  // well as new ones.
  EXPECT_EQ(modeOf(statePath()), 0660u);
  EXPECT_EQ(modeOf(statePath() + ".lock"), 0660u);
}

// Files planted where the state and lock files go, by another user in a
// folder everyone may write or as links and pipes: each is refused with
// its reason, and nothing is written to it or through it.
TEST_F(StateFileTest, PlantedFilesAreRefusedAndNothingIsWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant files as another user";
  namespace fs = std::filesystem;
  const std::string shared = dir_.file("shared");
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  ::chmod(dir_.path().c_str(), 0711);
  const std::string path = shared + "/machine.json", lock = path + ".lock";
  const std::string victim = dir_.file("victim");
  // A whole state file, as this library writes it.
  useState();
  ASSERT_EQ(openSession(), 0);
  // Planted files use this real content, so that they are refused for their owner or kind and not
  // because they fail to parse.
  const std::string state = readFile(statePath());
  // Gives 0 when the file was planted. The mode is set by chmod after writing, because the umask
  // would take bits away from the mode given at creation.
  auto plantAsNobody = [&](const std::string& file, const std::string& text, mode_t mode) {
    return asAnotherUser([&] {
      std::FILE* f = std::fopen(file.c_str(), "wb");
      if (f == nullptr) return 1;
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
      return ::chmod(file.c_str(), mode) == 0 ? 0 : 2;
    });
  };
  struct Case {
    // The plants run in the loop below, one per case, and not when the table is built; they refer
    // to the paths above, which outlive the table.
    const char* name;
    std::function<bool()> plant;
    bool sessionOpens;    // the state file is read; the change is refused
    std::string says;
    std::string watched;  // the file that must stay as it was
  } cases[] = {
      {"state file of another user, mode 6777", [&] { return plantAsNobody(path, state, 06777) == 0; }, true,
       "state file " + path + ": it belongs to uid 65534, not to this user (uid 0) nor to root: refused, nothing "
       "was written; remove it to go on; the change was not made",
       path},
      {"lock file of another user", [&] { return plantAsNobody(lock, std::string(8, '\0'), 0644) == 0; }, false,
       "state file " + path + ": the lock file " + lock + " belongs to uid 65534, not to this user (uid 0) nor to "
       "root: refused, nothing was written; remove it to go on",
       lock},
      {"hard link at the lock file",
       [&] {
         writeFile(victim, "precious bytes of another file");
         // The second name raises the link count to 2, by which the file is recognised: written
         // through either name, the victim's content would change.
         return ::link(victim.c_str(), lock.c_str()) == 0;
       },
       false, "the lock file " + lock + " has 2 names (hard links): refused", victim},
      {"hard link as the state file",
       [&] {
         writeFile(victim, state);
         return ::link(victim.c_str(), path.c_str()) == 0;
       },
       true, "state file " + path + ": it has 2 names (hard links): refused, nothing was written", victim},
      {"pipe as the lock file", [&] { return ::mkfifo(lock.c_str(), 0600) == 0; }, false,
       "the lock file " + lock + " is not a regular file: refused", lock},
      {"pipe as the state file", [&] { return ::mkfifo(path.c_str(), 0600) == 0; }, false,
       "state file " + path + ": cannot read it: it is not a regular file", path},
      {"symbolic link as the state file",
       [&] {
         writeFile(victim, state);
         return ::symlink(victim.c_str(), path.c_str()) == 0;
       },
       false, "state file " + path + ": cannot read it: it is a symbolic link", victim},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : fs::directory_iterator(shared)) fs::remove(e.path());
    // The victim is removed as well, so that each case starts without files or link counts from
    // the one before.
    fs::remove(victim);
    ASSERT_TRUE(c.plant());
    // Taken after planting and before the library runs, as the state to compare with. lstat does
    // not open the file, so it works for a pipe too.
    struct stat before {};
    ASSERT_EQ(::lstat(c.watched.c_str(), &before), 0);
    const bool pipe = S_ISFIFO(before.st_mode);
    // Reading a pipe that has no writer would block, so its content is not looked at.
    const std::string content = pipe ? "" : readFile(c.watched);
    env_.emplace("VORMEX_STATE", path);
    restartProcess();
    testing::internal::CaptureStderr();
    i2_status opened = openSession();
    // If the session did not open, its status stands in for that of the change, and the same check
    // below covers both kinds of case.
    i2_status changed = opened == 0 ? setAlpe(1, 11) : opened;
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened, c.sessionOpens ? 0 : vx::status::kStateFile);
    EXPECT_EQ(changed, vx::status::kStateFile);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    struct stat after {};
    ASSERT_EQ(::lstat(c.watched.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    // The same inode shows that the file was not replaced by another of the same name, which a
    // comparison of the content alone would miss.
    EXPECT_EQ(after.st_ino, before.st_ino);
    if (!pipe) {
      EXPECT_EQ(readFile(c.watched), content);
    }
    EXPECT_FALSE(fs::exists(path + ".tmp"));
  }
}

// vormexctl makes the user's state folder private, whatever the umask (and
// the group's with VORMEX_STATE_SHARE=group), as raidctl's launcher does.
TEST_F(StateFileTest, VormexctlMakesTheStateFolderPrivate) {
  for (bool group : {false, true}) {
    SCOPED_TRACE(group ? "shared with the group" : "private");
    const std::string home = dir_.file(group ? "group" : "private");
    // The mask 022 would give a folder of mode 0755 by default. VORMEX_STATE is unset so that the
    // path is derived from XDG_STATE_HOME, and the settings after the semicolon hold for vormexctl
    // alone.
    Ran r = run(std::string("umask 022; unset VORMEX_STATE; ") + (group ? "VORMEX_STATE_SHARE=group " : "") +
                "XDG_STATE_HOME=" + home + " " + vormexctl("status") + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    // A folder needs the execute bit to be entered, hence 0700 beside 0600 and 0770 beside 0660.
    const std::uint32_t folder = group ? 0770 : 0700, file = group ? 0660 : 0600;
    // The home folder did not exist either, so it is made on the way and has to be as private as
    // the folder inside it.
    EXPECT_EQ(modeOf(home), folder);
    EXPECT_EQ(modeOf(home + "/vormex"), folder);
    EXPECT_EQ(modeOf(home + "/vormex/machine.json"), file);
    EXPECT_EQ(modeOf(home + "/vormex/machine.json.lock"), file);
  }
}
