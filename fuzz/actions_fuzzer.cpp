// The actions that turn a parameter text into a library record - array
// creation by extent and by size, migration, expansion and rebuild - on
// arbitrary parameter texts: known elements with numbers, overflowing digit
// runs, long and odd names, hundreds of drive elements, junk between them.
// The record the library receives is checked, field by field, against what
// the reference reader (reference_params.h) finds in the text: nothing is
// sent that the text does not hold, no drive entry beyond the count, no
// name beyond its field, and the call is made exactly when the text names
// everything the action requires.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fake_jni.h"
#include "fuzz/input.h"
#include "fuzz/reference_params.h"
#include "raidlib/records.h"
#include "tests/robustness/native_methods.h"
#include "tests/robustness/vocabulary.h"
#include "vormex_test.h"

namespace {

using namespace fuzzing;
using raidlib::ByteView;

// Aborting is what makes the fuzzer keep the input as a failure. The full length is printed, but
// at most 300 bytes of the text, and printing stops early at a zero byte.
[[noreturn]] void wrong(const char* action, const char* what, const std::string& text) {
  std::fprintf(stderr, "actions: %s: %s (parameter text of %zu bytes: %.300s)\n", action, what, text.size(),
               text.c_str());
  std::abort();
}

// Built on first use and shared by every input, which is why each run ends with a reset.
fakejni::Env& javaEnv() {
  static fakejni::Env env;
  return env;
}

// An unknown name is a mistake in this harness, not in the code under test, so it aborts without a
// report.
const robustness::NativeMethod& method(std::string_view name) {
  for (const auto& m : robustness::kNativeMethods)
    if (name == m.name) return m;
  std::abort();
}

// The parameter text: elements of the known names with numbers, long
// numbers, texts and drive lists, in any order and number, with junk
// between them; or any bytes.
std::string parameterText(Input& in) {
  // About one text in eight is raw input of up to 4000 bytes with no element structure imposed.
  if (in.oneIn(8)) return in.chunk(4000);
  const auto& names = robustness::words("parameters");
  std::string out;
  std::size_t elements = in.below(40);
  // Stops early once the input is used up, so a short input gives a short text.
  for (std::size_t i = 0; i < elements && in.left() > 0; ++i) {
    if (in.oneIn(6)) out += in.chunk(12);
    const std::string& name = names[in.below(names.size())];
    // Repeats one element up to 300 times; when it is physicalDrive, this drives the list towards
    // its limits.
    std::size_t repeat = in.oneIn(8) ? 1 + in.below(300) : 1;
    for (std::size_t r = 0; r < repeat; ++r) {
      out += "<" + name;
      switch (in.below(6)) {
        case 0: out += " value='" + std::to_string(in.below(20)) + "'"; break;
        case 1: out += " value='" + std::to_string(in.integral<std::uint32_t>()) + "'"; break;
        // The appended 77 lengthens the number by two digits: 18446744073709551615 becomes
        // 1844674407370955161577, too large even for 64 bits, so the readers have to saturate.
        case 2: out += " value='" + std::to_string(in.integral<std::uint64_t>()) + "77'"; break;
        case 3: out += " value='" + in.chunk(120) + "'"; break;
        case 4: out += " value='" + std::to_string(in.below(16)) + "' extent='" + std::to_string(in.below(4)) + "'"; break;
        // An element with no attribute at all; a search for its value then runs on into whatever
        // follows.
        default: break;
      }
      out += "/>";
    }
  }
  return out;
}

// Supplies the Java arguments by role letter. Only the action, the parameter text and the logical
// drive vary between inputs; the controller is fixed at 0 and other roles get an empty string.
class ActionArgs : public robustness::Args {
 public:
  ActionArgs(fakejni::Env& env, std::u16string action, std::u16string params, std::string logicalDrive)
      : env_(env), action_(std::move(action)), params_(std::move(params)), logicalDrive_(std::move(logicalDrive)) {}
  jobject make(char role) override {
    switch (role) {
      case 'a': return env_.string(action_);
      case 'x': return env_.string(params_);
      case 'l': return env_.ascii(logicalDrive_);
      case 'c': return env_.ascii("0");
      default: return env_.ascii("");
    }
  }

 private:
  fakejni::Env& env_;
  std::u16string action_, params_;
  std::string logicalDrive_;
};

// Asks twice: the first call, with no buffer, returns the length, and the second fills a vector of
// that size. A negative length gives an empty vector, which the size checks for creation and
// migration then reject.
std::vector<std::uint8_t> lastBuffer(const char* function) {
  std::int64_t n = vx_test_last_buffer(function, 0, nullptr, 0);
  if (n < 0) return {};
  std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
  vx_test_last_buffer(function, 0, out.data(), out.size());
  return out;
}

// attributeAfter for elements further and further on: a search from `from`
// that found the attribute at `match` (or nowhere) finds the same from any
// start up to `match` (or any later start), so the text is searched once
// however many elements lack the attribute (a text may hold hundreds).
struct Later {
  std::string_view text;
  std::string_view attribute;
  std::optional<std::size_t> from, match;
  std::optional<std::size_t> after(std::size_t elementAt) {
    if (!from || elementAt < *from || (match && elementAt > *match)) {
      from = elementAt;
      match = searchFrom(text, attribute, elementAt);
    }
    if (!match) return std::nullopt;
    return *match + attribute.size();
  }
};

// The text's numbers as the records hold them.
struct Reference {
  const std::string& text;
  std::optional<std::int32_t> number(const char* element, const char* attribute = "value", int n = 0) const {
    return referenceNumber<std::int32_t>(text, element, attribute, n);
  }
  std::uint32_t word(const char* element, std::uint32_t absent = 0) const {
    auto v = number(element);
    return v ? static_cast<std::uint32_t>(*v) : absent;
  }
  // The drive list: drive and extent of each "physicalDrive" up to `limit`,
  // the occurrences found one after the other (a text may hold hundreds).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> drives(std::size_t limit) const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    std::optional<std::size_t> at;
    Later value{text, "value", {}, {}}, extent{text, "extent", {}, {}};
    for (std::size_t n = 0; n < limit; ++n) {
      at = nextElement(text, "physicalDrive", at);
      if (!at) break;
      auto drive = referenceNumberAt<std::int32_t>(text, value.after(*at));
      if (!drive) break;
      auto extentNumber = referenceNumberAt<std::int32_t>(text, extent.after(*at));
      out.emplace_back(static_cast<std::uint32_t>(*drive), extentNumber ? static_cast<std::uint32_t>(*extentNumber) : 0);
    }
    return out;
  }
};

// Checks the half-open range from `from` up to but not including `to`. Bytes past the end of the
// vector pass, so creation and migration compare the record size first.
bool zeroFrom(const std::vector<std::uint8_t>& r, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to && i < r.size(); ++i)
    if (r[i] != 0) return false;
  return true;
}

// The name as the record takes it: the text's characters (as a Java
// string's modified UTF-8 gives them) in standard UTF-8. Decodes every
// shortest-form sequence of one to four bytes to its value, joins each high
// surrogate with the low one that must follow, and encodes the values
// again. Nullopt for U+0000, an unpaired surrogate or malformed bytes.
std::optional<std::string> referenceUtf8(std::string_view in) {
  std::vector<std::uint32_t> values;
  for (std::size_t i = 0; i < in.size();) {
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(in[k]); };
    std::uint8_t c = byte(i);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > in.size()) return std::nullopt;
    std::uint32_t v = n == 1 ? c : c & (0x7Fu >> n);
    for (std::size_t k = 1; k < n; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
      v = (v << 6) | (byte(i + k) & 0x3Fu);
    }
    const std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < shortest[n] || v > 0x10FFFF || (n == 4 && v < 0x10000)) return std::nullopt;
    if (v >= 0xD800 && v <= 0xDFFF && n != 3) return std::nullopt;
    values.push_back(v);
    i += n;
  }
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::uint32_t v = values[i];
    if (v == 0 || (v >= 0xDC00 && v <= 0xDFFF)) return std::nullopt;
    if (v >= 0xD800 && v <= 0xDBFF) {
      if (i + 1 == values.size() || values[i + 1] < 0xDC00 || values[i + 1] > 0xDFFF) return std::nullopt;
      v = 0x10000 + ((v - 0xD800) << 10) + (values[++i] - 0xDC00);
    }
    if (v < 0x80) {
      out += static_cast<char>(v);
    } else if (v < 0x800) {
      out += static_cast<char>(0xC0 | (v >> 6));
      out += static_cast<char>(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
      out += static_cast<char>(0xE0 | (v >> 12));
      out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (v & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (v >> 18));
      out += static_cast<char>(0x80 | ((v >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (v & 0x3F));
    }
  }
  return out;
}

void checkCreation(const char* action, bool byExtent, const std::string& text, jint result) {
  namespace ac = raidlib::array_create;
  Reference ref{text};
  auto rawName = referenceText(text, "arrayName", "value", 0);
  auto name = rawName ? referenceUtf8(*rawName) : std::nullopt;
  auto level = ref.number("raidLevel");
  auto drives = ref.drives(ac::kMaxDrives);
  bool required = rawName && level && ref.number("stripeBlockSize") && ref.number("writeCache") &&
                  ref.number("gigabyteBoundary") && ref.number("initMethod") && !drives.empty() &&
                  (byExtent || (ref.number("sectorSize") && referenceNumber<std::int64_t>(text, "arraySize", "value", 0)));
  bool called = vx_test_call_count("i2_addHBAArray") > 0;
  if (!required) {
    if (called || result != 8) wrong(action, "a text without a required parameter was sent or not refused with 8", text);
    return;
  }
  if (!called) {
    // Only a name that cannot be written as UTF-8 or is longer than its
    // field in that form may be refused.
    if ((name && name->size() <= ac::Name::width) || result != 8) wrong(action, "a complete text was not sent", text);
    return;
  }
  if (!name || name->size() > ac::Name::width) wrong(action, "a name it cannot write as given was sent", text);
  std::vector<std::uint8_t> r = lastBuffer("i2_addHBAArray");
  if (r.size() != ac::kSize) wrong(action, "the record has the wrong size", text);
  ByteView v(r.data(), r.size());
  std::uint16_t lvl = static_cast<std::uint16_t>(*level);
  std::uint32_t sector = ref.word("sectorSize");
  std::uint8_t sub = static_cast<std::uint8_t>(ref.word("subArrayCount", 2));
  auto parity = ref.number("parityCount");
  std::uint32_t writeCache = ref.word("writeCache");

  if (v.u32(0x00) != ref.word("stripeBlockSize")) wrong(action, "stripe block size", text);
  if (v.u32(0x04) != (writeCache == 1 ? 3u : writeCache)) wrong(action, "write-cache mode", text);
  if (!zeroFrom(r, 0x08, 0x10)) wrong(action, "bytes 0x08-0x0F are not zero", text);
  std::uint64_t size = byExtent ? 0 : static_cast<std::uint64_t>(*referenceNumber<std::int64_t>(text, "arraySize", "value", 0));
  if (v.u64(0x10) != size) wrong(action, "array size", text);
  for (std::size_t i = 0; i < ac::Name::width; ++i) {
    std::uint8_t want = i < name->size() ? static_cast<std::uint8_t>((*name)[i]) : 0;
    if (r[ac::Name::offset + i] != want) wrong(action, "the name field holds what the text did not name", text);
  }
  if (v.u16(0x58) != lvl) wrong(action, "RAID level", text);
  std::uint8_t init = !byExtent && sector != 512 ? 8 : static_cast<std::uint8_t>(ref.word("initMethod"));
  if (v.u8(0x5A) != init) wrong(action, "initialisation method", text);
  if (v.u8(0x5B) != 1) wrong(action, "byte 0x5B is not 1", text);
  if (v.u8(0x5C) != static_cast<std::uint8_t>(ref.word("gigabyteBoundary"))) wrong(action, "gigabyte boundary", text);
  if (v.u8(0x5D) != (byExtent ? 0 : 3)) wrong(action, "creation mode", text);
  if (v.u8(0x5E) != drives.size()) wrong(action, "drive count", text);
  std::uint8_t wantParity = parity ? static_cast<std::uint8_t>(*parity) : (lvl == 96 ? sub : 0);
  if (v.u8(0x5F) != wantParity) wrong(action, "parity count", text);
  if (v.u8(0x60) != (lvl == 96 && byExtent ? 1 : 0)) wrong(action, "byte 0x60", text);
  if (v.u8(0x61) != 0) wrong(action, "byte 0x61 is not zero", text);
  if (v.u16(0x62) != (lvl == 96 ? 0xFFFF : 0)) wrong(action, "marker at 0x62", text);
  if (v.u8(0x64) != (lvl == 80 ? sub : 0)) wrong(action, "sub-array count", text);
  if (!zeroFrom(r, 0x65, 0x6C)) wrong(action, "bytes 0x65-0x6B are not zero", text);
  if (v.u32(0x6C) != (byExtent ? 0 : sector)) wrong(action, "sector size", text);
  for (std::size_t i = 0; i < drives.size(); ++i) {
    std::size_t at = ac::kDrivesOffset + i * ac::kDriveEntrySize;
    if (v.u32(at) != (byExtent ? drives[i].second : 0) || v.u32(at + 4) != drives[i].first)
      wrong(action, "a drive entry differs from the text", text);
  }
  if (!zeroFrom(r, ac::kDrivesOffset + drives.size() * ac::kDriveEntrySize, ac::kSize))
    wrong(action, "the record holds drive entries beyond its count", text);
}

// Migration has no fallback for the counts: level 96 needs parityCount and level 80 needs
// subArrayCount. Expansion requires no parameter by this check.
void checkMigration(const char* action, bool expansion, const std::string& text, std::uint8_t number, jint result) {
  namespace mr = raidlib::migration_request;
  Reference ref{text};
  auto level = ref.number("raidLevel");
  std::uint16_t lvl = level ? static_cast<std::uint16_t>(*level) : 0;
  bool complete = expansion || (level && (lvl != 96 || ref.number("parityCount")) && (lvl != 80 || ref.number("subArrayCount")));
  bool called = vx_test_call_count("i2_migrateHBAArray") > 0;
  if (!complete) {
    if (called || result != 15) wrong(action, "a text without a required parameter was sent or not refused with 15", text);
    return;
  }
  // A complete text may still be refused, so any nonzero result is accepted here; only a reported
  // success without a call is wrong.
  if (!called) {
    if (result == 0) wrong(action, "not sent, yet the result is 0", text);
    return;
  }
  // Expansion has its own limit on the number of drives, so the expected list is cut at a
  // different length.
  auto drives = ref.drives(expansion ? mr::kMaxExpansionDrives : mr::kDriveEntries);
  std::vector<std::uint8_t> r = lastBuffer("i2_migrateHBAArray");
  if (r.size() != mr::kSize) wrong(action, "the record has the wrong size", text);
  ByteView v(r.data(), r.size());
  if (v.u16(0x00) != number) wrong(action, "logical drive number", text);
  if (v.u16(0x02) != drives.size()) wrong(action, "drive count", text);
  if (!expansion) {
    if (v.u16(0x04) != lvl) wrong(action, "RAID level", text);
    if (v.u8(0x08) != (lvl == 80 ? static_cast<std::uint8_t>(ref.word("subArrayCount")) : 0)) wrong(action, "sub-array count", text);
    if (v.u8(0x09) != (lvl == 96 ? static_cast<std::uint8_t>(ref.word("parityCount")) : 0)) wrong(action, "parity count", text);
    if (v.u8(0x0A) != (lvl == 96 ? 1 : 0)) wrong(action, "byte 0x0A", text);
    if (v.u16(0x0C) != (lvl == 96 ? 0xFFFF : 0)) wrong(action, "marker at 0x0C", text);
  } else if (!zeroFrom(r, 0x08, 0x10)) {
    wrong(action, "expansion sent RAID-level fields", text);
  }
  if (v.u8(0x0B) != 0 || !zeroFrom(r, 0x0E, 0x10)) wrong(action, "reserved bytes are not zero", text);
  for (std::size_t i = 0; i < drives.size(); ++i) {
    std::size_t at = mr::kDrivesOffset + i * mr::kDriveEntrySize;
    // Extents are compared in both modes, unlike creation by size, where they are sent as 0.
    if (v.u32(at) != drives[i].second || v.u32(at + 4) != drives[i].first)
      wrong(action, "a drive entry differs from the text", text);
  }
  if (!zeroFrom(r, mr::kDrivesOffset + drives.size() * mr::kDriveEntrySize, mr::kSize))
    wrong(action, "the record holds drive entries beyond its count", text);
}

void checkRebuild(const char* action, const std::string& text, std::uint8_t number, jint result) {
  namespace re = raidlib::rebuild_entry;
  Reference ref{text};
  // A missing targetCount means one target. The count is an upper bound: 3 with two drives in the
  // text expects two entries, and 0 expects a call with none.
  std::uint32_t count = ref.word("targetCount", 1);
  bool called = vx_test_call_count("i2_startHBARebuildExtent") > 0;
  if (count > re::kMaxTargets) {
    if (called || result != 15) wrong(action, "a target count beyond the bound was sent or not refused", text);
    return;
  }
  if (!called) wrong(action, "not sent", text);
  auto drives = ref.drives(count);
  std::uint64_t args[8] = {};
  vx_test_last_args("i2_startHBARebuildExtent", args, 8);
  // The entry count is the call's fourth argument, not a field of the buffer.
  if (args[3] != drives.size()) wrong(action, "entry count", text);
  std::vector<std::uint8_t> r = lastBuffer("i2_startHBARebuildExtent");
  ByteView v(r.data(), r.size());
  for (std::size_t i = 0; i < drives.size(); ++i) {
    std::size_t at = i * re::kSize;
    if (v.u32(at + re::kLogicalDrive) != number || v.u32(at + re::kPhysicalDrive) != drives[i].first ||
        v.u32(at + re::kExtent) != drives[i].second || v.u32(at + 12) != 0)
      wrong(action, "a rebuild entry differs from the text", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vx_test_reset();
  vx_test_record_calls(1);
  vx_test_save_machine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kActions[] = {"logicalDriveCreateByExtent", "logicalDriveCreateBySize", "migrationStart",
                                         "expansionStart", "rebuildStart"};
  Input in(data, size);
  std::size_t which = in.below(5);
  const char* action = kActions[which];
  std::string ld = std::to_string(in.below(4));
  std::string bytes = parameterText(in);
  // Each byte is one UTF-16 unit; the bridge sees its modified UTF-8.
  std::u16string params(bytes.begin(), bytes.end());
  for (char16_t& u : params) u = static_cast<unsigned char>(u);
  std::string seen = fakejni::toModifiedUtf8(params);
  std::string name(action);
  if (in.oneIn(4))
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);

  // Each run starts from the built-in machine: the previous run put it back.
  fakejni::Env& env = javaEnv();
  env.beginNative();
  Java_com_kelvora_raid_Host_apiInitiate(env.env(), nullptr);
  env.endNative(nullptr);
  vx_test_restore_machine();  // and clear the call log

  const robustness::NativeMethod& m = method(which < 2 ? "Controller.apiAction" : "LogicalDrive.apiAction");
  ActionArgs args(env, std::u16string(name.begin(), name.end()), params, ld);
  jclass cls = env.peerClass();
  env.beginNative();
  robustness::Result r = m.invoke(env.env(), cls, args);
  env.endNative(nullptr);
  if (env.exceptionPending()) wrong(action, "a Java exception was thrown", seen);

  auto number = static_cast<std::uint8_t>(ld[0] - '0');
  switch (which) {
    case 0: checkCreation(action, true, seen, r.code); break;
    case 1: checkCreation(action, false, seen, r.code); break;
    case 2: checkMigration(action, false, seen, number, r.code); break;
    case 3: checkMigration(action, true, seen, number, r.code); break;
    default: checkRebuild(action, seen, number, r.code); break;
  }
  env.reset();
  // The machine is put back, and the call log the run made freed, within
  // the run: the leak check runs an input again when its allocations and
  // frees differ, and then should only see runs that may have leaked.
  vx_test_restore_machine();
  return 0;
}
