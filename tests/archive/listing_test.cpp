// The archive browser's list over real files in a fresh directory, with the
// system's date formats replaced by fixed ones.

#include "archive/listing.h"
#include "fake_archive_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>

#include "archive/header.h"
#include "archive/ole_date.h"
#include "archive/recorder.h"
#include "archive/restore.h"
#include "fake_archive_ports.h"
#include "platform/posix_archive_directory.h"
#include "platform/posix_archive_storage.h"
#include "platform/temp_dir.h"
#include "text/cp1250.h"

namespace tavik {
namespace {

using test::FakeClock;
using test::FakeDates;
using test::FakeNotices;
using test::FakeRandom;
using test::FakeSharedFile;
using test::TempDir;

double Ole(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
  return OleDateFromLocalTime({year, month, day, hour, minute, second, ms});
}

// A header, then zero bytes up to size (all-zero positions are valid ones).
std::vector<std::uint8_t> ArchiveBytes(const ArchiveHeader& header, std::size_t size) {
  // A size below 32 cuts the header itself short, and size 0 gives no bytes at all; the min keeps
  // the copy inside the vector.
  const HeaderBytes h = EncodeHeader(header);
  std::vector<std::uint8_t> bytes(size, 0);
  std::copy_n(h.begin(), std::min(size, h.size()), bytes.begin());
  return bytes;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) {
  // lstat looks at the entry itself and does not follow links, so a link that leads nowhere still
  // counts as existing.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Keeps the order of the list, so the same helper serves the sorting tests.
std::vector<std::string> Names(const std::vector<ArchiveEntry>& entries) {
  std::vector<std::string> names;
  for (const ArchiveEntry& e : entries) names.push_back(e.fileName);
  return names;
}

struct ListingFixture : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(dir.Ok()); }
  void Write(const std::string& name, std::size_t size,
             const ArchiveHeader& header = {Ole(2024, 3, 5, 14, 7, 9), "10.0.0.7", 0, 9}) {
    WriteBytes(dir.File(name), ArchiveBytes(header, size));
  }
  // Listing is not a pure read: it deletes files too short to hold a position. A test that calls
  // it twice sees the second time what the first call left.
  std::vector<ArchiveEntry> List() { return ListArchive(directory, dates); }

  TempDir dir;
  PosixArchiveDirectory directory{dir.Path()};
  FakeDates dates;
};

TEST_F(ListingFixture, AnEmptyDirectoryGivesNoLines) { EXPECT_TRUE(List().empty()); }

TEST_F(ListingFixture, AMissingDirectoryGivesNoLines) {
  PosixArchiveDirectory missing(dir.File("nie-ma"));
  EXPECT_TRUE(ListArchive(missing, dates).empty());
}

TEST_F(ListingFixture, FilesTooShortForAPositionAreDeletedTheRestListed) {
  struct Case {
    std::size_t size;
    bool listed;
  };
  // The limit is 132 bytes: the 32 of the header and 100 for one position. So 131 is deleted and
  // 132 listed. 182 ends halfway through a second position and is listed all the same.
  const std::vector<Case> cases = {
      {0, false}, {20, false}, {32, false}, {131, false}, {132, true}, {182, true}, {232, true},
  };
  for (const Case& c : cases) {
    // The size is part of the name, 1000132.tvk for 132, so each case finds its own file again.
    const std::string name = std::to_string(1000000 + c.size) + ".tvk";
    Write(name, c.size);
  }
  const std::vector<ArchiveEntry> entries = List();
  std::map<std::string, ArchiveEntry> byName;
  for (const ArchiveEntry& e : entries) byName[e.fileName] = e;
  for (const Case& c : cases) {
    const std::string name = std::to_string(1000000 + c.size) + ".tvk";
    EXPECT_EQ(byName.count(name) == 1, c.listed) << c.size;
    EXPECT_EQ(Exists(dir.File(name)), c.listed) << c.size;
    // The second condition matters after a failed check above: byName[name] would otherwise insert
    // an empty entry and compare against that.
    if (!c.listed || byName.count(name) == 0) continue;
    EXPECT_EQ(byName[name].size, c.size);
    // The list lines are in Windows-1250 while this source is UTF-8, so the expected text has to
    // be converted before the search.
    EXPECT_NE(byName[name].line.find(", " + std::to_string(c.size) + Cp1250(" bajtów (")), std::string::npos)
        << byName[name].line;
  }
  // Counted on the list itself, because the map would hide a file listed twice.
  EXPECT_EQ(entries.size(), 3u);
}

TEST_F(ListingFixture, LinesShowDateAddressSizeAndName) {
  // The header's fields stand in the row one by one: built as a nested
  // aggregate ahead of the strings, GCC 12 at -O3 warns that the address may
  // be destroyed uninitialised on the path where a later string throws.
  struct Case {
    const char* what;
    double date;
    const char* address;
    std::uint8_t colour, boardSize;
    std::size_t size;
    std::string name;
    std::string line;  // UTF-8
    std::optional<Colour> resigned = std::nullopt;
  };
  const std::vector<Case> cases = {
      {"ordinary", Ole(2024, 3, 5, 14, 7, 9), "10.0.0.7", 0, 9, 132, "1234567.tvk",
       "2024-03-05 14:07:09, 10.0.0.7, 132 bajtów (1234567.tvk)"},
      {"midnight shows no time", Ole(2023, 12, 31), "192.168.1.2", 1, 19, 1532, "7654321.tvk",
       "2023-12-31, 192.168.1.2, 1532 bajtów (7654321.tvk)"},
      {"milliseconds past midnight", Ole(2023, 12, 31, 0, 0, 0, 400), "a", 1, 19, 232, "2000000.tvk",
       "2023-12-31, a, 232 bajtów (2000000.tvk)"},
      {"one second past midnight", Ole(2023, 12, 31, 0, 0, 1), "a", 1, 19, 232, "2000001.tvk",
       "2023-12-31 00:00:01, a, 232 bajtów (2000001.tvk)"},
      {"no address", Ole(2022, 1, 2, 3, 4, 5), "", 0, 13, 132, "3000000.tvk",
       "2022-01-02 03:04:05, , 132 bajtów (3000000.tvk)"},
      {"fifteen characters", Ole(2022, 1, 2, 3, 4, 5), "192.168.100.200", 0, 13, 132, "3000001.tvk",
       "2022-01-02 03:04:05, 192.168.100.200, 132 bajtów (3000001.tvk)"},
      {"a bracket in the name", Ole(2022, 1, 2, 3, 4, 5), "h", 0, 9, 132, "gra (kopia).tvk",
       "2022-01-02 03:04:05, h, 132 bajtów (gra (kopia).tvk)"},
      {"a Polish name", Ole(2022, 1, 2, 3, 4, 5), "h", 0, 9, 132, "żółw.tvk",
       "2022-01-02 03:04:05, h, 132 bajtów (żółw.tvk)"},
      {"black resigned", Ole(2024, 3, 5, 14, 7, 9), "10.0.0.7", 0, 9, 232, "4000000.tvk",
       "2024-03-05 14:07:09, 10.0.0.7, 232 bajtów, wygrały białe (poddanie) (4000000.tvk)", Colour::Black},
      {"white resigned", Ole(2024, 3, 5, 14, 7, 9), "10.0.0.7", 1, 19, 132, "4000001.tvk",
       "2024-03-05 14:07:09, 10.0.0.7, 132 bajtów, wygrały czarne (poddanie) (4000001.tvk)", Colour::White},
  };
  for (const Case& c : cases) {
    TempDir one;
    ASSERT_TRUE(one.Ok());
    WriteBytes(one.File(c.name), ArchiveBytes({c.date, c.address, c.colour, c.boardSize, c.resigned}, c.size));
    PosixArchiveDirectory d(one.Path());
    const std::vector<ArchiveEntry> entries = ListArchive(d, dates);
    ASSERT_EQ(entries.size(), 1u) << c.what;
    EXPECT_EQ(entries[0].line, Cp1250(c.line)) << c.what;
    EXPECT_EQ(entries[0].fileName, c.name) << c.what;  // kept as the directory has it
    EXPECT_EQ(entries[0].size, c.size) << c.what;
  }
}

TEST_F(ListingFixture, DamagedHeadersListSafely) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double date;
    int lengthByte;
    std::string line;
  };
  // The date is a count of days, so -1e7 lies some 27,000 years back. A date that cannot be shown
  // is replaced by a fixed text; the file is still listed with its address, size and name, and not
  // dropped.
  const std::vector<Case> cases = {
      {"a length byte of 200 reads 15 characters", Ole(2024, 3, 5, 14, 7, 9), 200,
       "2024-03-05 14:07:09, ABCDEFGHIJKLMNO, 132 bajtów (x.tvk)"},
      {"NaN date", nan, 3, std::string(kUnknownDateText) + ", ABC, 132 bajtów (x.tvk)"},
      {"infinite date", std::numeric_limits<double>::infinity(), 3,
       std::string(kUnknownDateText) + ", ABC, 132 bajtów (x.tvk)"},
      {"date past the year 9999", 1e300, 3, std::string(kUnknownDateText) + ", ABC, 132 bajtów (x.tvk)"},
      {"date before the year 100", -1e7, 0, std::string(kUnknownDateText) + ", , 132 bajtów (x.tvk)"},
  };
  for (const Case& c : cases) {
    TempDir one;
    ASSERT_TRUE(one.Ok());
    std::vector<std::uint8_t> bytes = ArchiveBytes({c.date, "ABCDEFGHIJKLMNO", 7, 200}, 132);
    // The encoder stores the true length, so the false one is put in afterwards, over byte 8. With
    // 3 the line shows "ABC", with 0 nothing, and with 200 the 15 characters the field holds.
    // Colour 7 and board size 200 are odd as well and do not keep the file off the list.
    bytes[8] = static_cast<std::uint8_t>(c.lengthByte);
    WriteBytes(one.File("x.tvk"), bytes);
    PosixArchiveDirectory d(one.Path());
    const std::vector<ArchiveEntry> entries = ListArchive(d, dates);
    ASSERT_EQ(entries.size(), 1u) << c.what;
    EXPECT_EQ(entries[0].line, Cp1250(c.line)) << c.what;
  }
}

TEST_F(ListingFixture, TheFileOfAGameInProgressIsNeverListedNorDeleted) {
  PosixArchiveStorage storage(dir.Path());
  FakeClock clock;
  FakeRandom random;
  FakeNotices notices;
  Recorder recorder(storage, clock, random, notices, [] { return HeaderFields{Colour::Black, 9, "10.0.0.9"}; });
  random.draws = {1111111};
  recorder.StartArchive();
  ASSERT_TRUE(recorder.HasCurrentArchive());
  const std::string playing = recorder.CurrentArchiveName();
  // Only the header so far: short, but held, so it stays.
  EXPECT_TRUE(List().empty());
  EXPECT_TRUE(Exists(dir.File(playing)));
  recorder.RecordSnapshot(PositionSnapshot{});
  EXPECT_TRUE(List().empty());

  // A saved game someone else holds exclusively is skipped the same way.
  Write("5555555.tvk", 232);
  std::string error;
  std::unique_ptr<ArchiveFile> held = storage.OpenExclusive("5555555.tvk", error);
  ASSERT_NE(held, nullptr) << error;
  EXPECT_TRUE(List().empty());

  held.reset();
  EXPECT_EQ(Names(List()), std::vector<std::string>{"5555555.tvk"});
  recorder.CloseArchive();
  const std::vector<std::string> after = Names(List());
  EXPECT_EQ(after.size(), 2u);
  EXPECT_NE(std::find(after.begin(), after.end(), playing), after.end());
  EXPECT_TRUE(notices.errors.empty());
}

TEST_F(ListingFixture, OtherEntriesAreLeftAlone) {
  // Only names ending in ".tvk" count; a directory of such a name cannot be
  // opened as a file and is skipped.
  WriteBytes(dir.File("notatki.txt"), {1, 2, 3});
  // These three files hold 3 bytes each, far below the limit. Had one been taken for an archive
  // file, it would be gone, not merely unlisted.
  WriteBytes(dir.File("1234567.tvk.bak"), {1, 2, 3});
  WriteBytes(dir.File("1234567.TVKX"), {1, 2, 3});
  std::filesystem::create_directory(dir.File("katalog.tvk"));
  Write("2345678.tvk", 132);
  EXPECT_EQ(Names(List()), std::vector<std::string>{"2345678.tvk"});
  // Checked after the listing, since that is the step that deletes.
  for (const char* kept : {"notatki.txt", "1234567.tvk.bak", "1234567.TVKX", "katalog.tvk"})
    EXPECT_TRUE(Exists(dir.File(kept))) << kept;
}

TEST_F(ListingFixture, TheNewestGameComesFirstWhateverTheDateFormat) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Write("1000001.tvk", 132, {Ole(2026, 2, 1, 9, 0, 0), "b", 0, 9});
  Write("1000002.tvk", 132, {Ole(2026, 12, 18, 23, 59, 59), "c", 0, 9});
  Write("1000003.tvk", 132, {nan, "d", 0, 9});
  Write("1000004.tvk", 132, {Ole(2027, 1, 5), "z", 0, 9});  // midnight: the date alone
  Write("1000005.tvk", 132, {Ole(2026, 11, 30, 9, 0, 0), "a", 0, 9});
  Write("1000006.tvk", 132, {1e300, "e", 0, 9});  // no day of any calendar
  Write("1000007.tvk", 132, {Ole(2027, 1, 5, 0, 0, 1), "y", 0, 9});
  Write("1000008.tvk", 132, {Ole(2026, 2, 1, 9, 0, 0), "a", 0, 9});  // the same start as 1000001
  const std::vector<std::string> newestFirst{"1000007.tvk", "1000004.tvk", "1000002.tvk", "1000005.tvk",
                                             "1000008.tvk", "1000001.tvk", "1000003.tvk", "1000006.tvk"};
  // The system's short date as a Polish desktop writes it: day and month
  // first, the day without a leading zero. Sorted as text, "1.02.2026" comes
  // before "18.12.2026" and "5.01.2027" after "30.11.2026".
  const FakeDates dayFirst(FakeDates::Form::DayFirst);
  const std::vector<ArchiveEntry> entries = ListArchive(directory, dayFirst);
  // Equal starts, and starts that are no date, follow their lines' text.
  EXPECT_EQ(Names(entries), newestFirst);
  EXPECT_EQ(entries[0].line, Cp1250("5.01.2027 00:00:01, y, 132 bajtów (1000007.tvk)"));
  EXPECT_EQ(entries[1].line, Cp1250("5.01.2027, z, 132 bajtów (1000004.tvk)"));
  // The same order whatever the formats: they change the text, not the order.
  EXPECT_EQ(Names(List()), newestFirst);
}

TEST_F(ListingFixture, LinesSortInByteOrder) {
  // "ż" is byte 0xBF in Windows-1250: above every ASCII letter.
  Write("1000001.tvk", 132, {Ole(2024, 5, 1, 9, 0, 0), "ż", 0, 9});
  // "Z" is 0x5A and "z" is 0x7A, so capitals come first, unlike in a dictionary. Bytes above 0x7F
  // must compare as unsigned; as signed chars they would be negative and move to the front.
  Write("1000002.tvk", 132, {Ole(2024, 5, 1, 9, 0, 0), "z", 0, 9});
  Write("1000003.tvk", 132, {Ole(2024, 5, 1, 9, 0, 0), "Z", 0, 9});
  EXPECT_EQ(Names(List()), (std::vector<std::string>{"1000003.tvk", "1000002.tvk", "1000001.tvk"}));
}

TEST_F(ListingFixture, RemoveDeletesOnlyAFileNobodyHolds) {
  Write("1000001.tvk", 232);
  Write("1000002.tvk", 232);
  PosixArchiveStorage storage(dir.Path());
  std::string error;
  // The hold is taken through a storage object of its own, yet the directory object must respect
  // it, although both belong to one process.
  std::unique_ptr<ArchiveFile> held = storage.OpenExclusive("1000002.tvk", error);
  ASSERT_NE(held, nullptr) << error;

  EXPECT_TRUE(directory.Remove("1000001.tvk"));
  EXPECT_FALSE(Exists(dir.File("1000001.tvk")));
  EXPECT_FALSE(directory.Remove("1000002.tvk"));
  EXPECT_TRUE(Exists(dir.File("1000002.tvk")));
  EXPECT_FALSE(directory.Remove("1000001.tvk"));  // gone already
  EXPECT_FALSE(directory.Remove("../1000002.tvk"));
}

TEST_F(ListingFixture, AShortFileIsDeletedOnlyWhileItsNameStillNamesIt) {
  Write("1000001.tvk", 32);
  // Opened while the name still leads to the short file. The object goes on referring to that file
  // whatever happens to the name.
  std::unique_ptr<SharedArchiveFile> file = directory.OpenShared("1000001.tvk");
  ASSERT_NE(file, nullptr);
  // Another copy of the program takes the name for a new game meanwhile.
  Write("nowy.tmp", 232);
  // rename replaces the target in one step: the name now leads to the 232-byte file, and the short
  // one lives on only through the open object. Removing by name alone at this point would delete
  // the new game.
  ASSERT_EQ(std::rename(dir.File("nowy.tmp").c_str(), dir.File("1000001.tvk").c_str()), 0);
  EXPECT_FALSE(file->Remove());
  ASSERT_TRUE(Exists(dir.File("1000001.tvk")));
  // The size tells the two files apart: 232 means the new game survived, where 32 would be the old
  // file.
  EXPECT_EQ(std::filesystem::file_size(dir.File("1000001.tvk")), 232u);
}

// Entries that only look like archive files: symbolic links (to a saved game
// outside the directory, to a short file outside, to a directory, to nothing,
// to themselves) and a FIFO. None is listed, deleted, restored or written
// through; every file outside keeps its bytes.
TEST_F(ListingFixture, LinksAndSpecialFilesAreNeitherListedRemovedRestoredNorWritten) {
  TempDir outside;
  ASSERT_TRUE(outside.Ok());
  const std::vector<std::uint8_t> game = ArchiveBytes({Ole(2024, 3, 5, 14, 7, 9), "10.0.0.7", 0, 9}, 232);
  const std::vector<std::uint8_t> empty = ArchiveBytes({Ole(2024, 3, 5, 14, 7, 9), "10.0.0.7", 0, 9}, 32);
  WriteBytes(outside.File("game.tvk"), game);
  WriteBytes(outside.File("empty.tvk"), empty);
  const struct {
    const char* name;
    std::string target;  // empty: a FIFO
  } entries[] = {
      {"1000001.tvk", outside.File("game.tvk")},
      {"1000002.tvk", outside.File("empty.tvk")},
      {"1000003.tvk", outside.Path()},
      {"1000004.tvk", outside.File("none.tvk")},
      {"1000005.tvk", "1000005.tvk"},
      {"1000006.tvk", ""},
  };
  for (const auto& e : entries) {
    if (e.target.empty())
      ASSERT_EQ(::mkfifo(dir.File(e.name).c_str(), 0644), 0) << e.name;
    else
      ASSERT_EQ(::symlink(e.target.c_str(), dir.File(e.name).c_str()), 0) << e.name;
  }
  Write("2000000.tvk", 132);

  EXPECT_EQ(Names(List()), std::vector<std::string>{"2000000.tvk"});
  PosixArchiveStorage storage(dir.Path());
  FakeClock clock;
  FakeRandom random;
  FakeNotices notices;
  Recorder recorder(storage, clock, random, notices, [] { return HeaderFields{Colour::Black, 9, "10.0.0.9"}; });
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    RestoredGame restored;
    std::string error;
    EXPECT_FALSE(LoadSavedGame(storage, e.name, restored, error));
    if (restored.file) {
      // Had it been restored, the next position would go where it leads.
      recorder.AdoptArchive(std::move(restored.file), e.name, restored.game.history.size());
      recorder.RecordSnapshot(PositionSnapshot{});
      recorder.CloseArchive();
    }
    std::string reason;
    EXPECT_EQ(storage.OpenExclusive(e.name, reason), nullptr);
    EXPECT_EQ(directory.OpenShared(e.name), nullptr);
    EXPECT_FALSE(directory.Remove(e.name));
    struct stat st {};
    const bool there = ::lstat(dir.File(e.name).c_str(), &st) == 0;
    EXPECT_TRUE(there) << "the entry itself is still there";
    if (there) {
      EXPECT_EQ(S_ISFIFO(st.st_mode), e.target.empty());
    }
  }
  std::ifstream gameIn(outside.File("game.tvk"), std::ios::binary);
  EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(gameIn), {}), game);
  std::ifstream emptyIn(outside.File("empty.tvk"), std::ios::binary);
  EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(emptyIn), {}), empty);
  EXPECT_EQ(Names(List()), std::vector<std::string>{"2000000.tvk"});
}

// A directory whose files fail in the ways a real one rarely does on demand.
class FailingDirectory : public ArchiveDirectory {
 public:
  struct Entry {
    std::uint64_t size;
    bool sizeFails, readFails;
  };
  std::vector<std::string> EntryNames() override {
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries) names.push_back(name);
    return names;
  }
  // Each file starts with the same header; its size and whether it can be
  // read are the entry's, and it may be deleted.
  std::unique_ptr<SharedArchiveFile> OpenShared(const std::string& name) override {
    const Entry& e = entries.at(name);
    const HeaderBytes h = EncodeHeader({Ole(2024, 1, 1, 1, 1, 1), "x", 0, 9});
    auto file = std::make_unique<FakeSharedFile>();
    file->size = e.size;
    file->sizeKnown = !e.sizeFails;
    file->readable = !e.readFails;
    file->content.assign(h.begin(), h.end());
    file->removable = true;
    file->onRemove = [this, name] { removed.push_back(name); };
    return file;
  }
  bool Remove(const std::string&) override { return false; }

  std::map<std::string, Entry> entries;
  std::vector<std::string> removed;
};

TEST(ListArchive, AnEntryThatFailsOnTheWayIsNeitherListedNorDeleted) {
  FailingDirectory d;
  d.entries = {
      {"size-fails-short.tvk", {10, true, false}},
      {"size-fails.tvk", {500, true, false}},
      {"read-fails.tvk", {500, false, true}},
      {"fine.tvk", {500, false, false}},
      {"short.tvk", {131, false, false}},
  };
  FakeDates dates;
  EXPECT_EQ(Names(ListArchive(d, dates)), std::vector<std::string>{"fine.tvk"});
  EXPECT_EQ(d.removed, std::vector<std::string>{"short.tvk"});
}

}  // namespace
}  // namespace tavik
