// What forwarding to the maker's library costs per call, against calling
// that library directly, in one run: three copies of the replacement
// library are loaded, one simulating (standing in for the maker's), one
// forwarding to it, one forwarding and capturing to a file. The summary
// gives each forwarded case's median as a ratio to the direct call's.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "raidlib/vormex.h"

namespace {

using Info = i2_status (*)(uint16_t, uint16_t, uint32_t, void*, void*, uint32_t);
using Count = i2_status (*)(uint32_t*);
using Init = i2_status (*)(void*);

struct Library {
  Info info = nullptr;
  Count count = nullptr;
};
Library gDirect, gForwarded, gCaptured;
std::string gCapture;

Library load(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    std::fprintf(stderr, "forward_bench: %s\n", dlerror());
    std::exit(2);
  }
  return {reinterpret_cast<Info>(dlsym(h, "i2_getControllerInfo")), reinterpret_cast<Count>(dlsym(h, "i2_getNumberOfHBA"))};
}

std::string copyOf(const std::string& dir, const char* name) {
  std::string to = dir + "/" + name;
  std::ifstream in(RAID_BENCH_VORMEX, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  return to;
}

// A 432-byte controller information record, the common query.
void controllerInfo(benchmark::State& state, const Library& lib) {
  std::uint8_t query[10] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  std::vector<std::uint8_t> record(0x1B0);
  if (&lib == &gCaptured) truncate(gCapture.c_str(), 0);
  for (auto _ : state) {
    i2_status s = lib.info(0, 0, 0, query, record.data(), 0x1B0);
    benchmark::DoNotOptimize(s);
  }
}

// The cheapest call: four bytes answered.
void numberOfHba(benchmark::State& state, const Library& lib) {
  std::uint32_t n = 0;
  if (&lib == &gCaptured) truncate(gCapture.c_str(), 0);
  for (auto _ : state) {
    i2_status s = lib.count(&n);
    benchmark::DoNotOptimize(s);
  }
}

// Keeps each case's median for the summary.
class Summary : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> medians;
  std::map<std::string, double> fastest;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const std::string& name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") medians[name] = r.GetAdjustedRealTime();
      if (r.run_type == Run::RT_Iteration && (fastest.count(name) == 0 || r.GetAdjustedRealTime() < fastest[name]))
        fastest[name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/forward-bench-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (dir == nullptr) return 2;
  std::string maker = copyOf(dir, "maker.so");
  std::string forwarder = copyOf(dir, "forwarder.so");
  std::string capturer = copyOf(dir, "capturer.so");
  gCapture = std::string(dir) + "/capture.jsonl";

  // Each copy settles forwarding and capture on its first call, from the
  // environment as it is then.
  unsetenv("VORMEX_MACHINE");
  unsetenv("VORMEX_STATE");
  setenv("VORMEX_FORWARD", maker.c_str(), 1);
  unsetenv("VORMEX_CAPTURE");
  gDirect = load(maker);
  gForwarded = load(forwarder);
  std::uint32_t n = 0;
  gForwarded.count(&n);
  setenv("VORMEX_CAPTURE", gCapture.c_str(), 1);
  gCaptured = load(capturer);
  gCaptured.count(&n);
  std::uint8_t block[256] = {};
  block[8] = 0x01, block[10] = 0xBA, block[11] = 0xBA, block[16] = 30;
  if (reinterpret_cast<Init>(dlsym(dlopen(maker.c_str(), RTLD_NOW | RTLD_LOCAL), "i2_initialize"))(block) != 0) {
    std::fprintf(stderr, "forward_bench: the session did not open\n");
    return 2;
  }

  // A captured call writes a line of some kilobytes: fewer of those.
  for (auto [name, lib] : {std::pair{"direct", &gDirect}, {"forwarded", &gForwarded}, {"captured", &gCaptured}}) {
    const benchmark::IterationCount iterations = lib == &gCaptured ? 20000 : 400000;
    benchmark::RegisterBenchmark((std::string("controllerInfo/") + name).c_str(),
                                 [lib = lib](benchmark::State& s) { controllerInfo(s, *lib); })
        ->Iterations(iterations)
        ->Repetitions(15);
    benchmark::RegisterBenchmark((std::string("numberOfHba/") + name).c_str(),
                                 [lib = lib](benchmark::State& s) { numberOfHba(s, *lib); })
        ->Iterations(iterations)
        ->Repetitions(15);
  }
  // Repetitions interleaved at random, so that the machine's load falls on
  // every case alike.
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  Summary summary;
  benchmark::RunSpecifiedBenchmarks(&summary);
  std::printf("\nper call: median and fastest repetition, each as a ratio to the direct call's\n");
  for (const char* call : {"controllerInfo", "numberOfHba"}) {
    auto at = [&](std::map<std::string, double>& m, const char* how) { return m[std::string(call) + "/" + how]; };
    double median = at(summary.medians, "direct"), fastest = at(summary.fastest, "direct");
    if (median <= 0 || fastest <= 0) continue;
    std::printf("  %-15s %-10s %8.1f ns %8.1f ns\n", call, "direct", median, fastest);
    for (const char* how : {"forwarded", "captured"})
      std::printf("  %-15s %-10s %8.1f ns %8.1f ns   x%.2f x%.2f\n", call, how, at(summary.medians, how),
                  at(summary.fastest, how), at(summary.medians, how) / median, at(summary.fastest, how) / fastest);
  }
  unlink(gCapture.c_str());
  unlink(maker.c_str()), unlink(forwarder.c_str()), unlink(capturer.c_str());
  rmdir(dir);
  return 0;
}
