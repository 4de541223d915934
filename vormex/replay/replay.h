// Reading a capture (the JSON lines that forwarding appends to
// VORMEX_CAPTURE), building a machine description from the records it
// holds, and replacing the serial numbers and names in it.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "vormex/library.h"
#include "vormex/machine.h"

namespace vx::replay {

// One captured call: its function, integer arguments, the bytes of its
// buffers before ("in") and after ("out") the call, and its status. A
// buffer passed as a null pointer is absent from both.
struct CapturedCall {
  std::size_t line = 0;
  std::int64_t pid = -1;  // the process that made it, or -1 when the line does not say
  Fn fn{};
  std::map<std::string, std::uint64_t> args;
  std::map<std::string, std::vector<std::uint8_t>> in;
  std::map<std::string, std::vector<std::uint8_t>> out;
  i2_status status = 0;

  std::uint64_t arg(const std::string& name, std::uint64_t fallback = 0) const {
    auto it = args.find(name);
    return it == args.end() ? fallback : it->second;
  }
  const std::vector<std::uint8_t>* input(const std::string& name) const {
    auto it = in.find(name);
    return it == in.end() ? nullptr : &it->second;
  }
  const std::vector<std::uint8_t>* output(const std::string& name) const {
    auto it = out.find(name);
    return it == out.end() ? nullptr : &it->second;
  }
};

// Lowercase hex of `bytes`; and back, false on anything but an even
// number of hex digits.
std::string toHex(const std::vector<std::uint8_t>& bytes);
bool fromHex(const std::string& text, std::vector<std::uint8_t>& out);

// Reads one line of a capture: a call (true, with `call` set), a header
// line or an empty line (false, `why` empty), or a line that is no
// capture line (false, `why` says what is wrong with it). For a header of
// this format, `header` (when given) is set to its pid (-1 when it names
// none); a call line that cannot be read otherwise still sets `call.pid`
// when it names its process.
bool readLine(const std::string& text, std::size_t number, CapturedCall& call, std::string& why,
              std::optional<std::int64_t>* header = nullptr);

// How `why` begins for a header of a capture format other than 1 (see
// vormex/capture.schema.json): such a capture is refused whole.
inline constexpr const char* kOtherFormat = "a capture of format";

// What an import found: the machine, and one note for each record it
// refused or bounded and for each kind of call it skipped.
struct Import {
  Machine machine;
  // Queries that failed on the captured machine about objects it has:
  // failure rules, so that the replay fails them alike.
  std::vector<FailRule> failures;
  std::vector<std::string> notes;
  std::size_t calls = 0;     // call lines read
  std::size_t used = 0;      // successful calls whose records went into the machine
  std::size_t failed = 0;    // calls that failed, and so carry no records
  bool complete = false;     // the capture holds a controller count
  // Why the capture was refused whole (a header of another format); the
  // machine is then empty.
  std::string refused;
};

// Builds the machine the calls of `in` describe, later answers replacing
// earlier ones.
Import importCapture(std::istream& in);

// Copies the capture `in` to `out` with every serial number and name
// (controller, physical and logical drive serial numbers, logical drive
// and array names, and those texts wherever they recur in event texts)
// replaced by a stand-in: the same original always gets the same one.
// Returns the number of distinct texts replaced; `notes` gets the lines
// that were copied unchanged because they could not be read.
// A capture with a header of another format is refused whole: nothing is
// written, `refused` (when given) is set and a note says why.
std::size_t redactCapture(std::istream& in, std::ostream& out, std::vector<std::string>& notes,
                          bool* refused = nullptr);

}  // namespace vx::replay

namespace vx::replay {

// `vormexctl import CAPTURE` (the machine description on stdout) and
// `vormexctl capture-redact CAPTURE` (the redacted capture on stdout);
// notes on stderr. Exit statuses: 0 done, 1 refused.
int importCommand(const std::string& path);
int redactCommand(const std::string& path);

}  // namespace vx::replay
