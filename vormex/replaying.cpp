// Answering calls from a capture, in the order it holds them (replaying.h).
#include "vormex/replaying.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

#include "vormex/paths.h"
#include "vormex/terminal_text.h"

namespace vx::forward {

namespace {

using replay::CapturedCall;

// Bytes of a buffer shown in a message; the rest is counted.
constexpr std::size_t kShown = 16;
// Calls that do not match said on stderr, one line each.
constexpr unsigned kMismatchesShown = 20;

void appendHexOf(std::string& out, const std::uint8_t* data, std::size_t size, std::size_t from) {
  static const char kDigits[] = "0123456789abcdef";
  if (from > 0) out += "...";
  std::size_t end = from + kShown < size ? from + kShown : size;
  for (std::size_t i = from; i < end; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  if (end < size) out += "...";
  out += " (" + std::to_string(size) + (size == 1 ? " byte)" : " bytes)");
}

// `fn(ctrl=0, z16=0, ...)`: the integer arguments of a call as given.
std::string given(Fn fn, const Arg* args, std::size_t count) {
  const Signature& sig = signature(fn);
  std::string s = functionName(fn);
  s += '(';
  bool first = true;
  for (std::size_t i = 0; i < sig.count && i < count; ++i) {
    if (sig.params[i].kind != Kind::kScalar) continue;
    if (!first) s += ", ";
    first = false;
    s += sig.params[i].name;
    s += '=' + std::to_string(args[i].value);
  }
  return s + ')';
}

// The same for a captured call, by the names its function has.
std::string expected(const CapturedCall& c) {
  const Signature& sig = signature(c.fn);
  std::string s = functionName(c.fn);
  s += '(';
  bool first = true;
  for (std::size_t i = 0; i < sig.count; ++i) {
    if (sig.params[i].kind != Kind::kScalar) continue;
    if (!first) s += ", ";
    first = false;
    s += sig.params[i].name;
    auto it = c.args.find(sig.params[i].name);
    s += '=' + (it == c.args.end() ? std::string("?") : std::to_string(it->second));
  }
  return s + ')';
}

const std::vector<std::uint8_t>* find(const std::map<std::string, std::vector<std::uint8_t>>& buffers,
                                      const char* name) {
  auto it = buffers.find(name);
  return it == buffers.end() ? nullptr : &it->second;
}

}  // namespace

bool Replay::load(std::istream& in, std::size_t process, std::string& error) {
  start(process);
  std::vector<char> chunk(65536);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (in.gcount() > 0) feed(chunk.data(), static_cast<std::size_t>(in.gcount()));
  }
  return finish(error);
}

void Replay::feed(const char* data, std::size_t size) {
  if (!refused_.empty()) return;
  while (size > 0) {
    const char* end = static_cast<const char*>(std::memchr(data, '\n', size));
    const std::size_t n = end != nullptr ? static_cast<std::size_t>(end - data) : size;
    if (!overlong_) {
      if (pending_.size() + n > kMaxLine) {
        overlong_ = true;
        pending_.clear();
        pending_.shrink_to_fit();
      } else {
        pending_.append(data, n);
      }
    }
    if (end == nullptr) return;
    line(pending_);
    pending_.clear();
    overlong_ = false;
    data += n + 1;
    size -= n + 1;
  }
}

bool Replay::finish(std::string& error) {
  if (refused_.empty() && (overlong_ || !pending_.empty())) line(pending_);
  pending_.clear();
  overlong_ = false;
  if (refused_.empty() && wanted_ > (sections_ > 0 ? sections_ : 1))
    refused_ = "it holds " + std::to_string(sections_) + (sections_ == 1 ? " process" : " processes") +
               ", so VORMEX_REPLAY_PROCESS=" + std::to_string(wanted_) + " names none";
  error = refused_;
  if (!refused_.empty()) calls_.clear();
  return refused_.empty();
}

void Replay::line(const std::string& text) {
  ++lineNumber_;
  if (!refused_.empty()) return;
  Entry e;
  std::optional<std::int64_t> header;
  bool read = false;
  if (overlong_) {
    e.call.line = lineNumber_;
    e.unreadable = "it is longer than " + std::to_string(kMaxLine >> 20) + " MiB";
  } else {
    read = replay::readLine(text, lineNumber_, e.call, e.unreadable, &header);
    if (header) {
      // Each process starts with a header; a pid seen again (a later run
      // given the same number) starts a process of its own.
      sections_ = sections_ == 0 && calls_.empty() && pids_.empty() ? 1 : sections_ + 1;
      if (sections_ == 1 && !pids_.empty()) sections_ = 2;
      pids_.emplace_back(*header, sections_);
      return;
    }
    if (!read && e.unreadable.empty()) return;  // an empty line
    if (e.unreadable.rfind(replay::kOtherFormat, 0) == 0) {
      refused_ = "line " + std::to_string(lineNumber_) + ": " + e.unreadable;
      return;
    }
    e.call.line = lineNumber_;
  }
  // The process of the line: the latest header of its pid, else the latest
  // header (a line that names no process, or that cannot be read).
  std::size_t section = sections_ > 0 ? sections_ : 1;
  if (e.call.pid >= 0)
    for (auto it = pids_.rbegin(); it != pids_.rend(); ++it)
      if (it->first == e.call.pid) {
        section = it->second;
        break;
      }
  if (section == wanted_) calls_.push_back(std::move(e));
}

std::string Replay::check(const Entry& e, Fn fn, const Arg* args, std::size_t count) const {
  const CapturedCall& c = e.call;
  if (!e.unreadable.empty())
    return "the capture's line cannot be read (" + e.unreadable + "); given " + given(fn, args, count);
  if (c.fn != fn) return "expected " + expected(c) + ", given " + given(fn, args, count);
  const Signature& sig = signature(fn);
  for (std::size_t i = 0; i < sig.count && i < count; ++i) {
    const Param& p = sig.params[i];
    if (p.kind != Kind::kScalar) continue;
    auto it = c.args.find(p.name);
    if (it == c.args.end() || it->second != args[i].value)
      return "expected " + expected(c) + ", given " + given(fn, args, count);
  }
  const std::string call = given(fn, args, count) + ": ";
  for (std::size_t i = 0; i < sig.count && i < count; ++i) {
    const Param& p = sig.params[i];
    if (p.kind == Kind::kScalar) continue;
    const std::vector<std::uint8_t>* before = find(c.in, p.name);
    const std::vector<std::uint8_t>* after = find(c.out, p.name);
    const void* pointer = args[i].pointer;
    if (pointer == nullptr) {
      if (before != nullptr || (p.written && after != nullptr))
        return call + p.name + " was a buffer in the capture, given a null pointer";
      continue;
    }
    const std::size_t size = recordedSize(p, args, count, pointer);
    if (p.input) {
      if (before == nullptr) return call + p.name + " was a null pointer in the capture, given a buffer";
      const auto* bytes = static_cast<const std::uint8_t*>(pointer);
      std::size_t at = 0;
      while (at < size && at < before->size() && bytes[at] == (*before)[at]) ++at;
      if (at < size || at < before->size()) {
        std::string s = call + p.name + " differs from the capture's at byte " + std::to_string(at) + ": expected ";
        appendHexOf(s, before->data(), before->size(), at & ~std::size_t{7});
        s += ", given ";
        appendHexOf(s, bytes, size, at & ~std::size_t{7});
        return s;
      }
    }
    if (p.written) {
      if (after == nullptr) return call + "the capture holds no answer in " + p.name;
      if (after->size() != size)
        return call + "the capture's answer in " + p.name + " holds " + std::to_string(after->size()) +
               " bytes, the buffer given takes " + std::to_string(size);
    }
  }
  return {};
}

i2_status Replay::answer(Fn fn, const Arg* args, std::size_t count, std::string& mismatch) {
  std::lock_guard<std::mutex> lock(mutex_);
  mismatch.clear();
  const std::string number = "call " + std::to_string(next_ + 1);
  if (next_ >= calls_.size()) {
    mismatch = number + ": the capture holds " + std::to_string(calls_.size()) +
               (calls_.size() == 1 ? " call" : " calls") + " of this process, given " + given(fn, args, count) +
               " after them";
    return status::kReplay;
  }
  const Entry& e = calls_[next_];
  if (std::string why = check(e, fn, args, count); !why.empty()) {
    mismatch = number + " (line " + std::to_string(e.call.line) + "): " + why + "; the replay stays at " + number;
    return status::kReplay;
  }
  // Every buffer checked: the answer goes where the call takes it.
  const Signature& sig = signature(fn);
  for (std::size_t i = 0; i < sig.count && i < count; ++i) {
    const Param& p = sig.params[i];
    if (p.kind == Kind::kScalar || !p.written || args[i].pointer == nullptr) continue;
    const std::vector<std::uint8_t>* after = find(e.call.out, p.name);
    if (after != nullptr && !after->empty()) std::memcpy(const_cast<void*>(args[i].pointer), after->data(), after->size());
  }
  ++next_;
  return e.call.status;
}

namespace {

// The capture VORMEX_REPLAY names, read on the first call. A symbolic link
// is not followed and only a regular file is read (a pipe would hold the
// call). Null, said on stderr, when it cannot be replayed.
struct Replaying {
  std::string path;
  Replay replay;
  bool usable = false;
  bool said = false;  // the reason why not, once

  Replaying() {
    const std::optional<std::string> named = paths::environment("VORMEX_REPLAY");
    if (!named || named->empty()) return;
    path = *named;
    std::string error;
    std::size_t process = 1;
    if (const std::optional<std::string> p = paths::environment("VORMEX_REPLAY_PROCESS"); p && !p->empty()) {
      char* end = nullptr;
      errno = 0;
      unsigned long long n = std::strtoull(p->c_str(), &end, 10);
      if (errno != 0 || *end != '\0' || (*p)[0] == '-' || n < 1 || n > 1000000) {
        error = "VORMEX_REPLAY_PROCESS=" + *p + " is not a process number of the capture (1, 2, ...)";
        report(error);
        return;
      }
      process = static_cast<std::size_t>(n);
    }
    if (!read(process, error)) {
      report(error);
      return;
    }
    usable = true;
  }

  void report(const std::string& why) {
    std::string line = "vormex: VORMEX_REPLAY: " + visible(path) + " cannot be replayed: " + visible(why) +
                       "; every call fails (status 0x2011)\n";
    std::fputs(line.c_str(), stderr);
  }

#if defined(_WIN32)
  bool read(std::size_t process, std::string& error) {
    HANDLE h = CreateFileW(paths::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      error = "cannot open it (error " + std::to_string(GetLastError()) + ")";
      return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
      CloseHandle(h);
      error = "it is not a regular file (a link, a folder or a device is not read)";
      return false;
    }
    std::vector<char> chunk(65536);
    replay.start(process);
    DWORD got = 0;
    while (ReadFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) && got > 0)
      replay.feed(chunk.data(), got);
    CloseHandle(h);
    return replay.finish(error);
  }
#else
  bool read(std::size_t process, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      error = errno == ELOOP ? std::string("it is a symbolic link, which is not followed")
                             : std::string("cannot open it: ") + std::strerror(errno);
      return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      error = "it is not a regular file";
      return false;
    }
    std::vector<char> chunk(65536);
    replay.start(process);
    for (;;) {
      ssize_t got = ::read(fd, chunk.data(), chunk.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error = std::string("cannot read it: ") + std::strerror(errno);
        ::close(fd);
        return false;
      }
      if (got == 0) break;
      replay.feed(chunk.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    return replay.finish(error);
  }
#endif
};

Replaying& replaying() {
  static Replaying r;
  return r;
}

}  // namespace

bool openReplay() noexcept {
  try {
    return replaying().usable;
  } catch (...) {
    return false;
  }
}

i2_status replayCall(Fn fn, const Arg* args, std::size_t count) noexcept {
  try {
    Replaying& r = replaying();
    if (!r.usable) return status::kReplay;
    std::string mismatch;
    i2_status s = r.replay.answer(fn, args, count, mismatch);
    if (!mismatch.empty()) {
      // An application that went another way than the capture makes many
      // such calls: the first few are shown.
      static std::atomic<unsigned> shown{0};
      const unsigned n = shown.fetch_add(1);
      std::string line;
      if (n < kMismatchesShown)
        line = "vormex: VORMEX_REPLAY: " + visible(r.path) + ": " + visible(mismatch) + "; answered 0x2011\n";
      else if (n == kMismatchesShown)
        line = "vormex: VORMEX_REPLAY: " + visible(r.path) + ": further calls that do not match are not shown "
               "(each answers 0x2011)\n";
      if (!line.empty()) std::fputs(line.c_str(), stderr);
    }
    return s;
  } catch (const std::bad_alloc&) {
    return status::kNoMemory;
  } catch (...) {
    return status::kInternal;
  }
}

}  // namespace vx::forward
