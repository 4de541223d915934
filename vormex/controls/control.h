// The frame of every machine control (vx_control_*): the machine loaded
// when no session did so yet, the library's lock, the state file held for
// a change, the machine settled to now, and the reason of a refusal kept
// for vx_control_last_error.
#pragma once

#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "vormex/library.h"

namespace vx::controls {

// The reason of a refusal, kept per thread: two threads running controls
// each read their own (vx_control_last_error's text stays the caller's
// until its next control). A fixed buffer, so that the thread's copy needs
// no destructor when the thread ends; a longer reason is cut at the end of
// a character, with "...".
class ThreadError {
 public:
  static constexpr std::size_t kCapacity = 4096;
  ThreadError& operator=(std::string_view why) {
    std::size_t n = why.size();
    const bool cut = n >= kCapacity;
    if (cut) {
      n = kCapacity - 4;
      while (n > 0 && (static_cast<unsigned char>(why[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(text_, why.data(), n);
    if (cut) std::memcpy(text_ + n, "...", 3), n += 3;
    text_[n] = '\0';
    return *this;
  }
  void clear() { text_[0] = '\0'; }
  bool empty() const { return text_[0] == '\0'; }
  const char* c_str() const { return text_; }

 private:
  char text_[kCapacity];
};
static_assert(std::is_trivially_destructible_v<ThreadError>);

// The reason of this thread's last refusal, one line.
inline ThreadError& lastError() {
  thread_local ThreadError error;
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
