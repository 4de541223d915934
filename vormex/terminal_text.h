// Texts the library and its console tools print, as a terminal may show
// them: paths from the environment, names from a machine, refusals.
#pragma once

#include <cstdio>
#include <string>

namespace vx {

namespace detail {

// Whether a character steers a terminal: C0 and C1 controls, DEL, and the
// bidirectional marks, embeddings, overrides and isolates, and the line
// and paragraph separators.
inline bool steers(unsigned code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
         (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x2028 ||
         code == 0x2029;
}

// `text` with every steering character from `lowest` up written \uXXXX
// (a byte that starts no character is \uFFFD).
inline std::string escapeSteering(const std::string& text, unsigned lowest) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    std::size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    bool whole = length != 0 && i + length <= text.size();
    unsigned code = whole ? (length == 1 ? b : b & (0xFF >> (length + 1))) : 0xFFFD;
    for (std::size_t k = 1; whole && k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) whole = false;
      code = (code << 6) | (next & 0x3F);
    }
    if (!whole) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (code >= lowest && steers(code)) {
      char escaped[16];  // room for any unsigned, though steering codes take 6
      std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
      out += escaped;
    } else {
      out.append(text, i, length);
    }
    i += length;
  }
  return out;
}

}  // namespace detail

// A text from the machine, a file or the command line as a terminal may
// show it: C0 and C1 controls, DEL and the bidirectional controls written
// \uXXXX, so that none steers the terminal (the text is UTF-8; a byte that
// starts no character is \uFFFD).
inline std::string visible(const std::string& text) { return detail::escapeSteering(text, 0); }

// A JSON document as written by the JSON library (which escapes the C0
// controls in its strings, and keeps its own layout's newlines), with DEL,
// the C1 controls and the bidirectional controls in its strings written
// \uXXXX as well: it reads back as the same document, and steers no
// terminal it is printed on.
inline std::string visibleJson(const std::string& dumped) { return detail::escapeSteering(dumped, 0x7F); }

}  // namespace vx
