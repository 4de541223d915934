// Counts the heap allocations made on the calling thread while counting is
// on: malloc, calloc, realloc and every form of operator new of the whole
// process (the bridge, the RAID library, the JVM's own C heap) are routed
// through this program's definitions. Other threads (the JVM's compiler and
// collector threads) are never counted.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench {

struct AllocCount {
  std::uint64_t calls = 0;
  std::uint64_t bytes = 0;
};

// Starts counting on this thread from zero.
void startCounting();
// Stops counting on this thread and returns what was counted.
AllocCount stopCounting();

}  // namespace bench
