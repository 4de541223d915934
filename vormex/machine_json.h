// Machine descriptions in JSON: the built-in machine, the file named by
// VORMEX_MACHINE, the state file and the test controls all use this one
// reader. Nothing here throws on bad input: a malformed description is an
// answer (false, with a message naming the field), so that the library's
// error paths work wherever exceptions cannot be caught.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vormex/library.h"
#include "vormex/machine.h"

namespace vx {

// Parses JSON text; false with `error` saying where it goes wrong (byte
// position and what was found) when the text is not JSON.
bool parseJson(std::string_view text, nlohmann::json& out, std::string& error);

// The whole machine, with the failures it names; nullopt with `error`
// naming the first field that is wrong and why. Numbers are JSON numbers or
// strings ("0x8350", "33616"), each within its field's range; texts fit the
// record field that carries them.
std::optional<Machine> parseMachine(const nlohmann::json& doc, std::vector<FailRule>& failures, std::string& error);

// The machine clock's limits: milliseconds since 1970 up to the last
// second the records' 32-bit time stamps can hold, and a clock offset that
// keeps any wall clock within reach of them.
inline constexpr std::int64_t kMaxClock = 4294967295999;
inline constexpr std::int64_t kMaxClockOffset = kMaxClock;

// The largest sector count or block address a description may give: 2^48
// sectors (128 PiB), so that sums and products of them cannot overflow.
inline constexpr std::uint64_t kMaxSectors = std::uint64_t{1} << 48;

}  // namespace vx
