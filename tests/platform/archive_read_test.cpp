/*
 * Checks how archive files are read into memory, both from a path on disk and through an already
 * opened shared file. The tests by path build real files, links, folders and locks in temporary
 * directories, while the middle test sets a fake file whose measured size, readability and content
 * can disagree. Each table row carries its expected outcome, and its loop makes the file, reads it
 * and compares bytes or reason. The byte vector starts out non-empty in both tables, so a refusal
 * must also clear it.
 */
#include "platform/archive_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "archive/header.h"
#include "fake_archive_listing.h"
#include "platform/posix_archive_directory.h"
#include "platform/posix_archive_storage.h"
#include "platform/temp_dir.h"
#include "platform/unprivileged.h"

namespace tavik {
namespace {

using test::FakeSharedFile;
using test::TempDir;

// The stream is a temporary, so it is flushed and closed when the statement ends; whatever opens
// the path next sees the full content.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Multiplying by 7 alone would repeat every 256 bytes; adding i / 251 shifts later blocks. Byte 0
// is 0, while byte 256 is 1792 + 1 = 1793, stored as 1, so a read that repeats or skips a block
// gives different content.
std::string Pattern(std::size_t n) {
  std::string content(n, '\0');
  for (std::size_t i = 0; i < n; ++i) content[i] = static_cast<char>(i * 7 + i / 251);
  return content;
}

// A file of that size holding nothing but zero bytes, without writing them.
void Sized(const std::string& path, std::uint64_t size) {
  // The file has to exist first, because truncate creates none; it then extends the empty file to
  // the wanted length.
  WriteFile(path, "");
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

// tavik-archive's read of a path: what it refuses, with which reason, and
// what it reads whole.
TEST(ReadArchiveShared, ReadsRegularFilesWithinTheBoundAndRefusesTheRest) {
  if (test::RunAsNobodyWhenRoot()) return;  // root reads a file without read permission
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  TempDir outside;
  ASSERT_TRUE(outside.Ok());
  // The link's target is an ordinary file of 232 bytes, so its refusal must come from the link
  // itself. The dangling link expects that same reason, not the one for a missing file.
  WriteFile(outside.File("game.tvk"), Pattern(232));
  PosixArchiveStorage storage(dir.Path());
  // Declared outside the table because the rows that lock a file store their handle here, and it
  // must outlive make so that the lock is still held during the read.
  std::unique_ptr<ArchiveFile> held;

  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    bool read;
    std::string reason;     // when refused
    std::uint64_t size;     // when read
    std::string content;    // when read and not only zero bytes
  };
  // Sizes are tried on both sides of kLargestArchiveBytes: exactly that many bytes are read, one
  // more is refused. The FIFO has no writer, so an open that waits for one would hang the test
  // here.
  const std::vector<Case> cases = {
      {"larger than one read.tvk", [](const std::string& p) { WriteFile(p, Pattern(10000)); }, true, "", 10000,
       Pattern(10000)},
      {"empty.tvk", [](const std::string& p) { WriteFile(p, ""); }, true, "", 0, ""},
      {"the largest.tvk", [](const std::string& p) { Sized(p, kLargestArchiveBytes); }, true, "",
       kLargestArchiveBytes, ""},
      {"a byte too large.tvk", [](const std::string& p) { Sized(p, kLargestArchiveBytes + 1); }, false,
       kTooLargeReason, 0, ""},
      {"missing.tvk", [](const std::string&) {}, false, std::strerror(ENOENT), 0, ""},
      {"link.tvk",
       [&](const std::string& p) { ASSERT_EQ(::symlink(outside.File("game.tvk").c_str(), p.c_str()), 0); }, false,
       kSymbolicLinkReason, 0, ""},
      {"dangling.tvk",
       [&](const std::string& p) { ASSERT_EQ(::symlink(outside.File("none.tvk").c_str(), p.c_str()), 0); }, false,
       kSymbolicLinkReason, 0, ""},
      {"folder.tvk", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0755), 0); }, false,
       "to nie jest zwykły plik", 0, ""},
      {"fifo.tvk", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, false,
       "to nie jest zwykły plik", 0, ""},
      {"unreadable.tvk",
       [](const std::string& p) {
         WriteFile(p, Pattern(232));
         // Mode 0200 leaves the owner write permission only, so opening for reading fails with
         // EACCES.
         ASSERT_EQ(::chmod(p.c_str(), 0200), 0);
       },
       false, std::strerror(EACCES), 0, ""},
      {"1000000.tvk",
       [&](const std::string& p) {
         WriteFile(p, Pattern(232));
         std::string error;
         held = storage.OpenExclusive("1000000.tvk", error);
         ASSERT_NE(held, nullptr) << error;
       },
       false, "plik jest używany przez inny program (gra w toku?)", 0, ""},
      // Measured before the lock is tried.
      {"1000001.tvk",
       [&](const std::string& p) {
         Sized(p, kLargestArchiveBytes + 1);
         std::string error;
         held = storage.OpenExclusive("1000001.tvk", error);
         ASSERT_NE(held, nullptr) << error;
       },
       false, kTooLargeReason, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lets go of the previous row's lock before the next file is made; for rows without a lock it
    // does nothing.
    held.reset();
    const std::string path = dir.File(c.name);
    // An ASSERT failing inside make returns only from that lambda; the failure is recorded, but
    // the loop still goes on to the read.
    c.make(path);
    std::vector<std::uint8_t> bytes = {1, 2, 3};  // whatever was there before goes
    std::string reason;
    ASSERT_EQ(ReadArchiveShared(path, bytes, reason), c.read) << reason;
    if (!c.read) {
      EXPECT_EQ(reason, c.reason);
      EXPECT_TRUE(bytes.empty());
      continue;
    }
    ASSERT_EQ(bytes.size(), c.size);
    if (!c.content.empty()) {
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.content);
    } else {
      // With the size already checked, as many zeros as bytes means that all are zero. The empty
      // file passes too, with 0 equal to 0.
      EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<std::ptrdiff_t>(c.size));
    }
  }
  // Nothing read through a link changed what it points to.
  std::ifstream game(outside.File("game.tvk"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(game), std::istreambuf_iterator<char>()), Pattern(232));
}

TEST(ReadWholeArchive, ReadsWhatTheSharedFileMeasuresOrGivesTheReason) {
  struct Case {
    const char* what;
    bool sizeKnown;
    // What the fake reports as its size, independent of content: in the last row it reports 232
    // but holds 200 bytes, and the read must fail rather than return a short archive.
    std::uint64_t size;
    bool readable;
    std::string content;
    bool read;
    std::string reason;
    int reads;  // how often the file was read
  };
  const std::string game = Pattern(232);
  const std::vector<Case> cases = {
      {"a whole game", true, 232, true, game, true, "", 1},
      {"an empty file, not read at all", true, 0, true, "", true, "", 0},
      {"the largest a game fills", true, kLargestArchiveBytes, true, std::string(kLargestArchiveBytes, 'x'), true,
       "", 1},
      {"too large, refused unread", true, kLargestArchiveBytes + 1, true, "", false, kTooLargeReason, 0},
      {"the size unknown", false, 232, true, game, false, "nie można odczytać", 0},
      {"the read fails", true, 232, false, game, false, "nie można odczytać", 1},
      {"shorter than it measured", true, 232, true, game.substr(0, 200), false, "nie można odczytać", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSharedFile file;  // a file of the browser's directory, as the export reads it
    file.sizeKnown = c.sizeKnown;
    file.size = c.size;
    file.readable = c.readable;
    file.content = c.content;
    // The text given here is the reason expected when the size is unknown, the read fails or the
    // content falls short; only the oversized row expects kTooLargeReason instead.
    HeldSharedFile held(file, "nie można odczytać");
    std::vector<std::uint8_t> bytes = {1, 2, 3};
    std::string error;
    EXPECT_EQ(ReadWholeArchive(held, bytes, error), c.read);
    // A count of 0 shows that the outcome was settled from the size alone, as for an empty,
    // oversized or unmeasurable file.
    EXPECT_EQ(file.reads, c.reads);
    if (c.read) {
      EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == c.content);
    } else {
      EXPECT_EQ(error, c.reason);
      EXPECT_TRUE(bytes.empty());
    }
  }
}

// The browser's reads of a file's start go through the same descriptor read.
TEST(PosixSharedArchiveFile, ReadStartGivesTheFirstBytesOrFailsPastTheEnd) {
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string content = Pattern(10000);
  WriteFile(dir.File("1000000.tvk"), content);
  PosixArchiveDirectory directory(dir.Path());
  // The file holds 10000 bytes: asking for 10000 succeeds, 10001 fails. Zero bytes must succeed as
  // well, though data() of an empty vector may be null.
  for (const std::size_t n : {std::size_t{0}, std::size_t{32}, std::size_t{4097}, content.size(), content.size() + 1}) {
    SCOPED_TRACE(n);
    // Opened anew for each length, so no row depends on what an earlier read did to the handle.
    const std::unique_ptr<SharedArchiveFile> file = directory.OpenShared("1000000.tvk");
    ASSERT_NE(file, nullptr);
    std::vector<std::uint8_t> start(n, 0);
    const bool read = file->ReadStart(start.data(), n);
    EXPECT_EQ(read, n <= content.size());
    if (read) {
      EXPECT_EQ(std::string(start.begin(), start.end()), content.substr(0, n));
    }
  }
}

}  // namespace
}  // namespace tavik
