// One of several processes changing the same state file at once.
//
//   state_hammer PROCESS SECONDS THREADS
//
// Opens a library session (VORMEX_STATE names the file) and, from THREADS
// threads for SECONDS seconds, sets the ALPE value of ports the process
// owns to a growing count and adds ignored event ids of its own. Prints
// what the library acknowledged: the last value of each port ("port N V"),
// each added id ("ignore ID"), and a summary line ("calls N failures F").
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "raidlib/record.h"
#include "raidlib/records.h"
#include "raidlib/vormex.h"

namespace {

constexpr int kPortsPerThread = 8;
constexpr int kIdsPerThread = 12;

struct Acknowledged {
  std::vector<std::pair<int, std::uint32_t>> ports;  // port, last value
  std::vector<std::uint32_t> ids;
  long calls = 0, failures = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: state_hammer PROCESS SECONDS THREADS\n");
    return 2;
  }
  const int process = std::atoi(argv[1]);
  const int seconds = std::atoi(argv[2]);
  const int threads = std::atoi(argv[3]);
  if (process < 0 || threads < 1 || (process + 1) * threads * kPortsPerThread > 256) {
    std::fprintf(stderr, "state_hammer: too many ports\n");
    return 2;
  }

  raidlib::init_block::Record block;
  block.set<raidlib::init_block::Magic>(raidlib::init_block::kMagicValue);
  block.set<raidlib::init_block::Version>(raidlib::init_block::kVersionValue);
  if (i2_status s = i2_initialize(block.data()); s != 0) {
    std::fprintf(stderr, "state_hammer: i2_initialize: 0x%x\n", static_cast<unsigned>(s));
    return 1;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::vector<Acknowledged> acks(static_cast<std::size_t>(threads));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      Acknowledged& a = acks[static_cast<std::size_t>(t)];
      const int base = (process * threads + t) * kPortsPerThread;
      std::uint32_t last[kPortsPerThread] = {};
      int ids = 0;
      for (std::uint32_t i = 1; std::chrono::steady_clock::now() < deadline; ++i) {
        const int port = base + static_cast<int>(i % kPortsPerThread);
        std::uint32_t value = i;
        ++a.calls;
        if (i2_setPortALPE(static_cast<std::uint8_t>(port), &value, 4) == 0)
          last[i % kPortsPerThread] = i;
        else
          ++a.failures;
        if (i % 16 == 0 && ids < kIdsPerThread) {
          std::uint32_t id = 0x7F000000u | static_cast<std::uint32_t>(process) << 16 |
                             static_cast<std::uint32_t>(t) << 8 | static_cast<std::uint32_t>(ids);
          ++a.calls;
          if (i2_addIgnoreEvent(id) == 0) {
            a.ids.push_back(id);
            ++ids;
          } else {
            ++a.failures;
          }
        }
      }
      for (int k = 0; k < kPortsPerThread; ++k)
        if (last[k] != 0) a.ports.emplace_back(base + k, last[k]);
    });
  }
  for (auto& w : workers) w.join();
  i2_finalize();

  long calls = 0, failures = 0;
  for (const Acknowledged& a : acks) {
    for (const auto& [port, value] : a.ports) std::printf("port %d %u\n", port, value);
    for (std::uint32_t id : a.ids) std::printf("ignore %u\n", id);
    calls += a.calls;
    failures += a.failures;
  }
  std::printf("calls %ld failures %ld\n", calls, failures);
  return 0;
}
