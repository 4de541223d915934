#include "vormex/state.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "vormex/library.h"
#include "vormex/machine_json.h"
#include "vormex/machine_writer.h"

#ifdef _WIN32
#  include <windows.h>
#  include <io.h>
#  include <process.h>
#  include <sys/stat.h>
#else
#  include <fcntl.h>
#  include <sys/file.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace vx {

namespace {

std::string systemError(int code) { return std::strerror(code); }

std::uint64_t processId() {
#ifdef _WIN32
  return static_cast<std::uint64_t>(_getpid());
#else
  return static_cast<std::uint64_t>(::getpid());
#endif
}

// --- The platform's files and locks ---------------------------------------

#ifdef _WIN32

using Handle = HANDLE;
Handle fromInt(std::intptr_t h) { return reinterpret_cast<Handle>(h); }
std::intptr_t toInt(Handle h) { return reinterpret_cast<std::intptr_t>(h); }

std::string lastWindowsError() { return "system error " + std::to_string(GetLastError()); }

bool openLockFile(const std::string& path, std::intptr_t& out, std::string& why) {
  Handle h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    why = lastWindowsError();
    return false;
  }
  out = toInt(h);
  return true;
}

void closeLockFile(std::intptr_t h) { CloseHandle(fromInt(h)); }

// 0 locked, 1 held by another process, -1 failure.
int tryLock(std::intptr_t h, std::string& why) {
  OVERLAPPED at{};
  if (LockFileEx(fromInt(h), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return 0;
  if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING) return 1;
  why = lastWindowsError();
  return -1;
}

void releaseLock(std::intptr_t h) {
  OVERLAPPED at{};
  UnlockFileEx(fromInt(h), 0, 1, 0, &at);
}

// Windows keeps a file that is open from being replaced under its name, so
// the lock file is the one that was opened.
bool lockFileStillNamed(std::intptr_t, const std::string&) { return true; }

bool readWord(std::intptr_t h, std::uint64_t& value) {
  unsigned char bytes[8] = {};
  OVERLAPPED at{};
  DWORD n = 0;
  if (!ReadFile(fromInt(h), bytes, 8, &n, &at) || n != 8) return false;
  value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return true;
}

void writeWord(std::intptr_t h, std::uint64_t value) {
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  OVERLAPPED at{};
  DWORD n = 0;
  WriteFile(fromInt(h), bytes, 8, &n, &at);
}

#else

bool openLockFile(const std::string& path, std::intptr_t& out, std::string& why) {
  // Never through a symbolic link: the lock file is written to.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    why = systemError(errno);
    return false;
  }
  out = fd;
  return true;
}

void closeLockFile(std::intptr_t fd) { ::close(static_cast<int>(fd)); }

int tryLock(std::intptr_t fd, std::string& why) {
  for (;;) {
    if (::flock(static_cast<int>(fd), LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return 1;
    why = systemError(errno);
    return -1;
  }
}

void releaseLock(std::intptr_t fd) { ::flock(static_cast<int>(fd), LOCK_UN); }

// A lock on a lock file that someone removed or replaced excludes nobody.
bool lockFileStillNamed(std::intptr_t fd, const std::string& path) {
  struct stat held {}, named {};
  if (::fstat(static_cast<int>(fd), &held) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool readWord(std::intptr_t fd, std::uint64_t& value) {
  unsigned char bytes[8] = {};
  if (::pread(static_cast<int>(fd), bytes, 8, 0) != 8) return false;
  value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return true;
}

void writeWord(std::intptr_t fd, std::uint64_t value) {
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  if (::pwrite(static_cast<int>(fd), bytes, 8, 0) != 8) {
    // A lock file that cannot hold the generation only costs readers a
    // fresh read of the state: the generation is also in the state file.
  }
}

#endif

struct FileFacts {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t mtime = 0;
  std::uint32_t mode = 0;
};

// 1 when the file is there, 0 when it is not, -1 on another failure.
int statFile(const std::string& path, FileFacts& facts, std::string& why) {
#ifdef _WIN32
  struct _stat64 st {};
  if (_stat64(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return 0;
    why = systemError(errno);
    return -1;
  }
  facts = {static_cast<std::uint64_t>(st.st_dev), 0, static_cast<std::uint64_t>(st.st_size),
           static_cast<std::int64_t>(st.st_mtime), static_cast<std::uint32_t>(st.st_mode)};
#else
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return 0;
    why = systemError(errno);
    return -1;
  }
  facts = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
           static_cast<std::uint64_t>(st.st_size),
           static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
           static_cast<std::uint32_t>(st.st_mode & 07777)};
#endif
  return 1;
}

// Reads the whole file; 1 read, 0 absent, -1 failure.
int readFile(const std::string& path, std::string& text, FileFacts& facts, std::string& why) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    if (errno == ENOENT) return 0;
    why = systemError(errno);
    return -1;
  }
#ifndef _WIN32
  struct stat st {};
  if (::fstat(::fileno(f), &st) == 0)
    facts = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
             static_cast<std::uint64_t>(st.st_size),
             static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
             static_cast<std::uint32_t>(st.st_mode & 07777)};
#else
  std::string ignored;
  statFile(path, facts, ignored);
#endif
  // Read straight into the string, a piece at a time: a stack buffer this
  // size would overrun what a JVM thread guarantees native code.
  constexpr std::size_t kPiece = 65536;
  text.clear();
  for (;;) {
    std::size_t at = text.size();
    text.resize(at + kPiece);
    std::size_t n = std::fread(&text[at], 1, kPiece, f);
    text.resize(at + n);
    if (n == 0) break;
  }
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) {
    why = "read error";
    return -1;
  }
  return 1;
}

// Writes `text` to a new file beside `path` and puts it in place of `path`
// in one step.
bool replaceFile(const std::string& path, const std::string& text, std::uint32_t mode, std::string& why) {
  std::string temp = path + ".tmp." + std::to_string(processId());
#ifdef _WIN32
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    why = "cannot create " + temp + ": " + systemError(errno);
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 &&
            _commit(_fileno(f)) == 0;
  ok = std::fclose(f) == 0 && ok;
  (void)mode;
  if (!ok || !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    why = ok ? "cannot replace the file: " + lastWindowsError() : "cannot write " + temp;
    DeleteFileA(temp.c_str());
    return false;
  }
  return true;
#else
  // A name left by a writer that died is removed first; O_EXCL and
  // O_NOFOLLOW keep a planted link from redirecting the write.
  int fd = -1;
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode != 0 ? mode : 0666);
    if (fd < 0 && errno == EEXIST) ::unlink(temp.c_str());
  }
  if (fd < 0) {
    why = "cannot create " + temp + ": " + systemError(errno);
    return false;
  }
  if (mode != 0) ::fchmod(fd, mode);
  const char* p = text.data();
  std::size_t left = text.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      why = "cannot write " + temp + ": " + systemError(errno);
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    why = "cannot write " + temp + ": " + systemError(errno);
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = "cannot write " + temp + ": " + systemError(errno);
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    why = "cannot replace the file: " + systemError(errno);
  }
  if (!ok) ::unlink(temp.c_str());
  return ok;
#endif
}

}  // namespace

std::string machineText(const Machine& machine, const std::vector<FailRule>& failures) {
  // Texts that are not UTF-8 (names written through the records) keep
  // their valid characters; each invalid byte becomes U+FFFD.
  return writeMachine(machine, failures).dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {
// The state file's text up to the machine.
std::string envelopeHead(std::uint64_t generation) {
  return "{\"format\": \"" + std::string(StateFile::kFormat) + "\", \"layout\": " +
         std::to_string(StateFile::kLayout) + ", \"generation\": " + std::to_string(generation) + ",\n\"machine\": ";
}
}  // namespace

StateFile::~StateFile() { close(); }

int StateFile::waitMilliseconds() {
  const char* text = std::getenv("VORMEX_STATE_WAIT");
  if (text != nullptr && *text != '\0') {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && v >= 0 && v <= 3600000) return static_cast<int>(v);
  }
  return 10000;
}

i2_status StateFile::fail(i2_status s, const std::string& why) {
  std::string message = "vormex: state file " + path_ + ": " + why;
  // A failure that repeats on every call is printed once.
  if (message != error_) std::fprintf(stderr, "%s\n", message.c_str());
  error_ = message;
  return s;
}

i2_status StateFile::lock() {
  using Clock = std::chrono::steady_clock;
  const std::string lockPath = path_ + ".lock";
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMilliseconds());
  auto pause = std::chrono::microseconds(100);
  for (;;) {
    std::string why;
    if (lockHandle_ == -1 && !openLockFile(lockPath, lockHandle_, why)) {
      lockHandle_ = -1;
      return fail(status::kStateFile, "cannot open the lock file " + lockPath + ": " + why);
    }
    int r = tryLock(lockHandle_, why);
    if (r < 0) return fail(status::kStateFile, "cannot lock " + lockPath + ": " + why);
    if (r == 0) {
      if (lockFileStillNamed(lockHandle_, lockPath)) {
        locked_ = true;
        return status::kOk;
      }
      // Someone replaced the lock file: lock the one that is there now.
      releaseLock(lockHandle_);
      closeLockFile(lockHandle_);
      lockHandle_ = -1;
      continue;
    }
    if (Clock::now() >= deadline)
      return fail(status::kStateFile,
                  "locked by another process for more than " + std::to_string(waitMilliseconds()) + " ms");
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(1000));
  }
}

void StateFile::unlock() {
  if (locked_) releaseLock(lockHandle_);
  locked_ = false;
}

void StateFile::abandon() { unlock(); }

std::uint64_t StateFile::lockedGeneration() {
  std::uint64_t g = 0;
  return readWord(lockHandle_, g) ? g : 0;
}

void StateFile::setLockedGeneration(std::uint64_t g) { writeWord(lockHandle_, g); }

int StateFile::read(Machine& machine, std::vector<FailRule>& failures) {
  std::string text, why;
  FileFacts facts;
  int r = readFile(path_, text, facts, why);
  if (r == 0) return 0;
  if (r < 0) {
    fail(status::kStateFile, "cannot read it: " + why);
    return -1;
  }
  try {
    nlohmann::json doc = nlohmann::json::parse(text);
    auto format = doc.is_object() ? doc.find("format") : doc.end();
    if (!doc.is_object() || format == doc.end() || *format != kFormat) {
      fail(status::kStateFile, "not a machine state file (a machine description goes in VORMEX_MACHINE)");
      return -1;
    }
    auto layout = doc.find("layout");
    if (layout == doc.end() || !layout->is_number_unsigned()) {
      fail(status::kStateFile, "corrupt: no layout number");
      return -1;
    }
    std::uint64_t found = layout->get<std::uint64_t>();
    if (found != kLayout) {
      fail(status::kStateFile, "written in layout " + std::to_string(found) + " by " +
                                   (found < kLayout ? "an older" : "a newer") +
                                   " library; this library reads layout " + std::to_string(kLayout) +
                                   " only. The file was left as it is; 'vormexctl reset' starts it afresh.");
      return -1;
    }
    auto generation = doc.find("generation");
    auto content = doc.find("machine");
    if (generation == doc.end() || !generation->is_number_unsigned() || content == doc.end()) {
      fail(status::kStateFile, "corrupt: no generation or no machine");
      return -1;
    }
    std::vector<FailRule> rules;
    Machine m = parseMachine(*content, rules);
    machine = std::move(m);
    failures = std::move(rules);
    generation_ = generation->get<std::uint64_t>();
  } catch (const nlohmann::json::exception& e) {
    fail(status::kStateFile, std::string("corrupt: ") + e.what());
    return -1;
  } catch (const MachineError& e) {
    fail(status::kStateFile, std::string("corrupt: ") + e.what());
    return -1;
  }
  identity_ = {facts.device, facts.inode, facts.size, facts.mtime};
  mode_ = facts.mode;
  // A file this library wrote holds the machine's text as it was written;
  // anything else (a file edited by hand) is compared in written form.
  const std::string head = envelopeHead(generation_);
  const std::string tail = "}\n";
  if (text.size() >= head.size() + tail.size() && text.compare(0, head.size(), head) == 0 &&
      text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
    baseline_ = text.substr(head.size(), text.size() - head.size() - tail.size());
  else
    baseline_ = machineText(machine, failures);
  known_ = true;
  error_.clear();
  return 1;
}

i2_status StateFile::write(const std::string& text) {
  // The lock file learns the new generation first: should the writer die
  // before the state file is replaced, readers find the two disagree and
  // read the state file, which is still whole.
  std::uint64_t g = std::max(generation_, lockedGeneration()) + 1;
  setLockedGeneration(g);
  std::string file = envelopeHead(g) + text + "}\n";
  std::string why;
  if (!replaceFile(path_, file, mode_, why)) {
    known_ = false;
    return fail(status::kStateFile, why);
  }
  FileFacts facts;
  if (statFile(path_, facts, why) == 1) {
    identity_ = {facts.device, facts.inode, facts.size, facts.mtime};
    mode_ = facts.mode;
  }
  generation_ = g;
  baseline_ = text;
  known_ = true;
  return status::kOk;
}

i2_status StateFile::open(const std::string& path, Machine& machine, std::vector<FailRule>& failures) {
  close();
  path_ = path;
  i2_status s = lock();
  if (s == status::kOk) {
    int r = read(machine, failures);
    if (r < 0)
      s = status::kStateFile;
    else if (r == 0)
      s = write(machineText(machine, failures));
  }
  unlock();
  if (s != status::kOk) {
    std::string why = error_;
    close();
    error_ = why;
  }
  return s;
}

i2_status StateFile::create(const std::string& path, const Machine& machine, const std::vector<FailRule>& failures) {
  close();
  path_ = path;
  i2_status s = lock();
  if (s == status::kOk) s = write(machineText(machine, failures));
  unlock();
  if (s != status::kOk) {
    std::string why = error_;
    close();
    error_ = why;
  }
  return s;
}

void StateFile::close() {
  unlock();
  if (lockHandle_ != -1) closeLockFile(lockHandle_);
  lockHandle_ = -1;
  path_.clear();
  known_ = false;
  generation_ = 0;
  identity_ = {};
  mode_ = 0;
  baseline_.clear();
}

i2_status StateFile::begin(Machine& machine, std::vector<FailRule>& failures) {
  if (!active()) return status::kOk;
  i2_status s = lock();
  if (s != status::kOk) return s;
  FileFacts facts;
  std::string why;
  int r = statFile(path_, facts, why);
  if (r == 1 && known_ && lockedGeneration() == generation_ &&
      Identity{facts.device, facts.inode, facts.size, facts.mtime} == identity_)
    return status::kOk;
  if (r == 1) r = read(machine, failures);
  if (r == 0) fail(status::kStateFile, "has disappeared; 'vormexctl reset' makes a new one");
  if (r != 1) {
    known_ = false;
    unlock();
    return status::kStateFile;
  }
  return status::kOk;
}

i2_status StateFile::end(const Machine& machine, const std::vector<FailRule>& failures, bool mayDiffer) {
  if (!locked_) return status::kOk;
  i2_status s = status::kOk;
  if (mayDiffer) {
    std::string text = machineText(machine, failures);
    if (text != baseline_) s = write(text);
  }
  unlock();
  return s;
}

}  // namespace vx
