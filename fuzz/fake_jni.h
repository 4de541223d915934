// A stand-in for the Java environment a native method runs in, with the
// strictness of the JVM's JNI checks and more, for the fuzzers and the
// Windows test program (which calls the 32-bit DLL through it).
//
// It models the few Java classes the bridge drives (String, Integer, a
// Hashtable-like Dictionary with its Enumeration, a Vector-like Collection,
// the exceptions) and enforces, on every JNI call, the rules the JVM only
// checks in part: no call but the exception-safe ones while an exception is
// pending, an exception check after every call into Java, no use of a
// deleted or foreign reference, no more than 16 local references live in a
// native method's frame, every GetStringUTFChars released with its own
// string, NewStringUTF given only valid modified UTF-8, and, when the method
// returns, no UTF characters outstanding and no local reference left but the
// one returned. A breach prints what happened and aborts, which the fuzzer
// reports as a finding.
//
// Java can be made to misbehave: a chosen call of a Dictionary, Enumeration
// or Collection method throws, keys() answers null, or an allocation of the
// environment (a new string, a string's characters, a class) fails with an
// OutOfMemoryError.
//
// Single-threaded: one Env per thread, used by one native call at a time.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fakejni {

// The Java methods of the modelled classes whose calls can be made to throw.
enum class JavaMethod : std::uint8_t { kKeys, kHasMoreElements, kNextElement, kPut, kGet, kAdd, kContains, kCount };
// The allocations of the environment that can be made to fail.
enum class Allocation : std::uint8_t { kNewString, kStringChars, kFindClass, kCount };

const char* nameOf(JavaMethod m);

// Modified UTF-8, the encoding of JNI's string functions: every UTF-16 unit
// on its own (surrogates as three bytes each), U+0000 as C0 80.
std::string toModifiedUtf8(std::u16string_view text);
void toModifiedUtf8(std::u16string_view text, std::string& out);
// The UTF-16 text of modified UTF-8, or nullopt (with the offset of the
// first bad byte in `badAt`) when the bytes are not valid modified UTF-8.
std::optional<std::u16string> fromModifiedUtf8(std::string_view bytes, std::size_t* badAt = nullptr);
// The same into `out` (emptied first, its storage kept); false when invalid.
bool fromModifiedUtf8(std::string_view bytes, std::u16string& out, std::size_t* badAt = nullptr);

class Env {
 public:
  Env();
  ~Env();
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  JNIEnv* env();
  // The class reference a static native method receives.
  jclass peerClass();

  // Objects owned by the caller (the native method's arguments). They stay
  // valid until reset().
  jstring string(std::u16string_view text);
  jstring ascii(std::string_view text);
  jobject integer(std::int32_t value);
  jbyteArray byteArray(std::size_t length);  // zero-filled
  jobject table();
  jobject list();
  // Dictionary.put as a Java caller would do it (no checks, no throwing).
  void put(jobject table, jobject key, jobject value);

  // The `after`-th next call of `m` (0: the very next) throws an
  // IllegalStateException instead of answering.
  void throwFrom(JavaMethod m, unsigned after);
  void failAllocation(Allocation a, unsigned after);
  void keysAnswerNull(bool yes);

  // Around one native method: beginNative gives it a fresh local frame;
  // endNative checks the rules that hold when a native method returns and
  // hands the returned reference (if any) over to the caller.
  void beginNative();
  jobject endNative(jobject returned);

  // What the call left behind.
  bool exceptionPending() const;
  std::string exceptionClass() const;  // "" when none
  void clearException();
  std::vector<std::pair<std::string, std::string>> entries(jobject table) const;  // UTF-8 texts
  std::vector<std::string> items(jobject list) const;
  std::optional<std::string> text(jobject string) const;  // null: nullopt
  std::optional<std::vector<std::uint8_t>> bytes(jobject array) const;  // not a byte[]: nullopt
  std::uint64_t jniCalls() const;

  // Drops every object and reference, the pending exception and the
  // injected misbehaviour.
  void reset();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace fakejni
