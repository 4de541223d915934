// Small RAII holders for JNI resources and the checks every native method
// shares. Nothing here keeps state beyond the call that created it.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

namespace bridge {

// The note that a native method stopped because a Java exception is
// pending. It is a type of its own, not a number: the RAID library may
// answer any int, -1 included, and such a status must never be taken for
// Java having thrown.
struct JavaThrew {};
inline constexpr JavaThrew kJavaException{};

// What a native method (or a step of one) answers: a result code for the
// caller, a library status passed on or one of the bridge's own, or the note
// that Java threw. Codes convert to it implicitly; nothing converts back but
// code(), so a comparison of a status with "Java threw" does not compile.
class NativeResult {
 public:
  constexpr NativeResult(jint code) : code_(code) {}  // NOLINT: codes are results
  constexpr NativeResult(JavaThrew) : threw_(true) {}  // NOLINT
  constexpr bool javaThrew() const { return threw_; }
  // The code; only meaningful when !javaThrew().
  constexpr jint code() const { return code_; }
  // The int handed to the JVM: the code, or -1 when Java threw (the caller
  // never sees that one, since the exception propagates).
  constexpr jint forJava() const { return threw_ ? -1 : code_; }

 private:
  jint code_ = 0;
  bool threw_ = false;
};

// A local reference deleted when it goes out of scope.
template <typename T>
class ScopedLocalRef {
 public:
  ScopedLocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
  explicit ScopedLocalRef(JNIEnv* env) : env_(env), ref_(nullptr) {}
  ScopedLocalRef(ScopedLocalRef&& other) noexcept : env_(other.env_), ref_(other.release()) {}
  ScopedLocalRef& operator=(ScopedLocalRef&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ScopedLocalRef(const ScopedLocalRef&) = delete;
  ScopedLocalRef& operator=(const ScopedLocalRef&) = delete;
  ~ScopedLocalRef() { reset(); }

  void reset(T ref = nullptr) {
    if (ref_ != nullptr) env_->DeleteLocalRef(ref_);
    ref_ = ref;
  }
  T release() { return std::exchange(ref_, nullptr); }
  T get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }

 private:
  JNIEnv* env_;
  T ref_;
};

// The modified UTF-8 characters of a Java string, released on scope exit.
// A null string gives a null c_str(); so does a failed allocation, which
// leaves an OutOfMemoryError pending.
class ScopedUtfChars {
 public:
  ScopedUtfChars(JNIEnv* env, jstring s) : env_(env), string_(s) {
    if (s != nullptr) chars_ = env->GetStringUTFChars(s, nullptr);
    if (chars_ != nullptr) size_ = std::strlen(chars_);
  }
  ScopedUtfChars(ScopedUtfChars&& other) noexcept
      : env_(other.env_), string_(other.string_), chars_(std::exchange(other.chars_, nullptr)), size_(other.size_) {}
  ScopedUtfChars& operator=(ScopedUtfChars&&) = delete;
  ScopedUtfChars(const ScopedUtfChars&) = delete;
  ScopedUtfChars& operator=(const ScopedUtfChars&) = delete;
  ~ScopedUtfChars() {
    if (chars_ != nullptr) env_->ReleaseStringUTFChars(string_, chars_);
  }

  const char* c_str() const { return chars_; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return chars_ ? std::string_view(chars_, size_) : std::string_view(); }
  bool ok() const { return chars_ != nullptr; }

 private:
  JNIEnv* env_;
  jstring string_;
  const char* chars_ = nullptr;
  std::size_t size_ = 0;
};

// Throws NullPointerException("<name> is null") and returns true when `obj`
// is null; the method then returns at once.
bool throwIfNull(JNIEnv* env, jobject obj, const char* name);

// True when a Java exception is pending (the native method must stop).
inline bool pending(JNIEnv* env) { return env->ExceptionCheck() == JNI_TRUE; }

// A Java string of `text`, which must already be valid modified UTF-8 and
// NUL-terminated. Null with an exception pending when allocation fails.
inline jstring newString(JNIEnv* env, const char* text) { return env->NewStringUTF(text); }

// A Java byte[] holding a copy of `size` bytes. Null with an exception
// pending when allocation fails.
inline jbyteArray newByteArray(JNIEnv* env, const void* bytes, std::size_t size) {
  jbyteArray array = env->NewByteArray(static_cast<jsize>(size));
  if (array == nullptr) return nullptr;
  env->SetByteArrayRegion(array, 0, static_cast<jsize>(size), static_cast<const jbyte*>(bytes));
  return array;
}

}  // namespace bridge
