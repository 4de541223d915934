// The capture commands of vormexctl: import and capture-redact.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "vormex/machine_json.h"
#include "vormex/machine_writer.h"
#include "vormex/replay/replay.h"
#include "vormex/terminal_text.h"

namespace vx::replay {

// What these commands print names the capture's path and its contents:
// escaped for the terminal.
namespace {

// The most notes printed; the rest are counted.
constexpr std::size_t kMaxNotes = 40;

void printNotes(const char* command, const std::vector<std::string>& notes) {
  for (std::size_t i = 0; i < notes.size() && i < kMaxNotes; ++i)
    std::fprintf(stderr, "vormexctl: %s: %s\n", command, visible(notes[i]).c_str());
  if (notes.size() > kMaxNotes)
    std::fprintf(stderr, "vormexctl: %s: and %zu further notes\n", command, notes.size() - kMaxNotes);
}

bool openCapture(const std::string& path, std::ifstream& in) {
  in.open(path, std::ios::binary);
  if (!in) std::fprintf(stderr, "vormexctl: %s: cannot read the capture\n", visible(path).c_str());
  return static_cast<bool>(in);
}

}  // namespace

int importCommand(const std::string& path) {
  std::ifstream in;
  if (!openCapture(path, in)) return 1;
  Import found = importCapture(in);
  if (!found.refused.empty()) {
    std::fprintf(stderr, "vormexctl: import: %s: %s; nothing imported\n", visible(path).c_str(),
                 visible(found.refused).c_str());
    return 1;
  }
  printNotes("import", found.notes);
  if (!found.complete) {
    std::fprintf(stderr,
                 "vormexctl: import: %s holds no answer of i2_getNumberOfHBA: the capture must include the start "
                 "of a session\n",
                 visible(path).c_str());
    return 1;
  }
  try {
    nlohmann::json doc = writeMachine(found.machine, found.failures);
    // What is written must read back as the same machine description.
    std::vector<FailRule> none;
    std::string wrong;
    if (!parseMachine(doc, none, wrong)) {
      std::fprintf(stderr, "vormexctl: import: the machine built from %s is not a valid description: %s\n",
                   visible(path).c_str(), visible(wrong).c_str());
      return 1;
    }
    std::printf("%s\n", visibleJson(doc.dump(1)).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vormexctl: import: the machine built from %s is not a valid description: %s\n",
                 visible(path).c_str(), visible(e.what()).c_str());
    return 1;
  }
  std::fprintf(stderr, "vormexctl: import: %zu controllers from %zu calls (%zu used, %zu failed)\n",
               found.machine.controllers.size(), found.calls, found.used, found.failed);
  return 0;
}

int redactCommand(const std::string& path) {
  std::ifstream in;
  if (!openCapture(path, in)) return 1;
  std::vector<std::string> notes;
  std::size_t replaced = 0;
  bool refused = false;
  try {
    replaced = redactCapture(in, std::cout, notes, &refused);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vormexctl: capture-redact: %s: %s\n", visible(path).c_str(), visible(e.what()).c_str());
    return 1;
  }
  std::cout.flush();
  printNotes("capture-redact", notes);
  if (refused) return 1;
  std::fprintf(stderr, "vormexctl: capture-redact: %zu serial numbers and names replaced\n", replaced);
  return std::cout ? 0 : 1;
}

}  // namespace vx::replay
