#include "vormex/tools/fault_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "vormex/fault_command.h"
#include "vormex/terminal_text.h"
#include "vormex_control.h"
#include "vormex_faults.h"

namespace vx::tools {

const char* const kFaultUsage =
    "faults (each now, or later with 'at'; see vormex/README.md for what each reports):\n"
    "  pull-drive CTRL DRIVE   the drive is pulled: missing, its arrays lose it\n"
    "  insert-drive CTRL DRIVE a pulled drive is put back\n"
    "  smart-fail CTRL DRIVE [ATTRIBUTE [VALUE]]\n"
    "                          SMART predicts the drive's failure (attribute 5 by default)\n"
    "  medium-error CTRL DRIVE LBA [SECTORS]\n"
    "                          unreadable sectors, found by the next media patrol over them\n"
    "  slow-drive CTRL DRIVE MS\n"
    "                          the drive's calls (and its arrays') take MS longer; 0 ends it\n"
    "  battery CTRL ready|charging|discharging|failed|missing\n"
    "  battery-temperature CTRL CELSIUS      battery-voltage CTRL MILLIVOLTS\n"
    "  fan CTRL ENCLOSURE FAN RPM            fan-stop CTRL ENCLOSURE FAN\n"
    "  temperature CTRL ENCLOSURE SENSOR CELSIUS\n"
    "  voltage CTRL ENCLOSURE 3.3|5|12 MILLIVOLTS\n"
    "  controller-offline CTRL every call about the controller fails (status 0x2004)\n"
    "  fail-calls CTRL STATUS FUNCTIONS [OBJECT]\n"
    "                          calls of FUNCTIONS (a name, or a pattern with * and ?) about the\n"
    "                          controller (and OBJECT) answer STATUS (decimal or 0x...)\n"
    "  clear-calls CTRL        the controller answers again (also: controller-online CTRL)\n"
    "  at +SECONDS FAULT...    the fault when the machine's clock has gone SECONDS further\n"
    "  at @SECONDS FAULT...    the fault at that machine time (seconds since 1970)\n"
    "  faults                  the faults to come and the call rules in force\n"
    "  clear-faults            forget the faults to come\n";

namespace {

constexpr int32_t kNoController = 0x2004;
constexpr int32_t kNoObject = 0x2005;

// What is printed echoes the command line, a state file or a machine
// description: escaped for the terminal.
int outcome(int32_t status, const std::string& done) {
  if (status == 0) {
    std::printf("%s\n", visible(done).c_str());
    return 0;
  }
  const char* why = vx_fault_last_error();
  std::fprintf(stderr, "vormexctl: %s (status 0x%x)\n", *why != '\0' ? visible(why).c_str() : "the library refused",
               static_cast<unsigned>(status));
  return status == kNoController || status == kNoObject ? 2 : 1;
}

int usage(const std::string& complaint) {
  std::fprintf(stderr, "vormexctl: %s (see 'vormexctl --help')\n", visible(complaint).c_str());
  return 2;
}

std::string join(const std::vector<std::string>& words, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < words.size(); ++i) out += (out.empty() ? "" : " ") + words[i];
  return out;
}

bool seconds(const std::string& text, long long& out) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && out <= 4294967295LL;
}

}  // namespace

namespace {

// The faults to come, the call rules and slow drives in force.
int listFaults() {
  std::string text(65536, '\0');
  for (;;) {
    std::size_t length = 0;
    int32_t s = vx_control_machine(text.data(), text.size(), &length);
    if (s != 0) return outcome(s, "");
    if (length <= text.size()) {
      text.resize(length);
      break;
    }
    text.assign(length + length / 4, '\0');
  }
  nlohmann::json m = nlohmann::json::parse(text, nullptr, false);
  if (m.is_discarded() || !m.is_object()) return usage("the library's machine text is not a machine description");
  int lines = 0;
  auto list = [&](const char* key) -> const nlohmann::json& {
    static const nlohmann::json kEmpty = nlohmann::json::array();
    auto it = m.find(key);
    return it != m.end() && it->is_array() ? *it : kEmpty;
  };
  for (const auto& f : list("faults")) {
    std::string when = "?";
    if (f.contains("time") && f["time"].is_number_integer()) {
      std::time_t t = static_cast<std::time_t>(f["time"].get<long long>() / 1000);
      char buf[64];
      if (const std::tm* tm = std::gmtime(&t)) {
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", tm);
        when = buf;
      }
    }
    std::printf("fault        at %s: %s\n", when.c_str(), visible(f.value("run", std::string("?"))).c_str());
    ++lines;
  }
  for (const auto& r : list("callRules")) {
    std::printf("call rule    controller %d: %s answer 0x%x%s\n", r.value("controller", 0),
                visible(r.value("functions", std::string("?"))).c_str(), static_cast<unsigned>(r.value("status", 0)),
                r.value("object", -1) >= 0 ? (" for object " + std::to_string(r.value("object", -1))).c_str() : "");
    ++lines;
  }
  for (const auto& d : list("slowDrives")) {
    std::printf("slow drive   controller %d, physical drive %d: %d ms a call\n", d.value("controller", 0),
                d.value("drive", 0), d.value("milliseconds", 0));
    ++lines;
  }
  if (lines == 0) std::printf("no fault to come, no call rule or slow drive in force\n");
  return 0;
}

}  // namespace

int faultCommand(const std::vector<std::string>& args, bool& handled) {
  handled = true;
  const std::string& command = args[0];
  if (command == "faults") {
    if (args.size() != 1) return usage("faults takes no arguments");
    return listFaults();
  }
  if (command == "clear-faults") {
    if (args.size() != 1) return usage("clear-faults takes no arguments");
    return outcome(vx_fault_clear_schedule(), "no fault is to come");
  }
  if (command == "at") {
    if (args.size() < 3) return usage("at takes +SECONDS or @SECONDS and a fault");
    const std::string& when = args[1];
    long long s = 0;
    if ((when[0] != '+' && when[0] != '@') || !seconds(when.substr(1), s))
      return usage("not a time: " + when + " (+SECONDS from now, or @SECONDS since 1970 of the machine's clock)");
    const std::string fault = join(args, 2);
    FaultCommand f;
    std::string error;
    if (!parseFault(fault, f, error)) return usage(error);
    int32_t status = when[0] == '+' ? vx_fault_after(s * 1000, fault.c_str()) : vx_fault_at(s * 1000, fault.c_str());
    return outcome(status, "\"" + fault + "\" happens " +
                               (when[0] == '+' ? "in " + std::to_string(s) + " s of machine time"
                                               : "at machine time " + std::to_string(s)));
  }
  FaultCommand f;
  std::string error;
  const std::string fault = join(args, 0);
  if (!parseFault(fault, f, error)) {
    // Not a fault at all: the caller goes on.
    if (error.rfind("unknown fault", 0) == 0) {
      handled = false;
      return 0;
    }
    return usage(error);
  }
  return outcome(vx_fault_run(fault.c_str()), "done: " + fault);
}

}  // namespace vx::tools
