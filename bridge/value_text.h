// The value text of one attribute: a fixed 128-character buffer written by
// the key's formatter, with room to grow for the few values (the bad-sector
// log) that have no length limit.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "bridge/java_text.h"

namespace bridge {

class ValueText {
 public:
  static constexpr std::size_t kCapacity = 128;  // characters, terminator included

  explicit ValueText(std::string_view initial = {}) { assign(initial); }
  ValueText(const ValueText&) = delete;
  ValueText& operator=(const ValueText&) = delete;

  ValueText& clear() {
    size_ = 0;
    buf_[0] = '\0';
    long_.clear();
    isLong_ = false;
    return *this;
  }
  void assign(std::string_view ascii) {
    clear();
    ascii_(ascii);
  }

  // Integers, as "%d" / "%u" / "%I64u" print them.
  ValueText& dec(std::int64_t v) { return number(v); }
  ValueText& udec(std::uint64_t v) { return number(v); }
  // Zero-padded to at least `width` digits, as "%03d" / "%03u" print them.
  ValueText& padded(std::int64_t v, int width = 3) {
    char tmp[24];
    std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    auto res = std::to_chars(tmp, tmp + sizeof tmp, magnitude);
    int digits = static_cast<int>(res.ptr - tmp);
    if (v < 0) ascii_("-"), --width;
    for (int i = digits; i < width; ++i) ascii_("0");
    return ascii_(std::string_view(tmp, static_cast<std::size_t>(digits)));
  }
  // Lower-case hexadecimal, left-padded with `pad` to `width` ("%x", "%08x", "%8x").
  ValueText& hex(std::uint32_t v, int width = 0, char pad = '0') {
    char tmp[16];
    auto res = std::to_chars(tmp, tmp + sizeof tmp, v, 16);
    int digits = static_cast<int>(res.ptr - tmp);
    for (int i = digits; i < width; ++i) ascii_(std::string_view(&pad, 1));
    return ascii_(std::string_view(tmp, static_cast<std::size_t>(digits)));
  }
  // Two decimals, as "%.2f" prints them.
  ValueText& fixed2(double v) {
    char tmp[64];
    auto res = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, 2);
    if (res.ec != std::errc()) return ascii_("0.00");
    return ascii_(std::string_view(tmp, static_cast<std::size_t>(res.ptr - tmp)));
  }
  // Text known to be plain ASCII (literals, formatted numbers).
  ValueText& ascii(std::string_view s) { return ascii_(s); }
  // Text taken from a library record, made valid modified UTF-8.
  ValueText& text(std::string_view raw, bool escapeXml = false) {
    convertRecordText(raw, escapeXml, [this](const char* p, std::size_t n, bool divisible) {
      return append(p, n, divisible);
    });
    return *this;
  }
  // Switches to unbounded storage for values without a length limit.
  void growable() {
    if (isLong_) return;
    long_.assign(buf_, size_);
    isLong_ = true;
  }

  const char* c_str() const { return isLong_ ? long_.c_str() : buf_; }
  std::string_view view() const { return isLong_ ? std::string_view(long_) : std::string_view(buf_, size_); }
  std::size_t size() const { return isLong_ ? long_.size() : size_; }

 private:
  template <typename T>
  ValueText& number(T v) {
    char tmp[24];
    auto res = std::to_chars(tmp, tmp + sizeof tmp, v);
    return ascii_(std::string_view(tmp, static_cast<std::size_t>(res.ptr - tmp)));
  }
  ValueText& ascii_(std::string_view s) {
    append(s.data(), s.size(), true);
    return *this;
  }
  // Appends n bytes; a fixed buffer that is full takes a divisible piece in
  // part and an indivisible one not at all (returning false).
  bool append(const char* p, std::size_t n, bool divisible) {
    if (n == 0) return true;  // an empty view may carry no pointer at all
    if (isLong_) {
      long_.append(p, n);
      return true;
    }
    std::size_t room = kCapacity - 1 - size_;
    if (n > room) {
      if (!divisible || room == 0) return false;
      n = room;
      std::memcpy(buf_ + size_, p, n);
      size_ += n;
      buf_[size_] = '\0';
      return false;
    }
    std::memcpy(buf_ + size_, p, n);
    size_ += n;
    buf_[size_] = '\0';
    return true;
  }

  char buf_[kCapacity];
  std::size_t size_ = 0;
  bool isLong_ = false;
  std::string long_;
};

}  // namespace bridge
