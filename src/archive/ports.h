#pragma once
// What the archive needs of the world outside it: files held exclusively, the
// local clock and a random source for file names. Paths and the system's
// reasons in error texts are in the system's encoding (UTF-8); the archive
// turns them into Windows-1250 when it shows them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavik {

// One archive file, open for reading and writing and held exclusively (no
// other opener, in this program or another, can open it while it is held).
// Closed when destroyed.
class ArchiveFile {
 public:
  virtual ~ArchiveFile() = default;
  // Appends n bytes at the end; false with the system's reason on failure,
  // and then nothing of those n bytes stays in the file.
  virtual bool Append(const std::uint8_t* data, std::size_t n, std::string& error) = 0;
  // The whole content from the start.
  virtual bool ReadAll(std::vector<std::uint8_t>& out, std::string& error) = 0;
  // Overwrites n bytes at offset (inside the file as it is); false with the reason.
  virtual bool WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t n, std::string& error) = 0;
  // Cuts the file to its first size bytes; false with the reason.
  virtual bool Truncate(std::uint64_t size, std::string& error) = 0;
  // Deletes the file from its directory while it is still held, when it
  // holds no more than a header and its name still names this very file (a
  // symbolic link or another file put in its place is left alone). False
  // when nothing was deleted.
  virtual bool RemoveIfHeaderOnly() = 0;
  // Deletes the file from its directory while it is still held, whatever it
  // holds, when its name still names this very file: a file that must not
  // be kept (a transfer that did not finish). False when nothing was deleted.
  virtual bool Remove() = 0;
};

// The working directory holding the archive files.
class ArchiveStorage {
 public:
  virtual ~ArchiveStorage() = default;
  // Creates a new file of that name (never truncating one that exists) and
  // holds it exclusively. On failure returns null with nameTaken set when a
  // file of that name exists, otherwise with the system's reason in error.
  virtual std::unique_ptr<ArchiveFile> CreateExclusive(const std::string& name, bool& nameTaken,
                                                       std::string& error) = 0;
  // Opens an existing file and holds it exclusively; null with the reason.
  virtual std::unique_ptr<ArchiveFile> OpenExclusive(const std::string& name, std::string& error) = 0;
  // The full path of a file name in this directory, for error messages.
  virtual std::string FullPath(const std::string& name) const = 0;
};

// Local date and time.
class Clock {
 public:
  virtual ~Clock() = default;
  struct LocalTime {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, millisecond = 0;
    friend bool operator==(const LocalTime&, const LocalTime&) = default;
  };
  virtual LocalTime Now() const = 0;
};

// Random numbers for file names, seeded afresh from a high-resolution counter.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void Reseed() = 0;
  // Uniform from 0 to bound - 1.
  virtual std::uint32_t Below(std::uint32_t bound) = 0;
};

}  // namespace tavik
