// The lines of a capture, read back.
#include <nlohmann/json.hpp>

#include "vormex/replay/replay.h"

namespace vx::replay {

using nlohmann::json;

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The buffers of `side` ("in" or "out"): each a hex text or null.
bool readBuffers(const json& line, const char* side, std::map<std::string, std::vector<std::uint8_t>>& out,
                 std::string& why) {
  auto it = line.find(side);
  if (it == line.end()) return true;
  if (!it->is_object()) {
    why = std::string("\"") + side + "\" is not an object";
    return false;
  }
  for (const auto& [name, value] : it->items()) {
    if (value.is_null()) continue;
    std::vector<std::uint8_t> bytes;
    if (!value.is_string() || !fromHex(value.get<std::string>(), bytes)) {
      why = std::string(side) + "." + name + " is not hex";
      return false;
    }
    out[name] = std::move(bytes);
  }
  return true;
}

// The process a line names, or -1.
std::int64_t pidOf(const json& line) {
  auto pid = line.find("pid");
  if (pid == line.end() || !pid->is_number_unsigned() || pid->get<std::uint64_t>() > INT64_MAX) return -1;
  return static_cast<std::int64_t>(pid->get<std::uint64_t>());
}

}  // namespace

std::string toHex(const std::vector<std::uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s(2 * bytes.size(), '0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    s[2 * i] = kDigits[bytes[i] >> 4];
    s[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return s;
}

bool fromHex(const std::string& text, std::vector<std::uint8_t>& out) {
  if (text.size() % 2 != 0) return false;
  out.resize(text.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    int hi = hexDigit(text[2 * i]);
    int lo = hexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return true;
}

bool readLine(const std::string& text, std::size_t number, CapturedCall& call, std::string& why,
              std::optional<std::int64_t>* header) {
  why.clear();
  if (header != nullptr) header->reset();
  if (text.find_first_not_of(" \t\r") == std::string::npos) return false;
  json line = json::parse(text, nullptr, false);
  if (line.is_discarded() || !line.is_object()) {
    why = "not a JSON object";
    return false;
  }
  if (line.contains("capture")) {
    const json& v = line["capture"];
    if (!v.is_number_integer())
      why = std::string(kOtherFormat) + " " + v.dump() + "; this library reads format 1 only";
    else if (v.get<std::int64_t>() != 1)
      why = std::string(kOtherFormat) + " " + std::to_string(v.get<std::int64_t>()) +
            "; this library reads format 1 only";
    else if (header != nullptr)
      *header = pidOf(line);
    return false;
  }
  call = CapturedCall{};
  call.pid = pidOf(line);
  auto fn = line.find("function");
  if (fn == line.end() || !fn->is_string()) {
    why = "no \"function\"";
    return false;
  }
  auto known = functionByName(fn->get<std::string>());
  if (!known) {
    why = "unknown function \"" + fn->get<std::string>() + "\"";
    return false;
  }
  auto status = line.find("status");
  if (status == line.end() || !status->is_number_integer() || status->get<std::int64_t>() < INT32_MIN ||
      status->get<std::int64_t>() > INT32_MAX) {
    why = "no 32-bit \"status\"";
    return false;
  }
  const std::int64_t pid = call.pid;
  call = CapturedCall{};
  call.pid = pid;
  call.line = number;
  call.fn = *known;
  call.status = static_cast<i2_status>(status->get<std::int64_t>());
  if (auto args = line.find("args"); args != line.end()) {
    if (!args->is_object()) {
      why = "\"args\" is not an object";
      return false;
    }
    for (const auto& [name, value] : args->items()) {
      if (!value.is_number_unsigned()) {
        why = "args." + name + " is not a whole number";
        return false;
      }
      call.args[name] = value.get<std::uint64_t>();
    }
  }
  return readBuffers(line, "in", call.in, why) && readBuffers(line, "out", call.out, why);
}

}  // namespace vx::replay
