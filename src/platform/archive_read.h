#pragma once
// The one way a whole archive file is read: the game's own file when a game
// is restored from it, the browser's export to SGF, and tavik-archive.
//
// Whoever opens the file holds it as they need and has already refused what
// must not be read: the game's own file is held exclusively; the browser and
// the tool hold theirs shared, so the file of a game in progress (held
// exclusively, here or in another copy) is never read half-written; none of
// them opens a file through a symbolic link or anything but a regular file.
// The read then measures the file and refuses one larger than any game fills,
// so no file makes the program hold more than kLargestArchiveBytes, and only
// then reads it from the start.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "archive/listing.h"

namespace tavik {

// The reason given for a file larger than any game fills.
inline constexpr const char* kTooLargeReason = "plik jest zbyt duży, by był zapisem gry";

// An archive file open and held by its opener, as the read sees it. Each step
// fails with its reason.
class HeldArchiveFile {
 public:
  virtual ~HeldArchiveFile() = default;
  virtual bool Measure(std::uint64_t& size, std::string& error) = 0;
  // Up to n bytes from the start; got falls short of n only where the file
  // ends first.
  virtual bool ReadStart(std::uint8_t* out, std::size_t n, std::size_t& got, std::string& error) = 0;
};

// The system's own text for an error number (strerror).
std::string SystemErrorText(int error);

// A descriptor that stays the caller's: fstat and pread, with the system's
// reasons, each made of its error number by reasonOf.
class HeldDescriptor : public HeldArchiveFile {
 public:
  explicit HeldDescriptor(int fd, std::string (*reasonOf)(int error) = SystemErrorText)
      : fd_(fd), reasonOf_(reasonOf) {}
  bool Measure(std::uint64_t& size, std::string& error) override;
  bool ReadStart(std::uint8_t* out, std::size_t n, std::size_t& got, std::string& error) override;

 private:
  int fd_;
  std::string (*reasonOf_)(int error);
};

// A file the browser's directory opened. A file that cannot be measured or
// read, or holds fewer bytes than it measured, fails with the one reason
// given.
class HeldSharedFile : public HeldArchiveFile {
 public:
  HeldSharedFile(SharedArchiveFile& file, std::string reason) : file_(file), reason_(std::move(reason)) {}
  bool Measure(std::uint64_t& size, std::string& error) override;
  bool ReadStart(std::uint8_t* out, std::size_t n, std::size_t& got, std::string& error) override;

 private:
  SharedArchiveFile& file_;
  std::string reason_;
};

// False, with kTooLargeReason, when a file of this size is larger than any
// game fills.
bool FitsAnArchive(std::uint64_t size, std::string& error);

// The whole file into out. False with the reason, and out then empty.
bool ReadWholeArchive(HeldArchiveFile& file, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace tavik
