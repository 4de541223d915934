// Every native method fed hostile answers by the RAID library and hostile
// arguments by Java.
//
// The replacement library's test controls make the functions a method calls
// fail with any status, or succeed and fill their records with the fuzzer's
// bytes: raw, as a repeated pattern that fills the whole record (counts and
// lengths far beyond the record), or as a zero record with a few fields
// patched; or make only the n-th call of a function fail. Texts thus lose
// their terminators and carry any byte. On the Java side the fake
// environment (fake_jni.h) supplies tables with known, re-cased, random,
// non-String and null keys and values, odd index strings, parameter texts,
// and Java methods or allocations that fail at a chosen call; it checks
// every JNI rule as the method runs and when it returns.
//
// Which library functions a method calls, and how large their pointer
// arguments are, is learned once at start-up by calling every method on the
// library's built-in machine, so a new method needs no more than its row in
// tests/robustness/native_methods.h.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fake_jni.h"
#include "fuzz/input.h"
#include "raidlib/records.h"
#include "tests/robustness/native_methods.h"
#include "tests/robustness/vocabulary.h"
#include "vormex_test.h"

// The pauses some methods make (progress readings wait before asking the
// library) are the library's business, not the bridge's: here they return
// at once so that the fuzzer keeps its pace.
extern "C" int nanosleep(const struct timespec*, struct timespec*) { return 0; }
extern "C" int clock_nanosleep(clockid_t, int, const struct timespec*, struct timespec*) { return 0; }

namespace {

using robustness::kNativeMethods;
using robustness::NativeMethod;

const char* const kFunctions[] = {
#define VX_FUNCTION(name) #name,
#include "vormex/functions.def"
#undef VX_FUNCTION
};
constexpr std::size_t kFunctionCount = sizeof(kFunctions) / sizeof(kFunctions[0]);
constexpr std::size_t kMaxPointers = 8;

// What start-up learned about the library.
struct Profile {
  std::vector<std::size_t> called[robustness::kNativeMethodCount];  // function indexes per method
  std::size_t pointerSize[kFunctionCount][kMaxPointers] = {};       // 0: no such argument
  std::size_t pointers[kFunctionCount] = {};
};
Profile gProfile;

fakejni::Env& javaEnv() {
  static fakejni::Env env;
  return env;
}

// The words of one of the method's lists, looked up once per method and list.
const std::vector<std::string>& vocabulary(const NativeMethod& m, std::string_view list) {
  static std::map<std::pair<const NativeMethod*, std::string_view>, const std::vector<std::string>*> known;
  const std::vector<std::string>*& words = known[{&m, list}];
  if (words == nullptr) words = &robustness::words(std::string(m.object) + "." + std::string(list));
  return *words;
}

// ---------------------------------------------------------------------------
// Arguments

// The texts below are made in one buffer kept between runs (the fake
// environment copies each into its string at once), so that making them
// allocates only when a text is longer than any before.
std::u16string& textBuffer() {
  static std::u16string text;
  return text;
}

const std::u16string& recased(std::string_view word, fuzzing::Input& in) {
  std::u16string& out = textBuffer();
  out.assign(word.begin(), word.end());
  if (in.oneIn(4))
    for (char16_t& c : out)
      if (in.flag()) c = static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 32 : (c >= 'A' && c <= 'Z' ? c + 32 : c));
  return out;
}

// Any UTF-16 units: unpaired surrogates, U+0000, anything.
const std::u16string& anyText(fuzzing::Input& in, std::size_t maxUnits) {
  std::u16string& out = textBuffer();
  out.clear();
  std::size_t n = in.below(maxUnits + 1);
  for (std::size_t i = 0; i < n && in.left() > 0; ++i)
    out += static_cast<char16_t>(in.flag() ? in.byte() : in.integral<std::uint16_t>());
  return out;
}

// Decimal-looking texts: plain indexes, then what a careless caller sends.
const std::u16string& indexText(fuzzing::Input& in, std::size_t plainBelow) {
  static const char* const kOdd[] = {"",   " 1",    "+1",   "-1",         "1abc",  "0001", "65537",
                                     "257", "-65535", "\t2", "99999999999999999999", "-2147483648", "  -0", "x"};
  switch (in.below(8)) {
    case 6:
      return recased(kOdd[in.below(sizeof kOdd / sizeof kOdd[0])], in);
    case 7:
      return anyText(in, 24);
    default: {
      std::string s = std::to_string(in.below(plainBelow));
      return textBuffer().assign(s.begin(), s.end());
    }
  }
}

class FuzzArgs : public robustness::Args {
 public:
  FuzzArgs(fakejni::Env& env, fuzzing::Input& in, const NativeMethod& m) : env_(env), in_(in), method_(m) {}

  jobject make(char role) override {
    if (role != 'i' && in_.oneIn(40)) return nullptr;
    switch (role) {
      case 'u': return in_.flag() ? nullptr : env_.string(anyText(in_, 8));
      case 's': return env_.string(subsystem());
      case 'c': return env_.string(indexText(in_, 4));
      case 'l':
      case 'p':
      case 'e':
      case 'n': return env_.string(indexText(in_, 20));
      case 'k': return env_.string(word("kinds"));
      case 'a': return env_.string(word("actions"));
      case 'x': return env_.string(parameters());
      case 't': return table();
      case 'L': return env_.list();
      default: return ignored();
    }
  }

 private:
  const std::u16string& word(const char* list) {
    const auto& words = vocabulary(method_, list);
    if (words.empty() || in_.oneIn(8)) return anyText(in_, 24);
    return recased(words[in_.below(words.size())], in_);
  }

  const std::u16string& subsystem() {
    static const char* const kNumbers[] = {"33536", "33537", "13589", "62208", "1", "0"};
    if (in_.oneIn(4)) return indexText(in_, 70000);
    std::string_view s = kNumbers[in_.below(sizeof kNumbers / sizeof kNumbers[0])];
    return textBuffer().assign(s.begin(), s.end());
  }

  // Elements of the known parameter names with numbers, texts or nothing,
  // or arbitrary text.
  const std::u16string& parameters() {
    if (in_.oneIn(6)) return anyText(in_, 200);
    const auto& names = robustness::words("parameters");
    std::u16string& out = textBuffer();
    out.clear();
    std::size_t n = in_.below(24);
    for (std::size_t i = 0; i < n && in_.left() > 0; ++i) {
      const std::string& name = names[in_.below(names.size())];
      std::string element = "<" + name;
      switch (in_.below(5)) {
        case 1: break;
        case 2: element += " value='" + std::to_string(in_.integral<std::int32_t>()) + "'"; break;
        case 3: element += " value='" + std::to_string(in_.integral<std::uint64_t>()) + "99'"; break;
        case 4: element += " value='" + in_.chunk(90) + "'"; break;
        default: element += " value='" + std::to_string(in_.below(40)) + "' extent='" + std::to_string(in_.below(4)) + "'";
      }
      element += "/>";
      for (unsigned char c : element) out += c;  // bytes as Latin-1 units
    }
    return out;
  }

  jobject key() {
    switch (in_.below(12)) {
      case 9: return env_.string(anyText(in_, 40));
      case 10: return env_.integer(static_cast<std::int32_t>(in_.integral<std::uint32_t>()));
      case 11: return nullptr;
      case 8: {
        const auto& slow = vocabulary(method_, "slow");
        if (!slow.empty()) return env_.string(recased(slow[in_.below(slow.size())], in_));
        [[fallthrough]];
      }
      default: {
        const auto& words = vocabulary(method_, method_.is("SetAttribute") ? "set" : "get");
        if (words.empty()) return env_.string(anyText(in_, 40));
        return env_.string(recased(words[in_.below(words.size())], in_));
      }
    }
  }

  jobject value() {
    static const char* const kValues[] = {"0", "1", "2", "4", "8", "255", "256", "257", "-1", "99999999999", "x", ""};
    switch (in_.below(8)) {
      case 5: return env_.string(anyText(in_, 120));
      case 6: return env_.integer(1);
      case 7: return nullptr;
      default:
        return env_.ascii(kValues[in_.below(sizeof kValues / sizeof kValues[0])]);
    }
  }

  // Every known key (the plain case), a few chosen ones, more than a
  // native frame's 16 local references, or none; then a few more. (Tables
  // of thousands of keys are the native suite's: each key costs a few Java
  // calls, and hundreds would make the execution ten times as long.)
  jobject table() {
    jobject t = env_.table();
    std::size_t n = 0;
    switch (in_.below(4)) {
      case 0:
        for (const char* list : {"get", "slow", "set"}) {
          if (std::string_view(list) == "set" ? !method_.is("SetAttribute") : method_.is("SetAttribute")) continue;
          for (const auto& w : vocabulary(method_, list)) env_.put(t, env_.string(recased(w, in_)), value());
        }
        break;
      case 1: n = in_.below(10); break;
      case 2: n = 17 + in_.below(48); break;
      default: break;
    }
    n += in_.below(4);
    for (std::size_t i = 0; i < n; ++i) {
      jobject k = key();
      env_.put(t, k, value());
    }
    return t;
  }

  jobject ignored() {
    switch (in_.below(4)) {
      case 1: return nullptr;
      case 2: return env_.table();
      case 3: return env_.list();
      default: return env_.string(anyText(in_, 8));
    }
  }

  fakejni::Env& env_;
  fuzzing::Input& in_;
  const NativeMethod& method_;
};

// ---------------------------------------------------------------------------
// Library answers

// Counts the bridge loops over, making library calls for each: the number
// of controllers (discovery asks for each one's information and driver,
// makes a string and searches the result list, up to 65,536 times) and the
// enclosure slots of a controller (each one probed). Raw bytes make nearly
// every such count huge, and an execution then lasts up to a third of a
// second, a thousand times the others; the fuzzer keeps those inputs, as
// every longer loop reads as new coverage, and then spends its time on
// them. So a count of 256 or more is brought down to below 16 here; counts
// beyond the 16-bit controller indexes are the native suite's
// (HostTest.ControllerCountsBeyondSixteenBitsAskForEachIndexOnce).
struct LoopBound {
  const char* function;
  std::uint32_t pointer;
  std::size_t offset, width;
};
const LoopBound kLoopBounds[] = {
    {"i2_getNumberOfHBA", 0, 0, 4},
    {"i2_getControllerInfo", 1, raidlib::controller_info::EnclosureSlots::offset,
     raidlib::controller_info::EnclosureSlots::width},
};

void boundLoops(const char* function, std::uint32_t pointer, std::string& bytes) {
  for (const LoopBound& b : kLoopBounds) {
    if (std::string_view(function) != b.function || pointer != b.pointer || bytes.size() <= b.offset) continue;
    // An answer that ends inside the field leaves the rest of it as the
    // bridge set it before the call: zero.
    if (bytes.size() < b.offset + b.width) bytes.resize(b.offset + b.width, '\0');
    auto* field = reinterpret_cast<std::uint8_t*>(&bytes[b.offset]);
    std::uint32_t count = b.width == 4 ? raidlib::loadLe<std::uint32_t>(field) : raidlib::loadLe<std::uint16_t>(field);
    if (count < 256) continue;
    if (b.width == 4)
      raidlib::storeLe<std::uint32_t>(field, count % 16);
    else
      raidlib::storeLe<std::uint16_t>(field, static_cast<std::uint16_t>(count % 16));
  }
}

void hostileLibrary(fuzzing::Input& in, std::size_t method) {
  static std::string answer;  // kept between runs: records are up to tens of kilobytes
  const auto& called = gProfile.called[method];
  std::size_t n = in.below(13);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t pick = in.byte();
    std::size_t fn = called.empty() || pick >= 240 ? pick % kFunctionCount : called[pick % called.size()];
    const char* name = kFunctions[fn];
    std::size_t mode = in.below(5);
    if (mode == 3) {
      vx_test_fail(name, in.integral<std::int32_t>(), -1, -1);
      continue;
    }
    if (mode == 4) {
      // Only one call fails: the ones before and after it succeed.
      vx_test_fail_call(name, in.integral<std::int32_t>(), static_cast<std::int64_t>(1 + in.below(8)));
      continue;
    }
    std::size_t pointers = gProfile.pointers[fn] ? gProfile.pointers[fn] : 4;
    std::uint32_t index = static_cast<std::uint32_t>(in.byte() % pointers);
    std::size_t size = gProfile.pointerSize[fn][index] ? gProfile.pointerSize[fn][index] : 64;
    std::string& bytes = answer;
    if (mode == 0) {
      const std::string raw = in.chunk(size);
      bytes.assign(raw);  // copied, not moved: the kept buffer stays
    } else if (mode == 1) {
      std::string pattern = in.chunk(8);
      if (pattern.empty()) pattern = "\xFF";
      // The pattern over the whole record (records run to tens of
      // kilobytes): doubled, not appended a piece at a time.
      bytes.assign(pattern, 0, std::min(pattern.size(), size));
      while (bytes.size() < size) bytes.append(bytes, 0, std::min(bytes.size(), size - bytes.size()));
    } else {
      bytes.assign(size, '\0');
      std::size_t patches = 1 + in.below(6);
      for (std::size_t p = 0; p < patches; ++p) {
        std::size_t at = in.below(size);
        std::string field = in.chunk(8);
        bytes.replace(at, std::min(field.size(), size - at), field.substr(0, size - at));
      }
    }
    boundLoops(name, index, bytes);
    vx_test_set_answer(name, index, bytes.data(), bytes.size());
  }
}

// ---------------------------------------------------------------------------

void openSession(fakejni::Env& env) {
  env.beginNative();
  Java_com_kelvora_raid_Host_apiInitiate(env.env(), nullptr);
  env.endNative(nullptr);
}

robustness::Result run(fakejni::Env& env, const NativeMethod& m, robustness::Args& args) {
  jclass cls = env.peerClass();
  env.beginNative();
  robustness::Result r = m.invoke(env.env(), cls, args);
  r.text = static_cast<jstring>(env.endNative(r.text));
  return r;
}

// Plain arguments for the start-up calls: controller `c`, object 0, the
// whole vocabulary of the method, the given kind or action.
class PlainArgs : public robustness::Args {
 public:
  PlainArgs(fakejni::Env& env, const NativeMethod& m, int controller, const std::string& word)
      : env_(env), method_(m), controller_(controller), word_(word) {}
  jobject make(char role) override {
    switch (role) {
      case 's': return env_.ascii(controller_ == 2 ? "13589" : "33536");
      case 'c': return env_.ascii(std::to_string(controller_));
      case 'l':
      case 'p':
      case 'e':
      case 'n': return env_.ascii("0");
      case 'k':
      case 'a': return env_.ascii(word_);
      case 'x': return env_.ascii("<physicalDrive value='0'/><logicalDrive value='0'/><offset value='1'/>");
      case 't': {
        jobject t = env_.table();
        for (const char* list : {"get", "slow", "set"})
          for (const auto& w : vocabulary(method_, list)) env_.put(t, env_.ascii(w), env_.ascii("1"));
        return t;
      }
      case 'L': return env_.list();
      default: return nullptr;
    }
  }

 private:
  fakejni::Env& env_;
  const NativeMethod& method_;
  int controller_;
  std::string word_;
};

void learnLibrary() {
  fakejni::Env& env = javaEnv();
  vx_test_reset();
  vx_test_record_calls(1);
  vx_test_save_machine();
  for (std::size_t k = 0; k < robustness::kNativeMethodCount; ++k) {
    const NativeMethod& m = kNativeMethods[k];
    std::vector<std::string> words = vocabulary(m, m.is("apiAction") ? "actions" : "kinds");
    if (words.empty()) words.push_back("");
    bool seen[kFunctionCount] = {};
    for (int controller = 0; controller < 3; ++controller)
      for (const std::string& w : words) {
        vx_test_restore_machine();
        openSession(env);
        PlainArgs args(env, m, controller, w);
        run(env, m, args);
        env.clearException();
        env.reset();
        for (std::size_t f = 0; f < kFunctionCount; ++f) {
          if (vx_test_call_count(kFunctions[f]) <= 0) continue;
          seen[f] = true;
          for (std::uint32_t i = 0; i < kMaxPointers; ++i) {
            std::int64_t size = vx_test_last_buffer(kFunctions[f], i, nullptr, 0);
            if (size < 0) break;
            gProfile.pointerSize[f][i] = std::max(gProfile.pointerSize[f][i], static_cast<std::size_t>(size));
            gProfile.pointers[f] = std::max<std::size_t>(gProfile.pointers[f], i + 1);
          }
        }
      }
    std::string list;
    for (std::size_t f = 0; f < kFunctionCount; ++f)
      if (seen[f] && f != 0) {  // i2_initialize is the session's, not the method's
        gProfile.called[k].push_back(f);
        list += std::string(" ") + kFunctions[f] + "(";
        for (std::size_t i = 0; i < gProfile.pointers[f]; ++i)
          list += (i ? "," : "") + std::to_string(gProfile.pointerSize[f][i]);
        list += ")";
      }
    if (std::getenv("RAID_FUZZ_QUIET") == nullptr) std::fprintf(stderr, "%-30s calls%s\n", m.name, list.c_str());
  }
  vx_test_restore_machine();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  learnLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input in(data, size);
  fakejni::Env& env = javaEnv();
  std::size_t k = in.below(robustness::kNativeMethodCount);
  const NativeMethod& m = kNativeMethods[k];

  // Each run starts from the built-in machine (the previous run put it
  // back) with the session open.
  openSession(env);
  hostileLibrary(in, k);

  switch (in.below(8)) {
    case 5: env.throwFrom(static_cast<fakejni::JavaMethod>(in.below(7)), static_cast<unsigned>(in.below(24))); break;
    case 6: env.failAllocation(static_cast<fakejni::Allocation>(in.below(3)), static_cast<unsigned>(in.below(24))); break;
    case 7: env.keysAnswerNull(true); break;
    default: break;
  }

  FuzzArgs args(env, in, m);
  run(env, m, args);
  env.clearException();
  env.reset();
  // The machine is put back, and what the run set up freed, within the run:
  // the leak check runs an input again when its allocations and frees
  // differ, and then should only see runs that may have leaked.
  vx_test_restore_machine();
  return 0;
}
