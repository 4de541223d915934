// Machine descriptions in JSON: the built-in machine, the file named by
// VORMEX_MACHINE, and the test controls all use this one reader.
#pragma once

#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <stdexcept>
#include <string>
#include <vector>

#include "vormex/library.h"
#include "vormex/machine.h"

namespace vx {

// A malformed description; the message names the offending field.
struct MachineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Numbers are JSON numbers or strings ("0x8350", "33616"); out of range or
// of another type throws MachineError naming `where`.
std::uint64_t readUnsigned(const nlohmann::json& j, const std::string& where, std::uint64_t max);
std::int64_t readSigned(const nlohmann::json& j, const std::string& where, std::int64_t min, std::int64_t max);

// Reads `obj[key]` into `out` when present, keeping `out` otherwise.
template <typename T>
void optionalNumber(const nlohmann::json& obj, const char* key, const std::string& where, T& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return;
  if constexpr (std::is_signed_v<T>)
    out = static_cast<T>(readSigned(*it, where + "." + key, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
  else
    out = static_cast<T>(readUnsigned(*it, where + "." + key, std::numeric_limits<T>::max()));
}
void optionalBool(const nlohmann::json& obj, const char* key, const std::string& where, bool& out);
void optionalText(const nlohmann::json& obj, const char* key, const std::string& where, std::string& out);
void optionalVersion(const nlohmann::json& obj, const char* key, const std::string& where, Version& out);

// The whole machine; throws MachineError.
Machine parseMachine(const nlohmann::json& doc, std::vector<FailRule>& failures);

// Per-object readers, one per part of the model.
void readController(const nlohmann::json& j, const std::string& where, Controller& c);
void readBattery(const nlohmann::json& j, const std::string& where, Battery& b);

}  // namespace vx
