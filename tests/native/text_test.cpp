// Conversion of identifiers and of record text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bridge/attributes.h"
#include "bridge/decimal.h"
#include "bridge/value_text.h"
#include "raidlib/record.h"
#include "raidlib/records.h"

using namespace bridge;

namespace {

// Leading blanks and one sign are accepted, and conversion stops at the first character that is
// not a digit; " - 5" gives 0 because a blank follows the sign. Values out of range stop at the
// nearest 32-bit limit. The long row of zeros before 260 shows that the value counts, not the
// number of digits.
TEST(DecimalTest, ConvertsLikeAStandardDecimalConversionWithoutOverflow) {
  struct Case {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"0", 0},           {"42", 42},         {"  \t7", 7},        {"+8", 8},           {"-1", -1},
      {"12ab", 12},       {"abc", 0},         {"", 0},             {"-", 0},            {" - 5", 0},
      {"2147483647", 2147483647},             {"2147483648", 2147483647},             {"99999999999999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},       {"-99999999999999999999", -2147483647 - 1},
      {"0000000000000000000000000000000000000260", 260},
  };
  for (const Case& c : cases) EXPECT_EQ(parseDecimal(c.text), c.value) << '"' << c.text << '"';
  // 65537 is 0x10001, which leaves 1 in the low 16 bits; 260 is 0x104, which leaves 4 in the low
  // 8.
  EXPECT_EQ(low16(parseDecimal("65537")), 1);
  EXPECT_EQ(low16(parseDecimal("-1")), 0xFFFF);
  EXPECT_EQ(low8(parseDecimal("260")), 4);
}

// The output arrives in pieces with a length, and they are joined here, so the tests do not depend
// on where the converter splits the text.
std::string converted(const std::string& raw, bool xml) {
  std::string out;
  convertRecordText(raw, xml, [&](const char* p, std::size_t n, bool) {
    out.append(p, n);
    return true;
  });
  return out;
}

TEST(KeyMatchTest, OnlyAsciiLettersMatchTheirOtherCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"batteryState", "BATTERYSTATE", true},
      {"portALPE7", "portalpe7", true},
      {"3GTransferEnabled", "3gtransferenabled", true},
      {"", "", true},
      {"a", "", false},
      {"portALPE7", "portALPE6", false},
      {"xportALPE7", "yportALPE7", false},
      // Bytes 0x20 apart that are not letters: @ and `, [ and {, ] and }.
      {"@", "`", false},
      {"a[", "A{", false},
      {"]", "}", false},
      // Latin-1 and UTF-8 bytes never fold.
      {"\xC1", "\xE1", false},
      {"\xC3\x81", "\xC3\xA1", false},
  };
  // Each pair is compared in both orders, so folding only one side would show up.
  for (const Case& c : cases) {
    EXPECT_EQ(equalsIgnoreCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(equalsIgnoreCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

// Every byte that is not part of a valid sequence becomes its own U+FFFD (EF BF BD), hence three
// for the encoded surrogate. Modified UTF-8 has no four-byte form: U+1F600 is split into D83D and
// DE00, three bytes each.
TEST(RecordTextTest, MakesValidModifiedUtf8) {
  struct Case {
    std::string raw, expected;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"bad\xFFz", "bad\xEF\xBF\xBDz"},
      {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong NUL
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
      {"cut\xE2\x82", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80", "\xED\xA0\xBD\xED\xB8\x80"},  // U+1F600 as a surrogate pair
  };
  for (const Case& c : cases) EXPECT_EQ(converted(c.raw, false), c.expected);
}

TEST(RecordTextTest, EscapesXmlCharacters) {
  EXPECT_EQ(converted("<a href='x'>&\"</a>", true), "&lt;a href=&apos;x&apos;&gt;&amp;&quot;&lt;/a&gt;");
  EXPECT_EQ(converted("<kept>", false), "<kept>");
  // What XML 1.0 does not allow in a document becomes U+FFFD; a carriage
  // return a character reference, so that a parser keeps it.
  struct Case {
    std::string raw, xml, text;
  } cases[] = {
      {"a\tb\nc", "a\tb\nc", "a\tb\nc"},
      {"a\rb", "a&#13;b", "a\rb"},
      {"a\x01" "b\x1B" "c\x1F", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD", "a\x01" "b\x1B" "c\x1F"},
      {"\x7F\xC2\x85", "\x7F\xC2\x85", "\x7F\xC2\x85"},                          // DEL and NEL are allowed
      {"\xEF\xBF\xBE|\xEF\xBF\xBF", "\xEF\xBF\xBD|\xEF\xBF\xBD", "\xEF\xBF\xBE|\xEF\xBF\xBF"},  // U+FFFE, U+FFFF
      {"\xEF\xBF\xBD\xEF\xBF\xBC", "\xEF\xBF\xBD\xEF\xBF\xBC", "\xEF\xBF\xBD\xEF\xBF\xBC"},  // U+FFFD, U+FFFC
      {"\xEF\xB7\x90", "\xEF\xB7\x90", "\xEF\xB7\x90"},                          // U+FDD0 is an XML character
      {"\xED\x9F\xBF", "\xED\x9F\xBF", "\xED\x9F\xBF"},                          // U+D7FF, below the surrogates
      {"\xED\xA0\x80", std::string(3, 'R'), std::string(3, 'R')},                  // lone high surrogate
      {"\xED\xBF\xBF", std::string(3, 'R'), std::string(3, 'R')},                  // lone low surrogate
      {"\xEE\x80\x80", "\xEE\x80\x80", "\xEE\x80\x80"},                          // U+E000
  };
  auto replaced = [](std::string s) {
    std::string out;
    for (char c : s) out += c == 'R' ? std::string("\xEF\xBF\xBD") : std::string(1, c);
    return out;
  };
  for (const Case& c : cases) {
    EXPECT_EQ(converted(c.raw, true), replaced(c.xml)) << c.raw;
    EXPECT_EQ(converted(c.raw, false), replaced(c.text)) << c.raw;
  }
}

TEST(ValueTextTest, FormatsAndNeverOverflowsItsBuffer) {
  ValueText v("0");
  EXPECT_STREQ(v.c_str(), "0");
  // Padding sets a minimum of three digits, so 1000 below keeps all four.
  v.clear().padded(7);
  EXPECT_STREQ(v.c_str(), "007");
  v.clear().padded(1000);
  EXPECT_STREQ(v.c_str(), "1000");
  v.clear().hex(0x1F, 8, ' ');
  EXPECT_STREQ(v.c_str(), "      1f");
  v.clear().udec(18446744073709551615ull);
  EXPECT_STREQ(v.c_str(), "18446744073709551615");
  v.clear().fixed2(-3.1);
  EXPECT_STREQ(v.c_str(), "-3.10");

  // Empty pieces, even without storage behind them, add nothing.
  ValueText empty;
  empty.ascii(std::string_view()).text(std::string_view());
  EXPECT_STREQ(empty.c_str(), "");
  empty.growable();
  empty.ascii(std::string_view());
  EXPECT_EQ(empty.size(), 0u);

  // A long record text is cut at a character boundary, never mid-sequence.
  std::string raw(125, 'x');
  // The text is now 129 bytes. The first two-byte character ends at 127 and fits, the second does
  // not. Below, 125 plus a three-byte character would be 128, so that character is dropped whole.
  raw += "\xC3\xA9\xC3\xA9";
  v.clear().text(raw);
  EXPECT_EQ(v.size(), 127u);
  v.clear().text(std::string(125, 'y') + "\xE2\x82\xAC");
  EXPECT_EQ(v.view(), std::string(125, 'y'));
}

// A length past the end is cut to the bytes that exist, and a start past the end gives an empty
// text. Numbers are not cut: u32(6) needs four bytes where two are left and gives 0. u16(6) reads
// 'g' (0x67) as the low byte, so the order is little-endian.
TEST(RecordTest, TextFieldsEndAtTheirFieldWithoutATerminator) {
  std::uint8_t bytes[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  raidlib::ByteView view(bytes, sizeof bytes);
  EXPECT_EQ(view.text(2, 4), "cdef");
  EXPECT_EQ(view.text(6, 10), "gh");
  EXPECT_EQ(view.text(9, 4), "");
  EXPECT_EQ(view.u32(6), 0u);  // would run past the end
  EXPECT_EQ(view.u16(6), 0x6867u);
}

// Entries are read where the layout puts them (the extents of a physical
// drive: 16 entries of 32 bytes from 0xD8, flags at 4), and an entry past
// the array or past the bytes read fails instead of reading beyond them.
TEST(RecordTest, EntriesAreBoundedViews) {
  namespace pdi = raidlib::physical_drive_info;
  namespace ext = raidlib::extent_entry;
  pdi::Record info;
  auto* bytes = static_cast<std::uint8_t*>(info.data());
  raidlib::storeLe<std::uint32_t>(bytes + 0xD8 + 15 * 32 + 4, 0x01400005u);
  raidlib::storeLe<std::uint64_t>(bytes + 0xD8 + 1 * 32 + 0x18, 77u);

  EXPECT_EQ(info.entry<pdi::Extents>(15).get<ext::Flags>(), 0x01400005u);
  EXPECT_EQ(info.entry<pdi::Extents>(1).get<ext::Sectors>(), 77u);
  EXPECT_TRUE(info.entry<pdi::Extents>(15));
  EXPECT_FALSE(info.entry<pdi::Extents>(16));
  EXPECT_EQ(info.entry<pdi::Extents>(16).get<ext::Flags>(), 0u);

  // A buffer that ends inside the second entry holds only the first.
  raidlib::ByteView cut(bytes, 0xD8 + 32 + 31);
  EXPECT_TRUE(raidlib::entryAt<pdi::Extents>(cut, 0));
  EXPECT_FALSE(raidlib::entryAt<pdi::Extents>(cut, 1));
  EXPECT_EQ(raidlib::entryAt<pdi::Extents>(cut, 1).get<ext::Sectors>(), 0u);

  // Writes go to their entry; one past the array is refused.
  EXPECT_TRUE(info.entry<pdi::Extents>(2).set<ext::Number>(0x0102));
  EXPECT_EQ(bytes[0xD8 + 2 * 32], 0x02);
  EXPECT_EQ(bytes[0xD8 + 2 * 32 + 1], 0x01);
  pdi::Record before = info;
  EXPECT_FALSE(info.entry<pdi::Extents>(16).set<ext::Number>(1));
  EXPECT_EQ(std::memcmp(before.data(), info.data(), 0x2D8), 0);
}

}  // namespace
