/*
 * Answers three library queries from a script held in process memory and logs how each was called.
 * Every entry point picks its answer and its log out of the one shared Script and passes both to
 * serve, which records the call before it answers. An answer therefore has to be in the script
 * before the call it is meant for, and the logs keep growing until reset() swaps in an empty
 * script.
 */
#include "tests/native/discovery/scripted_library.h"

#include <algorithm>
#include <cstring>

namespace scripted {

Script& script() {
  static Script s;
  return s;
}

void reset() { script() = Script{}; }

namespace {

// Failing calls are logged too, and firstWord is taken before the answer overwrites the buffer. A
// non-zero status leaves the buffer as the caller had it.
i2_status serve(const Answer& answer, std::vector<Call>& log, std::uint16_t ctrl, std::uint16_t z16, std::uint32_t z32,
                const void* target, std::size_t targetSize, void* buffer, std::uint32_t size) {
  Call c;
  c.controller = ctrl;
  c.zero16 = z16;
  c.zero32 = z32;
  const auto* t = static_cast<const std::uint8_t*>(target);
  if (t != nullptr) c.target.assign(t, t + targetSize);
  c.size = size;
  if (buffer != nullptr && size >= 4) std::memcpy(&c.firstWord, buffer, 4);
  log.push_back(c);
  if (answer.status != 0) return answer.status;
  // An answer shorter than the buffer changes only its start: 4 bytes into a size of 10 leave the
  // last 6 alone.
  if (buffer != nullptr) std::memcpy(buffer, answer.bytes.data(), std::min<std::size_t>(answer.bytes.size(), size));
  return 0;
}

}  // namespace

}  // namespace scripted

extern "C" i2_status VORMEX_CALL i2_getLogDrvInfo(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target, void* buffer,
                                                  uint32_t size) {
  scripted::Script& s = scripted::script();
  return scripted::serve(s.logical, s.logicalCalls, ctrl, z16, z32, target, 8, buffer, size);
}

extern "C" i2_status VORMEX_CALL i2_getPhyDrvInfo(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target, void* buffer,
                                                  uint32_t size) {
  scripted::Script& s = scripted::script();
  return scripted::serve(s.physical, s.physicalCalls, ctrl, z16, z32, target, 10, buffer, size);
}

extern "C" i2_status VORMEX_CALL i2_getEnclosureInfo(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                     void* buffer, uint32_t size) {
  scripted::Script& s = scripted::script();
  std::uint16_t number = 0;
  // The number is the first two bytes of the four-byte target; a null target looks up enclosure 0.
  if (target != nullptr) std::memcpy(&number, target, 2);
  auto it = s.enclosures.find(number);
  // An enclosure number without an answer reads as absent: a zero record.
  scripted::Answer none{0, std::vector<std::uint8_t>(size, 0)};
  return scripted::serve(it != s.enclosures.end() ? it->second : none, s.enclosureCalls, ctrl, z16, z32, target, 4,
                         buffer, size);
}
