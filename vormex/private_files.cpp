/*
 * On Windows, decides whether an open file belongs to this user or the system and is closed to
 * other accounts, and builds the access list that keeps a file so. The checks work on a handle,
 * not a path, so each answer is about the same object: unsafeReason looks at the file's kind and
 * links, then passes its owner and access list to accessReason. Both return an empty string when
 * they have no objection, otherwise words that finish a sentence about the file. OwnerOnly builds
 * the private list for new files and folders, and makePrivate puts that list on a file already
 * open.
 */
#include "vormex/private_files.h"

#ifdef _WIN32
#  include <aclapi.h>
#  include <sddl.h>

namespace vx::files {

namespace {

// The SID's text (S-1-5-21-...), or "an unknown account".
std::string sidText(PSID sid) {
  LPSTR text = nullptr;
  // The text is allocated by the system and must go back through LocalFree, hence the copy into a
  // string first.
  if (sid == nullptr || !ConvertSidToStringSidA(sid, &text) || text == nullptr) return "an unknown account";
  std::string out = text;
  LocalFree(text);
  return out;
}

bool wellKnown(WELL_KNOWN_SID_TYPE type, Sid& out) {
  DWORD size = sizeof out.bytes;
  return CreateWellKnownSid(type, nullptr, out.get(), &size) != FALSE;
}

// Those the files are private to: this user, SYSTEM, the Administrators.
struct Trusted {
  Sid user, system, administrators;
  std::string error;
  bool ok = false;
  Trusted() {
    // The chain stops at the first failure. currentUser fills error itself, so an empty error
    // below means a wellKnown call failed and GetLastError is still its code.
    ok = currentUser(user, error) && wellKnown(WinLocalSystemSid, system) &&
         wellKnown(WinBuiltinAdministratorsSid, administrators);
    if (!ok && error.empty()) error = "cannot name SYSTEM and the Administrators: " + errorText(GetLastError());
  }
  bool holds(PSID sid) {
    // EqualSid is defined only for valid SIDs, so validity is tested first. A null owner counts as
    // not trusted.
    return sid != nullptr && IsValidSid(sid) &&
           (EqualSid(sid, user.get()) || EqualSid(sid, system.get()) || EqualSid(sid, administrators.get()));
  }
};

// Frees what GetSecurityInfo allocated.
struct LocalMemory {
  // The owner and access list from GetSecurityInfo point into this block, so it must outlive every
  // use of them.
  PSECURITY_DESCRIPTOR p = nullptr;
  LocalMemory() = default;
  LocalMemory(const LocalMemory&) = delete;
  LocalMemory& operator=(const LocalMemory&) = delete;
  ~LocalMemory() {
    if (p != nullptr) LocalFree(p);
  }
};

}  // namespace

std::string errorText(DWORD code) {
  // In the system's language, as UTF-8 (the ANSI form would be in the code
  // page, which the library's messages are not).
  wchar_t text[256] = {};
  // No arguments are passed, so inserts such as %1 must be left as they stand.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                           sizeof text / sizeof text[0], nullptr);
  while (n > 0 && (text[n - 1] == L'\n' || text[n - 1] == L'\r' || text[n - 1] == L'.')) text[--n] = L'\0';
  char out[1024] = {};
  // Length -1 converts the terminator too. At most 255 UTF-16 units of 3 bytes each, plus the
  // terminator, make 766 bytes, which fits. Without a message, code 5 gives "system error 5".
  if (n == 0 || WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr) <= 0)
    return "system error " + std::to_string(code);
  return out;
}

bool currentUser(Sid& out, std::string& why) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    why = "cannot ask this process's token who runs it: " + errorText(GetLastError());
    return false;
  }
  // TOKEN_USER holds only a pointer to the SID, which the system writes behind it in the same
  // buffer, so there must be room for both.
  alignas(TOKEN_USER) unsigned char info[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
  DWORD size = 0;
  const bool asked = GetTokenInformation(token, TokenUser, info, sizeof info, &size) != FALSE;
  // Saved at once, since CloseHandle may overwrite the last error.
  const DWORD error = GetLastError();
  CloseHandle(token);
  PSID sid = asked ? reinterpret_cast<TOKEN_USER*>(info)->User.Sid : nullptr;
  if (sid == nullptr || !IsValidSid(sid) || !CopySid(sizeof out.bytes, out.get(), sid)) {
    why = "cannot ask this process's token who runs it: " + errorText(asked ? GetLastError() : error);
    return false;
  }
  return true;
}

OwnerOnly::OwnerOnly(Kind kind) {
  if (!currentUser(user_, error_)) return;
  if (!wellKnown(WinLocalSystemSid, system_) || !wellKnown(WinBuiltinAdministratorsSid, administrators_)) {
    error_ = "cannot name SYSTEM and the Administrators: " + errorText(GetLastError());
    return;
  }
  // What is made in a folder takes these entries, and nothing from above.
  const DWORD inherit = kind == Kind::kFolder ? OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE : 0;
  // The descriptor keeps pointers to user_ and acl_, and attributes_ points to the descriptor, so
  // what is handed out is good only while this object lives.
  auto* acl = reinterpret_cast<PACL>(acl_);
  bool made = InitializeAcl(acl, sizeof acl_, ACL_REVISION) &&
              AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, user_.get()) &&
              AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, system_.get()) &&
              AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, administrators_.get()) &&
              InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
              SetSecurityDescriptorOwner(&descriptor_, user_.get(), FALSE) &&
              SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
              SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  if (!made) {
    error_ = "cannot make an access list of this user's alone: " + errorText(GetLastError());
    return;
  }
  attributes_ = {sizeof attributes_, &descriptor_, FALSE};
  ok_ = true;
}

std::string unsafeReason(HANDLE h, bool privateAccess) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return "cannot be looked at: " + errorText(GetLastError());
  // Tested before the directory bit because a junction carries both, and would otherwise be
  // reported as not a regular file.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return "is a reparse point (a symbolic link or a junction)";
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || GetFileType(h) != FILE_TYPE_DISK)
    return "is not a regular file";
  if (info.nNumberOfLinks != 1) return "has " + std::to_string(info.nNumberOfLinks) + " names (hard links)";
  PSID owner = nullptr;
  PACL dacl = nullptr;
  LocalMemory descriptor;
  // The error comes back as the return value, not through GetLastError. The handle needs
  // READ_CONTROL.
  if (DWORD e = GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                nullptr, &dacl, nullptr, &descriptor.p);
      e != ERROR_SUCCESS)
    return "cannot be looked at (its owner): " + errorText(e);
  return accessReason(owner, dacl, privateAccess);
}

std::string accessReason(PSID owner, PACL dacl, bool privateAccess) {
  Trusted trusted;
  if (!trusted.ok) return "cannot be looked at: " + trusted.error;
  if (!trusted.holds(owner))
    return "belongs to " + sidText(owner) + ", not to this user (" + sidText(trusted.user.get()) +
           ") nor to SYSTEM or the Administrators";
  // This user's own file may be shared for reading (and a lock file is made
  // private again by its opener); SYSTEM's or the Administrators' must not
  // be writable by anyone else, as root's on POSIX.
  const bool mine = EqualSid(owner, trusted.user.get()) != FALSE;
  if (!privateAccess && mine) return "";
  // WRITE_DAC and WRITE_OWNER count as writing because their holder can grant itself the rest.
  constexpr ACCESS_MASK kWrites =
      FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER | DELETE | GENERIC_WRITE | GENERIC_ALL;
  // A null list grants everyone full access, while a list with no entries grants nothing and
  // passes the loop.
  if (dacl == nullptr)
    return privateAccess ? "may be read or written by everyone (it has no access list)"
                         : "can be written by everyone (it has no access list; owner " + sidText(owner) + ")";
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) continue;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    // Entries only for what is made inside, and denials, let no one in.
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0 || header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    PSID who = &allowed->SidStart;
    if (trusted.holds(who)) continue;
    // Private access refuses any right at all. An entry giving another account only
    // FILE_GENERIC_READ fails here, but passes the test below on a file SYSTEM owns.
    if (privateAccess && allowed->Mask != 0)
      return "may be read or written by others (its access list lets " + sidText(who) +
             " in; an access list of the owner's alone keeps it private)";
    if (!privateAccess && (allowed->Mask & kWrites) != 0)
      return "can be written by others (its access list lets " + sidText(who) + " write; owner " + sidText(owner) +
             ")";
  }
  return "";
}

// The handle must have been opened with WRITE_DAC. The protected flag is passed here because
// SetSecurityInfo takes the bare list, not the descriptor's control bits; without it the folder's
// inheritable entries could be added.
bool makePrivate(HANDLE h) {
  OwnerOnly owner;
  if (owner.attributes() == nullptr) return false;
  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  GetSecurityDescriptorDacl(owner.attributes()->lpSecurityDescriptor, &present, &acl, &defaulted);
  return SetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                         nullptr, nullptr, acl, nullptr) == ERROR_SUCCESS;
}

// Opens a link itself, not its target, which lets unsafeReason see the reparse attribute. Failure
// gives INVALID_HANDLE_VALUE, not null.
HANDLE openExisting(const std::wstring& path, DWORD access) {
  return CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace vx::files
#endif
