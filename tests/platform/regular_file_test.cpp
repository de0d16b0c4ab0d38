// What stands at a path, looked at without opening it: only a regular file
// (or a link to one) is a file, and a FIFO is never opened to find out.

#include "platform/regular_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fifo_watch.h"
#include "temp_dir.h"

namespace tavik {
namespace {

TEST(KindOfPath, TellsRegularFilesFromEverythingElse) {
  test::TempDir dir;
  std::ofstream(dir.File("file")) << "x";
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0700), 0);
  // Link targets are bare names, which resolve from the directory holding the link, so they work
  // wherever the temporary directory lands.
  ASSERT_EQ(::symlink("file", dir.File("to_file").c_str()), 0);
  ASSERT_EQ(::symlink("fifo", dir.File("to_fifo").c_str()), 0);
  ASSERT_EQ(::symlink("folder", dir.File("to_folder").c_str()), 0);
  ASSERT_EQ(::symlink("to_file", dir.File("to_link_to_file").c_str()), 0);
  // Following this link fails with ENOENT, just as a missing path does, yet the table expects
  // Other: the name itself is taken. Missing is kept for paths where nothing stands.
  ASSERT_EQ(::symlink("missing", dir.File("dangling").c_str()), 0);
  // A link to itself never resolves (ELOOP); it too must come out as Other.
  ASSERT_EQ(::symlink("loop", dir.File("loop").c_str()), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir.File("socket");
  // Strictly less, because the copy below takes size() + 1 bytes: the terminating null must fit in
  // sun_path as well.
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  // bind() is what creates the socket's entry in the directory; nothing needs to listen or connect
  // for the path to be looked at.
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

  struct Case {
    std::string path;
    PathKind kind;
  };
  const std::vector<Case> cases = {
      {dir.File("file"), PathKind::Regular},
      {dir.File("to_file"), PathKind::Regular},
      {dir.File("to_link_to_file"), PathKind::Regular},
      {dir.File("missing"), PathKind::Missing},
      {dir.File("folder"), PathKind::Directory},
      {dir.File("to_folder"), PathKind::Directory},
      {dir.File("fifo"), PathKind::Other},
      {dir.File("to_fifo"), PathKind::Other},
      {dir.File("dangling"), PathKind::Other},
      {dir.File("loop"), PathKind::Other},
      {socketPath, PathKind::Other},
      {"/dev/null", PathKind::Other},
      // Below a regular file: nothing can be made there.
      {dir.File("file/below"), PathKind::Other},
      {dir.File("missing/below"), PathKind::Missing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KindOfPath(c.path), c.kind) << c.path;
  }
  ::close(sock);
}

TEST(ReadRegularFile, ReadsOnlyARegularFileWithinTheLimit) {
  test::TempDir dir;
  // Eight bytes, so the rows with limits 8 and 7 pin the boundary: a file exactly as long as the
  // limit is read, and one byte more is refused whole, not cut short.
  std::ofstream(dir.File("file")) << "qm bytes";
  std::ofstream(dir.File("empty"));
  ASSERT_EQ(::symlink("file", dir.File("to_file").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0700), 0);
  const test::FifoWatch fifo(dir.File("fifo"));
  ASSERT_TRUE(fifo.Made());
  ASSERT_EQ(::symlink("fifo", dir.File("to_fifo").c_str()), 0);

  struct Case {
    std::string path;
    std::size_t limit;
    // Tells an empty file (true, no bytes) from a refusal (false, no bytes).
    bool read;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {dir.File("file"), 100, true, "qm bytes"},
      {dir.File("file"), 8, true, "qm bytes"},
      {dir.File("file"), 7, false, ""},
      {dir.File("empty"), 100, true, ""},
      {dir.File("to_file"), 100, true, "qm bytes"},
      {dir.File("missing"), 100, false, ""},
      {dir.File("folder"), 100, false, ""},
      {dir.File("fifo"), 100, false, ""},
      {dir.File("to_fifo"), 100, false, ""},
      {"/dev/zero", 100, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " limit " + std::to_string(c.limit));
    // Starts with old content, so the comparison below shows that a successful read replaces it,
    // not appends to it, and that a refusal leaves the vector empty.
    std::vector<char> out = {'o', 'l', 'd'};
    EXPECT_EQ(ReadRegularFile(c.path, c.limit, out), c.read);
    EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes);
  }
  // Asked after the loop, so it covers both the row naming the FIFO and the one reaching it
  // through a link.
  EXPECT_FALSE(fifo.Opened()) << "the FIFO was opened";
}

}  // namespace
}  // namespace tavik
