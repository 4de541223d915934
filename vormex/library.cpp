#include "vormex/library.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include <sys/stat.h>

#include "vormex/faults.h"
#include "vormex/machine_check.h"
#include "vormex/machine_json.h"
#include "vormex/paths.h"
#include "vormex/progress.h"
#include "vormex/terminal_text.h"

extern const char kVormexSampleMachine[];

namespace vx {

namespace {
// Whether anything is at `path`, looked at without opening it (a pipe
// there would hold the opener): what is there is read, or refused, as the
// state file.
bool stateFileExists(const char* path) {
#ifdef _WIN32
  // The attributes of a link itself, not of what it names.
  return GetFileAttributesW(paths::wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  struct stat st {};
  return ::lstat(path, &st) == 0;
#endif
}
}  // namespace

Library& Library::instance() {
  static Library lib;
  return lib;
}

bool Library::loadJson(std::string_view text, const std::string& origin, std::string& error, bool whole) {
  nlohmann::json doc;
  std::vector<FailRule> failures;
  std::unique_ptr<Machine> m;
  if (parseJson(text, doc, error)) m = parseMachineOnHeap(doc, failures, error);
  if (m && whole)
    if (std::string why = machineProblem(*m); !why.empty()) {
      error = why;
      m.reset();
    }
  if (!m) {
    error = origin + ": " + error;
    return false;
  }
  machine = std::move(*m);
  machineFailures = std::move(failures);
  // The description's faults count from now.
  faults::anchor(machine, machineClock(machine, testClock));
  loaded = true;
  mayRun = true;
  settledAt.reset();
  return true;
}

// VORMEX_CLOCK holds the machine's clock for tests: "frozen" stops it at
// the time the machine is loaded (or where the state file holds it), a
// number sets it to that many milliseconds since 1970-01-01 UTC.
bool Library::loadClock() {
  const char* text = std::getenv("VORMEX_CLOCK");
  freezeClock = false;
  if (text == nullptr || *text == '\0') return true;
  if (std::strcmp(text, "frozen") == 0) {
    freezeClock = true;
    if (!ownClock) testClock = wallClock();
    return true;
  }
  char* end = nullptr;
  errno = 0;
  long long ms = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || ms < 0 || ms > kMaxClock) {
    std::fprintf(stderr,
                 "vormex: VORMEX_CLOCK: \"%s\" is neither \"frozen\" nor milliseconds since 1970 (0 to %lld)\n",
                 visible(text).c_str(),
                 static_cast<long long>(kMaxClock));
    return false;
  }
  testClock = ms;
  ownClock = true;
  return true;
}

void Library::followHeldClock() {
  if (ownClock || !state.active()) return;
  if (std::optional<std::int64_t> held = state.heldClock())
    testClock = held;
  else if (!freezeClock)
    testClock.reset();
}

i2_status Library::load() {
  if (!loadClock()) return status::kBadArgument;
  const std::optional<std::string> stateText = paths::environment("VORMEX_STATE");
  const char* statePath = stateText ? stateText->c_str() : nullptr;
  if (statePath == nullptr || *statePath == '\0') {
    state.close();
    return loadDescription();
  }
  // An existing state file is the machine; the description only seeds a
  // new one.
  i2_status s = status::kOk;
  const std::optional<std::string> givenText = paths::environment("VORMEX_MACHINE");
  const char* given = givenText ? givenText->c_str() : nullptr;
  const bool existed = stateFileExists(statePath);
  if (!existed) {
    s = loadDescription();
    if (s != status::kOk) return s;
  } else if (given != nullptr && *given != '\0') {
    std::ifstream in = paths::input(given);
    std::stringstream content;
    if (in) content << in.rdbuf();
    description = in ? descriptionName(content.str()) : "";
  }
  // A Machine is several kilobytes: the copy lives on the heap, not on the
  // caller's stack.
  auto m = std::make_unique<Machine>(machine);
  std::vector<FailRule> failures = machineFailures;
  std::optional<std::int64_t> hold;
  if (freezeClock && !ownClock) hold = testClock;
  s = state.open(statePath, *m, failures, hold, description);
  if (s != status::kOk) {
    // The next session tries the state file again rather than going on
    // with a machine nobody else sees.
    loaded = false;
    return s;
  }
  machine = std::move(*m);
  machineFailures = std::move(failures);
  loaded = true;
  mayRun = true;
  followHeldClock();
  // A description given for a machine that the state file already holds
  // is not what is simulated: said, so that no one takes one for the other.
  if (existed && given != nullptr && *given != '\0' && state.description() != description)
    std::fprintf(stderr,
                 "vormex: VORMEX_MACHINE=%s is not used: the state file %s holds a machine made %s, and goes on "
                 "with it. 'vormexctl reset' makes the state file anew from %s (VORMEX_STATE= with no value "
                 "simulates the description in this process alone)\n",
                 visible(given).c_str(), visible(statePath).c_str(), state.description().empty() ? "by an older library, which did not name its description"
                                                                : "from another description", visible(given).c_str());
  return status::kOk;
}

std::string Library::descriptionName(std::string_view content) {
  // FNV-1a over the bytes: a name, not a safeguard.
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : content) h = (h ^ c) * 1099511628211ull;
  char text[32];
  std::snprintf(text, sizeof text, "fnv1a64:%016llx", static_cast<unsigned long long>(h));
  return text;
}

i2_status Library::loadDescription() {
  std::string error;
  const std::optional<std::string> pathText = paths::environment("VORMEX_MACHINE");
  const char* path = pathText ? pathText->c_str() : nullptr;
  if (path != nullptr && *path != '\0') {
    std::ifstream in = paths::input(path);
    if (!in) {
      std::fprintf(stderr, "vormex: %s: cannot read the machine description: %s\n", visible(path).c_str(),
                   std::strerror(errno));
      return status::kMachineFile;
    }
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    if (!loadJson(text, path, error, true)) {
      std::fprintf(stderr, "vormex: %s\n", visible(error).c_str());
      return status::kMachineFile;
    }
    description = descriptionName(text);
    return status::kOk;
  }
  if (!loadJson(kVormexSampleMachine, "built-in machine", error, true)) {
    std::fprintf(stderr, "vormex: %s\n", error.c_str());
    return status::kMachineFile;
  }
  description = "built-in";
  return status::kOk;
}

}  // namespace vx
