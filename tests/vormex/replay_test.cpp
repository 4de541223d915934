// Replaying a capture in order (VORMEX_REPLAY): a session captured from a
// machine whose drive failed between two reads answers the two reads
// again, in order; calls that are not the next captured one fail with a
// line saying where, and no answer of a hostile capture reaches a buffer
// that does not take it.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "raidlib/vormex.h"
#include "vormex/replaying.h"
#include "vormex/terminal_text.h"
#include "vx_fixture.h"

namespace {

using vt::ScopedEnv;
using vt::TempDir;
using vx::forward::Arg;
using vx::forward::Replay;

// i2_getNumberOfHBA(count) and i2_getBatteryInfo(ctrl, 0, 0, target,
// record, size) as the exported functions hand them to the replay.
std::vector<Arg> countArgs(std::uint32_t* n) { return {{0, n}}; }
std::vector<Arg> batteryArgs(std::uint64_t ctrl, const void* target, void* record, std::uint64_t size) {
  return {{ctrl, nullptr}, {0, nullptr}, {0, nullptr}, {0, target}, {0, record}, {size, nullptr}};
}

const std::string kHeader = "{\"capture\":1,\"pid\":7,\"time\":1}\n";
const std::string kCountLine =
    "{\"function\":\"i2_getNumberOfHBA\",\"pid\":7,\"args\":{},\"in\":{\"count\":\"00000000\"},"
    "\"out\":{\"count\":\"03000000\"},\"status\":0}\n";
std::string batteryLine(const std::string& args = "\"ctrl\":0,\"z16\":0,\"z32\":0,\"size\":4",
                        const std::string& out = "\"record\":\"01020304\"") {
  return "{\"function\":\"i2_getBatteryInfo\",\"pid\":7,\"args\":{" + args +
         "},\"in\":{\"target\":\"00000100\",\"record\":\"00000000\"},\"out\":{" + out + "},\"status\":0}\n";
}

// Each case: a capture, then i2_getNumberOfHBA (unless left out) and one
// i2_getBatteryInfo call that does not match; the text the mismatch says,
// and whether the right call is still answered afterwards.
TEST(Replay, ACallThatIsNotTheNextCapturedOneFailsAndSaysWhere) {
  struct Case {
    const char* name;
    std::string capture;
    bool countFirst;
    std::uint64_t ctrl;
    std::vector<std::uint8_t> target;
    std::uint64_t size;
    bool nullRecord;
    std::string says;
    bool recovers;
  };
  const std::vector<std::uint8_t> target = {0, 0, 1, 0};
  const std::string good = kHeader + kCountLine + batteryLine();
  const std::string torn = batteryLine().substr(0, 60) + "\n";
  const std::vector<Case> cases = {
      {"another function", good, false, 0, target, 4, false,
       "call 1 (line 2): expected i2_getNumberOfHBA(), given i2_getBatteryInfo(ctrl=0, z16=0, z32=0, size=4); "
       "the replay stays at call 1",
       false},
      {"another controller", good, true, 1, target, 4, false,
       "call 2 (line 3): expected i2_getBatteryInfo(ctrl=0, z16=0, z32=0, size=4), given "
       "i2_getBatteryInfo(ctrl=1, z16=0, z32=0, size=4); the replay stays at call 2",
       true},
      {"another size", good, true, 0, target, 8, false,
       "expected i2_getBatteryInfo(ctrl=0, z16=0, z32=0, size=4), given i2_getBatteryInfo(ctrl=0, z16=0, z32=0, "
       "size=8)",
       true},
      {"another target", good, true, 0, {0, 0, 2, 0}, 4, false,
       "call 2 (line 3): i2_getBatteryInfo(ctrl=0, z16=0, z32=0, size=4): target differs from the capture's at "
       "byte 2: expected 00000100 (4 bytes), given 00000200 (4 bytes)",
       true},
      {"the captured call itself", good, true, 0, target, 4, false, "", true},
      {"a null record", good, true, 0, target, 4, true, "record was a buffer in the capture, given a null pointer",
       true},
      {"the capture exhausted", kHeader + kCountLine, true, 0, target, 4, false,
       "call 2: the capture holds 1 call of this process, given i2_getBatteryInfo(ctrl=0, z16=0, z32=0, size=4) "
       "after them",
       false},
      {"a torn line", kHeader + kCountLine + torn, true, 0, target, 4, false,
       "call 2 (line 3): the capture's line cannot be read (not a JSON object); given i2_getBatteryInfo(ctrl=0, "
       "z16=0, z32=0, size=4)",
       false},
      {"an answer longer than the buffer", kHeader + kCountLine + batteryLine(
           "\"ctrl\":0,\"z16\":0,\"z32\":0,\"size\":4", "\"record\":\"0102030405\""),
       true, 0, target, 4, false, "the capture's answer in record holds 5 bytes, the buffer given takes 4", false},
      {"an answer shorter than the buffer", kHeader + kCountLine + batteryLine(
           "\"ctrl\":0,\"z16\":0,\"z32\":0,\"size\":4", "\"record\":\"0102\""),
       true, 0, target, 4, false, "the capture's answer in record holds 2 bytes, the buffer given takes 4", false},
      {"no answer", kHeader + kCountLine + batteryLine("\"ctrl\":0,\"z16\":0,\"z32\":0,\"size\":4", ""), true, 0,
       target, 4, false, "the capture holds no answer in record", false},
      {"no arguments captured", kHeader + kCountLine + batteryLine(""), true, 0, target, 4, false,
       "expected i2_getBatteryInfo(ctrl=?, z16=?, z32=?, size=?)", false},
      {"a hostile function name",
       kHeader + kCountLine + "{\"function\":\"i2_\\u001b[2J\",\"pid\":7,\"status\":0}\n", true, 0, target, 4,
       false, "cannot be read (unknown function \"i2_\\u001b[2J\")", false},
      {"a line longer than 8 MiB", kHeader + kCountLine + std::string((8u << 20) + 1, ' ') + batteryLine(), true, 0,
       target, 4, false, "call 2 (line 3): the capture's line cannot be read (it is longer than 8 MiB)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replay replay;
    std::istringstream in(c.capture);
    std::string error;
    ASSERT_TRUE(replay.load(in, 1, error)) << error;
    std::string mismatch;
    if (c.countFirst) {
      std::uint32_t n = 0;
      ASSERT_EQ(replay.answer(vx::Fn::i2_getNumberOfHBA, countArgs(&n).data(), 1, mismatch), 0) << mismatch;
      EXPECT_EQ(n, 3u);
    }
    std::vector<std::uint8_t> t = c.target;
    std::vector<std::uint8_t> record(c.size, 0xEE);
    i2_status s = replay.answer(vx::Fn::i2_getBatteryInfo,
                                batteryArgs(c.ctrl, t.data(), c.nullRecord ? nullptr : record.data(), c.size).data(),
                                6, mismatch);
    if (c.says.empty()) {  // the control case: the right call
      EXPECT_EQ(s, 0) << mismatch;
      EXPECT_EQ(record, (std::vector<std::uint8_t>{1, 2, 3, 4}));
      continue;
    }
    EXPECT_EQ(s, 0x2011);
    const std::string said = vx::visible(mismatch);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(said.find('\x1b'), std::string::npos);
    EXPECT_EQ(record, std::vector<std::uint8_t>(c.size, 0xEE)) << "nothing is written on a mismatch";
    if (c.recovers) {
      std::vector<std::uint8_t> right(4, 0xEE);
      EXPECT_EQ(replay.answer(vx::Fn::i2_getBatteryInfo, batteryArgs(0, target.data(), right.data(), 4).data(), 6,
                              mismatch),
                0)
          << mismatch;
      EXPECT_EQ(right, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    }
  }
}

// The calls of one process, chosen by the order of the headers; lines of
// processes that captured at the same time are told apart by their pid,
// and a pid given again to a later process starts a process of its own.
TEST(Replay, TheProcessIsChosenByItsHeader) {
  auto count = [](long pid, int n) {
    return "{\"function\":\"i2_getNumberOfHBA\",\"pid\":" + std::to_string(pid) +
           ",\"out\":{\"count\":\"0" + std::to_string(n) + "000000\"},\"status\":0}\n";
  };
  auto header = [](long pid) { return "{\"capture\":1,\"pid\":" + std::to_string(pid) + ",\"time\":1}\n"; };
  const std::string capture = header(10) + count(10, 1) + header(20) + count(20, 5) + count(10, 2) + count(20, 6) +
                              header(10) + count(10, 9);
  struct Case {
    std::size_t process;
    std::vector<std::uint32_t> answers;
  } cases[] = {{1, {1, 2}}, {2, {5, 6}}, {3, {9}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.process);
    Replay replay;
    std::istringstream in(capture);
    std::string error;
    ASSERT_TRUE(replay.load(in, c.process, error)) << error;
    std::string mismatch;
    for (std::uint32_t want : c.answers) {
      std::uint32_t n = 0;
      ASSERT_EQ(replay.answer(vx::Fn::i2_getNumberOfHBA, countArgs(&n).data(), 1, mismatch), 0) << mismatch;
      EXPECT_EQ(n, want);
    }
    std::uint32_t n = 0;
    EXPECT_EQ(replay.answer(vx::Fn::i2_getNumberOfHBA, countArgs(&n).data(), 1, mismatch), 0x2011);
  }
}

// Threads of one process share its one sequence: each captured answer is
// given once, to whichever thread's call comes next.
TEST(Replay, ThreadsTakeTheCapturedCallsOneAtATime) {
  constexpr int kThreads = 4, kEach = 50;
  std::string capture = kHeader;
  for (int i = 1; i <= kThreads * kEach; ++i) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02x%02x0000", i & 0xFF, i >> 8);
    capture += "{\"function\":\"i2_getNumberOfHBA\",\"pid\":7,\"out\":{\"count\":\"" + std::string(hex) +
               "\"},\"status\":0}\n";
  }
  Replay replay;
  std::istringstream in(capture);
  std::string error;
  ASSERT_TRUE(replay.load(in, 1, error)) << error;
  std::vector<std::vector<std::uint32_t>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      std::string mismatch;
      for (int i = 0; i < kEach; ++i) {
        std::uint32_t n = 0;
        if (replay.answer(vx::Fn::i2_getNumberOfHBA, countArgs(&n).data(), 1, mismatch) == 0) got[t].push_back(n);
      }
    });
  for (std::thread& t : threads) t.join();
  std::vector<std::uint32_t> all;
  for (const auto& g : got) all.insert(all.end(), g.begin(), g.end());
  std::sort(all.begin(), all.end());
  std::vector<std::uint32_t> each(kThreads * kEach);
  for (std::size_t i = 0; i < each.size(); ++i) each[i] = static_cast<std::uint32_t>(i + 1);
  EXPECT_EQ(all, each);
  for (const auto& g : got) EXPECT_TRUE(std::is_sorted(g.begin(), g.end())) << "each thread sees them in order";
}

TEST(Replay, ACaptureThatCannotBeReplayedIsRefusedWhole) {
  struct Case {
    std::string capture;
    std::size_t process;
    std::string says;
  } cases[] = {
      {"{\"capture\":2,\"pid\":7,\"time\":1}\n" + kCountLine, 1,
       "line 1: a capture of format 2; this library reads format 1 only"},
      {kCountLine + "{\"capture\":\"1\"}\n", 1, "line 2: a capture of format \"1\"; this library reads format 1 only"},
      {kHeader + kCountLine + kHeader + kCountLine, 3, "it holds 2 processes, so VORMEX_REPLAY_PROCESS=3 names none"},
      {kHeader + kCountLine, 2, "it holds 1 process, so VORMEX_REPLAY_PROCESS=2 names none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    Replay replay;
    std::istringstream in(c.capture);
    std::string error;
    EXPECT_FALSE(replay.load(in, c.process, error));
    EXPECT_EQ(error, c.says);
    EXPECT_EQ(replay.calls(), 0u);
  }
}

void copyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  ASSERT_TRUE(out.good()) << to;
}

using Init = i2_status (*)(void*);
using Count = i2_status (*)(uint32_t*);
using Finalize = i2_status (*)();
using DriveInfo = i2_status (*)(uint16_t, uint16_t, uint32_t, void*, void*, uint32_t);

// A session of a copy of the library loaded afresh (so that it reads the
// environment anew): open, read physical drive 3 of controller 0, `between`,
// read it again.
struct Session {
  void* library;
  i2_status initialized, counted, first, second;
  std::uint32_t controllers = 0;
  std::vector<std::uint8_t> before = std::vector<std::uint8_t>(728, 0), after = std::vector<std::uint8_t>(728, 0);
};
template <class Between>
Session session(const std::string& copy, Between&& between) {
  Session s{};
  s.library = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(s.library, nullptr) << dlerror();
  auto init = reinterpret_cast<Init>(dlsym(s.library, "i2_initialize"));
  auto count = reinterpret_cast<Count>(dlsym(s.library, "i2_getNumberOfHBA"));
  auto info = reinterpret_cast<DriveInfo>(dlsym(s.library, "i2_getPhyDrvInfo"));
  std::uint8_t block[256] = {};
  block[8] = 0x01, block[9] = 0x00, block[10] = 0xBA, block[11] = 0xBA, block[16] = 30;
  // Physical drive 3, its information record (selector 0xFF).
  std::uint8_t target[10] = {3, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0};
  s.initialized = init(block);
  s.counted = count(&s.controllers);
  s.first = info(0, 0, 0, target, s.before.data(), 728);
  between();
  s.second = info(0, 0, 0, target, s.after.data(), 728);
  return s;
}

// The finding this mode answers: an import keeps the last answer of each
// query, so a drive that failed between two reads reads failed both times.
// Captured from a real sequence (the maker's library stood in for by a
// copy of this one on a state file, the drive failed by vormexctl between
// the reads), the replay gives the two answers in order.
TEST(Replay, ACapturedDriveFailureBetweenTwoReadsReplaysInOrder) {
  TempDir dir;
  const std::string maker = dir.file("maker.so"), forwarder = dir.file("forwarder.so"),
                    replayer = dir.file("replayer.so"), capture = dir.file("capture.jsonl");
  copyFile(VX_LIBRARY, maker);
  copyFile(VX_LIBRARY, forwarder);
  copyFile(VX_LIBRARY, replayer);
  ScopedEnv state("VORMEX_STATE", dir.file("machine.json"));
  ScopedEnv machine("VORMEX_MACHINE", std::nullopt);
  ScopedEnv clock("VORMEX_CLOCK", std::string("frozen"));
  ScopedEnv noReplay("VORMEX_REPLAY", std::nullopt);
  Session captured;
  {
    ScopedEnv forward("VORMEX_FORWARD", maker);
    ScopedEnv capturing("VORMEX_CAPTURE", capture);
    captured = session(forwarder, [] {
      const std::string fail = "env -u VORMEX_FORWARD -u VORMEX_CAPTURE " + std::string(VX_VORMEXCTL) +
                               " fail-drive 0 3 >/dev/null 2>&1";
      EXPECT_EQ(std::system(fail.c_str()), 0);
    });
  }
  ASSERT_EQ(captured.initialized, 0);
  ASSERT_EQ(captured.first, 0);
  ASSERT_EQ(captured.second, 0);
  // Extent 0 of the drive (its entry at 0xD8): functional (flag bit 24, in
  // the byte at 0xDF) in array 1 (0xE0) before, not functional and in no
  // array (0xFFFF) after.
  auto u16 = [](const std::vector<std::uint8_t>& r, std::size_t at) { return r[at] | r[at + 1] << 8; };
  ASSERT_EQ(captured.before[0xDF] & 1, 1);
  ASSERT_EQ(u16(captured.before, 0xE0), 1);
  ASSERT_EQ(captured.after[0xDF] & 1, 0);
  ASSERT_EQ(u16(captured.after, 0xE0), 0xFFFF);

  ScopedEnv replaying("VORMEX_REPLAY", capture);
  testing::internal::CaptureStderr();
  Session replayed = session(replayer, [] {});
  auto count = reinterpret_cast<Count>(dlsym(replayed.library, "i2_getNumberOfHBA"));
  std::uint32_t n = 0;
  const i2_status beyond = count(&n);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(replayed.initialized, 0);
  EXPECT_EQ(replayed.counted, 0);
  EXPECT_EQ(replayed.controllers, 3u);
  EXPECT_EQ(replayed.first, 0);
  EXPECT_EQ(replayed.second, 0);
  EXPECT_EQ(replayed.before, captured.before);
  EXPECT_EQ(replayed.after, captured.after);
  // One call more than the capture holds: a failure and one line naming
  // the capture.
  EXPECT_EQ(beyond, 0x2011);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(said, "vormex: VORMEX_REPLAY: " + capture +
                      ": call 5: the capture holds 4 calls of this process, given i2_getNumberOfHBA() after them; "
                      "answered 0x2011\n");
}

// The capture is read without following a link, and only as a regular
// file; one that cannot be replayed fails every call, said once.
TEST(Replay, ACaptureThatIsNoRegularFileIsNotRead) {
  TempDir dir;
  const std::string real = dir.file("real.jsonl");
  vt::writeFile(real, kHeader + kCountLine);
  ASSERT_EQ(::symlink(real.c_str(), dir.file("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  vt::writeFile(dir.file("other.jsonl"), "{\"capture\":2}\n");
  struct Case {
    const char* file;
    std::string says;
  } cases[] = {
      {"link", "link cannot be replayed: it is a symbolic link, which is not followed"},
      {"pipe", "pipe cannot be replayed: it is not a regular file"},
      {"absent", "absent cannot be replayed: cannot open it: No such file or directory"},
      {"other.jsonl", "other.jsonl cannot be replayed: line 1: a capture of format 2; this library reads format 1 only"},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string copy = dir.file("copy" + std::to_string(k++) + ".so");
    copyFile(VX_LIBRARY, copy);
    ScopedEnv replaying("VORMEX_REPLAY", dir.file(c.file));
    ScopedEnv forward("VORMEX_FORWARD", std::nullopt);
    void* library = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto count = reinterpret_cast<Count>(dlsym(library, "i2_getNumberOfHBA"));
    testing::internal::CaptureStderr();
    std::uint32_t n = 7;
    EXPECT_EQ(count(&n), 0x2011);
    EXPECT_EQ(count(&n), 0x2011);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(said, "vormex: VORMEX_REPLAY: " + dir.file(c.says) + "; every call fails (status 0x2011)\n");
  }
}

}  // namespace
