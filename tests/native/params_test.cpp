// The readers of the action parameter text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bridge/params.h"

using namespace bridge;

namespace {

int readInt(const std::string& text, const char* element, int n, std::int32_t& out) {
  const char* p = text.c_str();
  return getParamInt(&p, element, "value", &out, n);
}

TEST(ParamsTest, ReadsNumbersByElementAndOccurrence) {
  struct Case {
    const char* text;
    const char* element;
    int n;
    int status;
    std::int32_t value;
  } cases[] = {
      {"<raidLevel value='5'/>", "raidLevel", 0, 0, 5},
      {"<physicalDrive value='3'/><physicalDrive value='7'/>", "physicalDrive", 1, 0, 7},
      {"<physicalDrive value='3'/><physicalDrive value='7'/>", "physicalDrive", 2, -1, -99},
      // The attribute search runs past the element into the next one.
      {"<writeCache/><stripeBlockSize value='64'/>", "writeCache", 0, 0, 64},
      // A sign is skipped over: values are never negative.
      {"<raidLevel value='-3'/>", "raidLevel", 0, 0, 3},
      // The element name may be the start of a longer name.
      {"<arrayNameX value='9'/>", "arrayName", 0, 0, 9},
      {"<raidLevel value='x'/>", "raidLevel", 0, -1, -99},
      {"<raidLevel/>", "raidLevel", 0, -1, -99},
      {"", "raidLevel", 0, -1, -99},
      // Digit runs beyond the range saturate.
      {"<a value='99999999999999'/>", "a", 0, 0, 2147483647},
      {"<a value='2147483647'/>", "a", 0, 0, 2147483647},
  };
  for (const Case& c : cases) {
    std::int32_t out = -99;
    EXPECT_EQ(readInt(c.text, c.element, c.n, out), c.status) << c.text;
    EXPECT_EQ(out, c.value) << c.text;
  }
}

TEST(ParamsTest, Reads64BitNumbers) {
  std::string text = "<arraySize value='1099511627776'/><big value='99999999999999999999999'/>";
  const char* p = text.c_str();
  std::int64_t out = 0;
  EXPECT_EQ(getParamInt64(&p, "arraySize", "value", &out, 0), 0);
  EXPECT_EQ(out, 1099511627776LL);
  EXPECT_EQ(getParamInt64(&p, "big", "value", &out, 0), 0);
  EXPECT_EQ(out, INT64_MAX);
}

TEST(ParamsTest, ReadsTextBetweenQuotesAndCutsItToTheBuffer) {
  std::string text = "<arrayName value = 'Data two'/><other value='x";
  const char* p = text.c_str();
  char buf[16];
  EXPECT_EQ(getParamString(&p, "arrayName", "value", buf, sizeof buf, 0), 0);
  EXPECT_STREQ(buf, "Data two");
  char small[5] = "zzzz";
  EXPECT_EQ(getParamString(&p, "arrayName", "value", small, sizeof small, 0), 0);
  EXPECT_STREQ(small, "Data");
  // A missing closing quote fails and leaves the buffer as it was.
  EXPECT_EQ(getParamString(&p, "other", "value", small, sizeof small, 0), -1);
  EXPECT_STREQ(small, "Data");
  EXPECT_EQ(getParamString(&p, "absent", "value", small, sizeof small, 0), -1);
}

TEST(ParamsTest, DriveListsReadInOnePassAsOccurrenceByOccurrence) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::int32_t, std::int32_t>> drives;  // drive, extent
  } cases[] = {
      {"<physicalDrive value='3' extent='1'/><physicalDrive value='4'/><physicalDrive value='5' extent='2'/>",
       {{3, 1}, {4, 2}, {5, 2}}},
      // No extent anywhere: every drive reads extent 0.
      {"<physicalDrive value='7'/><physicalDrive value='8'/>", {{7, 0}, {8, 0}}},
      // The attribute is the next one after the element, wherever it is.
      {"<physicalDrive/><physicalDrive/><x value='9' extent='6'/>", {{9, 6}, {9, 6}}},
      {"<physicalDrive extent='1'/><physicalDrive value='2'/>", {{2, 1}, {2, 0}}},
      {"physicalDrivephysicalDrive value=1", {{1, 0}, {1, 0}}},
      // The list ends at the first occurrence without a value.
      {"<physicalDrive value='1'/><physicalDrive value=''/><physicalDrive value='3'/>", {{1, 0}, {3, 0}, {3, 0}}},
      {"<physicalDrive value='1'/><physicalDrive/>", {{1, 0}}},
      {"<physicalDrive/>", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DriveReader reader(c.text);
    std::vector<std::pair<std::int32_t, std::int32_t>> read;
    for (int n = 0; n < 8; ++n) {
      std::optional<DriveParam> one = paramDrive(c.text, n);
      std::optional<DriveParam> next = reader.next();
      ASSERT_EQ(next.has_value(), one.has_value()) << "occurrence " << n;
      if (!next) break;
      EXPECT_EQ(next->drive, one->drive);
      EXPECT_EQ(next->extent, one->extent);
      read.emplace_back(next->drive, next->extent);
    }
    EXPECT_EQ(read, c.drives);
    EXPECT_FALSE(reader.next().has_value());
  }
}

TEST(ParamsTest, NullTextReadsAsEmpty) {
  const char* none = nullptr;
  std::int32_t out = 4;
  EXPECT_EQ(getParamInt(&none, "raidLevel", "value", &out, 0), -1);
  EXPECT_EQ(getParamInt(nullptr, "raidLevel", "value", &out, 0), -1);
  EXPECT_EQ(out, 4);
}

}  // namespace
