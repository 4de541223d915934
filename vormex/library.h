// The replacement library's shared state and the one entry path that every
// i2_ function goes through (serve): it guards the boundary, takes the lock,
// counts the call (and, when a test asked for it, logs its arguments),
// applies injected failures and canned answers, and then lets the
// function's body act on the machine.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vormex/call_lock.h"
#include "vormex/guard.h"
#include "vormex/machine.h"
#include "vormex/progress.h"
#include "vormex/state.h"
#include "vormex/status.h"

namespace vx {

enum class Fn : std::uint16_t {
#define VX_FUNCTION(name) name,
#include "vormex/functions.def"
#undef VX_FUNCTION
  kCount
};
inline constexpr std::size_t kFunctionCount = static_cast<std::size_t>(Fn::kCount);

const char* functionName(Fn fn);
std::optional<Fn> functionByName(std::string_view name);

// A failure injected by a test or named in the machine description: calls
// of `fn` (for one controller and/or object, or for all when -1) return
// `status` without acting.
struct FailRule {
  Fn fn;
  i2_status status;
  std::int32_t controller = -1;
  std::int32_t object = -1;
  std::int64_t call = -1;  // only the call with this number (counted from 1 since the reset), or every call
};

// A pointer argument of a call: its bytes at entry are logged, and an
// output's content may be replaced by a canned answer.
struct Buffer {
  void* data;
  std::size_t size;
  bool output;
};

// The arguments of a function's last call, when a test asked for them.
struct CallLog {
  std::vector<std::uint64_t> args;
  std::vector<std::vector<std::uint8_t>> buffers;
};

class Library {
 public:
  static Library& instance();

  // Queries that change nothing hold it shared, everything else
  // exclusively (see serve()).
  CallLock mutex;
  Machine machine;
  bool loaded = false;
  bool open = false;
  std::vector<FailRule> machineFailures;  // from the machine description
  std::vector<FailRule> testFailures;     // from the test controls
  std::vector<std::vector<std::uint8_t>> answers[kFunctionCount];  // per pointer argument; empty = none
  CallLog log[kFunctionCount];
  // Calls of each function since the reset (callCount() sums them).
  CallCounts<kFunctionCount> calls;
  std::uint64_t callCount(Fn fn) const { return calls.total(static_cast<std::size_t>(fn)); }
  // Whether calls copy their arguments into the log: only for tests that
  // read them back (vx_test_record_calls), as the copies cost every call.
  bool recordCalls = false;
  StateFile state;                       // the shared machine, with VORMEX_STATE
  // The base of the machine's clock, milliseconds since 1970: the wall
  // clock when unset. A number in VORMEX_CLOCK or the test control sets it
  // for this process alone (ownClock); VORMEX_CLOCK=frozen holds it, in the
  // state file for every process that shares the file (freezeClock).
  std::optional<std::int64_t> testClock;
  bool ownClock = false;
  bool freezeClock = false;
  // False once a call found no operation running; whatever may change the
  // machine (a change, a new machine) sets it again.
  bool mayRun = true;
  // The machine's time its operations were last brought to (settled), by a
  // call's scope; unset when the machine changed otherwise since. A query
  // made at that very time has nothing to settle, and reads shared.
  std::optional<std::int64_t> settledAt;
  // The machine as it was before the running changing call's body (see
  // CallScope). Kept between calls so that each copy reuses the storage of
  // the last one instead of allocating every drive's texts and lists anew.
  Machine before;

  // Loads the machine named by VORMEX_MACHINE, or the built-in one. On
  // failure prints one line on stderr and leaves the machine unchanged.
  i2_status load();
  // Parses a machine description; false with `error` set when malformed.
  // With `whole`, a description that no machine could be (machine_check.h)
  // is refused too.
  bool loadJson(std::string_view text, const std::string& origin, std::string& error, bool whole = false);
  // The machine description alone (VORMEX_MACHINE or the built-in one);
  // sets `description` to its name.
  i2_status loadDescription();
  // The name of the machine description loaded last, as a state file made
  // from it records it: "built-in", or a digest of the description's bytes,
  // so that the same description under another path has the same name.
  std::string description;
  static std::string descriptionName(std::string_view content);
  // Sets the test clock from VORMEX_CLOCK; false (with a message) when its
  // value is neither "frozen" nor a number.
  bool loadClock();
  // After the state file was read: the clock it holds is this process's,
  // unless the process set its own; a clock no longer held runs again.
  void followHeldClock();
};

// What happens around the body of every call, under the library's lock:
// the state file is locked and read when another process changed it, the
// background operations are brought up to the machine's clock, and after
// the body the changes it made are logged as events and the machine is
// written back when it changed.
class CallScope {
 public:
  // A call of `fn`: whether its changes are looked for follows from the
  // function (every one but the queries may change the machine).
  CallScope(Library& lib, Fn fn) : CallScope(lib, fn, mayChange(fn)) {}
  // `changes`: whether the body may change the machine, so that its
  // changes are looked for and logged.
  CallScope(Library& lib, Fn fn, bool changes)
      : CallScope(lib, fn, changes, changes ? Access::kChange : Access::kRead) {}
  // `access`: how the state file is held. A body that changes the machine
  // without logging events (its clock, its speed) holds it for a change
  // and calls markChanged(), so that its change is written or fails.
  CallScope(Library& lib, Fn fn, bool changes, Access access) : lib_(lib), fn_(fn) {
    // A query on a machine without a state file where nothing runs has
    // nothing to do here: the common case costs a few tests.
    if (changes || access == Access::kChange || lib.state.active() || lib.mayRun) begin(changes, access);
  }
  // A call that did not finish (its body threw) keeps nothing: the machine
  // is what it was before the body, and the state file is read afresh.
  ~CallScope() {
    if (!finished_) {
      if (changing_) restoreBefore();
      if (lib_.state.active()) lib_.state.forget();
    }
    if (lib_.state.locked()) lib_.state.abandon();
  }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

  static bool mayChange(Fn fn) { return kChanging[static_cast<std::size_t>(fn)]; }
  // The body changed the machine in a way that logs no event (its clock,
  // its speed): it is written back all the same.
  void markChanged() { marked_ = true; }

  // Non-zero when the call cannot go ahead (the state file failed).
  i2_status status() const { return status_; }
  // Logs, settles and stores after the body; returns `result`, or the
  // state file's failure when the change could not be kept.
  i2_status finish(i2_status result) {
    finished_ = true;
    return changing_ || lib_.state.locked() ? end(result) : result;
  }

 private:
  static const std::array<bool, kFunctionCount> kChanging;
  // Whose changes may log events: all calls but the ones that set a
  // machine-wide port word, which no event reports. When they change the
  // machine, only these copy all of it before their body; the others keep
  // the port words alone.
  static const std::array<bool, kFunctionCount> kLogging;
  void begin(bool changes, Access access);
  i2_status end(i2_status result);
  // Puts the machine back as `before_` holds it, its event logs as they
  // are, or else the port words the library's `before` holds.
  void restoreBefore() noexcept;

  Library& lib_;
  Fn fn_;
  i2_status status_ = status::kOk;
  std::int64_t now_ = 0;
  bool changed_ = false;   // settling moved an operation
  bool completed_ = false; // settling completed one
  bool marked_ = false;    // the body said it changed the machine
  bool changing_ = false;  // the body may change the machine
  bool finished_ = false;
  // The machine before the body (the library's `before`), without its
  // event logs: only the end of the call logs events, so the body leaves
  // them as they were and copying them (up to 500 per controller, with
  // their texts) would cost every changing call far more than the rest of
  // the machine. Null when the call copied no more than the port words.
  Machine* before_ = nullptr;
};

namespace detail {

// What every call checks before its body, under either lock: a session,
// its buffers, injected failures and canned answers. A status when that
// answers the call, else nothing and the body runs. `number` is the
// call's number since the reset.
inline std::optional<i2_status> beforeBody(Library& lib, Fn fn, std::int32_t controller, std::int32_t object,
                                           std::uint64_t number, std::initializer_list<Buffer> buffers) {
  if (fn != Fn::i2_initialize && !lib.open) return status::kNotInitialized;
  for (const Buffer& b : buffers)
    if (b.data == nullptr && b.size > 0) return status::kBadArgument;
  auto rule = [&](const std::vector<FailRule>& rules) -> const FailRule* {
    for (const FailRule& r : rules)
      if (r.fn == fn && (r.controller < 0 || r.controller == controller) && (r.object < 0 || r.object == object) &&
          (r.call < 0 || static_cast<std::uint64_t>(r.call) == number))
        return &r;
    return nullptr;
  };
  if (const FailRule* r = rule(lib.testFailures)) return r->status;
  if (const FailRule* r = rule(lib.machineFailures)) return r->status;
  const auto& canned = lib.answers[static_cast<std::size_t>(fn)];
  if (!canned.empty()) {
    std::size_t k = 0;
    for (const Buffer& b : buffers) {
      if (k < canned.size() && !canned[k].empty() && b.output) {
        std::size_t n = canned[k].size() < b.size ? canned[k].size() : b.size;
        std::memcpy(b.data, canned[k].data(), n);
      }
      ++k;
    }
    return status::kOk;
  }
  return std::nullopt;
}

// Whether a query can be answered under the shared lock: nothing about it
// changes the library. The state file (its lock and reading) and the
// recorded arguments are the exclusive path's; so are rules for a call of
// a given number, which need every call counted in order; and so is a
// machine whose operations must first be brought up to now.
inline bool readsShared(const Library& lib) {
  if (!lib.open || lib.recordCalls || lib.state.active()) return false;
  auto numbered = [](const std::vector<FailRule>& rules) {
    for (const FailRule& r : rules)
      if (r.call >= 0) return true;
    return false;
  };
  if (numbered(lib.testFailures) || numbered(lib.machineFailures)) return false;
  if (!lib.mayRun) return true;
  return lib.settledAt && *lib.settledAt == machineClock(lib.machine, lib.testClock);
}

}  // namespace detail

namespace faults {
// The status a call answers by the machine's call rules (a controller
// offline, or answering errors), or 0; the milliseconds a slow drive adds.
i2_status callRule(const Machine& m, Fn fn, std::int32_t controller, std::int32_t object);
std::uint32_t latency(const Machine& m, Fn fn, std::int32_t controller, std::int32_t object);
}  // namespace faults

namespace detail {
// The machine's faults about a call: a status it answers instead of its
// body, and the time it takes longer (`delay`, waited once the call is done
// and the lock given back).
inline i2_status machineFaults(const Library& lib, Fn fn, std::int32_t controller, std::int32_t object,
                               std::uint32_t& delay) {
  const Machine& m = lib.machine;
  if (!m.slowDrives.empty()) delay = faults::latency(m, fn, controller, object);
  return m.callRules.empty() ? status::kOk : faults::callRule(m, fn, controller, object);
}
void wait(std::uint32_t milliseconds);
}  // namespace detail

template <class Body>
i2_status serve(Fn fn, std::int32_t controller, std::int32_t object, std::initializer_list<std::uint64_t> args,
                std::initializer_list<Buffer> buffers, Body&& body) {
  std::uint32_t delay = 0;
  i2_status answer = guard([&]() -> i2_status {
    Library& lib = Library::instance();
    const std::size_t f = static_cast<std::size_t>(fn);
    const Seat& seat = CallLock::seat();

    if (!CallScope::mayChange(fn) && fn != Fn::i2_initialize && fn != Fn::i2_finalize) {
      SharedCall reading(lib.mutex, seat);
      if (detail::readsShared(lib)) {
        lib.calls.count(seat, f);
        if (std::optional<i2_status> s = detail::beforeBody(lib, fn, controller, object, 0, buffers)) return *s;
        if (i2_status s = detail::machineFaults(lib, fn, controller, object, delay)) return s;
        return body(lib.machine);
      }
    }

    std::lock_guard<CallLock> lock(lib.mutex);
    lib.calls.count(seat, f);
    CallLog& log = lib.log[f];
    if (lib.recordCalls) {
      log.args.assign(args.begin(), args.end());
      log.buffers.resize(buffers.size());
      std::size_t k = 0;
      for (const Buffer& b : buffers) {
        auto& copy = log.buffers[k++];
        if (b.data != nullptr)
          copy.assign(static_cast<const std::uint8_t*>(b.data), static_cast<const std::uint8_t*>(b.data) + b.size);
        else
          copy.clear();
      }
    }
    if (std::optional<i2_status> s = detail::beforeBody(lib, fn, controller, object, lib.callCount(fn), buffers))
      return *s;
    CallScope scope(lib, fn);
    if (scope.status() != status::kOk) return scope.status();
    if (i2_status s = detail::machineFaults(lib, fn, controller, object, delay)) return scope.finish(s);
    return scope.finish(body(lib.machine));
  });
  if (delay != 0) detail::wait(delay);
  return answer;
}

// A function the machine does not model yet: logged, subject to injected
// failures and canned answers, otherwise refused.
inline i2_status unmodelled(Fn fn) {
  return serve(fn, -1, -1, {}, {}, [](Machine&) { return status::kNotSupported; });
}

// What a call names on one controller: the controller and the object (a
// drive, an enclosure), as far as they were found, and the status that
// says which is missing.
template <class T>
struct Found {
  Controller* controller = nullptr;
  T* object = nullptr;
  i2_status status = status::kNoController;
};

// The object numbered `number` of the controller at `ctrl`, looked up with
// `lookup` (Controller::physicalDrive, logicalDrive or enclosure).
template <class T>
Found<T> findOn(Machine& m, std::uint16_t ctrl, std::uint32_t number, T* (Controller::*lookup)(std::uint32_t)) {
  Found<T> f;
  f.controller = m.controller(ctrl);
  if (f.controller == nullptr) return f;
  f.object = (f.controller->*lookup)(number);
  f.status = f.object != nullptr ? status::kOk : status::kNoObject;
  return f;
}

// A body for serve() about one controller: `body(c)` on the controller at
// `index`, or no-controller when the machine has none there.
template <class Body>
auto onController(std::uint16_t index, Body&& body) {
  return [index, &body](Machine& m) -> i2_status {
    Controller* c = m.controller(index);
    return c == nullptr ? status::kNoController : body(*c);
  };
}

}  // namespace vx
