/*
 * Lets a test steer and inspect the library's shared instance through plain C calls. A test puts a
 * machine, a clock, failures or prepared answers in place, calls the library, then reads back how
 * often a function ran and with which arguments and buffers. Every entry point works under
 * lib.mutex; those that name a function go through onFunction(), which turns the name into the
 * index shared by the answers, the logs and the call counters. Error texts are kept per thread,
 * while the saved machine is one for the whole process.
 */
#include "vormex_test.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "vormex/controls/control.h"
#include "vormex/library.h"

using namespace vx;

namespace {

// This thread's, as the machine controls' reason.
vx::controls::ThreadError& lastError() {
  // thread_local, so vx_test_last_error() has to run on the thread whose vx_test_load_machine()
  // failed. A later success leaves the old text in place.
  thread_local vx::controls::ThreadError error;
  return error;
}

struct SavedMachine {
  Machine machine;
  std::vector<FailRule> failures;
};
// Has no lock of its own: save and restore reach it while holding lib.mutex. Empty until the first
// save.
std::optional<SavedMachine>& savedMachine() {
  static std::optional<SavedMachine> saved;
  return saved;
}

// The Fn value itself is the index, so static_cast<Fn>(index) gives the function back, as the
// failure rules do. Null and unknown names both give nullopt.
std::optional<std::size_t> indexOf(const char* function) {
  if (function == nullptr) return std::nullopt;
  auto fn = functionByName(function);
  if (!fn) return std::nullopt;
  return static_cast<std::size_t>(*fn);
}

// `body(lib, index)` for the function named, under the library's lock and
// inside guard(): -1 for a name the library does not have.
template <class R, class Body>
R onFunction(const char* function, Body&& body) {
  return guard<R>(-1, [&]() -> R {
    auto f = indexOf(function);
    if (!f) return -1;
    Library& lib = Library::instance();
    std::lock_guard<CallLock> lock(lib.mutex);
    return body(lib, *f);
  });
}

}  // namespace

// Clears what tests have set before load() runs, and returns load()'s status. This body does not
// touch the saved machine or recordCalls.
extern "C" int32_t VORMEX_CALL vx_test_reset(void) {
  return guard([&]() -> i2_status {
    Library& lib = Library::instance();
    std::lock_guard<CallLock> lock(lib.mutex);
    lib.testFailures.clear();
    for (auto& a : lib.answers) a.clear();
    for (std::size_t f = 0; f < kFunctionCount; ++f) {
      lib.log[f] = CallLog{};
      lib.calls.clear(f);
    }
    lib.testClock.reset();
    lib.ownClock = false;
    return lib.load();
  });
}

extern "C" void VORMEX_CALL vx_test_save_machine(void) {
  guardVoid([&] {
    Library& lib = Library::instance();
    std::lock_guard<CallLock> lock(lib.mutex);
    // The machine's own failure rules are saved with it. Those in testFailures are not, and a
    // restore clears them.
    savedMachine() = SavedMachine{lib.machine, lib.machineFailures};
  });
}

extern "C" int32_t VORMEX_CALL vx_test_restore_machine(void) {
  return guard<int32_t>(-1, [&]() -> int32_t {
    Library& lib = Library::instance();
    std::lock_guard<CallLock> lock(lib.mutex);
    if (!savedMachine()) return -1;
    // Copied, not moved, so one save can serve many restores.
    lib.machine = savedMachine()->machine;
    lib.machineFailures = savedMachine()->failures;
    lib.testFailures.clear();
    for (auto& a : lib.answers) a.clear();
    // Emptied in place: most entries are empty already.
    for (std::size_t f = 0; f < kFunctionCount; ++f) {
      lib.calls.clear(f);
      lib.log[f].args.clear();
      lib.log[f].buffers.clear();
    }
    // Operations of the machine put back are brought up to now again.
    lib.mayRun = true;
    lib.settledAt.reset();
    return 0;
  });
}

extern "C" int32_t VORMEX_CALL vx_test_load_machine(const char* json) {
  return guard([&]() -> i2_status {
    Library& lib = Library::instance();
    std::lock_guard<CallLock> lock(lib.mutex);
    std::string error;
    // With a state file the new machine replaces the file's.
    if (lib.state.active() && lib.state.begin(lib.machine, lib.machineFailures, Access::kChange) != status::kOk) {
      lastError() = lib.state.error();
      return status::kStateFile;
    }
    // Null is checked after begin(), so that case also leaves through abandon() and never reaches
    // end().
    if (json == nullptr || !lib.loadJson(json, "machine description", error)) {
      lastError() = json == nullptr ? "no description" : error;
      lib.state.abandon();
      return status::kMachineFile;
    }
    if (lib.state.locked() && lib.state.end(lib.machine, lib.machineFailures) != status::kOk) {
      lastError() = lib.state.error();
      return status::kStateFile;
    }
    return 0;
  });
}

extern "C" void VORMEX_CALL vx_test_set_clock(int64_t milliseconds) {
  guardVoid([&] {
    Library& lib = Library::instance();
    std::lock_guard<CallLock> lock(lib.mutex);
    // Any negative value takes the test clock away; 0 is a time like any other and sets ownClock.
    if (milliseconds < 0)
      lib.testClock.reset();
    else
      lib.testClock = milliseconds;
    lib.ownClock = milliseconds >= 0;
    // settledAt was reckoned before the clock changed, so it is forgotten, as after a restore.
    lib.settledAt.reset();
  });
}

extern "C" const char* VORMEX_CALL vx_test_last_error(void) {
  return guard<const char*>("", [&] {
    Library& lib = Library::instance();
    std::lock_guard<CallLock> lock(lib.mutex);
    return lastError().c_str();
  });
}

extern "C" void VORMEX_CALL vx_test_record_calls(int32_t on) {
  guardVoid([&] {
    Library& lib = Library::instance();
    std::lock_guard<CallLock> lock(lib.mutex);
    lib.recordCalls = on != 0;
  });
}

extern "C" int32_t VORMEX_CALL vx_test_fail(const char* function, int32_t status, int32_t controller,
                                            int32_t object) {
  return onFunction<int32_t>(function, [&](Library& lib, std::size_t f) -> int32_t {
    // Rules add up: a second one for the same function goes behind the first.
    lib.testFailures.push_back(FailRule{static_cast<Fn>(f), status, controller, object});
    return 0;
  });
}

extern "C" int32_t VORMEX_CALL vx_test_fail_call(const char* function, int32_t status, int64_t call) {
  // Calls are numbered from 1, so 0 and below are refused before the name is looked up.
  if (call < 1) return -1;
  return onFunction<int32_t>(function, [&](Library& lib, std::size_t f) -> int32_t {
    lib.testFailures.push_back(FailRule{static_cast<Fn>(f), status, -1, -1, call});
    return 0;
  });
}

extern "C" void VORMEX_CALL vx_test_clear_failures(void) {
  guardVoid([&] {
    Library& lib = Library::instance();
    std::lock_guard<CallLock> lock(lib.mutex);
    lib.testFailures.clear();
  });
}

extern "C" int32_t VORMEX_CALL vx_test_set_answer(const char* function, uint32_t index, const void* bytes,
                                                  size_t length) {
  if (bytes == nullptr && length > 0) return -1;
  return onFunction<int32_t>(function, [&](Library& lib, std::size_t f) -> int32_t {
    auto& answers = lib.answers[f];
    // Grows the list just far enough: index 2 on an empty list makes three entries. A list already
    // long enough keeps its other answers.
    if (answers.size() <= index) answers.resize(index + 1);
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    answers[index].assign(p, p + length);
    // An empty answer still counts: it means "succeed, writing nothing".
    if (length == 0) answers[index].clear();
    return 0;
  });
}

extern "C" void VORMEX_CALL vx_test_clear_answers(void) {
  guardVoid([&] {
    Library& lib = Library::instance();
    std::lock_guard<CallLock> lock(lib.mutex);
    for (auto& a : lib.answers) a.clear();
  });
}

extern "C" int64_t VORMEX_CALL vx_test_call_count(const char* function) {
  return onFunction<int64_t>(function, [&](Library& lib, std::size_t f) -> int64_t {
    return static_cast<int64_t>(lib.calls.total(f));
  });
}

extern "C" int32_t VORMEX_CALL vx_test_last_args(const char* function, uint64_t* args, size_t capacity) {
  return onFunction<int32_t>(function, [&](Library& lib, std::size_t f) -> int32_t {
    const CallLog& log = lib.log[f];
    // -1 tells a function not called since the counters were cleared from one logged without
    // arguments, which gives 0.
    if (lib.calls.total(f) == 0) return -1;
    // Copies what fits but returns the full count, so the caller can see a cut: with 5 arguments
    // logged and capacity 2, two are copied and 5 is returned. A null args just asks for the
    // count.
    std::size_t n = std::min(capacity, log.args.size());
    if (args != nullptr) std::copy_n(log.args.begin(), n, args);
    return static_cast<int32_t>(log.args.size());
  });
}

extern "C" int64_t VORMEX_CALL vx_test_last_buffer(const char* function, uint32_t index, void* out,
                                                   size_t capacity) {
  return onFunction<int64_t>(function, [&](Library& lib, std::size_t f) -> int64_t {
    const CallLog& log = lib.log[f];
    if (lib.calls.total(f) == 0 || index >= log.buffers.size()) return -1;
    const auto& bytes = log.buffers[index];
    // The same rule in bytes: a 64-byte buffer read with capacity 16 copies 16 and returns 64.
    if (out != nullptr) std::memcpy(out, bytes.data(), std::min(capacity, bytes.size()));
    return static_cast<int64_t>(bytes.size());
  });
}
