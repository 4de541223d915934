// Every record the bridge reads or writes, checked against the layouts of
// tests/layouts/ (format in its README): the rows of a read section are
// written into a raw buffer, which the library is made to answer, and each
// row's key must come back with its text; the rows of a write section are
// given to the peer method as keys or parameters, and the record the bridge
// hands the library must hold each row's value, every other byte as it was.
// The offsets come from the files alone, never from raidlib/records.h, so a
// field that moves there fails here.
#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "jni_fixture.h"

using namespace rt;

namespace {

// One field line of a layout file. line counts from 1, which lets image() use 0 for "no row yet".
// bytes may be shorter than the field's width, when a text does not fill it.
struct Row {
  int line;
  std::string field;
  std::size_t offset;  // from the start of the record
  std::vector<std::uint8_t> bytes;
  std::string key, text;
};

// The rows for one buffer of one library function: function and index choose the buffer, and write
// tells whether the bridge fills it or reads it.
struct Section {
  std::string function;
  unsigned index = 0;
  bool write = false;
  std::vector<Row> rows;
};

struct Layout {
  std::string file;  // stem: "battery_info"
  std::string record;
  std::size_t size = 0;
  std::uint8_t fill = 0;
  std::vector<Section> sections;
  std::string error;  // set when the file does not parse
};

// Splits a line into blank-separated words; "..." is one word (without the
// quotes), and # outside quotes ends the line. Quoted words keep a leading
// '"' so that a quoted number stays text.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
    } else if (line[i] == '#') {
      break;
    } else if (line[i] == '"') {
      // The search starts after the opening quote, so blanks and # inside the quotes belong to the
      // word. A missing closing quote makes the word run to the end of the line.
      std::size_t end = line.find('"', i + 1);
      if (end == std::string::npos) end = line.size();
      out.push_back(line.substr(i, end - i));  // keeps the opening quote as a mark
      i = end + 1;
    } else {
      std::size_t end = line.find_first_of(" \t", i);
      if (end == std::string::npos) end = line.size();
      out.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return out;
}

// googletest prints a parameter through this when a test fails; without it the message would dump
// the raw bytes of the Layout. It must stay in Layout's namespace to be found.
void PrintTo(const Layout& l, std::ostream* os) { *os << l.file; }

std::string unquoted(const std::string& w) { return !w.empty() && w[0] == '"' ? w.substr(1) : w; }

bool number(const std::string& w, std::uint64_t& out) {
  // A leading quote marks text, so "12" in quotes is never taken as a number. A minus is refused
  // because strtoull would accept it and wrap to a huge value.
  if (w.empty() || w[0] == '"' || w[0] == '-') return false;
  char* end = nullptr;
  // Base 0 reads 0x44 as hexadecimal, 68 as decimal and a leading 0 as octal. The check below then
  // refuses trailing characters, such as the "k" of 12k.
  out = std::strtoull(w.c_str(), &end, 0);
  return end != nullptr && *end == '\0';
}

// The bytes a VALUE word stands for in a field of `width` bytes, or an error.
std::string encode(const std::string& value, std::size_t width, std::vector<std::uint8_t>& out) {
  std::uint64_t n = 0;
  if (!value.empty() && value[0] == '"') {
    std::string text = value.substr(1);
    if (text.size() > width) return "text longer than its field";
    out.assign(text.begin(), text.end());
    // A text shorter than its field gets one terminating zero, and the bytes after that stay
    // unnamed: "AB" in a field of 8 gives 3 bytes. A text that fills the field exactly has no
    // terminator.
    if (text.size() < width) out.push_back(0);
  } else if (value.rfind("x:", 0) == 0) {
    std::string hex = value.substr(2);
    if (hex.size() != 2 * width) return "x: needs two digits per byte of the width";
    // The digits are taken pair by pair in the order written, so x:0A0B gives 0A 0B, with no byte
    // swapping as there is for numbers.
    for (std::size_t i = 0; i < hex.size(); i += 2)
      out.push_back(static_cast<std::uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
  } else if (number(value, n)) {
    // For example, 300 in one byte is refused, as 300 >> 8 is 1. Width 8 skips the shift, since
    // shifting a 64-bit value by 64 is undefined, and it holds any value anyway.
    if (width == 0 || width > 8 || (width < 8 && n >> (8 * width) != 0)) return "number does not fit its width";
    // Least significant byte first: 0x1234 with width 2 becomes 34 12.
    for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  } else {
    return "unreadable value";
  }
  return "";
}

// Keyword lines set the state that later lines use, and a line of six words adds a row to the
// section opened last. The record line has to come before the rows, because each row is checked
// against l.size. A bad line does not stop the reading; the problem is kept in the result, since
// parsing also happens while tests are being registered, when no test is running that could fail.
Layout parse(const std::string& path, const std::string& stem) {
  Layout l;
  l.file = stem;
  std::ifstream in(path);
  std::string line;
  std::size_t base = 0;
  auto fail = [&](int n, const std::string& why) {
    // Only the first problem is kept, as later ones are often its consequence.
    if (l.error.empty()) l.error = stem + ".txt:" + std::to_string(n) + ": " + why;
  };
  for (int n = 1; std::getline(in, line); ++n) {
    std::vector<std::string> w = words(line);
    std::uint64_t v = 0;
    if (w.empty()) continue;
    if (w[0] == "record" && w.size() == 3 && number(w[2], v)) {
      l.record = w[1];
      l.size = v;
    } else if (w[0] == "fill" && w.size() == 2 && number(w[1], v) && v <= 0xFF) {
      l.fill = static_cast<std::uint8_t>(v);
    } else if (w[0] == "base" && w.size() == 2 && number(w[1], v)) {
      base = v;
    } else if ((w[0] == "read" || w[0] == "write") && w.size() == 3 && number(w[2], v)) {
      l.sections.push_back(Section{w[1], static_cast<unsigned>(v), w[0] == "write", {}});
      // A base holds for the rows after it up to the next base line or section; each section
      // starts again from the beginning of the record.
      base = 0;
    } else if (w.size() == 6 && !l.sections.empty()) {
      Row r;
      r.line = n;
      r.field = w[0];
      std::uint64_t offset = 0, width = 0;
      if (!number(w[1], offset) || !number(w[2], width)) {
        fail(n, "offset and width are numbers");
        continue;
      }
      // With base 0x40 in force, a row at offset 4 lands at 0x44.
      r.offset = base + offset;
      std::string why = encode(w[3], width, r.bytes);
      if (!why.empty()) fail(n, why);
      // image() indexes by these offsets without checking, so a row past the end must be recorded
      // as an error here, which the test asserts on before it builds the image.
      if (r.offset + r.bytes.size() > l.size) fail(n, "field runs past the record");
      r.key = unquoted(w[4]);
      r.text = unquoted(w[5]);
      l.sections.back().rows.push_back(r);
    } else {
      fail(n, "not a layout line");
    }
  }
  if (l.record.empty()) fail(0, "no record line");
  return l;
}

std::vector<Layout> allLayouts() {
  std::vector<Layout> out;
  std::string dir = std::string(RAID_SOURCE_DIR) + "/tests/layouts";
  DIR* d = opendir(dir.c_str());
  // An unreadable directory gives no layouts and no error here; EveryRecordOfTheBridgeHasItsFile
  // then fails for each name it expects.
  if (d == nullptr) return out;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
      out.push_back(parse(dir + "/" + name, name.substr(0, name.size() - 4)));
  }
  closedir(d);
  // readdir returns entries in no particular order; sorting by stem keeps the order of the tests
  // the same on every machine.
  std::sort(out.begin(), out.end(), [](const Layout& a, const Layout& b) { return a.file < b.file; });
  return out;
}

// The record a section describes: the fill with every row's bytes. Fails
// the test when two rows give one byte different values.
std::vector<std::uint8_t> image(const Layout& l, const Section& s, std::vector<bool>* named = nullptr) {
  std::vector<std::uint8_t> b(l.size, l.fill);
  // Holds, for each byte, the number of the line that last set it, or 0. It serves both to name
  // the two lines of a conflict and to tell named bytes from fill.
  std::vector<int> setBy(l.size, 0);
  for (const Row& r : s.rows)
    for (std::size_t i = 0; i < r.bytes.size(); ++i) {
      std::size_t at = r.offset + i;
      // Rows may overlap as long as they agree, so one field can be listed again under another
      // key. Only a differing value fails.
      if (setBy[at] != 0 && b[at] != r.bytes[i])
        ADD_FAILURE() << l.file << ".txt:" << r.line << " gives byte 0x" << std::hex << at << " another value than line "
                      << std::dec << setBy[at];
      b[at] = r.bytes[i];
      setBy[at] = r.line;
    }
  if (named != nullptr) {
    named->assign(l.size, false);
    for (std::size_t i = 0; i < l.size; ++i) (*named)[i] = setBy[i] != 0;
  }
  return b;
}

// Keys of a read section, each once, in row order ("-" left out).
std::vector<std::string> keysOf(const Section& s) {
  std::vector<std::string> out;
  for (const Row& r : s.rows)
    if (r.key != "-" && std::find(out.begin(), out.end(), r.key) == out.end()) out.push_back(r.key);
  return out;
}

// (key, text) pairs of a write section in row order; a field answered
// under one key on several rows gives one pair.
std::vector<std::pair<std::string, std::string>> pairsOf(const Section& s) {
  std::vector<std::pair<std::string, std::string>> out;
  // Field and key together decide what counts as a repeat. Two different fields under the same key
  // therefore give two pairs, which a parameter text can carry, while in a table the later one
  // replaces the earlier.
  std::set<std::string> seen;
  for (const Row& r : s.rows)
    if (r.key != "-" && seen.insert(r.field + "\n" + r.key).second) out.emplace_back(r.key, r.text);
  return out;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : ",") + s;
  return out;
}

// The text between <tag> and </tag> at or after `from` ("" when absent).
std::string element(const std::string& doc, const std::string& tag, std::size_t from = 0) {
  std::size_t b = doc.find("<" + tag + ">", from);
  if (b == std::string::npos) return "";
  // Skips the opening tag: its name plus the two angle brackets. For "id" that is 4 characters.
  b += tag.size() + 2;
  std::size_t e = doc.find("</" + tag + ">", b);
  return e == std::string::npos ? "" : doc.substr(b, e - b);
}

// Runs one section of one layout file. The parameter is the layout and the index of the section in
// it. For a read section the test sets the library's answer and read() picks the peer method to
// ask; for a write section write() runs the peer method and fetches the record it handed over.
// Both choose by the file's stem, so a new layout file needs a branch in one of them. Answers maps
// a row's key to the text the bridge gave for it.
class RecordLayoutTest : public JniTest, public ::testing::WithParamInterface<std::pair<Layout, std::size_t>> {
 protected:
  using Answers = std::map<std::string, std::string>;

  void answer(const char* function, unsigned index, const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(vx_test_set_answer(function, index, bytes.data(), bytes.size()), 0) << function;
  }
  // Succeeds without changing the machine.
  void accept(const char* function) { ASSERT_EQ(vx_test_set_answer(function, 0, nullptr, 0), 0) << function; }

  static Table tableOf(const std::vector<std::string>& keys) {
    Table t;
    for (const std::string& k : keys) t.put(k, "?");
    return t;
  }
  // The keys that are attribute keys (not <...> answers of the method).
  static std::vector<std::string> attributeKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> out;
    for (const std::string& k : keys)
      if (k.empty() || k[0] != '<') out.push_back(k);
    return out;
  }
  static bool asks(const std::vector<std::string>& keys, const char* answer) {
    return std::find(keys.begin(), keys.end(), answer) != keys.end();
  }
  static Answers answersOf(const Table& t, const std::vector<std::string>& keys) {
    Answers a;
    // Read with at(), so a key the bridge removed appears as "<absent>" in the failure instead of
    // as empty text.
    for (const std::string& k : keys) a[k] = t.at(k);
    return a;
  }
  std::string hostSubsystems() {
    List l;
    // The peer method runs inside call(), whose frame is popped on return. The list is made
    // outside it and so survives to be read.
    EXPECT_EQ(call([&] { return Java_com_kelvora_raid_Host_apiDiscover(env_, cls_, l.obj()); }), 0);
    return joined(l.items());
  }

  // --- the peer methods that read each record ------------------------------

  Answers battery(const std::vector<std::string>& keys) {
    Table t = tableOf(keys);
    EXPECT_EQ(call([&] { return Java_com_kelvora_raid_Battery_apiGetAttribute(env_, cls_, nullptr, js("0"), t.obj()); }),
              0);
    return answersOf(t, keys);
  }
  // Subsystem number 1 is not in the model table.
  Answers controller(const std::vector<std::string>& keys) {
    std::vector<std::string> table = attributeKeys(keys);
    Table t = tableOf(table);
    EXPECT_EQ(call([&] {
                return Java_com_kelvora_raid_Controller_apiGetAttribute(env_, cls_, js("1"), js("0"), t.obj());
              }),
              0);
    Answers a = answersOf(t, table);
    // This answer is not an attribute but the list that the host's discovery returns, so it needs
    // a call of its own, made only when a row asks for it.
    if (asks(keys, "<subsystems>")) a["<subsystems>"] = hostSubsystems();
    return a;
  }
  Answers enclosure(const std::vector<std::string>& keys) {
    Table t = tableOf(keys);
    EXPECT_EQ(call([&] {
                return Java_com_kelvora_raid_Enclosure_apiGetAttribute(env_, cls_, nullptr, js("0"), js("0"), t.obj());
              }),
              0);
    return answersOf(t, keys);
  }
  Answers events() {
    std::vector<std::uint8_t> pair = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0};  // all events; one record
    answer("i2_getHBAEvents", 0, pair);
    std::string doc =
        str(call([&] { return Java_com_kelvora_raid_Controller_getEvents(env_, cls_, nullptr, js("0")); }));
    Answers a{{"<id>", element(doc, "id")}, {"<arrayName>", element(doc, "arrayName")}, {"<info>", element(doc, "info")}};
    for (int i = 0; i < 6; ++i) {
      std::string mark = "<parameter source='" + std::to_string(i) + "' value='";
      std::size_t b = doc.find(mark);
      // Takes the characters between the mark and the next single quote. A parameter missing from
      // the document gives empty text, so a row that expects a value fails instead of stopping the
      // test.
      a["<parameter" + std::to_string(i) + ">"] =
          b == std::string::npos ? "" : doc.substr(b + mark.size(), doc.find('\'', b + mark.size()) - b - mark.size());
    }
    return a;
  }
  Answers logical(const std::vector<std::string>& keys) {
    Table t = tableOf(keys);
    EXPECT_EQ(call([&] {
                return Java_com_kelvora_raid_LogicalDrive_apiGetAttribute(env_, cls_, nullptr, js("0"), js("0"),
                                                                          t.obj());
              }),
              0);
    return answersOf(t, keys);
  }
  // A logical drive whose status word (u32 at 0x44) names one activity.
  Answers progress(std::uint32_t statusBit, const std::vector<std::string>& keys) {
    std::vector<std::uint8_t> info(0x108, 0);
    // Stores the word low byte first. For 1u << 8 the bytes are 00 01 00 00, so only info[0x45] is
    // set.
    for (int i = 0; i < 4; ++i) info[0x44 + i] = static_cast<std::uint8_t>(statusBit >> (8 * i));
    // Sets the status that selects the activity, next to the progress record that the test has
    // already put in place as the answer of the section's own function.
    answer("i2_getLogDrvInfo", 1, info);
    return logical(keys);
  }
  Answers physical(const std::vector<std::string>& keys) {
    std::vector<std::string> table = attributeKeys(keys);
    Table t = tableOf(table);
    EXPECT_EQ(call([&] {
                return Java_com_kelvora_raid_PhysicalDrive_apiGetAttribute(env_, cls_, nullptr, js("0"), js("0"),
                                                                           t.obj());
              }),
              0);
    Answers a = answersOf(t, table);
    if (asks(keys, "<extents>")) {
      List l;
      EXPECT_EQ(call([&] {
                  return Java_com_kelvora_raid_PhysicalDrive_apiDiscover(env_, cls_, nullptr, js("0"), js("0"), l.obj());
                }),
                0);
      // Like the subsystems of a controller, the extents come from a discovery call and are
      // compared as one comma-separated text.
      a["<extents>"] = joined(l.items());
    }
    return a;
  }
  Answers extent(const std::vector<std::string>& keys) {
    Table t = tableOf(keys);
    EXPECT_EQ(call([&] {
                return Java_com_kelvora_raid_Extend_apiGetAttribute(env_, cls_, nullptr, js("0"), js("0"), js("1"),
                                                                    t.obj());
              }),
              0);
    return answersOf(t, keys);
  }
  // The "BSLLog" document taken apart: <entries>, <LBA0>, <Count0>, ...
  Answers badSectors() {
    std::string doc = physical({"BSLLog"})["BSLLog"];
    Answers a;
    int n = 0;
    // Each turn starts at the next <BSLLog>; searching from at + 1 steps past the current one.
    // element() looks forward from there, so it finds the first tag of that name in or after the
    // entry. The number n goes into the key, as in <LBA0> and <LBA1>.
    for (std::size_t at = doc.find("<BSLLog>"); at != std::string::npos; at = doc.find("<BSLLog>", at + 1), ++n)
      for (const char* tag : {"LBA", "Count", "Status", "Flags"})
        a["<" + std::string(tag) + std::to_string(n) + ">"] = element(doc, tag, at);
    a["<entries>"] = std::to_string(n);
    return a;
  }

  Answers read(const Layout& l, const std::vector<std::string>& keys) {
    const std::string& f = l.file;
    if (f == "battery_info") return battery(keys);
    if (f == "controller_info" || f == "firmware_info" || f == "controller_settings" || f == "ignore_events") {
      if (f == "controller_info") answer("i2_getDriverInfo", 0, std::vector<std::uint8_t>(16, 0));  // variant 0
      return controller(keys);
    }
    if (f == "driver_info") return controller(keys);
    if (f == "enclosure_info" || f == "enclosure_status") return enclosure(keys);
    if (f == "event_record") return events();
    if (f == "logical_drive_info" || f == "logical_settings") return logical(keys);
    // The four progress records are read through the logical drive's attributes; the bit passed
    // decides which activity the drive reports, and each record has its own.
    if (f == "rebuild_progress") return progress(1u << 8, keys);
    if (f == "redundancy_progress") return progress(1u << 11, keys);
    if (f == "migration_progress") return progress(1u << 12, keys);
    if (f == "init_progress") return progress(1u << 9, keys);
    if (f == "physical_drive_info" || f == "physical_settings" || f == "patrol_progress") return physical(keys);
    if (f == "extent_entry") return extent(keys);
    if (f == "bad_sector_log") return badSectors();
    ADD_FAILURE() << f << ".txt: no peer method reads this record";
    return {};
  }

  // --- the peer methods that write each record -----------------------------

  // Runs the write section's keys through the peer method; the record the
  // library was handed.
  std::vector<std::uint8_t> write(const Layout& l, const Section& s) {
    const std::string& f = l.file;
    auto pairs = pairsOf(s);
    Table t;
    // The same pairs are put both into a table and into parameter text, because the setters take a
    // table and the actions take text such as <key value='5'/>. The branch for the record uses one
    // of them.
    for (const auto& [k, v] : pairs) t.put(k, v);
    std::string params;
    for (const auto& [k, v] : pairs) params += "<" + k + " value='" + v + "'/>";
    accept(s.function.c_str());
    // The settings records are read, changed and written back: the read
    // answers the fill.
    using Setter = std::function<jint()>;
    // Maps a settings record to the library function that reads it and to the peer method that
    // changes it. The lambdas refer to t and the fixture, so they must be run before this method
    // returns.
    const std::map<std::string, std::pair<const char*, Setter>> setters = {
        {"controller_settings",
         {"i2_getControllerSettings",
          [&] { return Java_com_kelvora_raid_Controller_apiSetAttribute(env_, cls_, nullptr, js("0"), t.obj()); }}},
        {"logical_settings",
         {"i2_getLogDrvSettings",
          [&] {
            return Java_com_kelvora_raid_LogicalDrive_apiSetAttribute(env_, cls_, nullptr, js("0"), js("0"), t.obj());
          }}},
        {"physical_settings",
         {"i2_getPhyDrvSettings", [&] {
            return Java_com_kelvora_raid_PhysicalDrive_apiSetAttribute(env_, cls_, nullptr, js("0"), js("0"), t.obj());
          }}}};
    if (auto setter = setters.find(f); setter != setters.end()) {
      // Starting from a record made only of fill shows what the setter did: a byte that no row
      // names must still hold the fill when the record is written back.
      answer(setter->second.first, 1, std::vector<std::uint8_t>(l.size, l.fill));
      EXPECT_EQ(call(setter->second.second), 0);
    } else if (f == "array_create") {
      EXPECT_EQ(call([&] {
                  return Java_com_kelvora_raid_Controller_apiAction(env_, cls_, nullptr, js("0"),
                                                                    js("logicalDriveCreateBySize"), js(params));
                }),
                0);
    } else if (const char* action = f == "migration_request" ? "migrationStart"
                                    : f == "init_request"    ? "initStart"
                                    : f == "delete_request"  ? "logicalDriveDelete"
                                                             : nullptr) {
      // Logical drive 2, whose stripe size (u32 at 0x6C) is 128.
      std::vector<std::uint8_t> info(0x108, 0);
      // One byte is enough for 128, since the other three bytes of the little-endian word are
      // already zero.
      info[0x6C] = 128;
      answer("i2_getLogDrvInfo", 1, info);
      EXPECT_EQ(call([&] {
                  return Java_com_kelvora_raid_LogicalDrive_apiAction(env_, cls_, nullptr, js("0"), js("2"), js(action),
                                                                      js(params));
                }),
                0);
    } else if (f == "extent_assignment") {
      EXPECT_EQ(call([&] {
                  return Java_com_kelvora_raid_Extend_apiAction(env_, cls_, nullptr, js("0"), js("3"), js("1"),
                                                                js("extentSpare"), js(params));
                }),
                0);
    } else {
      ADD_FAILURE() << f << ".txt: no peer method writes this record";
    }
    // Fetched after the peer method has run, from the calls the library has been recording since
    // SetUp.
    return lastBuffer(s.function.c_str(), s.index);
  }
};

TEST_P(RecordLayoutTest, FieldsSitWhereTheLibraryDocumentsThem) {
  const Layout& l = GetParam().first;
  // A broken file has to end the test here: its rows may point outside the record, and it may have
  // no section for the lookup below.
  ASSERT_EQ(l.error, "");
  const Section& s = l.sections.at(GetParam().second);
  std::vector<bool> named;
  std::vector<std::uint8_t> expected = image(l, s, &named);
  if (!s.write) {
    // The library must be given the whole image before the peer method runs, and read() may add
    // answers of other functions that the method needs.
    answer(s.function.c_str(), s.index, expected);
    Answers a = read(l, keysOf(s));
    for (const Row& r : s.rows) {
      if (r.key == "-") continue;
      // Indexing the map gives empty text for a key that was not answered, so the row fails with
      // its own line number unless it expects empty text.
      EXPECT_EQ(a[r.key], r.text) << l.file << ".txt:" << r.line << ": " << r.field << " at 0x" << std::hex << r.offset;
    }
    return;
  }
  std::vector<std::uint8_t> written = write(l, s);
  // Must end the test on a wrong size, because the comparisons below index by the layout's offsets
  // and would run past a shorter record.
  ASSERT_EQ(written.size(), l.size) << s.function << " was not handed the record";
  for (const Row& r : s.rows)
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin() + r.offset, written.begin() + r.offset + r.bytes.size()), r.bytes)
        << l.file << ".txt:" << r.line << ": " << r.field << " at 0x" << std::hex << r.offset << " given " << r.key << "="
        << r.text;
  // Checks the bytes that belong to no row, which the bridge must leave at the fill. It stops at
  // the first difference, as one stray field would otherwise be reported byte by byte.
  for (std::size_t i = 0; i < l.size; ++i)
    if (!named[i] && written[i] != expected[i]) {
      ADD_FAILURE() << l.file << ": byte 0x" << std::hex << i << " that no row names became 0x" << int(written[i])
                    << " instead of 0x" << int(expected[i]);
      break;
    }
}

std::vector<std::pair<Layout, std::size_t>> sections() {
  std::vector<std::pair<Layout, std::size_t>> out;
  for (const Layout& l : allLayouts())
    for (std::size_t i = 0; i < std::max<std::size_t>(l.sections.size(), 1); ++i) out.emplace_back(l, i);
  return out;
}

// sections() runs while googletest registers the tests, before main starts the JVM, so neither it
// nor the parser may use JNI.
INSTANTIATE_TEST_SUITE_P(Layouts, RecordLayoutTest, ::testing::ValuesIn(sections()),
                         [](const ::testing::TestParamInfo<std::pair<Layout, std::size_t>>& p) {
                           const Layout& l = p.param.first;
                           // The index is checked first because a file that failed to parse may
                           // have no sections; it is then named as a read. googletest requires
                           // unique names, so a file can hold at most one read and one write
                           // section.
                           bool w = p.param.second < l.sections.size() && l.sections[p.param.second].write;
                           return l.file + (w ? "_write" : "_read");
                         });

// The cases above come from whatever files are found, so a deleted or renamed file would merely
// take its test away. This list makes that a failure.
TEST(RecordLayoutFiles, EveryRecordOfTheBridgeHasItsFile) {
  std::set<std::string> files;
  for (const Layout& l : allLayouts()) files.insert(l.file);
  for (const char* f : {"battery_info", "controller_info", "firmware_info", "driver_info", "controller_settings",
                        "ignore_events", "enclosure_info", "enclosure_status", "event_record", "logical_drive_info",
                        "rebuild_progress", "redundancy_progress", "migration_progress", "init_progress",
                        "logical_settings", "physical_drive_info", "extent_entry", "physical_settings",
                        "patrol_progress", "bad_sector_log", "array_create", "migration_request",
                        "init_request", "delete_request", "extent_assignment"})
    EXPECT_EQ(files.count(f), 1u) << "tests/layouts/" << f << ".txt";
}

}  // namespace
