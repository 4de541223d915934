// Text from library records made safe for NewStringUTF and for XML.
//
// Records carry bytes of no stated encoding. Well-formed UTF-8 passes
// through; a four-byte sequence becomes the surrogate pair that modified
// UTF-8 uses; every other byte that does not start a well-formed sequence
// becomes U+FFFD. The result is always valid modified UTF-8 without NULs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bridge {

// Calls sink(const char* bytes, size_t n, bool divisible) with the converted
// text; `divisible` pieces are plain ASCII that the sink may cut short, the
// others are whole characters it must take entirely or not at all. Stops
// when the sink returns false. With `escapeXml` the characters & < > ' "
// become entities, a carriage return becomes &#13; (a parser would read a
// bare one as a newline), and every character an XML 1.0 document may not
// hold becomes U+FFFD: control characters other than tab, newline and
// carriage return, and U+FFFE and U+FFFF. Surrogates never pass in either
// mode (an encoded one is three bytes that start no well-formed sequence).
// The text then cannot change a document's structure nor make it
// ill-formed.
template <class Sink>
void convertRecordText(std::string_view raw, bool escapeXml, Sink&& sink);

// A Java string's characters as GetStringUTFChars gives them (modified
// UTF-8) in standard UTF-8, the form names take in records: a character
// above U+FFFF, which modified UTF-8 writes as its UTF-16 surrogate pair of
// two three-byte forms, becomes its one four-byte form. Nullopt when the
// text holds U+0000 (which no record text can carry), a surrogate without
// its partner, or bytes that are not modified UTF-8.
std::optional<std::string> standardUtf8(std::string_view modified);

// The length in bytes of the well-formed UTF-8 sequence starting at s[i],
// or 0 when the byte there does not start one (stray continuation, overlong
// form, surrogate, beyond U+10FFFF, truncated).
std::size_t utf8SequenceLength(std::string_view s, std::size_t i);

// ---------------------------------------------------------------------------

namespace detail {

// Which bytes pass through unchanged, as a table per mode: scanning runs of
// them is the inner loop of every record text conversion.
struct PlainBytes {
  bool text[256];
  bool xml[256];
};

constexpr PlainBytes makePlainBytes() {
  PlainBytes t{};
  for (unsigned c = 0; c < 256; ++c) {
    bool ascii = c > 0 && c < 0x80;
    t.text[c] = ascii;
    bool control = c < 0x20 && c != '\t' && c != '\n';
    bool markup = c == '&' || c == '<' || c == '>' || c == '\'' || c == '"';
    t.xml[c] = ascii && !control && !markup;
  }
  return t;
}

inline constexpr PlainBytes kPlainBytes = makePlainBytes();

}  // namespace detail

template <class Sink>
void convertRecordText(std::string_view raw, bool escapeXml, Sink&& sink) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  const bool* plain = escapeXml ? detail::kPlainBytes.xml : detail::kPlainBytes.text;
  std::size_t i = 0;
  while (i < raw.size()) {
    unsigned char c = static_cast<unsigned char>(raw[i]);
    if (plain[c]) {
      // A run of plain ASCII goes out in one piece; the sink may cut it.
      std::size_t j = i + 1;
      while (j < raw.size() && plain[static_cast<unsigned char>(raw[j])]) ++j;
      if (!sink(raw.data() + i, j - i, true)) return;
      i = j;
      continue;
    }
    const char* entity = nullptr;
    switch (c) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '\'': entity = "&apos;"; break;
      case '"': entity = "&quot;"; break;
      case '\r': entity = escapeXml ? "&#13;" : nullptr; break;
      default: break;
    }
    if (entity != nullptr) {
      if (!sink(entity, std::char_traits<char>::length(entity), false)) return;
      ++i;
      continue;
    }
    std::size_t len = c < 0x80 ? 0 : utf8SequenceLength(raw, i);
    if (len == 0) {
      if (!sink(kReplacement, 3, false)) return;
      ++i;
    } else if (len < 4) {
      // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are not XML characters.
      const bool nonCharacter = len == 3 && escapeXml && c == 0xEF && static_cast<unsigned char>(raw[i + 1]) == 0xBF &&
                                static_cast<unsigned char>(raw[i + 2]) >= 0xBE;
      if (!sink(nonCharacter ? kReplacement : raw.data() + i, len, false)) return;
      i += len;
    } else {
      // U+10000 and above: modified UTF-8 writes the UTF-16 surrogate pair,
      // each half as a three-byte sequence.
      unsigned cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(raw[i + 1]) & 0x3Fu) << 12) |
                    ((static_cast<unsigned char>(raw[i + 2]) & 0x3Fu) << 6) |
                    (static_cast<unsigned char>(raw[i + 3]) & 0x3Fu);
      cp -= 0x10000;
      unsigned hi = 0xD800 + (cp >> 10), lo = 0xDC00 + (cp & 0x3FF);
      char pair[6] = {static_cast<char>(0xE0 | (hi >> 12)),        static_cast<char>(0x80 | ((hi >> 6) & 0x3F)),
                      static_cast<char>(0x80 | (hi & 0x3F)),        static_cast<char>(0xE0 | (lo >> 12)),
                      static_cast<char>(0x80 | ((lo >> 6) & 0x3F)), static_cast<char>(0x80 | (lo & 0x3F))};
      if (!sink(pair, 6, false)) return;
      i += 4;
    }
  }
}

}  // namespace bridge
