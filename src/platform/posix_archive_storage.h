#pragma once
// Archive files on a POSIX file system. A file is held with an exclusive
// flock; flock locks belong to the open file description, so a second open of
// the same file fails to lock it even inside this process. The archive
// browser opens files shared (TryOpenShared) and skips those it cannot lock,
// so it never lists the game in progress.
//
// Anybody who may write the directory may put a symbolic link there under an
// archive file's name. No archive file is opened through one (O_NOFOLLOW),
// and only regular files are opened at all, so nothing outside the directory
// is listed, restored, appended to or deleted.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/ports.h"

namespace tavik {

class PosixArchiveFile : public ArchiveFile {
 public:
  // Takes over an open, locked descriptor of the file at path and closes it
  // when destroyed.
  PosixArchiveFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixArchiveFile() override;
  PosixArchiveFile(const PosixArchiveFile&) = delete;
  PosixArchiveFile& operator=(const PosixArchiveFile&) = delete;

  // Writes all bytes at the end, through partial and interrupted writes; on
  // failure cuts the file back to its size before the call.
  bool Append(const std::uint8_t* data, std::size_t n, std::string& error) override;
  bool ReadAll(std::vector<std::uint8_t>& out, std::string& error) override;
  // Writes all bytes in place, through partial and interrupted writes; bytes
  // that would reach past the end are refused before anything is written.
  bool WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t n, std::string& error) override;
  // Never makes the file longer; the next Append goes to the new end.
  bool Truncate(std::uint64_t size, std::string& error) override;
  bool RemoveIfHeaderOnly() override;
  bool Remove() override;

 private:
  int fd_;
  std::string path_;
};

class PosixArchiveStorage : public ArchiveStorage {
 public:
  explicit PosixArchiveStorage(std::string directory = ".");

  std::unique_ptr<ArchiveFile> CreateExclusive(const std::string& name, bool& nameTaken,
                                               std::string& error) override;
  std::unique_ptr<ArchiveFile> OpenExclusive(const std::string& name, std::string& error) override;
  std::string FullPath(const std::string& name) const override;

  // The path by which this storage opens a file name.
  std::string PathOf(const std::string& name) const;

 private:
  std::string directory_;
};

// True when path still names the file open on fd, itself and not through a
// symbolic link. Between creating a file and locking it, another copy of the
// program listing the directory may have taken the new, empty file for a
// leftover and deleted it; such a file is given up and its name counts as
// taken.
bool PathStillNamesFile(int fd, const std::string& path);

// Opens path for reading with a shared lock, as the archive browser does; fd
// is set on success. False, with nothing left open, when path is no regular
// file (a symbolic link, a directory, a FIFO: looked at with lstat and never
// opened), cannot be opened, or someone holds it exclusively.
bool TryOpenShared(const std::string& path, int& fd);

// Reads the whole file at path as tavik-archive does: opened for reading and
// held shared, so the file of a game in progress (held exclusively) is
// refused rather than read half-written; never through a symbolic link, and
// nothing but a regular file. False with the reason (system encoding), and
// bytes then empty.
bool ReadArchiveShared(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason);
// The same, the system's reasons made of their error numbers by reasonOf.
bool ReadArchiveShared(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason,
                       std::string (*reasonOf)(int error));

// The reason given for an archive name that is a symbolic link.
inline constexpr const char* kSymbolicLinkReason = "to jest dowiązanie symboliczne";

}  // namespace tavik
