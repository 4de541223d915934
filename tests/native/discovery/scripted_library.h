// Scripted answers for the drive-list and enclosure queries of controller
// discovery. The discovery test program defines these three library
// functions itself, so that each test states exactly which records the
// library hands back; every other function is the replacement library's.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "raidlib/vormex.h"

namespace scripted {

// What one query answers: its status, and the bytes copied to the start of
// the caller's buffer (cut at the buffer's size).
struct Answer {
  i2_status status = 0;
  std::vector<std::uint8_t> bytes;
};

// One call as the library saw it.
struct Call {
  std::uint16_t controller = 0, zero16 = 0;
  std::uint32_t zero32 = 0;
  std::vector<std::uint8_t> target;  // the target record
  std::uint32_t size = 0;            // the buffer size argument
  std::uint32_t firstWord = 0;       // the buffer's first 32 bits at entry
};

struct Script {
  Answer logical;
  Answer physical;
  std::map<std::uint16_t, Answer> enclosures;  // by enclosure number; others answer 0 and a zero record
  std::vector<Call> logicalCalls, physicalCalls, enclosureCalls;
};

// The script the three functions follow; reset() empties it.
Script& script();
void reset();

}  // namespace scripted
