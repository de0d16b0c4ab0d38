#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace tavik {

namespace {

PathKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return PathKind::Regular;
  if (S_ISDIR(mode)) return PathKind::Directory;
  return PathKind::Other;
}

}  // namespace

PathKind KindOfPath(const std::string& path) {
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) return errno == ENOENT ? PathKind::Missing : PathKind::Other;
  if (!S_ISLNK(entry.st_mode)) return KindOfMode(entry.st_mode);
  struct stat target {};
  // A link that leads nowhere, or round in a loop: a file written there would
  // land wherever the link points, so it is not taken for a missing file.
  if (::stat(path.c_str(), &target) != 0) return PathKind::Other;
  return KindOfMode(target.st_mode);
}

bool ReadRegularFile(const std::string& path, std::size_t limit, std::vector<char>& out) {
  out.clear();
  if (KindOfPath(path) != PathKind::Regular) return false;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
            static_cast<std::uintmax_t>(st.st_size) <= limit;
  if (ok) {
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < out.size()) {
      const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n > 0) {
        got += static_cast<std::size_t>(n);
      } else if (n == 0) {
        break;  // shorter than it was: what is there
      } else if (errno != EINTR) {
        ok = false;
        break;
      }
    }
    out.resize(got);
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok;
}

}  // namespace tavik
