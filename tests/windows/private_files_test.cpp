// The state, lock and capture files of vormex.dll on Windows, under Wine:
// what the library and vormexctl.exe make has an access list of this
// user's alone (and SYSTEM's and the Administrators'), read back; what it
// finds planted (a file of another owner, a hard link, a capture others
// may read) is refused with a message naming it, and nothing is written.
//
//   private_files_test make  <DLL folder> <scratch folder>
//   private_files_test check [--other-owner] <DLL folder> <scratch folder>
//
// "make" writes the state file that private_files.sh then gives to another
// owner (chown, as root); "check" runs the table, with --other-owner when
// that was done. Each case loads a fresh copy of vormex.dll, which reads
// the environment anew.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "vormex/private_files.h"

namespace {

int passed = 0, failed = 0;

void report(const std::string& what, const std::vector<std::string>& problems) {
  if (problems.empty()) {
    ++passed;
    std::printf("ok   %s\n", what.c_str());
    return;
  }
  ++failed;
  std::printf("FAIL %s\n", what.c_str());
  for (const std::string& p : problems) std::printf("     %s\n", p.c_str());
}

std::wstring wide(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, out.data(), n);
  return out;
}

std::string narrow(const std::wstring& s) {
  int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::string sidText(PSID sid) {
  LPSTR text = nullptr;
  if (sid == nullptr || !ConvertSidToStringSidA(sid, &text)) return "?";
  std::string out = text;
  LocalFree(text);
  return out;
}

std::string me() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  alignas(TOKEN_USER) unsigned char info[256] = {};
  DWORD n = 0;
  GetTokenInformation(token, TokenUser, info, sizeof info, &n);
  CloseHandle(token);
  return sidText(reinterpret_cast<TOKEN_USER*>(info)->User.Sid);
}

// The file's bytes; "(none)" when it is not there.
std::string contents(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "(none)";
  std::string out;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  CloseHandle(h);
  return out;
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A file with `text`, its access list `sddl` ("" for the folder's).
bool plant(const std::wstring& path, const std::string& text, const wchar_t* sddl = L"") {
  PSECURITY_DESCRIPTOR sd = nullptr;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};
  if (*sddl != L'\0') {
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr)) return false;
    sa.lpSecurityDescriptor = sd;
  }
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, sd ? &sa : nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (sd) LocalFree(sd);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr) && n == text.size();
  return CloseHandle(h) && ok;
}

// Who may do what to the file: its owner, and each entry letting someone in.
struct Access {
  std::string owner;
  std::vector<std::pair<std::string, DWORD>> allowed;
  bool read = false;
};

Access accessOf(const std::wstring& path) {
  Access a;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            &owner, nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
    return a;
  a.read = true;
  a.owner = sidText(owner);
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (GetAce(dacl, i, &entry) && static_cast<ACE_HEADER*>(entry)->AceType == ACCESS_ALLOWED_ACE_TYPE) {
      auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(entry);
      a.allowed.emplace_back(sidText(&ace->SidStart), ace->Mask);
    }
  }
  if (dacl == nullptr) a.allowed.emplace_back("S-1-1-0", GENERIC_ALL);  // no list: everyone
  LocalFree(sd);
  return a;
}

// The problems with a file the library made: this user's, with full
// access, and no one let in but the user, SYSTEM (S-1-5-18) and the
// Administrators (S-1-5-32-544).
std::vector<std::string> privateProblems(const std::wstring& path) {
  std::vector<std::string> problems;
  const std::string name = narrow(path);
  Access a = accessOf(path);
  if (!a.read) return {name + ": its access list cannot be read"};
  if (a.owner != me()) problems.push_back(name + " belongs to " + a.owner + ", not to " + me());
  bool full = false;
  for (const auto& [who, mask] : a.allowed) {
    if (who == me() && (mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS) full = true;
    if (who != me() && who != "S-1-5-18" && who != "S-1-5-32-544" && mask != 0) {
      char text[16];
      std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(mask));
      problems.push_back(name + " lets " + who + " in (" + text + ")");
    }
  }
  if (!full) problems.push_back(name + ": the user has no full access");
  return problems;
}

// A fresh copy of vormex.dll, loaded with the environment as it is now.
struct Copy {
  HMODULE module = nullptr;
  template <class F>
  F fn(const char* name) {
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
  }
  std::int32_t initialize() {
    auto init = fn<std::int32_t(__cdecl*)(void*)>("i2_initialize");
    std::uint8_t block[256] = {};
    block[8] = 0x01, block[10] = 0xBA, block[11] = 0xBA, block[16] = 30;
    return init ? init(block) : -1;
  }
  std::int32_t count(std::uint32_t& n) {
    auto f = fn<std::int32_t(__cdecl*)(std::uint32_t*)>("i2_getNumberOfHBA");
    return f ? f(&n) : -1;
  }
  // A change: the controls' speed. Its status, and the reason of a refusal.
  std::int32_t change(std::string& why) {
    auto speed = fn<std::int32_t(__cdecl*)(std::uint32_t)>("vx_control_set_speed");
    auto last = fn<const char*(__cdecl*)()>("vx_control_last_error");
    if (speed == nullptr || last == nullptr) return -1;
    std::int32_t s = speed(80);
    why = last();
    return s;
  }
};

std::wstring gDlls, gScratch;
int gCopies = 0;

Copy load() {
  const std::wstring copy = gScratch + L"\\vormex-" + std::to_wstring(++gCopies) + L".dll";
  Copy c;
  if (CopyFileW((gDlls + L"\\vormex.dll").c_str(), copy.c_str(), FALSE)) c.module = LoadLibraryW(copy.c_str());
  return c;
}

void setEnv(const wchar_t* name, const std::wstring& value) {
  _wputenv((std::wstring(name) + L"=" + value).c_str());
  SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
}

// What the library writes on stderr while `body` runs.
std::string stderrOf(const std::function<void()>& body) {
  const std::wstring file = gScratch + L"\\stderr-" + std::to_wstring(gCopies) + L".txt";
  std::fflush(stderr);
  if (_wfreopen(file.c_str(), L"w", stderr) == nullptr) return "(stderr not redirected)";
  body();
  std::fflush(stderr);
  _wfreopen(L"CONOUT$", L"w", stderr);
  return contents(file);
}

std::wstring folder(const wchar_t* name) {
  std::wstring f = gScratch + L"\\" + name;
  CreateDirectoryW(f.c_str(), nullptr);
  return f;
}

void expectIn(std::vector<std::string>& problems, const std::string& text, const std::string& part) {
  if (text.find(part) == std::string::npos) problems.push_back("expected '" + part + "' in '" + text + "'");
}

// The state file made by "make", for the driver to give to another owner.
void make() {
  const std::wstring dir = folder(L"other-state");
  setEnv(L"VORMEX_STATE", dir + L"\\state.json");
  Copy c = load();
  std::uint32_t n = 0;
  const bool made = c.initialize() == 0 && c.count(n) == 0 && n == 3 && exists(dir + L"\\state.json");
  report("a state file made for the other owner's case", made ? std::vector<std::string>{}
                                                              : std::vector<std::string>{"no state file made"});
}

void madePrivate() {
  const std::wstring dir = folder(L"made");
  const std::wstring state = dir + L"\\state.json";
  setEnv(L"VORMEX_STATE", state);
  Copy c = load();
  std::uint32_t n = 0;
  std::string why;
  std::vector<std::string> problems;
  if (c.initialize() != 0 || c.count(n) != 0 || n != 3) problems.push_back("the built-in machine does not answer");
  // A change replaces the state file by a new one.
  if (c.change(why) != 0) problems.push_back("the change was refused: " + why);
  for (const std::wstring& file : {state, state + L".lock"})
    for (const std::string& p : privateProblems(file)) problems.push_back(p);
  if (exists(state + L".tmp")) problems.push_back("state.json.tmp is left");
  report("the state and lock files made are the user's alone", problems);
}

// A planted state or lock file: the change is refused with `reason`, the
// watched file keeps its bytes, and no temporary file is left.
void refusedState(const char* what, const std::wstring& dir, const std::wstring& watched, const std::string& reason) {
  const std::wstring state = dir + L"\\state.json";
  setEnv(L"VORMEX_STATE", state);
  const std::string before = contents(watched);
  Copy c = load();
  c.initialize();
  std::string why;
  std::vector<std::string> problems;
  const std::int32_t s = c.change(why);
  if (s == 0) problems.push_back("the change was made");
  expectIn(problems, why, reason);
  expectIn(problems, why, "refused, nothing was written; remove it to go on");
  if (contents(watched) != before) problems.push_back(narrow(watched) + " was written to");
  if (exists(state + L".tmp")) problems.push_back("state.json.tmp is left");
  report(std::string("refused: ") + what, problems);
}

// The capture of a forwarding copy (to the stand-in maker's library, which
// answers 7 controllers) at `capture`: what it writes on stderr.
std::string forwardOnce(const std::wstring& capture, std::vector<std::string>& problems) {
  setEnv(L"VORMEX_STATE", L"");
  setEnv(L"VORMEX_FORWARD", gScratch + L"\\..\\maker\\maker.dll");
  setEnv(L"VORMEX_CAPTURE", capture);
  std::string err = stderrOf([&] {
    Copy c = load();
    std::uint32_t n = 0;
    if (c.initialize() != 0 || c.count(n) != 0 || n != 7) problems.push_back("the stand-in's 7 controllers are not answered");
  });
  setEnv(L"VORMEX_FORWARD", L"");
  setEnv(L"VORMEX_CAPTURE", L"");
  return err;
}

void captures(bool otherOwner) {
  {
    std::vector<std::string> problems;
    const std::wstring capture = folder(L"capture-made") + L"\\capture.jsonl";
    forwardOnce(capture, problems);
    for (const std::string& p : privateProblems(capture)) problems.push_back(p);
    if (contents(capture).find("\"out\":{\"count\":\"07000000\"}") == std::string::npos)
      problems.push_back("no count call in the capture");
    // Its own private file is appended to.
    const std::string first = contents(capture);
    forwardOnce(capture, problems);
    const std::string both = contents(capture);
    if (both.size() <= first.size() || both.compare(0, first.size(), first) != 0)
      problems.push_back("the second run did not append to the first's capture");
    report("a capture made is the user's alone, and appended to by the next run", problems);
  }
  struct Planted {
    const char* what;
    const wchar_t* name;
    std::string reason;
  };
  std::vector<Planted> rows = {
      {"a capture others may read", L"capture-everyone", "may be read or written by others (its access list lets S-1-1-0 in"},
      {"a capture with two names", L"capture-linked", "has 2 names (hard links)"},
  };
  const std::wstring everyone = folder(L"capture-everyone") + L"\\capture.jsonl";
  // The owner, SYSTEM and everyone reading: what a shared folder gives.
  plant(everyone, "old line\n", (L"O:" + wide(me()) + L"D:P(A;;FA;;;" + wide(me()) + L")(A;;FR;;;WD)").c_str());
  const std::wstring linked = folder(L"capture-linked") + L"\\capture.jsonl";
  plant(gScratch + L"\\capture-linked\\elsewhere", "old line\n",
        (L"O:" + wide(me()) + L"D:P(A;;FA;;;" + wide(me()) + L")").c_str());
  CreateHardLinkW(linked.c_str(), (gScratch + L"\\capture-linked\\elsewhere").c_str(), nullptr);
  if (otherOwner)
    rows.push_back({"a capture of another owner", L"capture-other", "belongs to S-1-5-7, not to this user (" + me() +
                                                                        ") nor to SYSTEM or the Administrators"});
  for (const Planted& row : rows) {
    std::vector<std::string> problems;
    const std::wstring capture = gScratch + L"\\" + row.name + L"\\capture.jsonl";
    const std::string before = contents(capture);
    if (before == "(none)") problems.push_back("not planted");
    std::string err = forwardOnce(capture, problems);
    expectIn(problems, err, "vormex: VORMEX_CAPTURE: " + narrow(capture) + " is refused: it " + row.reason);
    expectIn(problems, err, "; nothing was written to it, and calls are forwarded uncaptured");
    if (contents(capture) != before) problems.push_back("the capture was written to");
    report(std::string("refused: ") + row.what, problems);
  }
}

void stateFiles(bool otherOwner) {
  // A hard link as the state file, and one at the lock file: the other
  // name's file is the one watched.
  {
    const std::wstring dir = folder(L"state-linked");
    setEnv(L"VORMEX_STATE", dir + L"\\state.json");
    Copy c = load();
    c.initialize();  // a state file of this user's
    CreateHardLinkW((dir + L"\\elsewhere").c_str(), (dir + L"\\state.json").c_str(), nullptr);
    refusedState("a state file with two names", dir, dir + L"\\elsewhere", "it has 2 names (hard links)");
  }
  {
    const std::wstring dir = folder(L"lock-linked");
    plant(dir + L"\\elsewhere", "12345678 not a lock file");
    CreateHardLinkW((dir + L"\\state.json.lock").c_str(), (dir + L"\\elsewhere").c_str(), nullptr);
    refusedState("a lock file with two names", dir, dir + L"\\elsewhere",
                 "the lock file " + narrow(dir) + "\\state.json.lock has 2 names (hard links)");
  }
  if (!otherOwner) {
    std::printf("skip files of another owner (private_files.sh plants them as root)\n");
    return;
  }
  const std::string owners = "belongs to S-1-5-7, not to this user (" + me() + ") nor to SYSTEM or the Administrators";
  const std::wstring other = gScratch + L"\\other-state";
  refusedState("a state file of another owner", other, other + L"\\state.json", "it " + owners);
  const std::wstring lock = gScratch + L"\\other-lock";
  refusedState("a lock file of another owner", lock, lock + L"\\state.json.lock",
               "the lock file " + narrow(lock) + "\\state.json.lock " + owners);
}

// vormexctl.exe's default state folder, %LOCALAPPDATA%\vormex, made by
// `vormexctl.exe reset` with LOCALAPPDATA pointing into the scratch
// folder: the folder and the files made in it are the user's alone.
void vormexctlFolder() {
  const std::wstring local = folder(L"local");
  const std::wstring made = local + L"\\vormex";
  SetEnvironmentVariableW(L"LOCALAPPDATA", local.c_str());
  SetEnvironmentVariableW(L"VORMEX_STATE", nullptr);
  std::wstring command = L"\"" + gDlls + L"\\vormexctl.exe\" reset";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::vector<std::string> problems;
  DWORD code = 1;
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    problems.push_back("vormexctl.exe does not start (error " + std::to_string(GetLastError()) + ")");
  } else {
    WaitForSingleObject(process.hProcess, 60000);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (code != 0) problems.push_back("vormexctl.exe reset exited " + std::to_string(code));
  }
  for (const std::wstring& path : {made, made + L"\\machine.json", made + L"\\machine.json.lock"})
    for (const std::string& p : privateProblems(path)) problems.push_back(p);
  report("vormexctl.exe's state folder and files are the user's alone", problems);
}

// The rules on an owner and an access list, on descriptors Wine cannot
// keep on a file (it derives a file's list from its Unix mode): an owner of
// SYSTEM or the Administrators, an entry that lets others write, no list.
void accessRules() {
  const std::string user = me(), other = "S-1-5-21-1-2-3-1001";
  // A DACL that is there but null (everyone may do anything): made by hand
  // after the owner, as Wine's SDDL reader gives an empty list for it.
  const std::string kNullDacl = " null DACL";
  struct Row {
    const char* what;
    std::string sddl;
    bool privateAccess;
    std::string expected;  // "" accepted, else the reason's start
  };
  const Row rows[] = {
      {"this user's, private", "O:" + user + "D:P(A;;FA;;;" + user + ")", false, ""},
      {"this user's, everyone reads (a state file)", "O:" + user + "D:P(A;;FA;;;" + user + ")(A;;FR;;;WD)", false, ""},
      {"this user's, everyone reads (a capture)", "O:" + user + "D:P(A;;FA;;;" + user + ")(A;;FR;;;WD)", true,
       "may be read or written by others (its access list lets S-1-1-0 in;"},
      {"the Administrators', SYSTEM and they alone", "O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)", false, ""},
      {"the Administrators', everyone reads", "O:BAD:P(A;;FA;;;BA)(A;;FR;;;WD)", false, ""},
      {"the Administrators', everyone writes", "O:BAD:P(A;;FA;;;BA)(A;;FW;;;WD)", false,
       "can be written by others (its access list lets S-1-1-0 write; owner S-1-5-32-544)"},
      {"SYSTEM's, another user may delete it", "O:SYD:P(A;;FA;;;SY)(A;;SD;;;" + other + ")", false,
       "can be written by others (its access list lets " + other + " write; owner S-1-5-18)"},
      {"SYSTEM's, no access list", "O:SY" + kNullDacl, false, "can be written by everyone (it has no access list"},
      {"this user's capture, no access list", "O:" + user + kNullDacl, true,
       "may be read or written by everyone (it has no access list)"},
      {"this user's capture, everyone only for what is made inside", "O:" + user + "D:P(A;;FA;;;" + user +
       ")(A;OIIO;FA;;;WD)", true, ""},
      {"this user's capture, everyone denied", "O:" + user + "D:P(D;;FA;;;WD)(A;;FA;;;" + user + ")", true, ""},
      {"another user's", "O:" + other + "D:P(A;;FA;;;" + other + ")", false,
       "belongs to " + other + ", not to this user (" + user + ") nor to SYSTEM or the Administrators"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> problems;
    PSECURITY_DESCRIPTOR sd = nullptr;
    const bool nullDacl = row.sddl.size() > kNullDacl.size() &&
                          row.sddl.compare(row.sddl.size() - kNullDacl.size(), kNullDacl.size(), kNullDacl) == 0;
    const std::string sddl = nullDacl ? row.sddl.substr(0, row.sddl.size() - kNullDacl.size()) : row.sddl;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(wide(sddl).c_str(), SDDL_REVISION_1, &sd, nullptr)) {
      report(std::string("access rule: ") + row.what, {"cannot make " + row.sddl});
      continue;
    }
    PSID owner = nullptr;
    PACL dacl = nullptr;
    BOOL defaulted = FALSE, present = FALSE;
    GetSecurityDescriptorOwner(sd, &owner, &defaulted);
    GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    if (nullDacl) present = TRUE, dacl = nullptr;
    const std::string reason = vx::files::accessReason(owner, present ? dacl : nullptr, row.privateAccess);
    LocalFree(sd);
    if (row.expected.empty() ? !reason.empty() : reason.rfind(row.expected, 0) != 0)
      problems.push_back("gave '" + reason + "', expected '" + row.expected + "'");
    report(std::string("access rule: ") + row.what, problems);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::vector<std::string> args(argv + 1, argv + argc);
  bool otherOwner = false;
  std::vector<std::string> rest;
  for (const std::string& a : args) {
    if (a == "--other-owner")
      otherOwner = true;
    else
      rest.push_back(a);
  }
  if (rest.size() != 3 || (rest[0] != "make" && rest[0] != "check")) {
    std::printf("usage: private_files_test make|check [--other-owner] <DLL folder> <scratch folder>\n");
    return 2;
  }
  gDlls = wide(rest[1]);
  gScratch = wide(rest[2]);
  _putenv("VORMEX_MACHINE=");
  if (rest[0] == "make") {
    make();
  } else {
    accessRules();
    madePrivate();
    vormexctlFolder();
    stateFiles(otherOwner);
    captures(otherOwner);
  }
  std::printf("private_files_test %s: %d passed, %d failed\n", rest[0].c_str(), passed, failed);
  return failed == 0 ? 0 : 1;
}
