// Serial numbers and names taken out of a capture, so that a customer can
// send one: each distinct text gets a stand-in of the same length where it
// fits (serials "SN0001...", names "name0001..."), used wherever that text
// recurs, the event texts included.
#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

#include "raidlib/records.h"
#include "vormex/replay/replay.h"

namespace vx::replay {

namespace {

using namespace raidlib;
using nlohmann::ordered_json;

enum class Category : std::uint8_t { kSerial, kName };

// A text field of a buffer, repeated every `stride` bytes from `base` on
// (list entries, event records) or once when `stride` is 0.
struct Spot {
  Fn fn;
  const char* buffer;
  std::size_t base;
  std::size_t stride;
  std::size_t offset;
  std::size_t width;
  Category category;
};

constexpr Spot kSpots[] = {
    {Fn::i2_getControllerInfo, "record", 0, 0, controller_info::SerialNumber::offset,
     controller_info::SerialNumber::width, Category::kSerial},
    {Fn::i2_getPhyDrvInfo, "record", 0, drive_list::kPhysicalEntrySize, physical_drive_info::SerialNumber::offset,
     physical_drive_info::SerialNumber::width, Category::kSerial},
    {Fn::i2_getLogDrvInfo, "record", 0, drive_list::kLogicalEntrySize, logical_drive_info::SerialNumber::offset,
     logical_drive_info::SerialNumber::width, Category::kSerial},
    {Fn::i2_getLogDrvInfo, "record", 0, drive_list::kLogicalEntrySize, logical_drive_info::Name::offset,
     logical_drive_info::Name::width, Category::kName},
    {Fn::i2_getLogDrvSettings, "record", 0, 0, logical_settings::Name::offset, logical_settings::Name::width,
     Category::kName},
    {Fn::i2_setLogDrvSettings, "record", 0, 0, logical_settings::Name::offset, logical_settings::Name::width,
     Category::kName},
    {Fn::i2_addHBAArray, "request", 0, 0, array_create::Name::offset, array_create::Name::width, Category::kName},
    {Fn::i2_getHBAEvents, "buffer", event_log::kHeaderSize, event_log::kRecordSize, event_record::ArrayName::offset,
     event_record::ArrayName::width, Category::kName},
};

class Redactor {
 public:
  // The stand-in of `original`, made on first sight.
  const std::string& standIn(const std::string& original, Category category) {
    auto it = map_.find(original);
    if (it != map_.end()) return it->second;
    std::string prefix = category == Category::kSerial ? "SN" : "name";
    std::string digits = std::to_string(++made_);
    std::size_t length = std::max(original.size(), prefix.size() + digits.size());
    std::string s = prefix + std::string(length - prefix.size() - digits.size(), '0') + digits;
    return map_.emplace(original, s).first->second;
  }
  std::size_t count() const { return map_.size(); }

  // Every text at a spot of `bytes`: noted (first pass) or replaced.
  template <class Visit>
  static void spots(Fn fn, const std::string& buffer, std::vector<std::uint8_t>& bytes, Visit visit) {
    for (const Spot& spot : kSpots) {
      if (spot.fn != fn || buffer != spot.buffer) continue;
      for (std::size_t at = spot.base; at + spot.offset + spot.width <= bytes.size(); at += spot.stride) {
        visit(spot, MutableByteView(bytes.data() + at + spot.offset, spot.width));
        if (spot.stride == 0) break;
      }
    }
  }

  // Replaces every known original inside an event's text, longest first.
  void replaceWithin(MutableByteView field) {
    std::string t(field.text(0, field.size()));
    if (t.empty()) return;
    std::vector<const std::pair<const std::string, std::string>*> known;
    for (const auto& entry : map_)
      if (!entry.first.empty()) known.push_back(&entry);
    std::sort(known.begin(), known.end(), [](auto* a, auto* b) { return a->first.size() > b->first.size(); });
    for (const auto* entry : known)
      for (std::size_t at = t.find(entry->first); at != std::string::npos;
           at = t.find(entry->first, at + entry->second.size()))
        t.replace(at, entry->first.size(), entry->second);
    field.putText(0, field.size(), std::string_view(t).substr(0, field.size()), false);
  }

 private:
  std::map<std::string, std::string> map_;
  std::size_t made_ = 0;
};

// Each buffer of a call line, decoded, for `visit(fn, side, name, bytes)`;
// false when the line is no readable call.
using BufferVisit = std::function<bool(Fn, const std::string&, std::vector<std::uint8_t>&)>;

bool eachBuffer(ordered_json& line, const BufferVisit& visit) {
  auto fn = line.find("function");
  if (fn == line.end() || !fn->is_string()) return false;
  auto known = functionByName(fn->get<std::string>());
  if (!known) return false;
  for (const char* side : {"in", "out"}) {
    auto it = line.find(side);
    if (it == line.end()) continue;
    if (!it->is_object()) return false;
    for (auto& [name, value] : it->items()) {
      if (value.is_null()) continue;
      std::vector<std::uint8_t> bytes;
      if (!value.is_string() || !fromHex(value.get<std::string>(), bytes)) return false;
      if (visit(*known, name, bytes)) value = toHex(bytes);
    }
  }
  return true;
}

}  // namespace

std::size_t redactCapture(std::istream& in, std::ostream& out, std::vector<std::string>& notes, bool* refused) {
  if (refused != nullptr) *refused = false;
  std::vector<ordered_json> lines;
  std::string text;
  std::size_t number = 0;
  Redactor r;
  while (std::getline(in, text)) {
    ++number;
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    ordered_json line = ordered_json::parse(text, nullptr, false);
    bool ok = !line.is_discarded() && line.is_object();
    // Another format may keep serial numbers where this one does not look.
    if (ok && line.contains("capture") && !(line["capture"].is_number_integer() && line["capture"].get<std::int64_t>() == 1)) {
      notes.push_back("line " + std::to_string(number) + ": " + kOtherFormat + " " + line["capture"].dump() +
                      "; this library reads format 1 only; nothing written");
      if (refused != nullptr) *refused = true;
      return 0;
    }
    if (ok && !line.contains("capture"))
      ok = eachBuffer(line, [&](Fn fn, const std::string& name, std::vector<std::uint8_t>& bytes) {
        Redactor::spots(fn, name, bytes, [&](const Spot& spot, MutableByteView field) {
          std::string original(field.text(0, field.size()));
          if (!original.empty()) r.standIn(original, spot.category);
        });
        return false;
      });
    // What cannot be read cannot be cleaned: it is left out.
    if (!ok) {
      notes.push_back("line " + std::to_string(number) + ": not a capture line; left out");
      continue;
    }
    lines.push_back(std::move(line));
  }
  for (ordered_json& line : lines) {
    if (!line.contains("capture"))
      eachBuffer(line, [&](Fn fn, const std::string& name, std::vector<std::uint8_t>& bytes) {
        Redactor::spots(fn, name, bytes, [&](const Spot& spot, MutableByteView field) {
          std::string original(field.text(0, field.size()));
          if (original.empty()) return;
          // As long as the original, or longer where the field keeps room
          // for its terminator.
          const std::string& s = r.standIn(original, spot.category);
          std::size_t n = std::min(s.size(), std::max(original.size(), field.size() - 1));
          field.putText(0, field.size(), std::string_view(s).substr(0, n), false);
        });
        if (fn == Fn::i2_getHBAEvents && name == "buffer")
          for (std::size_t at = event_log::kHeaderSize; at + event_log::kRecordSize <= bytes.size();
               at += event_log::kRecordSize)
            r.replaceWithin(MutableByteView(bytes.data() + at + event_record::Info::offset, event_record::Info::width));
        return true;
      });
    out << line.dump(-1, ' ', false, ordered_json::error_handler_t::replace) << '\n';
  }
  return r.count();
}

}  // namespace vx::replay
