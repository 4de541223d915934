// The exported native methods: each runs its body and stops every C++
// exception here, at the boundary, so that none unwinds into the JVM (which
// would end the process). A failed allocation leaves an OutOfMemoryError
// pending; any other exception a RuntimeException naming the method. An
// exception Java already has pending is kept: it is what the caller sees.
#include <cstdio>
#include <exception>
#include <new>
#include <type_traits>

#include "bridge/natives.h"

namespace bridge {
namespace {

// Throws `className` with `message` unless an exception is pending. Makes
// no allocation of its own: this runs when the heap may be exhausted.
void throwJava(JNIEnv* env, const char* className, const char* message) noexcept {
  if (pending(env)) return;
  jclass cls = env->FindClass(className);
  if (cls == nullptr) return;  // FindClass left its own exception pending
  env->ThrowNew(cls, message);
  env->DeleteLocalRef(cls);
}

// Throws `className` with the message "<method>: <what>". An exception's
// text may carry bytes from anywhere: all but printable ASCII become '?',
// so that the message is valid modified UTF-8.
void throwFrom(JNIEnv* env, const char* className, const char* method, const char* what) noexcept {
  if (pending(env)) return;
  char message[256];
  std::snprintf(message, sizeof message, "%s: %s", method, what);
  for (char* p = message; *p != '\0'; ++p)
    if (*p < 0x20 || *p > 0x7E) *p = '?';
  throwJava(env, className, message);
}

jint toJava(NativeResult r) { return r.forJava(); }
jstring toJava(jstring s) { return s; }
jbyteArray toJava(jbyteArray a) { return a; }

template <class R, class Body>
R guarded(JNIEnv* env, const char* method, Body&& body) noexcept {
  try {
    return toJava(body());
  } catch (const std::bad_alloc&) {
    throwFrom(env, "java/lang/OutOfMemoryError", method, "out of native memory");
  } catch (const std::exception& e) {
    throwFrom(env, "java/lang/RuntimeException", method, e.what());
  } catch (...) {
    throwFrom(env, "java/lang/RuntimeException", method, "unknown exception");
  }
  // Java has an exception pending: the value is not seen.
  if constexpr (std::is_same_v<R, jint>)
    return NativeResult(kJavaException).forJava();
  else
    return nullptr;
}

}  // namespace
}  // namespace bridge

#define RAID_NATIVE_EXPORT_DEFINITION(ret, cls, method, params, args)                    \
  extern "C" JNIEXPORT ret JNICALL Java_com_kelvora_raid_##cls##_##method params {      \
    return ::bridge::guarded<ret>(env, #cls "." #method,                                  \
                                  [&]() { return ::bridge::natives::cls##_##method args; }); \
  }
RAID_ALL_NATIVE_METHODS(RAID_NATIVE_EXPORT_DEFINITION)
#undef RAID_NATIVE_EXPORT_DEFINITION
