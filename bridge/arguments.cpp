#include "bridge/arguments.h"

namespace bridge {

bool Arguments::isNull(jobject value, const char* name) {
  if (failed_) return true;
  if (throwIfNull(env_, value, name)) failed_ = true;
  return failed_;
}

std::int32_t Arguments::decimal(jstring value, const char* name) {
  if (isNull(value, name)) return 0;
  ScopedUtfChars chars(env_, value);
  if (!chars.ok()) {  // OutOfMemoryError pending
    failed_ = true;
    return 0;
  }
  return parseDecimal(chars.view());
}

ScopedUtfChars Arguments::text(jstring value, const char* name) {
  if (isNull(value, name)) return ScopedUtfChars(env_, nullptr);
  ScopedUtfChars chars(env_, value);
  if (!chars.ok()) failed_ = true;
  return chars;
}

ScopedUtfChars Arguments::optionalText(jstring value) {
  if (failed_ || value == nullptr) return ScopedUtfChars(env_, nullptr);
  ScopedUtfChars chars(env_, value);
  if (!chars.ok()) failed_ = true;
  return chars;
}

std::optional<std::int32_t> readDecimal(JNIEnv* env, jstring value, const char* argName) {
  Arguments in(env);
  std::int32_t number = in.decimal(value, argName);
  if (in.failed()) return std::nullopt;
  return number;
}

void Arguments::object(jobject value, const char* name) { isNull(value, name); }

}  // namespace bridge
