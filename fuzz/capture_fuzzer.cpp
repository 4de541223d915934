// Captures of any content, imported and redacted: neither may crash or
// hang, and what an import builds must always read back as a machine
// description.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "vormex/machine_json.h"
#include "vormex/machine_writer.h"
#include "vormex/replay/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::istringstream in(text);
    vx::replay::Import found = vx::replay::importCapture(in);
    nlohmann::json doc = vx::writeMachine(found.machine, found.failures);
    std::vector<vx::FailRule> failures;
    std::string error;
    nlohmann::json again;
    if (!vx::parseJson(doc.dump(), again, error) || !vx::parseMachine(again, failures, error)) {
      std::fprintf(stderr, "capture_fuzzer: the imported machine does not read back: %s\n", error.c_str());
      std::abort();
    }
  }
  {
    std::istringstream in(text);
    std::ostringstream out;
    std::vector<std::string> notes;
    vx::replay::redactCapture(in, out, notes);
  }
  return 0;
}
