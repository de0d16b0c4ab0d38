#include "platform/regular_file.h"

#include <sys/stat.h>

#include <cerrno>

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

}  // namespace tavik
