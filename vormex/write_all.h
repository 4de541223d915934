// Writing a whole text to a POSIX file descriptor.
#pragma once

#ifndef _WIN32
#  include <cerrno>
#  include <cstddef>
#  include <unistd.h>

namespace vx {

// Writes all `size` bytes at `data` to `fd`, again after an interrupted or
// a short write: 0 once everything is written, else the error of the write
// that failed (ENOSPC for one that wrote nothing).
inline int writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace vx
#endif
