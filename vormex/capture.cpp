// The capture file: one JSON line per forwarded call, appended by every
// thread and process that forwards with the same VORMEX_CAPTURE.
//
// A line is written with one call of write() on a file opened for
// appending, under an exclusive lock of the whole file (and, within the
// process, a mutex), so that lines of concurrent writers never mix. The
// file is created readable by its owner only: it holds serial numbers; an
// existing one is used only when it is the user's own private file.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#if defined(_WIN32)
#  include <process.h>
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <sys/file.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

#include "vormex/forward.h"
#include "vormex/paths.h"
#include "vormex/private_files.h"
#include "vormex/terminal_text.h"
#include "vormex/write_all.h"

namespace vx::forward {

namespace {

// The most bytes recorded of one buffer; its size argument says how many
// it had.
constexpr std::size_t kMaxRecorded = 1u << 20;
// The longest text argument looked at.
constexpr std::size_t kMaxText = 4096;
// Entries of a rebuild request: as many as the library takes.
constexpr std::uint64_t kMaxEntries = 16;

std::int64_t microsecondsNow() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

long processId() {
#if defined(_WIN32)
  return static_cast<long>(_getpid());
#else
  return static_cast<long>(getpid());
#endif
}

class CaptureFile {
 public:
  static CaptureFile& instance() {
    static CaptureFile file;
    return file;
  }
  bool open() const { return open_; }

  // Appends `line` (which ends in a newline) as one piece.
  bool append(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
#if defined(_WIN32)
    // A handle opened for appending only makes every write an append.
    DWORD written = 0;
    return WriteFile(handle_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
           written == line.size();
#else
    if (flock(fd_, LOCK_EX) != 0) return false;
    bool ok = writeAll(fd_, line.data(), line.size()) == 0;
    flock(fd_, LOCK_UN);
    return ok;
#endif
  }

  // Reports a line that could not be written, the first time only.
  void dropped() {
    if (!reported_.exchange(true))
      std::fprintf(stderr, "vormex: VORMEX_CAPTURE: %s: a call could not be written; the capture is incomplete\n",
                   visible(path_).c_str());
  }

 private:
  CaptureFile() {
    const std::optional<std::string> pathText = paths::environment("VORMEX_CAPTURE");
    const char* path = pathText ? pathText->c_str() : nullptr;
    if (path == nullptr || *path == '\0') return;
    path_ = path;
    std::string refused;
#if defined(_WIN32)
    DWORD error = 0;
    handle_ = openPrivate(paths::wide(path), refused, error);
    open_ = handle_ != INVALID_HANDLE_VALUE;
    const std::string why = files::errorText(error);
#else
    fd_ = openPrivate(path, refused);
    open_ = fd_ >= 0;
    const std::string why = std::strerror(errno);
#endif
    if (!refused.empty())
      std::fprintf(stderr, "vormex: VORMEX_CAPTURE: %s is refused: it %s; nothing was written to it, and calls are "
                   "forwarded uncaptured\n", visible(path).c_str(), visible(refused).c_str());
    else if (!open_)
      std::fprintf(stderr, "vormex: VORMEX_CAPTURE: cannot open %s: %s; calls are forwarded uncaptured\n",
                   visible(path).c_str(), why.c_str());
  }

#if defined(_WIN32)
  // The same rules as below, in Windows' terms: a new file is made with
  // CREATE_NEW (never through a link) and an access list of this user's
  // alone; an existing one is appended to only when it is a regular file
  // (not a reparse point) of this user's with one name, which no one else
  // is let in to. A handle opened for appending only makes every write an
  // append. INVALID_HANDLE_VALUE with `refused` set (or `error`) otherwise.
  static HANDLE openPrivate(const std::wstring& path, std::string& refused, DWORD& error) {
    files::OwnerOnly owner;
    if (owner.attributes() == nullptr) {
      refused = "cannot be made private: " + owner.error();
      return INVALID_HANDLE_VALUE;
    }
    HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, owner.attributes(),
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
    h = files::openExisting(path, FILE_APPEND_DATA | READ_CONTROL);
    if (h == INVALID_HANDLE_VALUE) {
      error = GetLastError();
      return INVALID_HANDLE_VALUE;
    }
    refused = files::unsafeReason(h, true);
    if (refused.empty()) return h;
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
#endif

#if !defined(_WIN32)
  // The capture holds serial numbers, and its folder may be one everyone
  // can write: a new file is made with O_EXCL, mode 0600 whatever the
  // umask; an existing one is appended to only when it is a regular file
  // of this user with one name that no one else may read or write. Never
  // through a symbolic link. -1 with `refused` set (or errno) otherwise.
  static int openPrivate(const char* path, std::string& refused) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      ::fchmod(fd, 0600);
      return fd;
    }
    if (errno != EEXIST) {
      if (errno == ELOOP) refused = "is a symbolic link";
      return -1;
    }
    fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      if (errno == ELOOP) refused = "is a symbolic link";
      if (errno == ENXIO) refused = "is not a regular file";  // a pipe no one reads, a device
      return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
      refused = std::string("cannot be looked at: ") + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
      refused = "is not a regular file";
    else if (st.st_uid != ::geteuid())
      refused = "belongs to uid " + std::to_string(st.st_uid) + ", not to this user (uid " +
                std::to_string(::geteuid()) + ")";
    else if (st.st_nlink != 1)
      refused = "has " + std::to_string(st.st_nlink) + " names (hard links)";
    else if ((st.st_mode & 07077) != 0) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      refused = std::string("may be read or written by others (mode ") + mode + "; 0600 keeps it private)";
    }
    if (refused.empty()) return fd;
    ::close(fd);
    return -1;
  }
#endif

  std::mutex mutex_;
  std::string path_;
  bool open_ = false;
  std::atomic<bool> reported_{false};
#if defined(_WIN32)
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
};

// A small number per thread, in the order threads first capture.
long threadNumber() {
  static std::atomic<long> next{1};
  thread_local long number = next.fetch_add(1);
  return number;
}

void appendHex(std::string& out, const void* data, std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::size_t at = out.size();
  out.resize(at + 2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    out[at + 2 * i] = kDigits[p[i] >> 4];
    out[at + 2 * i + 1] = kDigits[p[i] & 15];
  }
}

}  // namespace

std::size_t recordedSize(const Param& p, const Arg* args, std::size_t count, const void* pointer) {
  std::uint64_t n = p.size;
  switch (p.kind) {
    case Kind::kScalar: return 0;
    case Kind::kText: return strnlen(static_cast<const char*>(pointer), kMaxText);
    case Kind::kRecord:
      if (p.sizeArg >= 0 && static_cast<std::size_t>(p.sizeArg) < count) n = args[p.sizeArg].value;
      break;
    case Kind::kEntries: {
      std::uint64_t entries = p.sizeArg >= 0 && static_cast<std::size_t>(p.sizeArg) < count ? args[p.sizeArg].value : 0;
      n = (entries < kMaxEntries ? entries : kMaxEntries) * p.size;
      break;
    }
  }
  return n < kMaxRecorded ? static_cast<std::size_t>(n) : kMaxRecorded;
}

namespace {

// `"name":"hex"` (or null) for every pointer argument; only those the
// library may write when `after`.
void appendBuffers(std::string& out, const Signature& sig, const Arg* args, std::size_t count, bool after) {
  out += '{';
  bool first = true;
  for (std::size_t i = 0; i < sig.count && i < count; ++i) {
    const Param& p = sig.params[i];
    if (p.kind == Kind::kScalar || (after && !p.written)) continue;
    if (!first) out += ',';
    first = false;
    out += '"';
    out += p.name;
    out += "\":";
    if (args[i].pointer == nullptr) {
      out += "null";
      continue;
    }
    out += '"';
    appendHex(out, args[i].pointer, recordedSize(p, args, count, args[i].pointer));
    out += '"';
  }
  out += '}';
}

}  // namespace

bool openCapture() noexcept {
  try {
    CaptureFile& file = CaptureFile::instance();
    if (!file.open()) return false;
    // Each process states the format it writes before its first call.
    std::string header = "{\"capture\":1,\"pid\":" + std::to_string(processId()) +
                         ",\"time\":" + std::to_string(microsecondsNow()) + "}\n";
    if (!file.append(header)) file.dropped();
    return true;
  } catch (...) {
    return false;
  }
}

CaptureCall::CaptureCall(Fn fn, const Arg* args, std::size_t count) noexcept
    : fn_(fn), args_(args), count_(count), start_(microsecondsNow()) {
  try {
    static std::atomic<std::uint64_t> sequence{0};
    const Signature& sig = signature(fn);
    line_.reserve(256);
    line_ += "{\"function\":\"";
    line_ += functionName(fn);
    line_ += "\",\"pid\":" + std::to_string(processId()) + ",\"thread\":" + std::to_string(threadNumber()) +
             ",\"sequence\":" + std::to_string(sequence.fetch_add(1) + 1) + ",\"time\":" + std::to_string(start_) +
             ",\"args\":{";
    bool first = true;
    for (std::size_t i = 0; i < sig.count && i < count; ++i) {
      if (sig.params[i].kind != Kind::kScalar) continue;
      if (!first) line_ += ',';
      first = false;
      line_ += '"';
      line_ += sig.params[i].name;
      line_ += "\":" + std::to_string(args[i].value);
    }
    line_ += "},\"in\":";
    appendBuffers(line_, sig, args, count, false);
    ok_ = true;
  } catch (...) {
    ok_ = false;
  }
}

void CaptureCall::finish(i2_status status) noexcept {
  CaptureFile& file = CaptureFile::instance();
  try {
    if (!ok_) {
      file.dropped();
      return;
    }
    line_ += ",\"out\":";
    appendBuffers(line_, signature(fn_), args_, count_, true);
    line_ += ",\"status\":" + std::to_string(status) + ",\"elapsed\":" + std::to_string(microsecondsNow() - start_) +
             "}\n";
    if (!file.append(line_)) file.dropped();
  } catch (...) {
    file.dropped();
  }
}

}  // namespace vx::forward
