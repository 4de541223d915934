#include "bridge/java_text.h"

namespace bridge {

std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  // The bounds test comes before the read, so a sequence cut off by the end of the text gives 0.
  auto cont = [&](std::size_t k) { return k < s.size() && (at(k) & 0xC0) == 0x80; };
  unsigned char c = at(i);
  if (c < 0x80) return 1;
  // C0 and C1 are left out, since they could only start overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(i + 1) || !cont(i + 2)) return 0;
    unsigned char c1 = at(i + 1);
    if (c == 0xE0 && c1 < 0xA0) return 0;  // overlong
    if (c == 0xED && c1 >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
    unsigned char c1 = at(i + 1);
    if (c == 0xF0 && c1 < 0x90) return 0;  // overlong
    if (c == 0xF4 && c1 >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

namespace {

// The UTF-16 unit of a three-byte form starting at m[i] whose first byte is
// 0xED and whose second lies in [lo, hi]: a surrogate. 0 when it is not one.
unsigned surrogateAt(std::string_view m, std::size_t i, unsigned char lo, unsigned char hi) {
  if (i + 3 > m.size()) return 0;
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(m[i + k]); };
  if (b(0) != 0xED || b(1) < lo || b(1) > hi || (b(2) & 0xC0) != 0x80) return 0;
  return 0xD000u | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
}

}  // namespace

std::optional<std::string> standardUtf8(std::string_view m) {
  std::string out;
  out.reserve(m.size());
  std::size_t i = 0;
  while (i < m.size()) {
    unsigned char c = static_cast<unsigned char>(m[i]);
    if (c == 0) return std::nullopt;
    if (c == 0xC0 && i + 1 < m.size() && static_cast<unsigned char>(m[i + 1]) == 0x80) return std::nullopt;
    if (std::size_t len = utf8SequenceLength(m, i); len > 0) {
      out.append(m.data() + i, len);
      i += len;
      continue;
    }
    unsigned high = surrogateAt(m, i, 0xA0, 0xAF);
    unsigned low = high != 0 ? surrogateAt(m, i + 3, 0xB0, 0xBF) : 0;
    if (low == 0) return std::nullopt;
    unsigned cp = 0x10000u + ((high - 0xD800u) << 10) + (low - 0xDC00u);
    const char four[4] = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                          static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(four, 4);
    i += 6;
  }
  return out;
}

}  // namespace bridge
