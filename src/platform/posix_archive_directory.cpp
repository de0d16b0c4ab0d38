#include "platform/posix_archive_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/archive_read.h"
#include "platform/posix_archive_storage.h"

namespace tavik {

namespace {

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

PosixSharedArchiveFile::~PosixSharedArchiveFile() { ::close(fd_); }

bool PosixSharedArchiveFile::Size(std::uint64_t& size) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || st.st_size < 0) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool PosixSharedArchiveFile::ReadStart(std::uint8_t* out, std::size_t n) {
  HeldDescriptor file(fd_);
  std::size_t got = 0;
  std::string error;
  // Fails where the read fails or the end comes first.
  return file.ReadStart(out, n, got, error) && got == n;
}

bool PosixSharedArchiveFile::Remove() {
  removeError_ = 0;
  // Whoever had the name replaced since the open keeps their file.
  if (!PathStillNamesFile(fd_, path_)) return false;
  if (::unlink(path_.c_str()) == 0) return true;
  removeError_ = errno;
  return false;
}

PosixArchiveDirectory::PosixArchiveDirectory(std::string directory) : directory_(std::move(directory)) {}

std::vector<std::string> PosixArchiveDirectory::EntryNames() {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(directory_, ec);
  const std::filesystem::directory_iterator end;
  while (!ec && it != end) {
    names.push_back(it->path().filename().string());
    it.increment(ec);
  }
  return names;
}

std::unique_ptr<SharedArchiveFile> PosixArchiveDirectory::OpenShared(const std::string& name) {
  if (!IsPlainName(name)) return nullptr;
  const std::string path = PathOf(name);
  int fd = -1;
  if (!TryOpenShared(path, fd)) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixSharedArchiveFile>(fd, path);
}

bool PosixArchiveDirectory::Remove(const std::string& name) {
  // Held the same way as for listing, so a file someone holds exclusively
  // (a game going on in another copy) is not deleted under them.
  const std::unique_ptr<SharedArchiveFile> file = OpenShared(name);
  return file != nullptr && file->Remove();
}

}  // namespace tavik
