#include "platform/posix_archive_storage.h"

#include "archive/header.h"
#include "platform/archive_read.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tavik {

namespace {

std::string Reason(int err) { return std::strerror(err); }

// The reason given when another opener holds the file.
constexpr const char* kHeldElsewhere = "plik jest używany przez inny program";
constexpr const char* kNotAFile = "to nie jest zwykły plik";
// The same, to one who reads a saved game.
constexpr const char* kHeldByAGame = "plik jest używany przez inny program (gra w toku?)";

// An exclusive, non-blocking flock; errno is kept for the caller.
bool LockExclusive(int fd) {
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Opens an existing file with flags, never through a symbolic link; -1 with
// the reason, made of the error number by reasonOf.
int OpenNotFollowing(const std::string& path, int flags, std::string& error,
                     std::string (*reasonOf)(int) = Reason) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) error = errno == ELOOP ? kSymbolicLinkReason : reasonOf(errno);
  return fd;
}

}  // namespace

PosixArchiveFile::~PosixArchiveFile() { ::close(fd_); }

bool PosixArchiveFile::Append(const std::uint8_t* data, std::size_t n, std::string& error) {
  const off_t start = ::lseek(fd_, 0, SEEK_END);
  if (start < 0) {
    error = Reason(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < n) {
    const ssize_t written = ::pwrite(fd_, data + done, n - done, start + static_cast<off_t>(done));
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    // A write of nothing would repeat for ever; it only happens when the
    // device takes no more.
    const int err = written < 0 ? errno : ENOSPC;
    // Leave no part of the bytes behind: the file keeps whole records only.
    while (::ftruncate(fd_, start) != 0 && errno == EINTR) {
    }
    error = Reason(err);
    return false;
  }
  return true;
}

bool PosixArchiveFile::WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t n,
                               std::string& error) {
  std::uint64_t size = 0;
  if (!HeldDescriptor(fd_).Measure(size, error)) return false;
  if (offset > size || n > size - offset) {
    error = Reason(EINVAL);
    return false;
  }
  std::size_t done = 0;
  while (done < n) {
    const ssize_t written =
        ::pwrite(fd_, data + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    // Overwriting takes no new space; a write of nothing is a device that
    // takes no more all the same.
    error = Reason(written < 0 ? errno : ENOSPC);
    return false;
  }
  return true;
}

bool PosixArchiveFile::Truncate(std::uint64_t size, std::string& error) {
  std::uint64_t current = 0;
  if (!HeldDescriptor(fd_).Measure(current, error)) return false;
  if (size > current) {
    error = Reason(EINVAL);
    return false;
  }
  int result;
  do {
    result = ::ftruncate(fd_, static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    error = Reason(errno);
    return false;
  }
  return true;
}

bool PosixArchiveFile::ReadAll(std::vector<std::uint8_t>& out, std::string& error) {
  HeldDescriptor file(fd_);
  return ReadWholeArchive(file, out, error);
}

bool PosixArchiveFile::RemoveIfHeaderOnly() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > kHeaderBytes)
    return false;
  // unlink removes the name itself, never what a link there points to.
  if (!PathStillNamesFile(fd_, path_)) return false;
  return ::unlink(path_.c_str()) == 0;
}

bool PosixArchiveFile::Remove() {
  if (!PathStillNamesFile(fd_, path_)) return false;
  return ::unlink(path_.c_str()) == 0;
}

PosixArchiveStorage::PosixArchiveStorage(std::string directory) : directory_(std::move(directory)) {}

std::string PosixArchiveStorage::PathOf(const std::string& name) const {
  return directory_ + "/" + name;
}

std::string PosixArchiveStorage::FullPath(const std::string& name) const {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(PathOf(name), ec);
  if (ec) return PathOf(name);
  return absolute.lexically_normal().string();
}

std::unique_ptr<ArchiveFile> PosixArchiveStorage::CreateExclusive(const std::string& name,
                                                                  bool& nameTaken,
                                                                  std::string& error) {
  nameTaken = false;
  if (!IsPlainName(name)) {
    error = Reason(EINVAL);
    return nullptr;
  }
  const std::string path = PathOf(name);
  int fd;
  do {
    // O_EXCL never follows a symbolic link, not even a dangling one.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == EEXIST)
      nameTaken = true;
    else
      error = Reason(errno);
    return nullptr;
  }
  if (!LockExclusive(fd)) {
    // Someone else opened the new file before it was locked: the browser of
    // another copy, about to delete it as empty. Leave it to them.
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK)
      nameTaken = true;
    else
      error = Reason(err);
    return nullptr;
  }
  if (!PathStillNamesFile(fd, path)) {
    ::close(fd);
    nameTaken = true;
    return nullptr;
  }
  return std::make_unique<PosixArchiveFile>(fd, path);
}

std::unique_ptr<ArchiveFile> PosixArchiveStorage::OpenExclusive(const std::string& name,
                                                                std::string& error) {
  if (!IsPlainName(name)) {
    error = Reason(EINVAL);
    return nullptr;
  }
  const std::string path = PathOf(name);
  // A link is refused, and what is neither a file nor a directory (a FIFO, a
  // device) is refused without being opened; a directory fails to open.
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) {
    error = Reason(errno);
    return nullptr;
  }
  if (S_ISLNK(entry.st_mode)) {
    error = kSymbolicLinkReason;
    return nullptr;
  }
  if (!S_ISREG(entry.st_mode) && !S_ISDIR(entry.st_mode)) {
    error = kNotAFile;
    return nullptr;
  }
  const int fd = OpenNotFollowing(path, O_RDWR, error);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    error = Reason(err);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    error = kNotAFile;
    return nullptr;
  }
  if (!LockExclusive(fd)) {
    const int err = errno;
    ::close(fd);
    error = err == EWOULDBLOCK ? kHeldElsewhere : Reason(err);
    return nullptr;
  }
  // Deleted by someone else between the open and the lock: appending to it
  // would write into a file no one can find.
  if (!PathStillNamesFile(fd, path)) {
    ::close(fd);
    error = Reason(ENOENT);
    return nullptr;
  }
  return std::make_unique<PosixArchiveFile>(fd, path);
}

bool PathStillNamesFile(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd, &opened) != 0) return false;
  if (::lstat(path.c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool TryOpenShared(const std::string& path, int& fd) {
  // Looked at first, so that nothing but a regular file is ever opened (a
  // FIFO or a device has its own ideas about being opened).
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) return false;
  std::string unused;
  const int opened = OpenNotFollowing(path, O_RDONLY, unused);
  if (opened < 0) return false;
  // The name may have been given to something else since it was looked at.
  struct stat st {};
  if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != entry.st_dev ||
      st.st_ino != entry.st_ino) {
    ::close(opened);
    return false;
  }
  int result;
  do {
    result = ::flock(opened, LOCK_SH | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    ::close(opened);
    return false;
  }
  fd = opened;
  return true;
}

bool ReadArchiveShared(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason) {
  return ReadArchiveShared(path, bytes, reason, Reason);
}

bool ReadArchiveShared(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason,
                       std::string (*reasonOf)(int error)) {
  bytes.clear();
  const int fd = OpenNotFollowing(path, O_RDONLY, reason, reasonOf);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = false;
  if (::fstat(fd, &st) != 0) {
    reason = reasonOf(errno);
  } else if (!S_ISREG(st.st_mode)) {
    reason = kNotAFile;
  } else if (FitsAnArchive(static_cast<std::uint64_t>(st.st_size), reason)) {
    // Measured before the lock is tried: a file too large is refused as
    // such whoever holds it.
    int locked;
    do {
      locked = ::flock(fd, LOCK_SH | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      reason = errno == EWOULDBLOCK ? kHeldByAGame : reasonOf(errno);
    } else {
      HeldDescriptor file(fd, reasonOf);
      ok = ReadWholeArchive(file, bytes, reason);
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace tavik
