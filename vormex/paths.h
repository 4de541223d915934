// Paths the library is given in environment variables, as UTF-8 text on
// every system. On Windows a variable is read in its wide form (its ANSI
// form turns what the code page cannot hold into '?') and a file is opened
// through the wide functions, so that a folder named in any script works.
#pragma once

#include <fstream>
#include <optional>
#include <string>

#ifdef _WIN32
#  include <windows.h>

#  include <cstdlib>
#else
#  include <cstdlib>
#endif

namespace vx::paths {

#ifdef _WIN32
inline std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

inline std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}
#endif

// The value of the environment variable `name` in UTF-8; nullopt when it is
// not set.
inline std::optional<std::string> environment(const char* name) {
#ifdef _WIN32
  const std::wstring wideName(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = _wgetenv(wideName.c_str());
  if (value == nullptr) return std::nullopt;
  return utf8(value);
#else
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
#endif
}

// A file opened for reading by its UTF-8 path.
inline std::ifstream input(const char* path) {
#ifdef _WIN32
  return std::ifstream(wide(path).c_str(), std::ios::binary);
#else
  return std::ifstream(path, std::ios::binary);
#endif
}

}  // namespace vx::paths
