#include "vormex/state.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "raidlib/record.h"
#include "vormex/library.h"
#include "vormex/machine_json.h"
#include "vormex/machine_writer.h"
#include "vormex/paths.h"
#include "vormex/private_files.h"
#include "vormex/terminal_text.h"
#include "vormex/write_all.h"

#ifdef _WIN32
#  include <windows.h>
#  include <io.h>
#  include <process.h>
#  include <sys/stat.h>
#else
#  include <dirent.h>
#  include <fcntl.h>
#  include <sys/file.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace vx {

namespace {

#ifndef _WIN32
std::string systemError(int code) { return std::strerror(code); }
#endif

// --- The platform's files and locks ---------------------------------------

// What opening the lock file came to: a handle, a file the process may not
// open that way, or another failure.
enum class Opened { kOk, kNoAccess, kUnsafe, kFailed };

#ifdef _WIN32

using Handle = HANDLE;
Handle fromInt(std::intptr_t h) { return reinterpret_cast<Handle>(h); }
std::intptr_t toInt(Handle h) { return reinterpret_cast<std::intptr_t>(h); }

std::string windowsError(DWORD code) { return files::errorText(code); }
std::string lastWindowsError() { return windowsError(GetLastError()); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Opened openFailed(DWORD e, bool write, std::string& why) {
  why = windowsError(e);
  return e == ERROR_ACCESS_DENIED || e == ERROR_WRITE_PROTECT || (!write && files::notFound(e)) ? Opened::kNoAccess
                                                                                               : Opened::kFailed;
}

Opened openLockFile(const std::string& path, bool write, std::intptr_t& out, std::string& why) {
  // Made anew with this user's access list alone, never through a link
  // (CREATE_NEW fails on whatever is at the name); a file that was there
  // is checked on the handle.
  const std::wstring name = paths::wide(path);
  const DWORD access = write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  if (write) {
    files::OwnerOnly owner;
    if (owner.attributes() == nullptr) {
      why = owner.error();
      return Opened::kFailed;
    }
    Handle h = CreateFileW(name.c_str(), access, kShareAll, owner.attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      out = toInt(h);
      return Opened::kOk;
    }
    if (DWORD e = GetLastError(); e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) return openFailed(e, write, why);
  }
  Handle h = files::openExisting(name, access | READ_CONTROL);
  if (h == INVALID_HANDLE_VALUE) return openFailed(GetLastError(), write, why);
  if (std::string unsafe = files::unsafeReason(h, false); !unsafe.empty()) {
    why = unsafe;
    CloseHandle(h);
    return Opened::kUnsafe;
  }
  // A lock file of this user's that others may open (made in the folder's
  // permissions by an older library) is made private again: whoever can
  // open it can hold it.
  if (write && !files::unsafeReason(h, true).empty()) {
    Handle owned = files::openExisting(name, READ_CONTROL | WRITE_DAC);
    if (owned != INVALID_HANDLE_VALUE) {
      files::makePrivate(owned);
      CloseHandle(owned);
    }
  }
  out = toInt(h);
  return Opened::kOk;
}

void closeLockFile(std::intptr_t h) { CloseHandle(fromInt(h)); }

// 0 locked, 1 held by another process, -1 failure.
int tryLock(std::intptr_t h, bool exclusive, std::string& why) {
  OVERLAPPED at{};
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (LockFileEx(fromInt(h), flags, 0, 1, 0, &at)) return 0;
  if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING) return 1;
  why = lastWindowsError();
  return -1;
}

void releaseLock(std::intptr_t h) {
  OVERLAPPED at{};
  UnlockFileEx(fromInt(h), 0, 1, 0, &at);
}

// Windows locks cannot change their kind in place: the shared lock is let
// go, and the exclusive one taken if no one else has the file.
bool upgradeLock(std::intptr_t h) {
  releaseLock(h);
  std::string ignored;
  return tryLock(h, true, ignored) == 0;
}

// Windows keeps a file that is open from being replaced under its name, so
// the lock file is the one that was opened.
bool lockFileStillNamed(std::intptr_t, const std::string&) { return true; }

bool readWord(std::intptr_t h, std::uint64_t& value) {
  std::uint8_t bytes[8] = {};
  OVERLAPPED at{};
  DWORD n = 0;
  if (!ReadFile(fromInt(h), bytes, 8, &n, &at) || n != 8) return false;
  value = raidlib::loadLe<std::uint64_t>(bytes);
  return true;
}

void writeWord(std::intptr_t h, std::uint64_t value) {
  std::uint8_t bytes[8];
  raidlib::storeLe<std::uint64_t>(bytes, value);
  OVERLAPPED at{};
  DWORD n = 0;
  WriteFile(fromInt(h), bytes, 8, &n, &at);
}

// Empty when this process may write the file, else why not.
std::string readOnlyReason(const std::string& path) {
  DWORD attributes = GetFileAttributesW(paths::wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return "is read-only (its read-only attribute is set)";
  return "";
}

// Why the file at `path` must not be replaced, or empty (also when there
// is none yet): looked at without following a reparse point.
std::string unsafeStateFile(const std::string& path) {
  Handle h = files::openExisting(paths::wide(path), READ_CONTROL);
  if (h == INVALID_HANDLE_VALUE) {
    // A file this user may not even look at is not this user's.
    const DWORD e = GetLastError();
    return files::notFound(e) ? "" : "it cannot be looked at (" + windowsError(e) + ")";
  }
  std::string unsafe = files::unsafeReason(h, false);
  CloseHandle(h);
  return unsafe.empty() ? "" : "it " + unsafe;
}

// Removes the temporary files of writers that died before they were done:
// "<name>.tmp.<digits>".
void removeLeftovers(const std::string& path) {
  WIN32_FIND_DATAW found;
  std::string dir = path.substr(0, path.find_last_of("\\/") + 1);
  HANDLE h = FindFirstFileW(paths::wide(path + ".tmp.*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = paths::utf8(found.cFileName);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot + 1 < name.size() &&
        name.find_first_not_of("0123456789", dot + 1) == std::string::npos)
      DeleteFileW(paths::wide(dir + name).c_str());
  } while (FindNextFileW(h, &found));
  FindClose(h);
}

#else

// The mode of the state, lock and temporary files: the user's alone, or
// the group's too (VORMEX_STATE_SHARE=group); never a set-ID bit.
mode_t fileMode();

std::string octal(std::uint32_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// VORMEX_STATE_SHARE=group: the files are the user's group's as well (a
// group of users sharing one machine), else the user's alone.
bool sharedWithGroup() {
  const char* share = std::getenv("VORMEX_STATE_SHARE");
  return share != nullptr && std::strcmp(share, "group") == 0;
}

bool inOurGroups(gid_t gid) {
  if (gid == ::getegid()) return true;
  gid_t groups[256];
  int n = ::getgroups(256, groups);
  for (int i = 0; i < n; ++i)
    if (groups[i] == gid) return true;
  return false;
}

// Why a file found where the state or lock file goes must not be used, or
// empty: it is a regular file with one name, of this user (or root, or,
// when the group shares the machine, of the group), and another owner's
// file has no set-ID bit and is not writable by everyone.
std::string unsafeReason(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  if (st.st_nlink != 1) return "has " + std::to_string(st.st_nlink) + " names (hard links)";
  const uid_t me = ::geteuid();
  if (st.st_uid == me) return "";
  if (st.st_uid != 0 && !(sharedWithGroup() && inOurGroups(st.st_gid)))
    return "belongs to uid " + std::to_string(st.st_uid) + ", not to this user (uid " + std::to_string(me) +
           ") nor to root";
  if ((st.st_mode & 06000) != 0)
    return "has a set-user-ID or set-group-ID bit (mode " + octal(st.st_mode) + ", owner uid " +
           std::to_string(st.st_uid) + ")";
  if ((st.st_mode & 0002) != 0)
    return "can be written by every user (mode " + octal(st.st_mode) + ", owner uid " + std::to_string(st.st_uid) +
           ")";
  return "";
}

mode_t fileMode() { return sharedWithGroup() ? 0660 : 0600; }

Opened openLockFile(const std::string& path, bool write, std::intptr_t& out, std::string& why) {
  // Never through a symbolic link, and made anew with O_EXCL: the lock
  // file is written to. A file that was there is checked on the handle.
  int fd = -1;
  if (write) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, fileMode());
    if (fd >= 0) ::fchmod(fd, fileMode());  // whatever the umask
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  } else {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  }
  if (fd < 0) {
    int e = errno;
    why = systemError(e);
    return e == EACCES || e == EPERM || e == EROFS || (!write && e == ENOENT) ? Opened::kNoAccess : Opened::kFailed;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = systemError(errno);
    ::close(fd);
    return Opened::kFailed;
  }
  if (std::string unsafe = unsafeReason(st); !unsafe.empty()) {
    why = unsafe;
    ::close(fd);
    return Opened::kUnsafe;
  }
  // A lock file of this user made wider (by an older library, 0644) is
  // made private again: whoever can open it can hold it.
  if (write && st.st_uid == ::geteuid() && (st.st_mode & 07777) != fileMode()) ::fchmod(fd, fileMode());
  out = fd;
  return Opened::kOk;
}

void closeLockFile(std::intptr_t fd) { ::close(static_cast<int>(fd)); }

int tryLock(std::intptr_t fd, bool exclusive, std::string& why) {
  for (;;) {
    if (::flock(static_cast<int>(fd), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return 1;
    why = systemError(errno);
    return -1;
  }
}

void releaseLock(std::intptr_t fd) { ::flock(static_cast<int>(fd), LOCK_UN); }

// A shared flock turns exclusive in place; when another process holds it
// too, the lock is gone afterwards.
bool upgradeLock(std::intptr_t fd) {
  std::string ignored;
  if (tryLock(fd, true, ignored) == 0) return true;
  releaseLock(fd);
  return false;
}

// A lock on a lock file that someone removed or replaced excludes nobody.
bool lockFileStillNamed(std::intptr_t fd, const std::string& path) {
  // Device and inode together identify a file. lstat looks at the name itself, so a symbolic link
  // put there does not count as the held file. A name that is gone also gives false, and lock()
  // then opens a new file.
  struct stat held {}, named {};
  if (::fstat(static_cast<int>(fd), &held) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool readWord(std::intptr_t fd, std::uint64_t& value) {
  std::uint8_t bytes[8] = {};
  if (::pread(static_cast<int>(fd), bytes, 8, 0) != 8) return false;
  value = raidlib::loadLe<std::uint64_t>(bytes);
  return true;
}

void writeWord(std::intptr_t fd, std::uint64_t value) {
  std::uint8_t bytes[8];
  raidlib::storeLe<std::uint64_t>(bytes, value);
  if (::pwrite(static_cast<int>(fd), bytes, 8, 0) != 8) {
    // A lock file that cannot hold the generation only costs readers a
    // fresh read of the state: the generation is also in the state file.
  }
}

// Empty when this process may write the file (or the file is not there,
// which the caller finds out for itself), else why not. The owner of a
// file of mode 444 could still replace it, and so could root: a file that
// no one may write is taken as meant to stay as it is.
std::string readOnlyReason(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "";
  if (::access(path.c_str(), W_OK) != 0) {
    if (errno == EROFS) return "is on a read-only file system";
    if (errno == EACCES || errno == EPERM)
      return "is read-only for this user (mode " + octal(st.st_mode) + ", owner uid " + std::to_string(st.st_uid) +
             ")";
    return "";
  }
  if ((st.st_mode & 0222) == 0) return "is read-only (mode " + octal(st.st_mode) + ")";
  return "";
}

// Why the file at `path` must not be replaced, or empty (also when there
// is none yet): looked at without following a link.
std::string unsafeStateFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "";
  std::string unsafe = unsafeReason(st);
  return unsafe.empty() ? "" : "it " + unsafe;
}

// Removes the temporary files of writers that died before they were done:
// "<name>.tmp.<digits>", as writers named them once. Only a writer calls
// this, under the exclusive lock, so no live writer owns such a file.
void removeLeftovers(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp.";
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (const dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        name.find_first_not_of("0123456789", prefix.size()) == std::string_view::npos)
      ::unlink((slash == std::string::npos ? std::string(name) : dir + std::string(name)).c_str());
  }
  ::closedir(d);
}

#endif

struct FileFacts {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t mtime = 0;
  std::uint32_t mode = 0;
};

#ifdef _WIN32
// The volume and file index name the file as a device and inode do; the
// time is in the system's 100 ns steps.
FileFacts factsOf(const BY_HANDLE_FILE_INFORMATION& info) {
  const auto wide = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
  return {info.dwVolumeSerialNumber, wide(info.nFileIndexHigh, info.nFileIndexLow),
          wide(info.nFileSizeHigh, info.nFileSizeLow),
          static_cast<std::int64_t>(wide(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)),
          0};
}

// Facts of the file at `path` (opened for `access`, never through a
// reparse point); 1 with the handle in `out` (to be closed), 0 when there
// is none, -1 with `why` set.
int openAndLook(const std::string& path, DWORD access, HANDLE& out, FileFacts& facts, std::string& why) {
  HANDLE h = files::openExisting(paths::wide(path), access);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (files::notFound(e)) return 0;
    why = windowsError(e);
    return -1;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) {
    why = lastWindowsError();
    CloseHandle(h);
    return -1;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || GetFileType(h) != FILE_TYPE_DISK) {
    why = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
              ? "it is a reparse point (a symbolic link or a junction)"
              : "it is not a regular file";
    CloseHandle(h);
    return -1;
  }
  facts = factsOf(info);
  out = h;
  return 1;
}
#else
FileFacts factsOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          static_cast<std::uint32_t>(st.st_mode & 07777)};
}
#endif

// 1 when the file is there, 0 when it is not, -1 on another failure.
int statFile(const std::string& path, FileFacts& facts, std::string& why) {
#ifdef _WIN32
  HANDLE h = INVALID_HANDLE_VALUE;
  int r = openAndLook(path, 0, h, facts, why);
  if (r == 1) CloseHandle(h);
  return r;
#else
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return 0;
    why = systemError(errno);
    return -1;
  }
  facts = factsOf(st);
  return 1;
#endif
}

#ifndef _WIN32
// The rest of a file open at `f` (closed here), into `text`.
int readAll(std::FILE* f, std::string& text, const FileFacts& facts, std::string& why) {
  // Read straight into the string: a stack buffer of a file's size would
  // overrun what a JVM thread guarantees native code. The size read at the
  // start is a guess; the text grows as it comes.
  text.clear();
  std::size_t have = 0;
  text.resize(facts.size > 0 && facts.size < (std::uint64_t{1} << 30) ? static_cast<std::size_t>(facts.size) + 1
                                                                        : 65536);
  for (;;) {
    std::size_t n = std::fread(&text[have], 1, text.size() - have, f);
    have += n;
    if (have < text.size()) break;
    text.resize(text.size() * 2);
  }
  text.resize(have);
  int error = std::ferror(f) != 0 ? errno : 0;
  std::fclose(f);
  if (error != 0) {
    why = systemError(error);
    return -1;
  }
  return 1;
}
#endif

// Reads the whole file straight into `text`; 1 read, 0 absent, -1 failure.
int readFile(const std::string& path, std::string& text, FileFacts& facts, std::string& why) {
#ifndef _WIN32
  // Not through a symbolic link, and not a device or a pipe, which could
  // hold the reader forever.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    fd = -1;
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (!S_ISDIR(st.st_mode)) {
      why = "it is not a regular file";
      return -1;
    }
  }
  std::FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
  if (f == nullptr) {
    int e = errno;
    if (fd >= 0) ::close(fd);
    if (e == ENOENT) return 0;
    why = e == ELOOP ? "it is a symbolic link" : systemError(e);
    return -1;
  }
  facts = factsOf(st);
  return readAll(f, text, facts, why);
#else
  // Not through a reparse point, and not a device or a pipe.
  HANDLE h = INVALID_HANDLE_VALUE;
  if (int r = openAndLook(path, GENERIC_READ, h, facts, why); r != 1) return r;
  text.clear();
  std::size_t have = 0;
  text.resize(facts.size > 0 && facts.size < (std::uint64_t{1} << 30) ? static_cast<std::size_t>(facts.size) + 1
                                                                        : 65536);
  for (;;) {
    if (have == text.size()) text.resize(text.size() * 2);
    DWORD n = 0;
    const DWORD room = static_cast<DWORD>(std::min<std::size_t>(text.size() - have, std::size_t{1} << 30));
    if (!ReadFile(h, &text[have], room, &n, nullptr)) {
      why = lastWindowsError();
      CloseHandle(h);
      return -1;
    }
    if (n == 0) break;
    have += n;
  }
  CloseHandle(h);
  text.resize(have);
  return 1;
#endif
}

// Writes `text` to a new file beside `path` and puts it in place of `path`
// in one step. Only one writer at a time (the holder of the exclusive lock)
// writes, so the new file has one name: a file of that name is what a
// writer that died left, and is replaced.
bool replaceFile(const std::string& path, const std::string& text, std::string& why) {
  const std::string temp = path + ".tmp";
#ifdef _WIN32
  // CREATE_NEW makes the file anew (never through a link), with this
  // user's access list alone, which the state file keeps once renamed.
  files::OwnerOnly owner;
  if (owner.attributes() == nullptr) {
    why = "cannot create " + temp + ": " + owner.error();
    return false;
  }
  const std::wstring wideTemp = paths::wide(temp);
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 2 && h == INVALID_HANDLE_VALUE; ++attempt) {
    h = CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, owner.attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) DeleteFileW(wideTemp.c_str());
  }
  if (h == INVALID_HANDLE_VALUE) {
    why = "cannot create " + temp + ": " + lastWindowsError();
    return false;
  }
  bool written = true;
  for (std::size_t at = 0; written && at < text.size();) {
    DWORD n = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(text.size() - at, std::size_t{1} << 30));
    written = WriteFile(h, text.data() + at, piece, &n, nullptr) && n > 0;
    at += n;
  }
  written = written && FlushFileBuffers(h);
  const DWORD error = written ? 0 : GetLastError();
  const bool ok = CloseHandle(h) && written;
  if (!ok) {
    why = "cannot write " + temp + ": " + windowsError(error != 0 ? error : GetLastError());
    DeleteFileW(wideTemp.c_str());
    return false;
  }
  if (!MoveFileExW(paths::wide(temp).c_str(), paths::wide(path).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    why = "cannot replace " + path + ": " + lastWindowsError();
    DeleteFileW(paths::wide(temp).c_str());
    return false;
  }
  return true;
#else
  // O_EXCL and O_NOFOLLOW keep a planted link from redirecting the write.
  // The new file has the fixed mode, whatever the old one had or the umask
  // says.
  int fd = -1;
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode());
    if (fd < 0 && errno == EEXIST) ::unlink(temp.c_str());
  }
  if (fd < 0) {
    why = "cannot create " + temp + ": " + systemError(errno);
    return false;
  }
  ::fchmod(fd, fileMode());
  bool ok = true;
  if (int error = writeAll(fd, text.data(), text.size()); error != 0) {
    ok = false;
    why = "cannot write " + temp + ": " + systemError(error);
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
    why = "cannot replace " + path + ": " + systemError(errno);
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The new name is durable only once its folder is: a change is
  // acknowledged after that.
  std::string::size_type slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) {
    why = "cannot write " + folder + " (the folder of " + path + "): " + systemError(errno);
    if (dir >= 0) ::close(dir);
    return false;
  }
  ::close(dir);
  return true;
#endif
}

}  // namespace

std::string machineText(const Machine& machine, const std::vector<FailRule>& failures) {
  // Texts that are not UTF-8 (names written through the records) keep
  // their valid characters; each invalid byte becomes U+FFFD.
  return writeMachine(machine, failures).dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The state file's text up to the machine. The description's name is one
// this library made (a digest), so it needs no escaping.
std::string StateFile::envelopeHead(std::uint64_t generation) const {
  std::string head = "{\"format\": \"" + std::string(kFormat) + "\", \"layout\": " + std::to_string(kLayout) +
                     ", \"generation\": " + std::to_string(generation);
  if (heldClock_) head += ", \"heldClock\": " + std::to_string(*heldClock_);
  if (!description_.empty()) head += ", \"description\": \"" + description_ + "\"";
  return head + ",\n\"machine\": ";
}

StateFile::~StateFile() { close(); }

std::string StateFile::serialise(const Machine& machine, const std::vector<FailRule>& failures) {
  std::string text = machineText(machine, failures);
  counts_.bytesSerialised += text.size();
  return text;
}

int StateFile::waitMilliseconds() {
  const char* text = std::getenv("VORMEX_STATE_WAIT");
  if (text != nullptr && *text != '\0') {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // The whole text must be a number from 0 to 3600000 (one hour); "250" is taken, while "250ms"
    // or "-1" gives the default of ten seconds. With 0, lock() tries once and gives up if the lock
    // is held.
    if (end != text && *end == '\0' && v >= 0 && v <= 3600000) return static_cast<int>(v);
  }
  return 10000;
}

i2_status StateFile::fail(i2_status s, const std::string& why) {
  std::string message = "vormex: state file " + path_ + ": " + why;
  // A failure that repeats on every call is printed once.
  if (message != error_) std::fprintf(stderr, "%s\n", visible(message).c_str());
  error_ = message;
  return s;
}

i2_status StateFile::checkWritable() {
  std::string why = readOnlyReason(path_);
  if (why.empty()) return status::kOk;
  return fail(status::kStateFile, why + ": the machine is left as it is; make the file writable to change it");
}

i2_status StateFile::lock(Access access) {
  using Clock = std::chrono::steady_clock;
  const bool exclusive = access == Access::kChange;
  const std::string lockPath = path_ + ".lock";
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMilliseconds());
  auto pause = std::chrono::microseconds(100);
  for (;;) {
    std::string why;
    if (lockHandle_ != -1 && !lockWritable_ && exclusive) {
      closeLockFile(lockHandle_);
      lockHandle_ = -1;
    }
    if (lockHandle_ == -1) {
      Opened o = openLockFile(lockPath, true, lockHandle_, why);
      lockWritable_ = o == Opened::kOk;
      if (o == Opened::kNoAccess && !exclusive) {
        // A reader who may not write takes a shared lock on the lock file
        // as it is, or reads without one.
        o = openLockFile(lockPath, false, lockHandle_, why);
        if (o != Opened::kOk && o != Opened::kUnsafe) {
          lockHandle_ = -1;
          lock_ = Lock::kNone;
          held_ = true;
          return status::kOk;
        }
      }
      if (o == Opened::kUnsafe) {
        lockHandle_ = -1;
        return fail(status::kStateFile, "the lock file " + lockPath + " " + why +
                                            ": refused, nothing was written; remove it to go on");
      }
      if (o != Opened::kOk) {
        lockHandle_ = -1;
        return fail(status::kStateFile, "cannot open the lock file " + lockPath + ": " + why);
      }
    }
    int r = tryLock(lockHandle_, exclusive, why);
    if (r < 0) return fail(status::kStateFile, "cannot lock " + lockPath + ": " + why);
    if (r == 0) {
      if (lockFileStillNamed(lockHandle_, lockPath)) {
        lock_ = exclusive ? Lock::kExclusive : Lock::kShared;
        held_ = true;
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
  if (lock_ != Lock::kNone) releaseLock(lockHandle_);
  lock_ = Lock::kNone;
  held_ = false;
}

bool StateFile::upgrade() {
  if (lock_ != Lock::kShared || !lockWritable_) return false;
  if (upgradeLock(lockHandle_)) {
    lock_ = Lock::kExclusive;
    return true;
  }
  lock_ = Lock::kNone;
  return false;
}

bool StateFile::unchanged() {
  FileFacts facts;
  std::string why;
  if (statFile(path_, facts, why) != 1 || !known_) return false;
  if (!(Identity{facts.device, facts.inode, facts.size, facts.mtime} == identity_)) return false;
  return lockHandle_ == -1 || lockedGeneration() == generation_;
}

void StateFile::abandon() { unlock(); }

std::uint64_t StateFile::lockedGeneration() {
  std::uint64_t g = 0;
  return lockHandle_ != -1 && readWord(lockHandle_, g) ? g : 0;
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
  nlohmann::json doc;
  if (!parseJson(text, doc, why)) {
    fail(status::kStateFile, "corrupt: " + why);
    return -1;
  }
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
                                 (found < kLayout ? "an older" : "a newer") + " library; this library reads layout " +
                                 std::to_string(kLayout) +
                                 " only. The file was left as it is; 'vormexctl reset' starts it afresh.");
    return -1;
  }
  auto generation = doc.find("generation");
  auto content = doc.find("machine");
  if (generation == doc.end() || !generation->is_number_unsigned() || content == doc.end()) {
    fail(status::kStateFile, "corrupt: no generation or no machine");
    return -1;
  }
  std::optional<std::int64_t> held;
  if (auto clock = doc.find("heldClock"); clock != doc.end()) {
    if (!clock->is_number_unsigned() || clock->get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxClock)) {
      fail(status::kStateFile, "corrupt: heldClock is not milliseconds since 1970 (0 to " + std::to_string(kMaxClock) +
                                   ")");
      return -1;
    }
    held = clock->get<std::int64_t>();
  }
  std::string description;
  if (auto made = doc.find("description"); made != doc.end()) {
    if (!made->is_string() || made->get<std::string>().find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz-:") != std::string::npos) {
      fail(status::kStateFile, "corrupt: description is not the name of a machine description");
      return -1;
    }
    description = made->get<std::string>();
  }
  std::vector<FailRule> rules;
  std::unique_ptr<Machine> m = parseMachineOnHeap(*content, rules, why);
  if (!m) {
    fail(status::kStateFile, "corrupt: " + why);
    return -1;
  }
  machine = std::move(*m);
  failures = std::move(rules);
  generation_ = generation->get<std::uint64_t>();
  heldClock_ = held;
  description_ = std::move(description);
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
    baseline_ = serialise(machine, failures);
  known_ = true;
  ++counts_.reads;
  error_.clear();
  return 1;
}

bool StateFile::write(const std::string& text, std::string& why) {
  // Nothing is written beside a file that is not this user's own (or
  // root's) regular file with one name.
  if (std::string unsafe = unsafeStateFile(path_); !unsafe.empty()) {
    why = unsafe + ": refused, nothing was written; remove it to go on";
    return false;
  }
  if (!swept_) {
    removeLeftovers(path_);
    swept_ = true;
  }
  // The lock file learns the new generation first: should the writer die
  // before the state file is replaced, readers find the two disagree and
  // read the state file, which is still whole.
  std::uint64_t g = std::max(generation_, lockedGeneration()) + 1;
  setLockedGeneration(g);
  std::string file = envelopeHead(g) + text + "}\n";
  if (!replaceFile(path_, file, why)) {
    // The machine in memory is not the file's any more: the next call
    // reads the file again.
    known_ = false;
    return false;
  }
  FileFacts facts;
  std::string ignored;
  if (statFile(path_, facts, ignored) == 1) {
    identity_ = {facts.device, facts.inode, facts.size, facts.mtime};
    mode_ = facts.mode;
  }
  generation_ = g;
  ++counts_.writes;
  baseline_ = text;
  known_ = true;
  progressError_.clear();
  return true;
}

bool StateFile::progressDue(std::int64_t now) {
  if (progressAt_ && now >= *progressAt_ && now - *progressAt_ < kProgressInterval) return false;
  const bool first = !progressAt_;
  progressAt_ = now;
  return !first;
}

void StateFile::saveProgress(const std::string& text) {
  // Progress is worked out from time stamps, so a reader that cannot save
  // it loses nothing: the next call works it out again. A file that is
  // read-only, or that another process holds, is left to its writers.
  if (!lockWritable_ || !readOnlyReason(path_).empty() || !upgrade() || !unchanged()) return;
  std::string why;
  if (write(text, why)) return;
  std::string message = "vormex: state file " + path_ +
                        ": the progress of its running operations was not saved (the answer stands): " + why;
  if (message != progressError_) std::fprintf(stderr, "%s\n", visible(message).c_str());
  progressError_ = message;
}

i2_status StateFile::open(const std::string& path, Machine& machine, std::vector<FailRule>& failures,
                          std::optional<std::int64_t> hold, const std::string& description) {
  close();
  path_ = path;
  i2_status s = lock(Access::kRead);
  int r = s == status::kOk ? read(machine, failures) : -1;
  unlock();
  // A clock to hold in a file this process may not write stays this
  // process's own.
  const bool toHold = r == 1 && hold && !heldClock_ && readOnlyReason(path_).empty();
  if (r == 0 || toHold) {
    // A new file, or a clock to hold: under the exclusive lock, unless
    // another process made the file or held the clock meanwhile.
    s = lock(Access::kChange);
    if (s == status::kOk) r = read(machine, failures);
    std::string why;
    if (s == status::kOk && (r == 0 || (r == 1 && hold && !heldClock_))) {
      heldClock_ = hold;
      if (r == 0) description_ = description;
      if (!write(r == 0 ? serialise(machine, failures) : baseline_, why)) s = fail(status::kStateFile, why);
      r = 1;
    }
    unlock();
  }
  if (r < 0) s = status::kStateFile;
  if (s != status::kOk) {
    std::string why = error_;
    close();
    error_ = why;
  }
  return s;
}

i2_status StateFile::create(const std::string& path, const Machine& machine, const std::vector<FailRule>& failures,
                            std::optional<std::int64_t> hold, const std::string& description) {
  // A read-only file is refused before anything is let go of: the file in
  // use stays in use.
  if (!readOnlyReason(path).empty()) {
    std::string kept = path_;
    path_ = path;
    i2_status refused = checkWritable();
    path_ = kept;
    return refused;
  }
  close();
  path_ = path;
  i2_status s = lock(Access::kChange);
  heldClock_ = hold;
  description_ = description;
  std::string why;
  if (s == status::kOk && !write(serialise(machine, failures), why)) s = fail(status::kStateFile, why);
  unlock();
  if (s != status::kOk) {
    std::string kept = error_;
    close();
    error_ = kept;
  }
  return s;
}

void StateFile::close() {
  unlock();
  if (lockHandle_ != -1) closeLockFile(lockHandle_);
  lockHandle_ = -1;
  lockWritable_ = false;
  path_.clear();
  known_ = false;
  swept_ = false;
  generation_ = 0;
  identity_ = {};
  mode_ = 0;
  baseline_.clear();
  progressError_.clear();
  heldClock_.reset();
  description_.clear();
  progressAt_.reset();
}

i2_status StateFile::begin(Machine& machine, std::vector<FailRule>& failures, Access access) {
  if (!active()) return status::kOk;
  if (access == Access::kChange) {
    if (i2_status s = checkWritable(); s != status::kOk) return s;
  }
  i2_status s = lock(access);
  if (s != status::kOk) return s;
  if (unchanged()) return status::kOk;
  FileFacts facts;
  std::string why;
  int r = statFile(path_, facts, why);
  if (r < 0)
    fail(status::kStateFile, "cannot look at it: " + why);
  else if (r == 1)
    r = read(machine, failures);
  if (r == 0) fail(status::kStateFile, "has disappeared; 'vormexctl reset' makes a new one");
  if (r != 1) {
    known_ = false;
    unlock();
    return status::kStateFile;
  }
  return status::kOk;
}

i2_status StateFile::end(const Machine& machine, const std::vector<FailRule>& failures, bool mayDiffer) {
  if (!held_) return status::kOk;
  i2_status s = status::kOk;
  if (mayDiffer) {
    std::string text = serialise(machine, failures);
    if (text != baseline_) {
      std::string why;
      if (lock_ == Lock::kExclusive) {
        if (!write(text, why)) s = fail(status::kStateFile, why + "; the change was not made");
      } else {
        saveProgress(text);
      }
    }
  }
  unlock();
  return s;
}

}  // namespace vx
