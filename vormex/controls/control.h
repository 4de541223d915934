// The frame of every machine control (vx_control_*): the machine loaded
// when no session did so yet, the library's lock, the state file held for
// a change, the machine settled to now, and the reason of a refusal kept
// for vx_control_last_error.
#pragma once

#include <mutex>
#include <string>

#include "vormex/library.h"

namespace vx::controls {

// The reason of the last refusal, one line.
inline std::string& lastError() {
  static std::string error;
  return error;
}

inline i2_status refuse(i2_status s, const std::string& why) {
  lastError() = why;
  return s;
}

// What a control does to the machine: nothing (a look at it), changes
// logged as events as a call's are, or changes no event reports (its
// clock, its speed).
enum class Changes { kNone, kLogged, kUnlogged };

// Runs `body(lib)` on the machine as a call would. A control that changes
// the machine holds the state file exclusively: its change is written
// before it is acknowledged, or it fails with the state file's reason.
// Guarded like every exported function.
template <class Body>
i2_status control(Changes changes, Body&& body) {
  return guard([&]() -> i2_status {
    Library& lib = Library::instance();
    std::lock_guard<CallLock> lock(lib.mutex);
    lastError().clear();
    if (!lib.loaded) {
      i2_status s = lib.load();
      if (s != status::kOk) {
        lastError() = lib.state.error().empty() ? "the machine could not be loaded" : lib.state.error();
        return s;
      }
    }
    // The event texts name no call in particular.
    CallScope scope(lib, Fn::i2_initialize, changes == Changes::kLogged,
                    changes == Changes::kNone ? Access::kRead : Access::kChange);
    if (scope.status() != status::kOk) {
      lastError() = lib.state.error();
      return scope.status();
    }
    i2_status result = body(lib);
    if (changes == Changes::kUnlogged && result == status::kOk) scope.markChanged();
    i2_status s = scope.finish(result);
    if (s == status::kStateFile) lastError() = lib.state.error();
    return s;
  });
}

}  // namespace vx::controls
