// Controller.getEvents: the document is assembled piece by piece into one
// buffer sized from the log's texts; escapes that lengthen the texts past
// that size, and texts that fill their fields, must still give the whole
// document.
#include <string>

#include "jni_fixture.h"

using namespace rt;

namespace {

class EventDocumentTest : public JniTest {
 protected:
  std::string events() {
    jstring s = call([&] { return Java_com_kelvora_raid_Controller_getEvents(env_, cls_, nullptr, js("0")); });
    // Time stamps are the time of the call: each becomes "T".
    std::string doc = str(s);
    const std::string open = "<timeStamp>", close = "</timeStamp>";
    for (std::size_t at = doc.find(open); at != std::string::npos; at = doc.find(open, at)) {
      at += open.size();
      std::size_t end = doc.find(close, at);
      if (end == std::string::npos) break;
      doc.replace(at, end - at, "T");
    }
    return doc;
  }
};

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The JSON text of `s`, for the machine description (no control characters).
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

TEST_F(EventDocumentTest, WholeDocumentWhateverTheTextsExpandTo) {
  struct Case {
    const char* what;
    std::string info, arrayName;
    int count;
  } cases[] = {
      {"plain texts", "Rebuild started", "Data", 3},
      // Every character becomes a six-byte entity: the document outgrows the
      // buffer sized for the texts as they stand, many times over.
      {"texts of escapes only", std::string(260, '"'), std::string(64, '\''), 51},
      // Texts that fill their fields have no terminator in the record.
      {"full-width texts", std::string(260, 'i'), std::string(64, 'n'), 51},
      {"non-ASCII texts", "Temp\xC3\xA9rature \xE2\x82\xAC <high>", "Z\xC3\xBCrich & Co", 51},
      {"empty texts", "", "", 2},
  };
  for (const Case& c : cases) {
    std::string machine = R"({"controllers": [{"deviceId": "0x8350", "events": [)";
    std::string expected = "<eventSet>";
    for (int k = 0; k < c.count; ++k) {
      unsigned id = 0x10000u + static_cast<unsigned>(k);
      if (k > 0) machine += ",";
      machine += "{\"time\": 5, \"id\": " + std::to_string(id) + ", \"parameters\": [" + std::to_string(k) +
                 ", 1, 2, 3, 4, 4294967295], \"info\": " + quoted(c.info) + ", \"arrayName\": " +
                 quoted(c.arrayName) + "}";
      // Severity by the id's low three bits: 3 a warning, 6 and 7 errors.
      static const unsigned kSeverity[8] = {0, 0, 0, 1, 0, 0, 2, 2};
      unsigned level = kSeverity[id & 7];
      expected += "<event><timeStamp>T</timeStamp><id>" + std::to_string(id) + "</id><severity>" +
                  std::to_string(level) + "</severity><arrayName>" + escaped(c.arrayName) + "</arrayName>";
      const std::string values[] = {std::to_string(k), "1", "2", "3", "4", "4294967295"};
      for (int i = 0; i < 6; ++i)
        expected += "<parameter source='" + std::to_string(i) + "' value='" + values[i] + "'/>";
      expected += "<info>" + escaped(c.info) + "</info></event>";
    }
    expected += "</eventSet>";
    machine += "]}]}";
    loadMachine(machine);
    EXPECT_EQ(events(), expected) << c.what;
  }
}

TEST_F(EventDocumentTest, NoEventsOrAFailingCallGiveTheEmptyText) {
  loadMachine(R"({"controllers": [{"deviceId": "0x8350"}]})");
  EXPECT_EQ(events(), "");
  vx_test_fail("i2_getHBAEvents", 0x55, -1, -1);
  EXPECT_EQ(events(), "");
}

}  // namespace
