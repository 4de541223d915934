// Files only their owner may use, on Windows: the state, lock, temporary
// and capture files hold serial numbers and the machine's state, and their
// folder may be one every user can write (C:\Temp, a shared drive). A new
// file is made with an access list of this user alone (and of SYSTEM and
// the Administrators, as the user's own folders have), which does not
// inherit the folder's; a file found there is used only when it is a
// regular file of this user's with one name.
//
// The POSIX side does the same with O_EXCL/O_NOFOLLOW, fixed modes and an
// fstat of the handle (state.cpp, capture.cpp).
#pragma once

#ifdef _WIN32
#  include <windows.h>

#  include <string>

namespace vx::files {

// A security identifier held in place (no heap), as the token or the
// system gives it.
struct Sid {
  alignas(DWORD) unsigned char bytes[SECURITY_MAX_SID_SIZE] = {};
  PSID get() { return bytes; }
  const void* get() const { return bytes; }
};

// The owner-only security descriptor a new file or folder is made with:
// full access for this user, SYSTEM and the Administrators, nothing for
// anyone else, and protected from the folder's inheritable entries. A
// folder's entries are inherited by what is made in it. All of it lives
// in the object; attributes() is null when it could not be made (error()
// says why), and a caller then makes no file.
class OwnerOnly {
 public:
  enum class Kind { kFile, kFolder };
  explicit OwnerOnly(Kind kind = Kind::kFile);
  OwnerOnly(const OwnerOnly&) = delete;
  OwnerOnly& operator=(const OwnerOnly&) = delete;

  SECURITY_ATTRIBUTES* attributes() { return ok_ ? &attributes_ : nullptr; }
  const std::string& error() const { return error_; }

 private:
  Sid user_, system_, administrators_;
  // An ACL header and three entries of at most the largest SID each.
  alignas(DWORD) unsigned char acl_[sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE)] = {};
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool ok_ = false;
  std::string error_;
};

// The system's text for an error code (UTF-8), without its closing full
// stop.
std::string errorText(DWORD code);

// The SID of the user this process runs as; false with `why` set when the
// token cannot be asked.
bool currentUser(Sid& out, std::string& why);

// Why the file open at `h` must not be used, or empty: it must be a regular
// file (not a reparse point, a folder or a device), have one name, and
// belong to this user, or to SYSTEM or the Administrators with no one else
// let in to write. With `privateAccess`, no one but those may be let in by
// its access list at all (a capture file's rule). The handle needs READ_CONTROL and FILE_READ_ATTRIBUTES. The
// reason reads after "it": "has 2 names (hard links)".
std::string unsafeReason(HANDLE h, bool privateAccess);

// The owner and access list part of unsafeReason: a file of this user's,
// or SYSTEM's or the Administrators' that no one else may write (with
// `privateAccess`: that no one else is let in to at all).
std::string accessReason(PSID owner, PACL dacl, bool privateAccess);

// Gives the file open at `h` (with WRITE_DAC) the owner-only access list,
// as a new file has; false when it cannot.
bool makePrivate(HANDLE h);

// Opens an existing file at `path` (wide) without following a reparse
// point, for the access given plus FILE_READ_ATTRIBUTES, shared for
// reading, writing and deleting (a writer may replace it meanwhile).
HANDLE openExisting(const std::wstring& path, DWORD access);

// Whether a failed open found nothing at the path.
inline bool notFound(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace vx::files
#endif
