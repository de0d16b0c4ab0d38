#pragma once
// The working directory as the archive browser sees it, on a POSIX file
// system. Files are opened for reading with a shared flock (TryOpenShared), so
// the file of a game in progress, held with an exclusive flock in this or
// another copy of the program, cannot be opened, listed or deleted.

#include <memory>
#include <string>
#include <vector>

#include "archive/listing.h"

namespace tavik {

class PosixSharedArchiveFile : public SharedArchiveFile {
 public:
  // Takes over an open descriptor holding a shared lock on path.
  PosixSharedArchiveFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixSharedArchiveFile() override;
  PosixSharedArchiveFile(const PosixSharedArchiveFile&) = delete;
  PosixSharedArchiveFile& operator=(const PosixSharedArchiveFile&) = delete;

  bool Size(std::uint64_t& size) override;
  bool ReadStart(std::uint8_t* out, std::size_t n) override;
  bool Remove() override;
  int RemoveError() const override { return removeError_; }

 private:
  int fd_;
  std::string path_;
  int removeError_ = 0;
};

class PosixArchiveDirectory : public ArchiveDirectory {
 public:
  explicit PosixArchiveDirectory(std::string directory = ".");

  std::vector<std::string> EntryNames() override;
  std::unique_ptr<SharedArchiveFile> OpenShared(const std::string& name) override;
  bool Remove(const std::string& name) override;

 private:
  std::string PathOf(const std::string& name) const { return directory_ + "/" + name; }

  std::string directory_;
};

}  // namespace tavik
