/*
 * Loads an archive file that its opener already holds into memory, in a fixed order: measure,
 * refuse by size, then allocate and read. The two holders differ in failure: the descriptor
 * reports the system's reason and may come up short, while the shared file gives its one stored
 * reason and reads all or nothing. ReadWholeArchive works on either.
 */
#include "platform/archive_read.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "archive/header.h"

namespace tavik {

std::string SystemErrorText(int error) { return std::strerror(error); }

bool HeldDescriptor::Measure(std::uint64_t& size, std::string& error) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    error = reasonOf_(errno);
    return false;
  }
  // A negative size would become a huge unsigned number, so it counts as 0.
  size = st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool HeldDescriptor::ReadStart(std::uint8_t* out, std::size_t n, std::size_t& got, std::string& error) {
  got = 0;
  while (got < n) {
    // A short read resumes where it stopped: with n 100 and 60 bytes read, the next call asks for
    // 40 at offset 60.
    const ssize_t read = ::pread(fd_, out + got, n - got, static_cast<off_t>(got));
    if (read > 0) {
      got += static_cast<std::size_t>(read);
      continue;
    }
    if (read == 0) return true;  // the end of the file
    if (errno == EINTR) continue;
    error = reasonOf_(errno);
    return false;
  }
  return true;
}

bool HeldSharedFile::Measure(std::uint64_t& size, std::string& error) {
  if (file_.Size(size)) return true;
  error = reason_;
  return false;
}

bool HeldSharedFile::ReadStart(std::uint8_t* out, std::size_t n, std::size_t& got, std::string& error) {
  got = 0;
  if (n > 0 && !file_.ReadStart(out, n)) {
    error = reason_;
    return false;
  }
  got = n;
  return true;
}

bool FitsAnArchive(std::uint64_t size, std::string& error) {
  if (size <= kLargestArchiveBytes) return true;
  error = kTooLargeReason;
  return false;
}

bool ReadWholeArchive(HeldArchiveFile& file, std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  std::uint64_t size = 0;
  if (!file.Measure(size, error) || !FitsAnArchive(size, error)) return false;
  out.resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  if (!file.ReadStart(out.data(), out.size(), got, error)) {
    out.clear();
    return false;
  }
  // Drops the zero-filled tail if the file shrank after it was measured.
  out.resize(got);
  return true;
}

}  // namespace tavik
