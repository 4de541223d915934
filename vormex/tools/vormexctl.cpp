// vormexctl: controls of the simulated machine that the management
// application cannot reach (a drive failing, the clock moving on), and a
// look at the state file. Acts on the state file named by VORMEX_STATE, or
// the user's own one when the variable is not set.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include <sys/stat.h>
#ifdef _WIN32
#  include <direct.h>

#  include "vormex/paths.h"
#  include "vormex/private_files.h"
#endif

#include "raid_version.h"
#include "vormex/replay/replay.h"
#include "vormex/tools/fault_commands.h"
#include "vormex/terminal_text.h"
#include "vormex_control.h"

namespace {

using vx::visible;
using vx::visibleJson;

const char* const kUsage =
    "usage: vormexctl COMMAND [ARGUMENTS]\n"
    "\n"
    "Controls the simulated RAID machine kept in the state file named by VORMEX_STATE,\n"
    "which every process using the replacement RAID library with that variable shares.\n"
    "Without VORMEX_STATE it is $XDG_STATE_HOME/vormex/machine.json, else\n"
    "~/.local/state/vormex/machine.json, the file raidctl uses too; VORMEX_STATE set but\n"
    "empty means no state file (status and show then look at a machine of this process).\n"
    "\n"
    "commands:\n"
    "  status                  the state file, the machine's clock and the running operations\n"
    "  show                    the whole machine as a machine description (JSON)\n"
    "  reset                   make the state file anew from VORMEX_MACHINE or the built-in machine\n"
    "  fail-drive CTRL DRIVE   physical drive DRIVE of controller CTRL fails; with auto rebuild\n"
    "                          on, a fitting spare takes its place and a rebuild starts\n"
    "  replace-drive CTRL DRIVE\n"
    "                          a working drive takes the failed one's place; its arrays stay\n"
    "                          critical until rebuilt\n"
    "  advance SECONDS         move the machine's clock on (operations progress meanwhile)\n"
    "  speed MB_PER_SECOND     how fast background operations run at rate 100 (0 holds them)\n"
    "  import CAPTURE          a machine description (JSON, on stdout) built from the records of a\n"
    "                          capture that VORMEX_FORWARD and VORMEX_CAPTURE made\n"
    "  capture-redact CAPTURE  the capture (on stdout) with serial numbers and names replaced\n"
    "\n"
    "  --version               the version of vormexctl and of the library\n"
    "\n"
    "exit status: 0 done, 1 the library refused, 2 bad usage\n";

// A usage error is one line; --help has the rest.
// Complaints echo what was given: escaped, as every text the tool prints.
int usage(const char* complaint) {
  std::fprintf(stderr, "vormexctl: %s (see 'vormexctl --help')\n", visible(complaint).c_str());
  return 2;
}

// A whole decimal number within [0, max].
bool number(const char* text, std::uint64_t max, std::uint64_t& out) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || v > max) return false;
  out = v;
  return true;
}

// The library's statuses for a controller, and for a drive or array, that is not there.
constexpr int32_t kNoController = 0x2004;
constexpr int32_t kNoObject = 0x2005;

// 0 when the control was done (and then says `done`, when given), 2 for an
// object the machine does not have (as for bad usage), 1 for any other refusal.
int outcome(int32_t status, const std::string& done = "") {
  if (status == 0) {
    if (!done.empty()) std::printf("%s\n", done.c_str());
    return 0;
  }
  const char* why = vx_control_last_error();
  std::fprintf(stderr, "vormexctl: %s (status 0x%x)\n", *why != '\0' ? visible(why).c_str() : "the library refused",
               static_cast<unsigned>(status));
  return status == kNoController || status == kNoObject ? 2 : 1;
}

// The machine as one snapshot: the text is copied in one call, and asked
// for again with more room when it did not fit.
bool machine(nlohmann::json& out) {
  std::string text(65536, '\0');
  for (;;) {
    std::size_t length = 0;
    if (outcome(vx_control_machine(text.data(), text.size(), &length)) != 0) return false;
    if (length <= text.size()) {
      text.resize(length);
      break;
    }
    text.assign(length + length / 4, '\0');
  }
  out = nlohmann::json::parse(text, nullptr, false);
  if (out.is_discarded() || !out.is_object()) {
    std::fprintf(stderr, "vormexctl: the library's machine text is not a machine description\n");
    return false;
  }
  return true;
}

// `j[key]`, or null when `j` is no object or lacks the key.
const nlohmann::json& field(const nlohmann::json& j, const char* key) {
  static const nlohmann::json kNull;
  if (!j.is_object()) return kNull;
  auto it = j.find(key);
  return it == j.end() ? kNull : *it;
}

template <class T>
T value(const nlohmann::json& j, const char* key, T fallback) {
  const nlohmann::json& v = field(j, key);
  if constexpr (std::is_same_v<T, bool>)
    return v.is_boolean() ? v.get<bool>() : fallback;
  else if constexpr (std::is_same_v<T, std::string>)
    return v.is_string() ? v.get<std::string>() : fallback;
  else
    return v.is_number_integer() ? v.get<T>() : fallback;
}

#ifdef _WIN32
// The state file the console tools share when VORMEX_STATE is not set, as
// raidctl.cmd names it: %LOCALAPPDATA%\vormex\machine.json; its folder is
// made when missing. Empty when LOCALAPPDATA is not set.
std::string defaultStateFile() {
  const std::optional<std::string> local = vx::paths::environment("LOCALAPPDATA");
  if (!local || local->empty()) return "";
  std::string dir = *local + "\\vormex";
  // The user's alone, as the files the library makes in it.
  vx::files::OwnerOnly owner(vx::files::OwnerOnly::Kind::kFolder);
  ::CreateDirectoryW(vx::paths::wide(dir).c_str(), owner.attributes());
  return dir + "\\machine.json";
}

void setDefaultState(const std::string& path) { ::_wputenv_s(L"VORMEX_STATE", vx::paths::wide(path).c_str()); }
#else
void setDefaultState(const std::string& path) { ::setenv("VORMEX_STATE", path.c_str(), 1); }

// The state file the console tools share when VORMEX_STATE is not set:
// $XDG_STATE_HOME/vormex/machine.json, else ~/.local/state/vormex/...;
// its folder is made when missing. Empty when there is no home.
std::string defaultStateFile() {
  std::string base;
  const char* xdg = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  if (xdg != nullptr && xdg[0] == '/')
    base = xdg;
  else if (home != nullptr && *home != '\0')
    base = std::string(home) + "/.local/state";
  else
    return "";
  std::string dir = base + "/vormex";
  // Every missing folder on the way, as mkdir -p makes them: the user's
  // alone (0700), or the group's too with VORMEX_STATE_SHARE=group (0770),
  // as raidctl's launcher makes them; whatever the umask.
  const char* share = std::getenv("VORMEX_STATE_SHARE");
  const mode_t mode = share != nullptr && std::strcmp(share, "group") == 0 ? 0770 : 0700;
  for (std::size_t at = 1; at != std::string::npos;) {
    at = dir.find('/', at + 1);
    const std::string folder = dir.substr(0, at);
    if (::mkdir(folder.c_str(), mode) == 0) ::chmod(folder.c_str(), mode);
  }
  return dir + "/machine.json";
}
#endif

const char* activity(const std::string& kind) {
  if (kind == "rebuild") return "rebuild";
  if (kind == "redundancyCheck") return "redundancy check";
  if (kind == "synchronization") return "synchronization";
  if (kind == "migration") return "migration";
  if (kind == "initialization") return "initialization";
  return kind.c_str();
}

int status() {
  char path[4096] = {};
  std::uint32_t layout = 0;
  std::uint64_t generation = 0;
  std::int64_t clock = 0;
  if (int r = outcome(vx_control_state_info(path, sizeof path, &layout, &generation, &clock)); r != 0) return r;
  nlohmann::json m;
  if (!machine(m)) return 1;
  if (*path != '\0')
    std::printf("state file   %s (layout %u, generation %" PRIu64 ")\n", visible(path).c_str(), layout, generation);
  else
    std::printf("state file   none: VORMEX_STATE is empty, this machine lives in this process only\n");
  std::time_t seconds = static_cast<std::time_t>(clock / 1000);
  char when[64] = "?";
  if (const std::tm* t = std::gmtime(&seconds)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", t);
  std::int64_t held = -1;
  if (int r = outcome(vx_control_held_clock(&held)); r != 0) return r;
  if (held >= 0)
    std::printf("clock        %s (held in the state file, VORMEX_CLOCK=frozen; advanced %+" PRId64 " s)\n", when,
                value<std::int64_t>(m, "clockOffset", 0) / 1000);
  else
    std::printf("clock        %s (%+" PRId64 " s from the wall clock)\n", when,
                value<std::int64_t>(m, "clockOffset", 0) / 1000);
  std::uint32_t speed = value<std::uint32_t>(m, "operationSpeed", 0);
  if (speed == 0)
    std::printf("speed        0: background operations stand still\n");
  else
    std::printf("speed        %u MB/s at rate 100\n", speed);
  int running = 0;
  const nlohmann::json& controllers = field(m, "controllers");
  for (std::size_t c = 0; controllers.is_array() && c < controllers.size(); ++c) {
    const nlohmann::json& lds = field(controllers[c], "logicalDrives");
    for (std::size_t k = 0; lds.is_array() && k < lds.size(); ++k) {
      const nlohmann::json& ld = lds[k];
      const nlohmann::json& t = field(ld, "task");
      std::string kind = value<std::string>(t, "kind", "none");
      if (kind == "none") continue;
      std::printf("operation    controller %zu, logical drive %d \"%s\": %s %d%%%s\n", c, value(ld, "number", 0),
                  visible(value<std::string>(ld, "name", "")).c_str(), activity(kind), value(t, "percent", 0),
                  value(t, "paused", false) ? ", paused" : "");
      ++running;
    }
    const nlohmann::json& pds = field(controllers[c], "physicalDrives");
    for (std::size_t k = 0; pds.is_array() && k < pds.size(); ++k) {
      const nlohmann::json& p = field(pds[k], "patrol");
      int state = value(p, "state", 0);
      if (state != 1 && state != 2) continue;
      std::printf("operation    controller %zu, physical drive %d: media patrol %d%%%s\n", c,
                  value(pds[k], "number", 0), value(p, "progress", 0), state == 2 ? ", paused" : "");
      ++running;
    }
  }
  if (running == 0) std::printf("operation    none running\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage("no command given");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    std::printf("\n%s", vx::tools::kFaultUsage);
    return 0;
  }
  if (command == "--version" || command == "-V") {
    std::printf("vormexctl %s (library %s)\n", RAID_VERSION, vx_control_version());
    return 0;
  }
  // The capture commands read a file and touch no machine.
  if (command == "import" || command == "capture-redact") {
    if (args.size() != 2) return usage((command + " takes the path of a capture").c_str());
    return command == "import" ? vx::replay::importCommand(args[1]) : vx::replay::redactCommand(args[1]);
  }
  // Changes made without a state file would end with this process.
  if (std::getenv("VORMEX_STATE") == nullptr) {
    std::string path = defaultStateFile();
    if (!path.empty()) setDefaultState(path);
  }
  const char* state = std::getenv("VORMEX_STATE");
  const bool shared = state != nullptr && *state != '\0';
  if (!shared && command != "status" && command != "show")
    return usage((command + " acts on a state file, and VORMEX_STATE is empty (or there is no HOME)").c_str());
  const std::size_t given = args.size() - 1;
  auto arguments = [&](std::size_t n) { return given == n; };
  std::uint64_t a = 0, b = 0;

  if (command == "status") {
    if (!arguments(0)) return usage("status takes no arguments");
    return status();
  }
  if (command == "show") {
    if (!arguments(0)) return usage("show takes no arguments");
    nlohmann::json m;
    if (!machine(m)) return 1;
    std::printf("%s\n", visibleJson(m.dump(1, ' ', false, nlohmann::json::error_handler_t::replace)).c_str());
    return 0;
  }
  if (command == "reset") {
    if (!arguments(0)) return usage("reset takes no arguments");
    int r = outcome(vx_control_reset());
    if (r == 0) std::printf("state file made anew\n");
    return r;
  }
  if (command == "fail-drive" || command == "replace-drive") {
    if (!arguments(2)) return usage((command + " takes a controller index and a physical drive number").c_str());
    if (!number(args[1].c_str(), 0xFFFF, a)) return usage(("not a controller index: " + args[1]).c_str());
    if (!number(args[2].c_str(), 0xFFFF, b)) return usage(("not a physical drive number: " + args[2]).c_str());
    auto ctrl = static_cast<std::uint16_t>(a);
    auto drive = static_cast<std::uint16_t>(b);
    std::string what = "physical drive " + std::to_string(drive) + " of controller " + std::to_string(ctrl);
    if (command == "fail-drive")
      return outcome(vx_control_fail_drive(ctrl, drive),
                     what + " has failed ('vormexctl status' shows a rebuild onto a spare, if one started)");
    return outcome(vx_control_replace_drive(ctrl, drive),
                   what + " replaced by a working drive; its arrays stay critical until rebuilt");
  }
  if (command == "advance") {
    if (!arguments(1) || !number(args[1].c_str(), 100ull * 365 * 86400, a))
      return usage("advance takes a number of seconds");
    return outcome(vx_control_advance_clock(static_cast<std::int64_t>(a) * 1000),
                   "clock moved on by " + std::to_string(a) + " s");
  }
  if (command == "speed") {
    if (!arguments(1) || !number(args[1].c_str(), 0xFFFFFFFFu, a))
      return usage("speed takes megabytes per second (0 holds the operations)");
    return outcome(vx_control_set_speed(static_cast<std::uint32_t>(a)),
                   a == 0 ? std::string("speed 0: background operations stand still")
                          : "speed " + std::to_string(a) + " MB/s at rate 100");
  }
  bool fault = false;
  if (int r = vx::tools::faultCommand(args, fault); fault) return r;
  return usage(("unknown command: " + command).c_str());
}
