// Helpers of the logical drive tests: raw records written at literal
// offsets, so that a wrong offset in the record layouts shows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "jni_fixture.h"

namespace ldt {

// A record of `size` bytes built field by field at the offsets the library
// documents.
struct Bytes {
  std::vector<std::uint8_t> b;
  explicit Bytes(std::size_t size, std::uint8_t fill = 0) : b(size, fill) {}
  Bytes& u8(std::size_t off, std::uint8_t v) {
    b.at(off) = v;
    return *this;
  }
  Bytes& u16(std::size_t off, std::uint16_t v) {
    for (int i = 0; i < 2; ++i) b.at(off + i) = static_cast<std::uint8_t>(v >> (8 * i));
    return *this;
  }
  Bytes& u32(std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(off + i) = static_cast<std::uint8_t>(v >> (8 * i));
    return *this;
  }
  Bytes& u64(std::size_t off, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b.at(off + i) = static_cast<std::uint8_t>(v >> (8 * i));
    return *this;
  }
  Bytes& text(std::size_t off, const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) b.at(off + i) = static_cast<std::uint8_t>(s[i]);
    return *this;
  }
  // Makes the library answer `function` with these bytes in pointer argument `index`.
  void answer(const char* function, unsigned index = 1) const {
    ASSERT_EQ(vx_test_set_answer(function, index, b.data(), b.size()), 0) << function;
  }
};

inline std::uint32_t le32(const std::vector<std::uint8_t>& v, std::size_t off) {
  std::uint32_t x = 0;
  for (int i = 3; i >= 0; --i) x = (x << 8) | v.at(off + static_cast<std::size_t>(i));
  return x;
}
inline std::uint16_t le16(const std::vector<std::uint8_t>& v, std::size_t off) {
  return static_cast<std::uint16_t>(v.at(off) | (v.at(off + 1) << 8));
}

// The first offset at which two records differ, for readable failures.
inline std::string firstDifference(const std::vector<std::uint8_t>& actual, const std::vector<std::uint8_t>& expected) {
  if (actual.size() != expected.size())
    return "size " + std::to_string(actual.size()) + " instead of " + std::to_string(expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i)
    if (actual[i] != expected[i]) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "byte 0x%zX is 0x%02X instead of 0x%02X", i, actual[i], expected[i]);
      return buf;
    }
  return "";
}

}  // namespace ldt
