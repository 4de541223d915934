// The reader of a native method's arguments. Each argument is read by one
// call that checks it for null (throwing NullPointerException("<name> is
// null"), with the Java parameter's name), converts it and notes a failure.
// Failure is sticky: once an argument failed, the later reads do nothing and
// answer neutral values, so that a method reads all its arguments and then
// asks failed() once:
//
//   Arguments in(env);
//   std::uint16_t c = in.controller(controller);
//   std::uint8_t d = in.index8(physicalDrive, "physicalDrive");
//   ScopedUtfChars a = in.text(action, "action");
//   if (in.failed()) return kJavaException;
//
// When failed() is true a Java exception is pending; it is never true
// otherwise.
#pragma once

#include <jni.h>

#include <cstdint>

#include "bridge/decimal.h"
#include "bridge/jni_util.h"

namespace bridge {

class Arguments {
 public:
  explicit Arguments(JNIEnv* env) : env_(env) {}
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;

  // A decimal identifier, as the standard conversion reads it.
  std::int32_t decimal(jstring value, const char* name);
  // The controller index, given to the library as 16 bits.
  std::uint16_t controller(jstring value) { return low16(decimal(value, "controller")); }
  // A logical drive, physical drive, extent or enclosure: its low 8 bits.
  std::uint8_t index8(jstring value, const char* name) { return low8(decimal(value, name)); }
  // The subsystem number, all 32 bits.
  std::uint32_t subsystem(jstring value) { return static_cast<std::uint32_t>(decimal(value, "subsystem")); }

  // The characters of a string that must be given (an action name, a kind).
  ScopedUtfChars text(jstring value, const char* name);
  // The characters of a parameter text; null reads as the empty text.
  ScopedUtfChars optionalText(jstring value);
  // An attribute table or result list that must be given.
  void object(jobject value, const char* name);

  bool failed() const { return failed_; }

 private:
  bool isNull(jobject value, const char* name);

  JNIEnv* env_;
  bool failed_ = false;
};

}  // namespace bridge
