// Forwarding to the maker's library, and the capture of what it answers.
//
// When VORMEX_FORWARD names a library file (the maker's libvormex.so or
// vormex.dll), every i2_ function of this library hands its call, with the
// very arguments and buffers it was given, to the function of the same
// name in that library and answers its status: nothing of the simulated
// machine is touched. When VORMEX_CAPTURE names a file as well, each
// forwarded call is appended to it as one JSON line (capture.cpp).
//
// A library named by VORMEX_FORWARD that turns out to be this very library
// is refused (every call fails, said once on stderr): calls are never
// quietly simulated in the maker's library's place. A second copy of this
// library can stand in for the maker's: the forwarding copy tells it so
// (vx_control_forward_target) when it loads it, and it then simulates.
#pragma once

#include <cstdint>
#include <type_traits>

#include "vormex/library.h"

namespace vx::forward {

// How a call's arguments are recorded in a capture.
enum class Kind : std::uint8_t {
  kScalar,   // an integer argument, recorded by value
  kRecord,   // a buffer of `size` bytes, or as many as argument `sizeArg` says
  kText,     // a NUL-terminated text, recorded without its terminator
  kEntries,  // `size`-byte entries, as many as argument `sizeArg` counts
};

struct Param {
  const char* name;
  Kind kind;
  std::uint32_t size;     // bytes of a record, of one entry, or 0
  std::int8_t sizeArg;    // the argument giving the size or the count, or -1
  bool written;           // the library may write the buffer: recorded again after the call
  bool input;             // the library reads what it holds: a replay compares it with the capture's
};

// The parameters of every function, in argument order.
struct Signature {
  const Param* params = nullptr;
  std::size_t count = 0;
};
const Signature& signature(Fn fn);

// One argument as the capture sees it: an integer value or a pointer.
struct Arg {
  std::uint64_t value;
  const void* pointer;
};

// What the environment asked for, settled on the first call of the
// process: whether calls are forwarded, the maker's function for each (null
// when its library lacks it or could not be loaded), the status of a call
// that has no function to go to, and whether calls are captured.
struct Forwarding {
  bool active = false;
  bool capturing = false;
  bool replaying = false;  // VORMEX_REPLAY: calls are answered from a capture (replaying.h)
  bool mayCapture = true;  // false when forwarding was refused
  i2_status missing = status::kNotSupported;
  void* functions[kFunctionCount] = {};
};
// One call and a test when nothing is forwarded.
const Forwarding& forwarding() noexcept;
// Opens VORMEX_CAPTURE for appending; false (reported on stderr) when it
// is not set or cannot be opened.
bool openCapture() noexcept;

// The bytes of a pointer argument that a capture records: a record at its
// size argument or its fixed size, a text up to its end, the entries its
// count argument counts; at most 1 MiB.
std::size_t recordedSize(const Param& p, const Arg* args, std::size_t count, const void* pointer);

// Reads the capture VORMEX_REPLAY names; false (said on stderr) when it
// cannot be replayed, and every call then fails. Answers a call from it.
bool openReplay() noexcept;
i2_status replayCall(Fn fn, const Arg* args, std::size_t count) noexcept;

// Appends one forwarded call to the capture; drops it (reporting once on
// stderr) when it cannot be written. Never throws.
class CaptureCall {
 public:
  CaptureCall(Fn fn, const Arg* args, std::size_t count) noexcept;
  void finish(i2_status status) noexcept;

 private:
  Fn fn_;
  const Arg* args_;
  std::size_t count_;
  std::int64_t start_;
  bool ok_ = false;
  std::string line_;
};

template <class T>
Arg argOf(T value) {
  if constexpr (std::is_pointer_v<T>)
    return Arg{0, static_cast<const void*>(value)};
  else
    return Arg{static_cast<std::uint64_t>(value), nullptr};
}

// Calls the maker's `fn`, typed like this library's own function `self`,
// with `args`; records the call when capturing.
template <class... P, class... A>
i2_status pass(const Forwarding& to, Fn fn, i2_status(VORMEX_CALL* self)(P...), A... args) noexcept {
  (void)self;
  using Target = i2_status(VORMEX_CALL*)(P...);
  if (to.replaying) {
    const Arg given[] = {argOf<P>(args)..., Arg{0, nullptr}};
    return replayCall(fn, given, sizeof...(P));
  }
  void* f = to.functions[static_cast<std::size_t>(fn)];
  if (!to.capturing) return f != nullptr ? reinterpret_cast<Target>(f)(args...) : to.missing;
  const Arg recorded[] = {argOf<P>(args)..., Arg{0, nullptr}};
  CaptureCall call(fn, recorded, sizeof...(P));
  i2_status s = f != nullptr ? reinterpret_cast<Target>(f)(args...) : to.missing;
  call.finish(s);
  return s;
}

}  // namespace vx::forward

// The first statement of every exported i2_ function: when forwarding, the
// call goes to the maker's library and its status is the answer; when
// replaying, the capture answers it.
#define VX_FORWARD(fn, ...)                                                        \
  if (const ::vx::forward::Forwarding& vx_to = ::vx::forward::forwarding(); vx_to.active) \
  return ::vx::forward::pass(vx_to, ::vx::Fn::fn, &::fn, __VA_ARGS__)
