// Decimal conversion of object identifiers and setting values.
#pragma once

#include <jni.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace bridge {

// Leading blanks (space, tab, newline, vertical tab, form feed, carriage
// return) and one sign are allowed; conversion stops at the first non-digit;
// no digits gives 0. A digit run beyond the 32-bit range saturates at
// INT32_MAX (or INT32_MIN with a minus sign) instead of overflowing.
std::int32_t parseDecimal(std::string_view text);

// Reads one decimal identifier argument (Arguments::decimal, for a single
// argument). Null throws NullPointerException naming `argName` and yields
// nullopt, as does a failed character copy.
std::optional<std::int32_t> readDecimal(JNIEnv* env, jstring value, const char* argName);

// Identifier forms the library takes.
inline std::uint16_t low16(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)); }
inline std::uint8_t low8(std::int32_t v) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v)); }

}  // namespace bridge
