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

// Where the element occurrence after the one at `previous` starts (the
// first occurrence when there is none before).
inline std::optional<std::size_t> nextElement(std::string_view text, std::string_view element,
                                              std::optional<std::size_t> previous) {
  return searchFrom(text, element, previous ? *previous + element.size() : 0);
}

// Where the value of `attribute` begins: just after its first match at or
// after the element at `elementAt`.
inline std::optional<std::size_t> attributeAfter(std::string_view text, std::size_t elementAt,
                                                 std::string_view attribute) {
  auto attr = searchFrom(text, attribute, elementAt);
  if (!attr) return std::nullopt;
  return *attr + attribute.size();
}

inline std::optional<std::size_t> referenceFind(std::string_view text, std::string_view element,
                                                std::string_view attribute, int n) {
  auto match = nextElement(text, element, std::nullopt);
  for (int i = 0; match && i < n; ++i) match = nextElement(text, element, match);
  if (!match) return std::nullopt;
  return attributeAfter(text, *match, attribute);
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number whose digits follow the value position `pos`.
template <typename T>
std::optional<T> referenceNumberAt(std::string_view text, std::optional<std::size_t> pos) {
  if (!pos) return std::nullopt;
  std::size_t i = *pos;
  while (i < text.size() && !isDigit(text[i])) ++i;
  if (i == text.size()) return std::nullopt;
  // The digit run compared as text with the type's maximum.
  std::size_t end = i;
  while (end < text.size() && isDigit(text[end])) ++end;
  std::string digits(text.substr(i, end - i));
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  std::string max = std::to_string(std::numeric_limits<T>::max());
  if (digits.size() > max.size() || (digits.size() == max.size() && digits > max)) return std::numeric_limits<T>::max();
  return static_cast<T>(std::stoll(digits));
}

template <typename T>
std::optional<T> referenceNumber(std::string_view text, std::string_view element, std::string_view attribute, int n) {
  return referenceNumberAt<T>(text, referenceFind(text, element, attribute, n));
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
