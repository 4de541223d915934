// A reference reader of the action parameter texts for the fuzzers: the
// rules of the bridge's readers (bridge/params.h) spelled out character by
// character, with no code in common with them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace fuzzing {

// Tries each offset from `from` on. The loop tests i against the size before subtracting, so the
// unsigned difference cannot wrap, and a `from` past the end finds nothing.
inline std::optional<std::size_t> searchFrom(std::string_view text, std::string_view needle, std::size_t from) {
  for (std::size_t i = from; i <= text.size() && needle.size() <= text.size() - i; ++i) {
    std::size_t k = 0;
    while (k < needle.size() && text[i + k] == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::nullopt;
}

// Counts occurrences from 0 without overlap: "aa" in "aaaa" with n = 1 is found at 2. The
// attribute search is not bounded by the next element, so an attribute missing here is taken from
// a later one.
inline std::optional<std::size_t> referenceFind(std::string_view text, std::string_view element,
                                                std::string_view attribute, int n) {
  auto match = searchFrom(text, element, 0);
  for (int i = 0; match && i < n; ++i) match = searchFrom(text, element, *match + element.size());
  if (!match) return std::nullopt;
  auto attr = searchFrom(text, attribute, *match);
  if (!attr) return std::nullopt;
  return *attr + attribute.size();
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Skips everything up to the first digit, a minus sign included, so "-5" reads as 5.
template <typename T>
std::optional<T> referenceNumber(std::string_view text, std::string_view element, std::string_view attribute, int n) {
  auto pos = referenceFind(text, element, attribute, n);
  if (!pos) return std::nullopt;
  std::size_t i = *pos;
  while (i < text.size() && !isDigit(text[i])) ++i;
  if (i == text.size()) return std::nullopt;
  // The digit run compared as text with the type's maximum.
  std::size_t end = i;
  while (end < text.size() && isDigit(text[end])) ++end;
  std::string digits(text.substr(i, end - i));
  // Leading zeros would spoil the length comparison. For "000" the search gives npos, so the
  // minimum erases two characters and "0" stays.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  std::string max = std::to_string(std::numeric_limits<T>::max());
  // Texts of equal length order like their numbers: for 32 bits, "2147483648" exceeds "2147483647"
  // and saturates. This must precede stoll, which throws on overflow.
  if (digits.size() > max.size() || (digits.size() == max.size() && digits > max)) return std::numeric_limits<T>::max();
  return static_cast<T>(std::stoll(digits));
}

// The result is a view into `text`, which must outlive it; '' gives an empty view, not nullopt.
inline std::optional<std::string_view> referenceText(std::string_view text, std::string_view element,
                                                     std::string_view attribute, int n) {
  auto pos = referenceFind(text, element, attribute, n);
  if (!pos) return std::nullopt;
  std::size_t i = *pos;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '=')) ++i;
  auto open = searchFrom(text, "'", i);
  if (!open) return std::nullopt;
  auto close = searchFrom(text, "'", *open + 1);
  if (!close) return std::nullopt;
  return text.substr(*open + 1, *close - *open - 1);
}

}  // namespace fuzzing
