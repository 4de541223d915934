// Forwarding to a second copy of the library and the capture it writes;
// the import of captures, hostile ones included; and their redaction.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "raidlib/vormex.h"
#include "vormex/forward.h"
#include "vormex/machine_json.h"
#include "vormex/machine_writer.h"
#include "vormex/replay/replay.h"
#include "vx_fixture.h"

namespace {

using nlohmann::json;
using vt::ScopedEnv;
using vt::TempDir;

// Calls a function of a loaded library with arguments made from its own
// signature: every pointer a zeroed 64 KiB buffer, every integer 200 (a port number is a byte).
struct Arguments {
  std::vector<std::uint8_t> buffers[8];
  template <class T>
  T at(std::size_t i) {
    if constexpr (std::is_pointer_v<T>) {
      buffers[i].assign(65536, 0);
      return reinterpret_cast<T>(buffers[i].data());
    } else {
      return static_cast<T>(200);
    }
  }
};

template <class F>
struct Generic;
template <class... P>
struct Generic<i2_status(VORMEX_CALL*)(P...)> {
  static constexpr std::size_t kPointers = (std::size_t{0} + ... + (std::is_pointer_v<P> ? 1 : 0));
  static constexpr std::size_t kScalars = sizeof...(P) - kPointers;
  static i2_status call(void* f) {
    Arguments a;
    return with(f, a, std::index_sequence_for<P...>{});
  }
  template <std::size_t... I>
  static i2_status with(void* f, Arguments& a, std::index_sequence<I...>) {
    return reinterpret_cast<i2_status(VORMEX_CALL*)(P...)>(f)(a.template at<P>(I)...);
  }
};

struct Function {
  const char* name;
  i2_status (*call)(void*);
  std::size_t pointers;
  std::size_t scalars;
};
const Function kFunctions[] = {
#define VX_FUNCTION(name)                                                                                \
  {#name, &Generic<decltype(&::name)>::call, Generic<decltype(&::name)>::kPointers,                     \
   Generic<decltype(&::name)>::kScalars},
#include "vormex/functions.def"
#undef VX_FUNCTION
};

void copyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  ASSERT_TRUE(out.good()) << to;
}

std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// A library that forwards to a second copy standing in for the maker's;
// both are fresh copies of the shared library, so that each reads the
// environment anew.
class Forwarded : public ::testing::Test {
 protected:
  void SetUp() override {
    // This process's own copy of the library decides before the variables
    // are set: it does not forward.
    ASSERT_FALSE(vx::forward::forwarding().active);
    static std::atomic<int> made{0};
    int n = made.fetch_add(1);
    maker_ = dir_.file("maker" + std::to_string(n) + ".so");
    forwarder_ = dir_.file("forwarder" + std::to_string(n) + ".so");
    copyFile(VX_LIBRARY, maker_);
    copyFile(VX_LIBRARY, forwarder_);
    capture_ = dir_.file("capture.jsonl");
    forward_.emplace("VORMEX_FORWARD", maker_);
    captureEnv_.emplace("VORMEX_CAPTURE", capture_);
  }
  void* load(const std::string& path) {
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(h, nullptr) << dlerror();
    return h;
  }
  template <class F>
  F function(void* library, const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
  }

  TempDir dir_;
  std::string maker_, forwarder_, capture_;
  std::optional<ScopedEnv> forward_, captureEnv_;
};

TEST_F(Forwarded, EveryFunctionGoesToTheMakersLibraryAndIsCapturedWithItsBuffers) {
  void* f = load(forwarder_);
  for (const Function& fn : kFunctions) fn.call(dlsym(f, fn.name));
  std::vector<std::string> lines = linesOf(capture_);
  ASSERT_EQ(lines.size(), std::size(kFunctions) + 1);
  EXPECT_EQ(json::parse(lines[0])["capture"], 1);
  for (std::size_t i = 0; i < std::size(kFunctions); ++i) {
    const Function& fn = kFunctions[i];
    json line = json::parse(lines[i + 1]);
    SCOPED_TRACE(fn.name);
    EXPECT_EQ(line["function"], fn.name);
    EXPECT_EQ(line["args"].size(), fn.scalars);
    EXPECT_EQ(line["in"].size(), fn.pointers);
    for (const auto& [name, value] : line["args"].items()) EXPECT_EQ(value, 200) << name;
    EXPECT_TRUE(line["status"].is_number_integer());
    EXPECT_TRUE(line["time"].is_number_unsigned());
  }
  // The sizes a record takes: fixed by its layout, or its size argument.
  auto in = [&](const char* fn, const char* buffer) {
    for (const std::string& l : lines) {
      json j = json::parse(l);
      if (j.value("function", "") == fn) return j["in"][buffer].get<std::string>().size() / 2;
    }
    return std::size_t{0};
  };
  EXPECT_EQ(in("i2_initialize", "initBlock"), 256u);
  EXPECT_EQ(in("i2_getControllerInfo", "query"), 10u);
  EXPECT_EQ(in("i2_getControllerInfo", "record"), 200u);
  EXPECT_EQ(in("i2_getEnclosureInfo", "target"), 4u);
  EXPECT_EQ(in("i2_getHBAEvents", "pair"), 8u);
  EXPECT_EQ(in("i2_addHBAArray", "request"), 0x870u);
  EXPECT_EQ(in("i2_startHBARebuildExtent", "entries"), 16u * 16u);  // at most 16 entries of 16 bytes
  EXPECT_EQ(in("i2_getDataTransferSpeed", "model"), 0u);           // a text up to its end
}

TEST_F(Forwarded, AnswersAreTheMakersAndTheCaptureHoldsThem) {
  void* f = load(forwarder_);
  auto init = function<i2_status (*)(void*)>(f, "i2_initialize");
  auto count = function<i2_status (*)(uint32_t*)>(f, "i2_getNumberOfHBA");
  auto info = function<i2_status (*)(uint16_t, uint16_t, uint32_t, void*, void*, uint32_t)>(f, "i2_getControllerInfo");
  std::uint8_t block[256] = {};
  block[8] = 0x01, block[9] = 0x00, block[10] = 0xBA, block[11] = 0xBA, block[16] = 30;
  ASSERT_EQ(init(block), 0);
  std::uint32_t n = 0;
  ASSERT_EQ(count(&n), 0);
  EXPECT_EQ(n, 3u);  // the built-in machine
  std::uint8_t query[10] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  std::vector<std::uint8_t> record(0x1B0);
  ASSERT_EQ(info(0, 0, 0, query, record.data(), 0x1B0), 0);
  EXPECT_EQ(info(7, 0, 0, query, record.data(), 0x1B0), 0x2004);  // no such controller

  std::vector<std::string> lines = linesOf(capture_);
  ASSERT_EQ(lines.size(), 5u);
  json answered = json::parse(lines[3]);
  EXPECT_EQ(answered["function"], "i2_getControllerInfo");
  EXPECT_EQ(answered["out"]["record"], vx::replay::toHex(record));
  EXPECT_EQ(json::parse(lines[2])["out"]["count"], "03000000");
  EXPECT_EQ(json::parse(lines[4])["status"], 0x2004);
  EXPECT_EQ(json::parse(lines[4])["args"]["ctrl"], 7);
}

TEST_F(Forwarded, WithoutACaptureFileNothingIsWritten) {
  captureEnv_.reset();
  ScopedEnv none("VORMEX_CAPTURE", std::nullopt);
  void* f = load(forwarder_);
  std::uint32_t n = 0;
  EXPECT_EQ(function<i2_status (*)(uint32_t*)>(f, "i2_getNumberOfHBA")(&n), 0x2001);  // the maker's answer
  EXPECT_FALSE(std::ifstream(capture_).good());
}

TEST_F(Forwarded, AMissingLibraryFailsEveryCallWithItsOwnStatus) {
  forward_.emplace("VORMEX_FORWARD", dir_.file("absent.so"));
  void* f = load(forwarder_);
  std::uint32_t n = 0;
  EXPECT_EQ(function<i2_status (*)(uint32_t*)>(f, "i2_getNumberOfHBA")(&n), 0x2010);
}

// VORMEX_FORWARD naming this very library is refused: every call fails,
// said once, and nothing is captured; calls are never quietly simulated.
TEST_F(Forwarded, ForwardingToItselfIsRefused) {
  forward_.emplace("VORMEX_FORWARD", forwarder_);
  void* f = load(forwarder_);
  testing::internal::CaptureStderr();
  std::uint32_t n = 0;
  EXPECT_EQ(function<i2_status (*)(uint32_t*)>(f, "i2_getNumberOfHBA")(&n), 0x2010);
  EXPECT_EQ(function<i2_status (*)(uint32_t*)>(f, "i2_getNumberOfHBA")(&n), 0x2010);
  std::string said = testing::internal::GetCapturedStderr();
  const std::string refusal = "vormex: VORMEX_FORWARD: " + forwarder_ + " is this very library";
  EXPECT_NE(said.find(refusal), std::string::npos) << said;
  EXPECT_EQ(said.find(refusal, said.find(refusal) + 1), std::string::npos) << "said once: " << said;
  EXPECT_EQ(function<int32_t (*)()>(f, "vx_control_simulating")(), 0);
  EXPECT_FALSE(std::ifstream(capture_).good());
}

// A capture file where another user could have put one: made private
// whatever the umask, appended to only when it is this user's own private
// regular file with one name; anything else is refused with its reason,
// nothing is written to it, and calls are forwarded uncaptured.
TEST_F(Forwarded, ACaptureFileIsPrivateOrRefused) {
  const std::string victim = dir_.file("victim");
  const char* const old = "{\"capture\":1,\"pid\":1,\"time\":1}\n";
  auto plantFile = [&](const std::string& text, mode_t mode) {
    vt::writeFile(capture_, text);
    return ::chmod(capture_.c_str(), mode) == 0;
  };
  struct Case {
    const char* name;
    std::function<bool()> plant;
    std::string says;     // empty: captured
    std::string watched;  // the file that must stay as it was
  } cases[] = {
      {"no file yet", [] { return true; }, "", ""},
      {"this user's private file", [&] { return plantFile(old, 0600); }, "", ""},
      {"a symbolic link",
       [&] {
         vt::writeFile(victim, "precious");
         return ::symlink(victim.c_str(), capture_.c_str()) == 0;
       },
       "is a symbolic link", victim},
      {"readable by others", [&] { return plantFile(old, 0644); },
       "may be read or written by others (mode 0644; 0600 keeps it private)", capture_},
      {"writable by all", [&] { return plantFile(old, 0666); }, "may be read or written by others (mode 0666",
       capture_},
      {"a hard link",
       [&] {
         vt::writeFile(victim, "precious");
         ::chmod(victim.c_str(), 0600);
         return ::link(victim.c_str(), capture_.c_str()) == 0;
       },
       "has 2 names (hard links)", victim},
      {"a pipe", [&] { return ::mkfifo(capture_.c_str(), 0600) == 0; }, "is not a regular file", capture_},
      {"another user's file",
       [&] { return plantFile(old, 0600) && ::geteuid() == 0 && ::chown(capture_.c_str(), 65534, 65534) == 0; },
       "belongs to uid 65534, not to this user (uid 0)", capture_},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(capture_.c_str());
    std::remove(victim.c_str());
    if (!c.plant()) {
      EXPECT_NE(::geteuid(), 0u) << "could not plant";
      continue;  // another user's file needs root
    }
    struct stat before {};
    const bool watching = !c.watched.empty();
    if (watching) {
      ASSERT_EQ(::lstat(c.watched.c_str(), &before), 0);
    }
    const bool pipe = watching && S_ISFIFO(before.st_mode);
    const std::string content = watching && !pipe ? vt::readFile(c.watched) : "";
    const std::string copy = dir_.file("case" + std::to_string(n++) + ".so");
    copyFile(VX_LIBRARY, copy);
    const mode_t mask = ::umask(0);
    void* f = load(copy);
    testing::internal::CaptureStderr();
    std::uint32_t count = 0;
    EXPECT_EQ(function<i2_status (*)(uint32_t*)>(f, "i2_getNumberOfHBA")(&count), 0x2001);  // the maker's answer
    std::string said = testing::internal::GetCapturedStderr();
    ::umask(mask);
    if (c.says.empty()) {
      EXPECT_EQ(said, "");
      struct stat st {};
      ASSERT_EQ(::lstat(capture_.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0600u);
      std::vector<std::string> lines = linesOf(capture_);
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(json::parse(lines.back())["function"], "i2_getNumberOfHBA");
      if (std::string(c.name) != "no file yet") {
        EXPECT_EQ(lines.front() + "\n", old);
      }
      continue;
    }
    EXPECT_NE(said.find("vormex: VORMEX_CAPTURE: " + capture_ + " is refused: it " + c.says), std::string::npos)
        << said;
    struct stat after {};
    ASSERT_EQ(::lstat(c.watched.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_ino, before.st_ino);
    if (!pipe) {
      EXPECT_EQ(vt::readFile(c.watched), content);
    }
  }
}

// Threads of one process and processes of their own append whole lines.
TEST_F(Forwarded, ConcurrentWritersNeverMixTheirLines) {
  constexpr int kThreads = 6, kProcesses = 3, kCalls = 40;
  using Events = i2_status (*)(uint16_t, uint16_t, uint32_t, uint32_t*, void*, uint32_t);
  auto hammer = [](void* library) {
    auto events = reinterpret_cast<Events>(dlsym(library, "i2_getHBAEvents"));
    std::vector<std::uint8_t> buffer(0x5188);
    std::uint32_t pair[2] = {0xFFFFFFFFu, 0};
    for (int i = 0; i < kCalls; ++i) events(0, 0, 0, pair, buffer.data(), 0x5188);
  };
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    std::string own = dir_.file("process" + std::to_string(p) + ".so");
    copyFile(VX_LIBRARY, own);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A process of its own opens the capture itself.
      void* h = dlopen(own.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (h != nullptr) hammer(h);
      _exit(h != nullptr ? 0 : 1);
    }
    children.push_back(pid);
  }
  void* f = load(forwarder_);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&] { hammer(f); });
  for (auto& t : threads) t.join();
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::size_t calls = 0, headers = 0;
  for (const std::string& l : linesOf(capture_)) {
    json j = json::parse(l, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << l.substr(0, 80);
    if (j.contains("capture")) {
      ++headers;
      continue;
    }
    ++calls;
    EXPECT_EQ(j["in"]["buffer"].get<std::string>().size(), 2u * 0x5188);
  }
  EXPECT_EQ(headers, 1u + kProcesses);
  EXPECT_EQ(calls, std::size_t{kThreads + kProcesses} * kCalls);
}

// --- import ------------------------------------------------------------------

std::string hex(const std::vector<std::uint8_t>& b) { return vx::replay::toHex(b); }

// A call line in the order the library writes its keys.
std::string call(const char* fn, json args, json in, json out, int status = 0) {
  nlohmann::ordered_json line;
  line["function"] = fn;
  line["args"] = args;
  line["in"] = in;
  line["out"] = out;
  line["status"] = status;
  return line.dump() + "\n";
}

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v), b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void putText(std::vector<std::uint8_t>& b, std::size_t at, const std::string& s) {
  std::memcpy(b.data() + at, s.data(), s.size());
}

std::string count(std::uint32_t n) {
  std::vector<std::uint8_t> c(4);
  put32(c, 0, n);
  return call("i2_getNumberOfHBA", json::object(), {{"count", hex(c)}}, {{"count", hex(c)}});
}

std::string controllerInfo(std::uint16_t ctrl, const std::vector<std::uint8_t>& record) {
  std::vector<std::uint8_t> query(10);
  return call("i2_getControllerInfo", {{"ctrl", ctrl}, {"z16", 0}, {"z32", 0}, {"size", record.size()}},
              {{"query", hex(query)}}, {{"query", hex(query)}, {"record", hex(record)}});
}

// A single-drive answer about physical drive `number`.
std::string physicalDrive(std::uint16_t number, std::vector<std::uint8_t> record) {
  std::vector<std::uint8_t> target(10);
  put32(target, 0, number), put32(target, 4, 1), put16(target, 8, 0xFF);
  put16(record, 0x44, number);
  return call("i2_getPhyDrvInfo", {{"ctrl", 0}, {"z16", 0}, {"z32", 0}, {"size", record.size()}},
              {{"target", hex(target)}}, {{"record", hex(record)}});
}

vx::replay::Import importText(const std::string& text) {
  std::istringstream in(text);
  return vx::replay::importCapture(in);
}

bool noted(const vx::replay::Import& r, const std::string& fragment) {
  for (const std::string& n : r.notes)
    if (n.find(fragment) != std::string::npos) return true;
  return false;
}

TEST(CaptureImport, HostileLinesAndRecordsAreRefusedOrBoundedWithAReason) {
  std::vector<std::uint8_t> info(0x1B0);
  std::fill(info.begin() + 0x88, info.begin() + 0x12C, 'A');  // a serial number without its end
  std::vector<std::uint8_t> drive(0x2D8);
  info[0x17A] = 4;
  drive[0xD7] = 200;  // extents claimed beyond the sixteen the record holds
  putText(drive, 0x80, "Disk\xff\xfe");  // a model that is not UTF-8
  std::vector<std::uint8_t> list(64 + 2 * 664);
  put32(list, 0x24, 64 + 90 * 664);  // 90 entries claimed, 2 fit
  std::vector<std::uint8_t> listTarget(10);
  put32(listTarget, 4, 256), put16(listTarget, 8, 0xFF);
  std::vector<std::uint8_t> pair(8), events(64 + 2 * 0x198);
  put32(pair, 0, 0xFFFFFFFFu), put32(pair, 4, 1000);
  std::vector<std::uint8_t> logical(0x108), ldTarget(8);
  put32(ldTarget, 4, 1), put16(logical, 0x66, 100);  // members beyond the 28 the record holds
  std::vector<std::uint8_t> battery(0x70), encTarget(4);

  struct Case {
    std::string line;
    std::string reason;
  } cases[] = {
      {"this is no JSON\n", "not a JSON object"},
      {R"({"function":"i2_getNumberOfHBA","status":0,"out":{"count":"0g"}})"
       "\n",
       "out.count is not hex"},
      {R"({"function":"i2_formatEverything","status":0})"
       "\n",
       "unknown function"},
      {R"({"function":"i2_getNumberOfHBA"})"
       "\n",
       "no 32-bit \"status\""},
      {count(4000000000u), "controllers claimed; an import takes 256"},
      {controllerInfo(0, info), "the serial number fills its field without an end; cut to 163 bytes"},
      {controllerInfo(1, std::vector<std::uint8_t>(16)), "record of 16 bytes is shorter than its 432"},
      {physicalDrive(3, drive), "drive 3 claims 200 extents; the record holds 16"},
      {physicalDrive(4, drive), "a drive's model is not UTF-8"},
      {call("i2_getPhyDrvInfo", {{"ctrl", 0}, {"size", list.size()}}, {{"target", hex(listTarget)}},
            {{"record", hex(list)}}),
       "90 entries claimed, 2 read"},
      {call("i2_getHBAEvents", {{"ctrl", 0}, {"size", events.size()}}, {{"pair", hex(pair)}},
            {{"pair", hex(pair)}, {"buffer", hex(events)}}),
       "1000 events claimed, 2 fit in the buffer"},
      {call("i2_getLogDrvInfo", {{"ctrl", 0}, {"size", logical.size()}}, {{"target", hex(ldTarget)}},
            {{"record", hex(logical)}}),
       "logical drive 0 claims 100 members; the record holds 28"},
      {call("i2_getBatteryInfo", {{"ctrl", 0}, {"size", 0x70}}, {{"target", hex(encTarget)}},
            {{"record", hex(battery)}}, 0x4711),
       "i2_getBatteryInfo failed with status 18193 on controller 0: kept as a failure"},
      // A writer killed in the middle of its line: the next line is glued on.
      {R"({"function":"i2_getControllerInfo","status":0,"in":{"query":"00)" + count(2),
       "torn line; what follows it is read"},
  };
  std::string capture = count(2);
  for (const Case& c : cases) capture += c.line;
  capture += count(2);
  vx::replay::Import r = importText(capture);
  for (const Case& c : cases) EXPECT_TRUE(noted(r, c.reason)) << c.reason;

  ASSERT_TRUE(r.complete);
  ASSERT_EQ(r.machine.controllers.size(), 2u);
  vx::Controller& c = r.machine.controllers[0];
  EXPECT_EQ(c.serialNumber, std::string(163, 'A'));
  EXPECT_EQ(c.portCount, 4);
  EXPECT_EQ(c.physicalDrive(3)->extents.size(), 16u);
  EXPECT_EQ(c.physicalDrive(4)->model, "Disk??");
  EXPECT_EQ(c.events.size(), 2u);
  EXPECT_EQ(c.logicalDrives.at(0).members.size(), 28u);
  ASSERT_EQ(r.failures.size(), 1u);
  EXPECT_EQ(r.failures[0].status, 0x4711);
  // What was built is a machine description the library reads.
  std::vector<vx::FailRule> read;
  std::string error;
  EXPECT_TRUE(vx::parseMachine(json::parse(vx::writeMachine(r.machine, r.failures).dump()), read, error)) << error;
  EXPECT_EQ(read.size(), 1u);
}

TEST(CaptureImport, ACaptureWithoutAControllerCountIsIncomplete) {
  std::vector<std::uint8_t> info(0x1B0);
  EXPECT_FALSE(importText(controllerInfo(0, info)).complete);
  EXPECT_FALSE(importText("").complete);
}

TEST(CaptureImport, ALaterAnswerReplacesAnEarlierOneAndACompleteListDropsTheUnlisted) {
  std::vector<std::uint8_t> drive(0x2D8);
  putText(drive, 0x96, "OLD");
  std::string capture = count(1) + physicalDrive(5, drive) + physicalDrive(6, drive);
  putText(drive, 0x96, "NEW");
  capture += physicalDrive(5, drive);
  std::vector<std::uint8_t> list(64 + 664), target(10);
  put32(target, 4, 256), put16(target, 8, 0xFF), put32(list, 0x24, 64 + 664), put16(list, 0x44, 5);
  putText(list, 0x96, "NEW");
  vx::replay::Import before = importText(capture);
  ASSERT_EQ(before.machine.controllers.at(0).physicalDrives.size(), 2u);
  EXPECT_EQ(before.machine.controllers[0].physicalDrive(5)->serialNumber, "NEW");
  capture += call("i2_getPhyDrvInfo", {{"ctrl", 0}, {"size", list.size()}}, {{"target", hex(target)}},
                  {{"record", hex(list)}});
  vx::replay::Import after = importText(capture);
  ASSERT_EQ(after.machine.controllers.at(0).physicalDrives.size(), 1u);
  EXPECT_EQ(after.machine.controllers[0].physicalDrives[0].number, 5);
}

// --- redaction ---------------------------------------------------------------

TEST(CaptureRedact, TheSameSerialOrNameAlwaysGetsTheSameStandIn) {
  std::vector<std::uint8_t> a(0x1B0), b(0x1B0), drive(0x2D8);
  putText(a, 0x88, "CTRL-SECRET-1");
  putText(b, 0x88, "CTRL-SECRET-2");
  putText(drive, 0x96, "CTRL-SECRET-1");  // the same text elsewhere
  std::vector<std::uint8_t> pair(8), events(64 + 0x198), ldTarget(8), logical(0x108);
  put32(pair, 4, 1);
  putText(events, 64 + 0x54, "Logical drive payroll created");
  putText(events, 64 + 0x158, "payroll");
  put32(ldTarget, 4, 1), putText(logical, 0x74, "payroll");
  std::string capture = count(2) + controllerInfo(0, a) + controllerInfo(1, b) + controllerInfo(0, a) +
                        physicalDrive(1, drive) +
                        call("i2_getHBAEvents", {{"ctrl", 0}}, {{"pair", hex(pair)}},
                             {{"pair", hex(pair)}, {"buffer", hex(events)}}) +
                        call("i2_getLogDrvInfo", {{"ctrl", 0}}, {{"target", hex(ldTarget)}},
                             {{"record", hex(logical)}}) +
                        "garbage\n";
  std::istringstream in(capture);
  std::ostringstream out;
  std::vector<std::string> notes;
  EXPECT_EQ(vx::replay::redactCapture(in, out, notes), 3u);
  ASSERT_EQ(notes.size(), 1u);  // the unreadable line is left out
  std::string redacted = out.str();
  for (const char* secret : {"CTRL-SECRET", "payroll"}) EXPECT_EQ(redacted.find(secret), std::string::npos);
  for (const char* secret : {"CTRL-SECRET-1", "payroll"})
    EXPECT_EQ(redacted.find(hex(std::vector<std::uint8_t>(secret, secret + std::strlen(secret)))),
              std::string::npos);

  vx::replay::Import r = importText(redacted);
  auto& cs = r.machine.controllers;
  ASSERT_EQ(cs.size(), 2u);
  EXPECT_EQ(cs[0].serialNumber.size(), std::strlen("CTRL-SECRET-1"));
  EXPECT_NE(cs[0].serialNumber, cs[1].serialNumber);
  EXPECT_EQ(cs[0].physicalDrive(1)->serialNumber, cs[0].serialNumber);
  const std::string& name = cs[0].logicalDrives.at(0).name;
  EXPECT_EQ(cs[0].events.at(0).arrayName, name);
  EXPECT_EQ(cs[0].events[0].info, "Logical drive " + name + " created");
}

}  // namespace

TEST(CaptureImport, ControllerIndexesEndAt255) {
  std::vector<std::uint8_t> info(0x1B0);
  putText(info, 0x88, "LAST");  // the serial number
  struct Case {
    std::uint16_t ctrl;
    bool kept;
  } cases[] = {{255, true}, {256, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ctrl);
    vx::replay::Import r = importText(count(256) + controllerInfo(k.ctrl, info));
    EXPECT_EQ(noted(r, "controller 256 is beyond the 256 controllers an import takes; skipped"), !k.kept);
    ASSERT_EQ(r.machine.controllers.size(), 256u);
    EXPECT_EQ(r.machine.controllers[255].serialNumber, k.kept ? "LAST" : "");
  }
}

TEST(CaptureImport, ACaptureOfAnotherFormatIsRefusedWhole) {
  struct Case {
    const char* header;
    const char* refused;  // "" when read
  } cases[] = {
      {R"({"capture":1,"pid":5,"time":1})", ""},
      {R"({"capture":2,"pid":5,"time":1})", "line 2: a capture of format 2; this library reads format 1 only"},
      {R"({"capture":"1","pid":5,"time":1})", "line 2: a capture of format \"1\"; this library reads format 1 only"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.header);
    vx::replay::Import r = importText(count(1) + k.header + "\n" + count(2));
    EXPECT_EQ(r.refused, k.refused);
    EXPECT_EQ(r.machine.controllers.size(), *k.refused ? 0u : 2u);
  }
}

TEST(CaptureRedact, ACaptureOfAnotherFormatIsNotWrittenAtAll) {
  std::istringstream in(count(1) + R"({"capture":2,"pid":5,"time":1})" + "\n" + count(2));
  std::ostringstream out;
  std::vector<std::string> notes;
  bool refused = false;
  vx::replay::redactCapture(in, out, notes, &refused);
  EXPECT_TRUE(refused);
  EXPECT_EQ(out.str(), "");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "line 2: a capture of format 2; this library reads format 1 only; nothing written");
}
