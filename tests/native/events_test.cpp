// Controller.getEvents: the event log as one XML text.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>

#include "jni_fixture.h"
#include "raidlib/records.h"

using namespace rt;
using namespace raidlib;

namespace {

// One log record for answer() to lay out. A default one has zero numbers and empty texts, so a
// test sets only what it checks.
struct EventSpec {
  std::uint32_t id = 0;
  std::uint32_t parameters[6] = {};
  std::string info;
  std::string arrayName;
  std::uint32_t time = 0;  // what the library stored
};

EventSpec withId(std::uint32_t id) {
  EventSpec e;
  e.id = id;
  return e;
}

class EventsTest : public JniTest {
 protected:
  std::string events(const char* controller) {
    return call([&] { return str(Java_com_kelvora_raid_Controller_getEvents(env_, cls_, nullptr, js(controller))); });
  }
  // Makes the library answer these records and say it returned `count`.
  void answer(const std::vector<EventSpec>& specs, std::uint32_t count) {
    auto buffer = std::make_unique<event_log::Buffer>();
    for (std::size_t k = 0; k < specs.size() && k < event_log::kMaxRecords; ++k) {
      const EventSpec& e = specs[k];
      MutableByteView r =
          buffer->view().sub(event_log::kHeaderSize + k * event_log::kRecordSize, event_log::kRecordSize);
      putField<event_record::Time>(r, e.time);
      putField<event_record::Id>(r, e.id);
      for (std::size_t i = 0; i < 6; ++i) r.put<std::uint32_t>(event_record::Parameters::offset + event_record::Parameters::entrySize * i, e.parameters[i]);
      std::memcpy(r.mutableData() + event_record::Info::offset, e.info.data(), std::min(e.info.size(), event_record::Info::width));
      std::memcpy(r.mutableData() + event_record::ArrayName::offset, e.arrayName.data(),
                  std::min(e.arrayName.size(), event_record::ArrayName::width));
    }
    std::uint32_t pair[2] = {0, count};
    ASSERT_EQ(vx_test_set_answer("i2_getHBAEvents", 0, pair, sizeof pair), 0);
    ASSERT_EQ(vx_test_set_answer("i2_getHBAEvents", 1, buffer->data(), buffer->size()), 0);
  }
  // The texts of every <element>...</element> in the document, in order.
  static std::vector<std::string> all(const std::string& doc, const char* element) {
    const std::string open = std::string("<") + element + ">", close = std::string("</") + element + ">";
    std::vector<std::string> out;
    for (std::size_t at = doc.find(open); at != std::string::npos; at = doc.find(open, at)) {
      at += open.size();
      std::size_t end = doc.find(close, at);
      if (end == std::string::npos) break;
      out.push_back(doc.substr(at, end - at));
      at = end + close.size();
    }
    return out;
  }
};

TEST_F(EventsTest, OneEventGivesTheElementsInTheirOrder) {
  EventSpec e;
  // 0x40007 is 262151 in decimal, and its low three bits are all set, which gives severity 2.
  e.id = 0x40007;
  // The fourth and fifth values have the top bit set and must print unsigned, as 4294967295 and
  // 2147483648.
  std::uint32_t params[6] = {1, 2, 3, 0xFFFFFFFFu, 0x80000000u, 0};
  std::memcpy(e.parameters, params, sizeof params);
  e.info = "Media patrol completed";
  e.arrayName = "Data";
  e.time = 12345;
  answer({e}, 1);
  // The stamp is the time of the call, so it is held between two clock readings; the 12345 stored
  // in the record must not appear.
  std::uint32_t before = static_cast<std::uint32_t>(std::time(nullptr));
  std::string doc = events("0");
  std::uint32_t after = static_cast<std::uint32_t>(std::time(nullptr));

  auto stamps = all(doc, "timeStamp");
  ASSERT_EQ(stamps.size(), 1u) << doc;
  std::uint32_t stamp = static_cast<std::uint32_t>(std::stoul(stamps[0]));
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
  // The stamp just checked is put back into the expected text, so everything else can be compared
  // exactly.
  EXPECT_EQ(doc, "<eventSet><event><timeStamp>" + stamps[0] +
                     "</timeStamp><id>262151</id><severity>2</severity><arrayName>Data</arrayName>"
                     "<parameter source='0' value='1'/><parameter source='1' value='2'/>"
                     "<parameter source='2' value='3'/><parameter source='3' value='4294967295'/>"
                     "<parameter source='4' value='2147483648'/><parameter source='5' value='0'/>"
                     "<info>Media patrol completed</info></event></eventSet>");
}

// Bits 1 and 2 both set give 2, and this is tested first: 7 also has bits 0 and 1 set but is still
// 2. Otherwise bits 0 and 1 both set give 1, as in 0xB (1011). The rest give 0, such as 5 (101),
// and higher bits do not count.
TEST_F(EventsTest, SeverityFollowsTheLowBitsOfTheId) {
  struct Case {
    std::uint32_t id;
    const char* severity;
  } cases[] = {
      {7, "2"},       {6, "2"}, {0xE, "2"}, {0x10017, "2"}, {0xFFFFFFFFu, "2"}, {3, "1"}, {0xB, "1"},
      {0x40003, "1"}, {5, "0"}, {4, "0"},   {2, "0"},       {1, "0"},           {0, "0"}, {0x20001, "0"},
  };
  std::vector<EventSpec> specs;
  for (const Case& c : cases) specs.push_back(withId(c.id));
  answer(specs, static_cast<std::uint32_t>(specs.size()));
  std::string doc = events("0");
  auto ids = all(doc, "id");
  auto severities = all(doc, "severity");
  ASSERT_EQ(severities.size(), std::size(cases)) << doc;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ids[i], std::to_string(cases[i].id));
    EXPECT_EQ(severities[i], cases[i].severity) << "id " << cases[i].id;
  }
  // One set around all events, no separators.
  EXPECT_EQ(doc.rfind("<eventSet><event>", 0), 0u);
  // Both searches find the same place only if the first closing tag is directly followed by the
  // next event.
  EXPECT_EQ(doc.find("</event><event>"), doc.find("</event>"));
  EXPECT_EQ(doc.size() - doc.rfind("</event></eventSet>"), std::strlen("</event></eventSet>"));
}

TEST_F(EventsTest, EveryEventCarriesTheTimeItWasFormattedAt) {
  // The stored times are out of order on purpose of the check below: stamps copied from the
  // records would fail it.
  std::vector<EventSpec> specs(3);
  specs[0].time = 1;
  specs[1].time = 0xFFFFFFFFu;
  specs[2].time = 5;
  answer(specs, 3);
  std::uint32_t before = static_cast<std::uint32_t>(std::time(nullptr));
  auto stamps = all(events("0"), "timeStamp");
  std::uint32_t after = static_cast<std::uint32_t>(std::time(nullptr));
  ASSERT_EQ(stamps.size(), 3u);
  // Stamps may be equal or grow, since the clock can tick between two events, but they must not go
  // back.
  std::uint32_t previous = before;
  for (const std::string& s : stamps) {
    std::uint32_t t = static_cast<std::uint32_t>(std::stoul(s));
    EXPECT_GE(t, previous);
    EXPECT_LE(t, after);
    previous = t;
  }
}

TEST_F(EventsTest, TextsAreEscapedAndEndAtTheirFields) {
  EventSpec markup;
  markup.arrayName = "<a&b>'\"";
  markup.info = "</info><x/>\x01 caf\xC3\xA9";
  EventSpec full;
  full.arrayName = std::string(64, 'N');  // no terminating zero
  full.info = std::string(260, 'I');
  answer({markup, full}, 2);
  std::string doc = events("0");
  auto names = all(doc, "arrayName");
  auto infos = all(doc, "info");
  ASSERT_EQ(names.size(), 2u) << doc;
  ASSERT_EQ(infos.size(), 2u) << doc;
  EXPECT_EQ(names[0], "&lt;a&amp;b&gt;&apos;&quot;");
  EXPECT_EQ(infos[0], "&lt;/info&gt;&lt;x/&gt;\xEF\xBF\xBD caf\xC3\xA9");
  EXPECT_EQ(names[1], std::string(64, 'N'));
  EXPECT_EQ(infos[1], std::string(260, 'I'));
}

TEST_F(EventsTest, AtMost51RecordsAreFormatted) {
  std::vector<EventSpec> specs(51);
  for (std::size_t k = 0; k < specs.size(); ++k) specs[k].id = static_cast<std::uint32_t>(1000 + k);
  answer(specs, 0xFFFFFFFFu);
  auto ids = all(events("0"), "id");
  ASSERT_EQ(ids.size(), 51u);
  EXPECT_EQ(ids.back(), "1050");
}

TEST_F(EventsTest, EmptyOrUnreadableLogGivesTheEmptyText) {
  // A record is in the buffer but the count is 0: the count decides, not the contents.
  answer({withId(7)}, 0);
  EXPECT_EQ(events("0"), "");
  vx_test_clear_answers();
  vx_test_fail("i2_getHBAEvents", 0x65, -1, -1);
  EXPECT_EQ(events("0"), "");
  vx_test_clear_failures();
  EXPECT_EQ(events("9"), "");  // beyond the machine
  EXPECT_EQ(events("2"), "");  // a controller without events
}

TEST_F(EventsTest, RequestAsksForAllEventsIntoTheWholeBuffer) {
  events("65537");
  EXPECT_EQ(lastArgs("i2_getHBAEvents"), (std::vector<std::uint64_t>{1, 0, 0, 20872}));
  std::vector<std::uint8_t> pair(8, 0);
  storeLe<std::uint32_t>(pair.data(), 0xFFFFFFFFu);
  EXPECT_EQ(lastBuffer("i2_getHBAEvents", 0), pair);
  EXPECT_EQ(lastBuffer("i2_getHBAEvents", 1), std::vector<std::uint8_t>(20872, 0));
}

TEST_F(EventsTest, BuiltInMachineLogHasEverySeverity) {
  std::string doc = events("0");
  EXPECT_EQ(doc.rfind("<eventSet><event><timeStamp>", 0), 0u) << doc;
  auto severities = all(doc, "severity");
  EXPECT_GE(severities.size(), 24u);
  EXPECT_LE(severities.size(), 51u);
  for (const char* s : {"0", "1", "2"})
    EXPECT_NE(std::find(severities.begin(), severities.end(), s), severities.end()) << "severity " << s;
  EXPECT_EQ(all(doc, "info").size(), severities.size());
}

TEST_F(EventsTest, NullControllerThrows) {
  // The null is refused before any library call: the result is null and the exception is left
  // pending for takeException.
  EXPECT_EQ(call([&] { return Java_com_kelvora_raid_Controller_getEvents(env_, cls_, nullptr, nullptr); }), nullptr);
  EXPECT_EQ(takeException(), "java.lang.NullPointerException");
  EXPECT_EQ(vx_test_call_count("i2_getHBAEvents"), 0);
}

}  // namespace
