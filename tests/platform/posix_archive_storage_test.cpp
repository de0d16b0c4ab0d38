#include "platform/posix_archive_storage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "archive/header.h"
#include "archive/recorder.h"
#include "fake_archive_ports.h"
#include "platform/temp_dir.h"
#include "platform/unprivileged.h"

namespace tavik {
namespace {

using test::FakeClock;
using test::FakeNotices;
using test::FakeRandom;
using test::TempDir;

// A file that cannot be opened gives an empty vector, just as an empty file does; use Exists where
// the difference matters.
std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// stat follows symbolic links, so a dangling link counts as absent. A test that asks about the
// name itself needs lstat.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

struct StorageFixture : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(dir.Ok()); }
  // Must stay declared before storage, whose initializer calls dir.Path().
  TempDir dir;
  PosixArchiveStorage storage{dir.Path()};
};

// The recorder over real files, with the other ports faked.
struct RecorderOnDisk : StorageFixture {
  FakeClock clock;
  FakeRandom random;
  FakeNotices notices;
  Recorder recorder{storage, clock, random, notices, [] { return HeaderFields{Colour::White, 13, "127.0.0.1"}; }};
};

TEST_F(StorageFixture, CreatesANewFileWithPlainPermissions) {
  // The umask can only be read by setting it, so it is changed and put back at once. The expected
  // mode follows from it: 0644 under a mask of 022, 0600 under 077.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  // Starts as the opposite of the expected answer, so the call has to write it.
  bool taken = true;
  std::string error;
  std::unique_ptr<ArchiveFile> file = storage.CreateExclusive("1234567.tvk", taken, error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_FALSE(taken);
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("1234567.tvk").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0644 & ~mask);
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(StorageFixture, ExistingNameIsReportedTakenAndLeftAlone) {
  WriteFile(dir.File("1000001.tvk"), "old game");
  bool taken = false;
  std::string error;
  // A taken name is told apart from a failure: no file, taken set and no error text. The recorder
  // relies on this to go on to another name.
  EXPECT_EQ(storage.CreateExclusive("1000001.tvk", taken, error), nullptr);
  EXPECT_TRUE(taken);
  EXPECT_EQ(error, "");
  const std::vector<std::uint8_t> bytes = FileBytes(dir.File("1000001.tvk"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old game");
}

TEST_F(StorageFixture, AppendAddsAtTheEndAndReadAllReadsFromTheStart) {
  bool taken = false;
  std::string error;
  std::unique_ptr<ArchiveFile> file = storage.CreateExclusive("1000002.tvk", taken, error);
  ASSERT_NE(file, nullptr) << error;
  const std::uint8_t a[] = {1, 2, 3};
  const std::uint8_t b[] = {4, 5};
  ASSERT_TRUE(file->Append(a, sizeof a, error)) << error;
  ASSERT_TRUE(file->Append(b, sizeof b, error)) << error;
  std::vector<std::uint8_t> all;
  ASSERT_TRUE(file->ReadAll(all, error)) << error;
  EXPECT_EQ(all, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  ASSERT_TRUE(file->ReadAll(all, error)) << error;  // reading does not move where appends go
  ASSERT_TRUE(file->Append(a, 1, error)) << error;
  // Read through a second stream while file is still open, so the bytes have reached the file
  // without a close.
  EXPECT_EQ(FileBytes(dir.File("1000002.tvk")), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 1}));
}

TEST_F(StorageFixture, ReadAllReadsFilesLargerThanOneBuffer) {
  std::string content(10000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  WriteFile(dir.File("1000003.tvk"), content);
  std::string error;
  std::unique_ptr<ArchiveFile> file = storage.OpenExclusive("1000003.tvk", error);
  ASSERT_NE(file, nullptr) << error;
  std::vector<std::uint8_t> all;
  ASSERT_TRUE(file->ReadAll(all, error)) << error;
  EXPECT_EQ(std::string(all.begin(), all.end()), content);
}

TEST_F(StorageFixture, ReadAllRefusesAFileNoGameCouldFill) {
  WriteFile(dir.File("1000004.tvk"), "");
  ASSERT_EQ(::truncate(dir.File("1000004.tvk").c_str(), static_cast<off_t>(kLargestArchiveBytes + 1)), 0);
  std::string error;
  std::unique_ptr<ArchiveFile> file = storage.OpenExclusive("1000004.tvk", error);
  // Opening does not judge the size; the refusal comes only from ReadAll. ReadArchiveShared, by
  // contrast, refuses such a file in its single call.
  ASSERT_NE(file, nullptr) << error;
  std::vector<std::uint8_t> all;
  EXPECT_FALSE(file->ReadAll(all, error));
  EXPECT_EQ(error, "plik jest zbyt duży, by był zapisem gry");
  EXPECT_TRUE(all.empty());
}

TEST_F(StorageFixture, OpenExclusiveRefusesWhatItCannotHold) {
  ASSERT_EQ(::mkdir(dir.File("folder.tvk").c_str(), 0755), 0);
  // A saved game outside the directory, and links to it and to other things.
  TempDir outside;
  ASSERT_TRUE(outside.Ok());
  WriteFile(outside.File("game.tvk"), std::string(232, '\0'));
  ASSERT_EQ(::symlink(outside.File("game.tvk").c_str(), dir.File("link.tvk").c_str()), 0);
  ASSERT_EQ(::symlink(outside.Path().c_str(), dir.File("dirlink.tvk").c_str()), 0);
  ASSERT_EQ(::symlink(outside.File("none.tvk").c_str(), dir.File("dangling.tvk").c_str()), 0);
  // A relative target is resolved from the link's own directory, so this link leads to itself.
  ASSERT_EQ(::symlink("loop.tvk", dir.File("loop.tvk").c_str()), 0);
  // Opening a FIFO can wait for its other end, which nobody opens here; an open that waited would
  // hang the test.
  ASSERT_EQ(::mkfifo(dir.File("fifo.tvk").c_str(), 0644), 0);
  // A name with a directory part and an empty name are both refused as EINVAL. A link is refused
  // for being a link, wherever it leads, so the good game behind link.tvk gives the same reason as
  // the dangling one.
  const struct {
    std::string name;
    std::string reason;
  } cases[] = {
      {"missing.tvk", std::strerror(ENOENT)},
      {"folder.tvk", std::strerror(EISDIR)},
      {"../escape.tvk", std::strerror(EINVAL)},
      {"", std::strerror(EINVAL)},
      {"link.tvk", kSymbolicLinkReason},
      {"dirlink.tvk", kSymbolicLinkReason},
      {"dangling.tvk", kSymbolicLinkReason},
      {"loop.tvk", kSymbolicLinkReason},
      {"fifo.tvk", "to nie jest zwykły plik"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(storage.OpenExclusive(c.name, error), nullptr) << c.name;
    EXPECT_EQ(error, c.reason) << c.name;
  }
  EXPECT_EQ(FileBytes(outside.File("game.tvk")).size(), 232u);
}

TEST_F(StorageFixture, FullPathIsAbsolute) {
  EXPECT_EQ(storage.FullPath("1000000.tvk"), dir.File("1000000.tvk"));
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // Without a directory the storage works in the current one. When that is "/", adding
  // "/1000000.tvk" would double the slash, so the expected path starts from an empty string
  // instead.
  EXPECT_EQ(PosixArchiveStorage().FullPath("1000000.tvk"),
            (std::string(cwd) == "/" ? "" : std::string(cwd)) + "/1000000.tvk");
}

TEST_F(RecorderOnDisk, FileOfTheGameInProgressCannotBeOpenedAgain) {
  random.draws = {5};
  recorder.StartArchive();
  ASSERT_TRUE(recorder.HasCurrentArchive()) << (notices.errors.empty() ? "" : notices.errors[0]);
  const std::string name = recorder.CurrentArchiveName();
  ASSERT_EQ(name, "1000005.tvk");
  recorder.RecordSnapshot(PositionSnapshot{3});  // a file with a position stays when it is let go

  std::string error;
  EXPECT_EQ(storage.OpenExclusive(name, error), nullptr);
  EXPECT_EQ(error, "plik jest używany przez inny program");
  int fd = -1;
  EXPECT_FALSE(TryOpenShared(dir.File(name), fd));  // the browser skips it

  recorder.CloseArchive();
  ASSERT_TRUE(TryOpenShared(dir.File(name), fd));
  EXPECT_EQ(storage.OpenExclusive(name, error), nullptr);  // the browser holds it now
  ::close(fd);
  std::unique_ptr<ArchiveFile> reopened = storage.OpenExclusive(name, error);
  ASSERT_NE(reopened, nullptr) << error;

  // Restored: appended to after the end, the header as it was.
  recorder.AdoptArchive(std::move(reopened), name, 1);
  recorder.RecordSnapshot(PositionSnapshot{7});
  const std::vector<std::uint8_t> bytes = FileBytes(dir.File(name));
  ASSERT_EQ(bytes.size(), 232u);
  const std::optional<ArchiveHeader> h = DecodeHeader(bytes.data(), bytes.size());
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(*h, (ArchiveHeader{46374.5, "127.0.0.1", 1, 13}));
  EXPECT_EQ(bytes[32], 3);
  EXPECT_EQ(bytes[132], 7);
}

// The file of a game that ends without a position is deleted, on disk, when
// the next game starts or the link ends; nothing else is.
TEST_F(RecorderOnDisk, AFileWithoutAPositionIsDeletedWhenTheNextStartsOrTheLinkEnds) {
  random.draws = {1, 2, 3, 4};
  recorder.StartArchive();
  recorder.StartArchive();
  EXPECT_FALSE(Exists(dir.File("1000001.tvk")));
  // An all-zero position is still a record. Having one is what keeps the file, not what is in it.
  recorder.RecordSnapshot(PositionSnapshot{});
  recorder.StartArchive();
  EXPECT_TRUE(Exists(dir.File("1000002.tvk")));
  EXPECT_EQ(FileBytes(dir.File("1000002.tvk")).size(), 132u);
  recorder.CloseArchive();
  // The third game got no position, so closing the recorder deletes its file just as starting
  // another game would.
  EXPECT_FALSE(Exists(dir.File("1000003.tvk")));
  EXPECT_TRUE(notices.errors.empty());
}

// RemoveIfHeaderOnly deletes only a file of a header at most, Remove (a
// transfer's file that is not kept) whatever it holds; neither deletes
// anything but the file itself under its own name.
TEST_F(StorageFixture, RemovalDeletesOnlyTheFileUnderItsOwnName) {
  TempDir outside;
  ASSERT_TRUE(outside.Ok());
  const HeaderBytes header = EncodeHeader({});
  struct Case {
    const char* what;
    bool header;          // written, or the file left empty
    std::size_t records;  // written after the header
    // What happens to the name between the creation and the deletion:
    // 0 nothing, 1 a symbolic link to the file takes its place, 2 another
    // file takes it.
    int replaced;
    bool removed;
    bool whole = false;  // Remove instead of RemoveIfHeaderOnly
  };
  const std::vector<Case> cases = {
      {"only the header", true, 0, 0, true},
      {"a position", true, 1, 0, false},
      {"nothing at all", false, 0, 0, true},
      {"a link to the file in its place", true, 0, 1, false},
      {"another file in its place", true, 0, 2, false},
      {"whole: positions", true, 3, 0, true, true},
      {"whole: only the header", true, 0, 0, true, true},
      {"whole: a link to the file in its place", true, 3, 1, false, true},
      {"whole: another file in its place", true, 3, 2, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "1000030.tvk";
    const std::string path = dir.File(name);
    ::unlink(path.c_str());
    bool taken = false;
    std::string error;
    std::unique_ptr<ArchiveFile> file = storage.CreateExclusive(name, taken, error);
    ASSERT_NE(file, nullptr) << error;
    if (c.header) {
      ASSERT_TRUE(file->Append(header.data(), header.size(), error));
    }
    for (std::size_t i = 0; i < c.records; ++i) {
      const PositionSnapshot s{};
      ASSERT_TRUE(file->Append(s.data(), s.size(), error));
    }
    const std::string moved = outside.File("moved.tvk");
    if (c.replaced == 1) {
      ASSERT_EQ(::rename(path.c_str(), moved.c_str()), 0);
      ASSERT_EQ(::symlink(moved.c_str(), path.c_str()), 0);
    } else if (c.replaced == 2) {
      ASSERT_EQ(::unlink(path.c_str()), 0);
      WriteFile(path, "");
    }
    EXPECT_EQ(c.whole ? file->Remove() : file->RemoveIfHeaderOnly(), c.removed);
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st) == 0, !c.removed);
    if (c.replaced == 1) {
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      EXPECT_EQ(FileBytes(moved).size(), kHeaderBytes + c.records * kSnapshotBytes);  // the file it leads to is untouched
    }
    file.reset();
    ::unlink(moved.c_str());
  }
}

// In-place writes and cuts on a real file: what lies inside the file is
// overwritten, a cut keeps the start, and appends go to the end the cut left.
// What would reach past the end is refused and the file left as it was.
TEST_F(StorageFixture, WriteAtAndTruncateWorkInsideTheFile) {
  const std::vector<std::uint8_t> start = {1, 2, 3, 4, 5, 6};
  struct Case {
    const char* what;
    char op;  // 'w' WriteAt(offset, {0xA1, 0xA2}), 't' Truncate(offset)
    std::uint64_t offset;
    bool ok;
    std::vector<std::uint8_t> after;  // then one byte 9 is appended
  };
  const std::vector<Case> cases = {
      {"overwrite the start", 'w', 0, true, {0xA1, 0xA2, 3, 4, 5, 6, 9}},
      {"overwrite the middle", 'w', 2, true, {1, 2, 0xA1, 0xA2, 5, 6, 9}},
      {"overwrite the end", 'w', 4, true, {1, 2, 3, 4, 0xA1, 0xA2, 9}},
      {"one byte past the end", 'w', 5, false, {1, 2, 3, 4, 5, 6, 9}},
      {"far past the end", 'w', 1'000'000, false, {1, 2, 3, 4, 5, 6, 9}},
      {"cut to four", 't', 4, true, {1, 2, 3, 4, 9}},
      {"cut to nothing", 't', 0, true, {9}},
      {"cut to the whole", 't', 6, true, {1, 2, 3, 4, 5, 6, 9}},
      {"a cut that would grow", 't', 7, false, {1, 2, 3, 4, 5, 6, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "1000040.tvk";
    ::unlink(dir.File(name).c_str());
    bool taken = false;
    std::string error;
    std::unique_ptr<ArchiveFile> file = storage.CreateExclusive(name, taken, error);
    ASSERT_NE(file, nullptr) << error;
    ASSERT_TRUE(file->Append(start.data(), start.size(), error)) << error;
    const std::uint8_t patch[] = {0xA1, 0xA2};
    error.clear();
    const bool ok = c.op == 'w' ? file->WriteAt(c.offset, patch, sizeof patch, error) : file->Truncate(c.offset, error);
    EXPECT_EQ(ok, c.ok) << error;
    EXPECT_EQ(error, c.ok ? "" : std::strerror(EINVAL));
    const std::uint8_t nine = 9;
    ASSERT_TRUE(file->Append(&nine, 1, error)) << error;
    EXPECT_EQ(FileBytes(dir.File(name)), c.after);
    std::vector<std::uint8_t> all;
    ASSERT_TRUE(file->ReadAll(all, error)) << error;
    EXPECT_EQ(all, c.after);
  }
}

// A descriptor the system refuses to write through: both fail with the
// system's reason and the file keeps its bytes.
TEST_F(StorageFixture, WriteAtAndTruncateReportTheSystemsReason) {
  const std::string path = dir.File("1000041.tvk");
  WriteFile(path, "abcdef");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  PosixArchiveFile file(fd, path);
  const std::uint8_t patch[] = {'X'};
  std::string error;
  EXPECT_FALSE(file.WriteAt(1, patch, sizeof patch, error));
  EXPECT_EQ(error, std::strerror(EBADF));
  error.clear();
  EXPECT_FALSE(file.Truncate(2, error));
  EXPECT_FALSE(error.empty());
  const std::vector<std::uint8_t> bytes = FileBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abcdef");
}

// The recorder on a real file: a resignation changes bytes 26 and 27 and
// nothing else, and a history taken back cuts the file so that the next
// position follows the kept ones.
TEST_F(RecorderOnDisk, ResignationAndCutBackOnDisk) {
  random.draws = {42};
  recorder.StartArchive();
  const std::string path = dir.File(recorder.CurrentArchiveName());
  for (std::uint8_t v = 1; v <= 3; ++v) recorder.RecordSnapshot(PositionSnapshot{v});
  std::vector<std::uint8_t> want = FileBytes(path);
  ASSERT_EQ(want.size(), 332u);
  recorder.CutBack(1);
  want.resize(132);
  EXPECT_EQ(FileBytes(path), want);
  recorder.RecordSnapshot(PositionSnapshot{8});
  recorder.RecordResignation(Colour::Black);
  want.resize(232);
  want[132] = 8;
  want[26] = 'R';
  want[27] = 'W';
  EXPECT_EQ(FileBytes(path), want);
  EXPECT_TRUE(notices.errors.empty());
}

TEST_F(RecorderOnDisk, GameIsOnDiskAfterEveryRecord) {
  random.draws = {6};
  recorder.StartArchive();
  const std::string path = dir.File(recorder.CurrentArchiveName());
  // The recorder still has the file open at each of these checks, so every record has to be in the
  // file as soon as RecordSnapshot returns.
  EXPECT_EQ(FileBytes(path).size(), 32u);
  recorder.RecordSnapshot(PositionSnapshot{});
  EXPECT_EQ(FileBytes(path).size(), 132u);
  recorder.RecordSnapshot(PositionSnapshot{});
  const std::vector<std::uint8_t> bytes = FileBytes(path);
  ASSERT_EQ(bytes.size(), 232u);
  EXPECT_TRUE(std::all_of(bytes.begin() + 32, bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(RecorderOnDisk, TakenNameOnDiskIsNotOverwritten) {
  WriteFile(dir.File("1000008.tvk"), "keep");
  // The first draw gives the name that is taken, the second gives 1000009.tvk.
  random.draws = {8, 9};
  recorder.StartArchive();
  EXPECT_EQ(recorder.CurrentArchiveName(), "1000009.tvk");
  const std::vector<std::uint8_t> kept = FileBytes(dir.File("1000008.tvk"));
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep");
}

// Starts a file in directory, where creating one fails with reason.
void ExpectCreationError(const std::string& directory, int reason) {
  // Builds its own storage and recorder because the fixture's are tied to a directory where
  // creating works.
  PosixArchiveStorage storage(directory);
  FakeClock clock;
  FakeRandom random;
  FakeNotices notices;
  random.draws = {3};
  Recorder recorder(storage, clock, random, notices, [] { return HeaderFields{}; });
  recorder.StartArchive();
  EXPECT_FALSE(recorder.HasCurrentArchive());
  // Fatal, because the lines below index the first error.
  ASSERT_EQ(notices.errors.size(), 1u);
  EXPECT_NE(notices.errors[0].find(directory + "/1000003.tvk"), std::string::npos) << notices.errors[0];
  EXPECT_NE(notices.errors[0].find(std::strerror(reason)), std::string::npos) << notices.errors[0];
  EXPECT_EQ(random.reseeds, 1);  // not a taken name: no second draw
  // After the failed start there is no file to record into; the snapshot must be dropped rather
  // than bring the file into being.
  recorder.RecordSnapshot(PositionSnapshot{});
  EXPECT_FALSE(Exists(directory + "/1000003.tvk"));
}

TEST_F(StorageFixture, CreationInAMissingDirectoryNamesThePathAndTheReason) {
  ExpectCreationError(dir.File("missing"), ENOENT);
}

TEST_F(StorageFixture, CreationInAReadOnlyDirectoryNamesThePathAndTheReason) {
  if (test::RunAsNobodyWhenRoot()) return;  // root writes into a read-only directory
  // Mode 0555 lets the directory be entered and listed but not written, so creating a file in it
  // gives EACCES.
  ASSERT_EQ(::mkdir(dir.File("readonly").c_str(), 0555), 0);
  ExpectCreationError(dir.File("readonly"), EACCES);
}

TEST_F(StorageFixture, PathStillNamesFileNoticesAFileDeletedOrReplaced) {
  const std::string path = dir.File("1000004.tvk");
  bool taken = false;
  std::string error;
  std::unique_ptr<ArchiveFile> held = storage.CreateExclusive("1000004.tvk", taken, error);
  ASSERT_NE(held, nullptr) << error;

  // A descriptor of its own, opened without the storage, so the check rests on the file alone and
  // not on who holds it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(PathStillNamesFile(fd, path));
  ASSERT_EQ(::unlink(path.c_str()), 0);  // another copy's browser deleting it as empty
  EXPECT_FALSE(PathStillNamesFile(fd, path));
  // The unlinked file still exists while fd and held are open, so its inode number cannot be given
  // to the new file. The two are sure to differ although the path is the same.
  WriteFile(path, "");  // and a new file under the same name
  EXPECT_FALSE(PathStillNamesFile(fd, path));
  ::close(fd);

  // A symbolic link to the very file does not name it.
  const int target = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(target, 0);
  ASSERT_EQ(::symlink(path.c_str(), dir.File("link.tvk").c_str()), 0);
  EXPECT_TRUE(PathStillNamesFile(target, path));
  EXPECT_FALSE(PathStillNamesFile(target, dir.File("link.tvk")));
  ::close(target);
}

TEST_F(StorageFixture, TryOpenSharedAllowsSeveralReaders) {
  const std::string path = dir.File("1000011.tvk");
  WriteFile(path, "x");
  int first = -1, second = -1;
  ASSERT_TRUE(TryOpenShared(path, first));
  // The first descriptor is still open here, so the two shared holds overlap.
  EXPECT_TRUE(TryOpenShared(path, second));
  ::close(first);
  ::close(second);
  EXPECT_FALSE(TryOpenShared(dir.File("missing.tvk"), first));
  // Only a regular file under its own name.
  ASSERT_EQ(::symlink(path.c_str(), dir.File("link.tvk").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.File("fifo.tvk").c_str(), 0644), 0);
  for (const char* name : {"link.tvk", "fifo.tvk"}) EXPECT_FALSE(TryOpenShared(dir.File(name), first)) << name;
}

// Appends a header and records with the file size limited to limit bytes;
// exits with a code saying which appends succeeded (bit i for append i).
[[noreturn]] void AppendUnderSizeLimit(const std::string& directory, rlim_t limit, int records) {
  ::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the process,
  // and one that crosses it is cut short, as on a disk that fills up. The hard limit is lowered
  // too and an ordinary process cannot raise it again, so this belongs in a child.
  rlimit rl{limit, limit};
  // The codes 253 to 255 stay clear of the success bits, which reach at most 15 with three
  // records. _exit skips the exit handlers and the buffered output inherited from the parent.
  if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(255);
  PosixArchiveStorage storage(directory);
  bool taken = false;
  std::string error;
  std::unique_ptr<ArchiveFile> file = storage.CreateExclusive("1000020.tvk", taken, error);
  if (!file) ::_exit(254);
  int ok = 0;
  const HeaderBytes header = EncodeHeader({});
  if (file->Append(header.data(), header.size(), error)) ok |= 1;
  for (int i = 0; i < records; ++i) {
    PositionSnapshot s;
    // Each record is filled with its own number, counted from 1, so the parent can tell which
    // record a byte came from.
    s.fill(static_cast<std::uint8_t>(i + 1));
    // Bit 0 belongs to the header, so record i sets bit i + 1. A failed append must also give a
    // reason, or the child ends with 253.
    if (file->Append(s.data(), s.size(), error)) ok |= 2 << i;
    else if (error.empty()) ::_exit(253);
  }
  ::_exit(ok);
}

TEST_F(StorageFixture, FullDiskLeavesOnlyWholeRecords) {
  // With 182 bytes, the header and first record take 132 and the second gets only 50 of its 100,
  // so the file goes back to 132. The third record meets the same limit, which leaves 0b011.
  const struct {
    rlim_t limit;
    int okBits;
    std::size_t size;
  } cases[] = {
      {182, 0b011, 132},  // the second record stops halfway and is taken back
      {232, 0b111, 232},  // exactly two records fit
      {20, 0b000, 0},     // not even the header
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    ::unlink(dir.File("1000020.tvk").c_str());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never returns from this call, so it does not run the rest of the test a second
    // time.
    if (child == 0) AppendUnderSizeLimit(dir.Path(), c.limit, 3);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // False if a signal ended the child, in which case the exit status below would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.okBits);
    const std::vector<std::uint8_t> bytes = FileBytes(dir.File("1000020.tvk"));
    ASSERT_EQ(bytes.size(), c.size);
    // Starts after the header. Bytes 32 to 131 give 1 and bytes 132 to 231 give 2, so a leftover
    // piece of a failed record would show.
    for (std::size_t i = 32; i < bytes.size(); ++i)
      ASSERT_EQ(bytes[i], 1 + (i - 32) / 100) << "byte " << i;
  }
}

}  // namespace
}  // namespace tavik
