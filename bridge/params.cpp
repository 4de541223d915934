/*
 * Looks up values in parameter text by substring search and turns them into numbers or quoted
 * text. The single-value readers take a position from findParam and scan forward from it, and the
 * C-shaped functions wrap those same readers. DriveReader gives the answers of paramDrive for
 * successive occurrences, but remembers its last attribute matches instead of starting again. Text
 * results are views into the caller's text, so that text must outlive them.
 */
#include "bridge/params.h"

#include <cstring>
#include <limits>

namespace bridge {

std::optional<std::size_t> findParam(std::string_view text, std::string_view element, std::string_view attribute,
                                     int n) {
  std::size_t match = text.find(element);
  if (match == std::string_view::npos) return std::nullopt;
  for (int i = 0; i < n; ++i) {
    match = text.find(element, match + element.size());
    if (match == std::string_view::npos) return std::nullopt;
  }
  std::size_t attr = text.find(attribute, match);
  if (attr == std::string_view::npos) return std::nullopt;
  return attr + attribute.size();
}

namespace {

template <typename T>
std::optional<T> digitsAfter(std::string_view text, std::size_t pos) {
  while (pos < text.size() && (text[pos] < '0' || text[pos] > '9')) ++pos;
  if (pos >= text.size()) return std::nullopt;
  using U = std::make_unsigned_t<T>;
  constexpr U kMax = static_cast<U>(std::numeric_limits<T>::max());
  U value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    U digit = static_cast<U>(text[pos] - '0');
    // The limit is tested before multiplying, so the sum cannot overflow. For int32 the maximum is
    // 2147483647: after 214748364 a digit 7 has the limit 214748364 and is accepted, while a digit
    // 8 has the limit 214748363 and saturates. Once at the maximum, the value stays there for the
    // remaining digits.
    value = value > (kMax - digit) / 10 ? kMax : static_cast<U>(value * 10 + digit);
  }
  return static_cast<T>(value);
}

}  // namespace

std::optional<std::int64_t> paramInt64(std::string_view text, std::string_view element, std::string_view attribute,
                                       int n) {
  auto pos = findParam(text, element, attribute, n);
  if (!pos) return std::nullopt;
  return digitsAfter<std::int64_t>(text, *pos);
}

std::optional<std::int32_t> paramInt(std::string_view text, std::string_view element, std::string_view attribute,
                                     int n) {
  auto pos = findParam(text, element, attribute, n);
  if (!pos) return std::nullopt;
  return digitsAfter<std::int32_t>(text, *pos);
}

std::optional<std::string_view> paramText(std::string_view text, std::string_view element, std::string_view attribute,
                                          int n) {
  auto pos = findParam(text, element, attribute, n);
  if (!pos) return std::nullopt;
  // Blanks and '=' before the value need no skipping of their own: the
  // value starts after the next quote, wherever it is.
  std::size_t open = text.find('\'', *pos);
  if (open == std::string_view::npos) return std::nullopt;
  std::size_t close = text.find('\'', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return text.substr(open + 1, close - open - 1);
}

namespace {
std::string_view viewOf(const char* const* text) {
  // A null array and a null first entry both read as empty text, because building a string_view
  // from a null pointer is undefined.
  return text != nullptr && *text != nullptr ? std::string_view(*text) : std::string_view();
}
std::string_view viewOf(const char* s) { return s != nullptr ? std::string_view(s) : std::string_view(); }
}  // namespace

int getParamInt64(const char* const* text, const char* element, const char* attribute, std::int64_t* out, int n) {
  auto v = paramInt64(viewOf(text), viewOf(element), viewOf(attribute), n);
  if (!v || out == nullptr) return -1;
  *out = *v;
  return 0;
}

int getParamInt(const char* const* text, const char* element, const char* attribute, std::int32_t* out, int n) {
  auto v = paramInt(viewOf(text), viewOf(element), viewOf(attribute), n);
  if (!v || out == nullptr) return -1;
  *out = *v;
  return 0;
}

int getParamString(const char* const* text, const char* element, const char* attribute, char* out,
                   std::size_t outSize, int n) {
  auto v = paramText(viewOf(text), viewOf(element), viewOf(attribute), n);
  if (!v || out == nullptr || outSize == 0) return -1;
  // One byte is kept for the terminator: with outSize 4, Data 1 is stored as Dat. The subtraction
  // cannot wrap, since size 0 was refused above.
  std::size_t len = v->size() < outSize - 1 ? v->size() : outSize - 1;
  std::memcpy(out, v->data(), len);
  out[len] = '\0';
  return 0;
}

std::optional<DriveParam> paramDrive(std::string_view text, int n) {
  std::optional<std::int32_t> drive = paramInt(text, "physicalDrive", "value", n);
  if (!drive) return std::nullopt;
  return DriveParam{*drive, paramInt(text, "physicalDrive", "extent", n).value_or(0)};
}

std::size_t DriveReader::find(Search& s, std::string_view word, std::size_t from) {
  // Searches again only on first use, when `from` has moved back, or when the remembered match
  // lies before `from`. A remembered npos stays good for later starts: a word absent after one
  // position is absent after any later one.
  if (!s.done || from < s.from || (s.found != std::string_view::npos && s.found < from)) {
    s.found = text_.find(word, from);
    s.done = true;
  }
  s.from = from;
  return s.found;
}

std::optional<DriveParam> DriveReader::next() {
  constexpr std::string_view kElement = "physicalDrive";
  if (over_) return std::nullopt;
  std::size_t match = text_.find(kElement, next_);
  std::size_t value = match == std::string_view::npos ? match : find(value_, "value", match);
  std::optional<std::int32_t> drive;
  if (value != std::string_view::npos) drive = digitsAfter<std::int32_t>(text_, value + 5);
  // Stopping for good loses nothing: the digit scan ran to the end of the text, so a later
  // occurrence could not find a number either.
  if (!drive) {
    over_ = true;
    return std::nullopt;
  }
  next_ = match + kElement.size();
  std::size_t extent = find(extent_, "extent", match);
  std::optional<std::int32_t> e;
  if (extent != std::string_view::npos) e = digitsAfter<std::int32_t>(text_, extent + 6);
  return DriveParam{*drive, e.value_or(0)};
}

}  // namespace bridge
