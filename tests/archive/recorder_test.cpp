#include "archive/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "archive/header.h"
#include "archive/ole_date.h"
#include "fake_archive_ports.h"
#include "text/cp1250.h"

namespace tavik {
namespace {

using test::FakeClock;
using test::FakeEntry;
using test::FakeNotices;
using test::FakeRandom;
using test::FakeStorage;

PositionSnapshot Stone(int byte, std::uint8_t bits) {
  PositionSnapshot s{};
  s[byte] = bits;
  return s;
}

// A recorder over stand-ins; a table of cases makes one per row.
struct RecorderParts {
  FakeStorage storage;
  FakeClock clock;
  FakeRandom random;
  FakeNotices notices;
  HeaderFields fields{Colour::Black, 9, "192.168.1.20"};
  Recorder recorder{storage, clock, random, notices, [this] { return fields; }};

  const FakeEntry& Current() { return storage.files.at(recorder.CurrentArchiveName()); }
};

struct RecorderFixture : ::testing::Test, RecorderParts {};

TEST_F(RecorderFixture, LinkUpGivesAHeaderOnlyFile) {
  random.draws = {234567};
  recorder.StartArchive();
  ASSERT_TRUE(recorder.HasCurrentArchive());
  EXPECT_EQ(recorder.CurrentArchiveName(), "1234567.tvk");
  const FakeEntry& file = Current();
  EXPECT_TRUE(file.held);
  ASSERT_EQ(file.bytes.size(), kHeaderBytes);
  const std::optional<ArchiveHeader> h = DecodeHeader(file.bytes.data(), file.bytes.size());
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(*h, (ArchiveHeader{46374.5, "192.168.1.20", 0, 9}));
  EXPECT_TRUE(notices.errors.empty());
}

TEST_F(RecorderFixture, HeaderTakesTheFieldsAtTheMomentOfTheCall) {
  clock.now = {2023, 7, 14, 13, 45, 30, 250};
  fields = {Colour::White, 19, "10.1.2.3"};
  recorder.StartArchive();
  const FakeEntry& file = Current();
  const std::optional<ArchiveHeader> h = DecodeHeader(file.bytes.data(), file.bytes.size());
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(*h, (ArchiveHeader{OleDateFromLocalTime(clock.now), "10.1.2.3", 1, 19}));
}

TEST(HeaderAddressTest, AddressCutTo15Bytes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"1", "1"},
      {"10.0.0.1", "10.0.0.1"},
      {"255.255.255.255", "255.255.255.255"},
      {"gracz.example.org", "gracz.example.o"},
  };
  for (const auto& [given, stored] : cases) EXPECT_EQ(HeaderAddress(given), stored) << given;
}

TEST_F(RecorderFixture, RecordsFollowTheHeaderWholeAndInOrder) {
  const PositionSnapshot empty{};
  const PositionSnapshot first = Stone(22, 0x01);
  const PositionSnapshot second = Stone(22, 0x81);
  const struct {
    std::vector<PositionSnapshot> records;
    std::size_t size;
  } cases[] = {
      {{}, 32},
      {{first}, 132},
      {{empty, empty}, 232},  // two passes on an empty board
      {{first, second, second}, 332},
  };
  for (const auto& c : cases) {
    recorder.StartArchive();
    for (const PositionSnapshot& s : c.records) recorder.RecordSnapshot(s);
    const FakeEntry& file = Current();
    ASSERT_EQ(file.bytes.size(), c.size);
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      const PositionSnapshot& want = c.records[i];
      EXPECT_TRUE(std::equal(want.begin(), want.end(), file.bytes.begin() + 32 + 100 * i))
          << "record " << i << " of " << c.records.size();
    }
    EXPECT_EQ(file.appends, static_cast<int>(c.records.size()) + 1);  // one write a record
    random.fallback += 1;                                             // a fresh name next time
  }
}

TEST_F(RecorderFixture, NameIsSevenDigitsFromTheDraw) {
  const std::vector<std::pair<std::uint32_t, std::string>> cases = {
      {0, "1000000.tvk"},
      {1234, "1001234.tvk"},
      {8999999, "9999999.tvk"},
  };
  for (const auto& [n, name] : cases) {
    random.draws = {n};
    recorder.StartArchive();
    EXPECT_EQ(recorder.CurrentArchiveName(), name);
  }
  for (std::uint32_t bound : random.bounds) EXPECT_EQ(bound, kArchiveNumbers);
  EXPECT_EQ(random.reseeds, 3);
}

TEST_F(RecorderFixture, TakenNameIsDrawnAgainAndNeverOverwritten) {
  storage.files["1000005.tvk"].bytes = {'k', 'e', 'e', 'p'};
  storage.files["1000006.tvk"].bytes = {'t', 'o', 'o'};
  random.draws = {5, 6, 7};
  recorder.StartArchive();
  EXPECT_EQ(recorder.CurrentArchiveName(), "1000007.tvk");
  EXPECT_EQ(storage.created, (std::vector<std::string>{"1000005.tvk", "1000006.tvk", "1000007.tvk"}));
  EXPECT_EQ(random.reseeds, 3);  // afresh for every draw
  EXPECT_EQ(storage.files["1000005.tvk"].bytes, (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
  EXPECT_EQ(storage.files["1000006.tvk"].bytes, (std::vector<std::uint8_t>{'t', 'o', 'o'}));
  EXPECT_TRUE(notices.errors.empty());
}

TEST_F(RecorderFixture, DirectoryWithNoFreeNameGivesUpWithAnError) {
  storage.files["1000000.tvk"];
  random.fallback = 0;  // every draw names the taken file
  recorder.StartArchive();
  EXPECT_FALSE(recorder.HasCurrentArchive());
  EXPECT_EQ(static_cast<int>(storage.created.size()), kMaxNameDraws);
  ASSERT_EQ(notices.errors.size(), 1u);
  EXPECT_NE(notices.errors[0].find("/home/gracz/tavik/1000000.tvk"), std::string::npos);
  EXPECT_TRUE(storage.files["1000000.tvk"].bytes.empty());
}

TEST_F(RecorderFixture, CreationFailureNamesThePathAndTheReason) {
  storage.directory = "/home/\xC5\x82ukasz/gry";  // "łukasz" in the system's UTF-8
  storage.createFailure = "Permission denied";
  random.draws = {42};
  recorder.StartArchive();
  EXPECT_FALSE(recorder.HasCurrentArchive());
  EXPECT_EQ(recorder.CurrentArchiveName(), "");
  ASSERT_EQ(notices.errors.size(), 1u);
  const std::string& text = notices.errors[0];
  EXPECT_NE(text.find("/home/\xB3ukasz/gry/1000042.tvk"), std::string::npos) << text;  // in Windows-1250
  EXPECT_NE(text.find("Permission denied"), std::string::npos) << text;
  EXPECT_EQ(text.find(Cp1250("Nie można utworzyć")), 0u) << text;
  EXPECT_EQ(storage.created.size(), 1u);  // a failure other than a taken name is not retried

  // The game goes on unrecorded until the next file is started.
  recorder.RecordSnapshot(Stone(0, 1));
  EXPECT_TRUE(storage.files.empty());
  storage.createFailure.clear();
  recorder.StartArchive();
  recorder.RecordSnapshot(Stone(0, 1));
  EXPECT_EQ(Current().bytes.size(), 132u);
}

TEST_F(RecorderFixture, NothingIsWrittenWithoutAFile) {
  recorder.RecordSnapshot(Stone(3, 2));
  recorder.CloseArchive();
  EXPECT_FALSE(recorder.HasCurrentArchive());
  EXPECT_TRUE(storage.files.empty());
  EXPECT_TRUE(notices.errors.empty());
}

TEST_F(RecorderFixture, StartArchiveClosesThePreviousFile) {
  random.draws = {1, 2};
  recorder.StartArchive();
  recorder.RecordSnapshot(Stone(0, 1));
  recorder.StartArchive();
  recorder.RecordSnapshot(Stone(0, 2));
  recorder.RecordSnapshot(Stone(0, 6));
  const FakeEntry& old = storage.files.at("1000001.tvk");
  EXPECT_FALSE(old.held);
  EXPECT_EQ(old.bytes.size(), 132u);
  EXPECT_EQ(old.bytes[32], 1);
  EXPECT_TRUE(Current().held);
  EXPECT_EQ(Current().bytes.size(), 232u);
}

TEST_F(RecorderFixture, CloseArchiveLetsTheFileGoAndWritesNoMore) {
  recorder.StartArchive();
  const std::string name = recorder.CurrentArchiveName();
  recorder.RecordSnapshot(Stone(0, 1));
  recorder.CloseArchive();
  recorder.RecordSnapshot(Stone(0, 2));
  EXPECT_FALSE(recorder.HasCurrentArchive());
  EXPECT_EQ(recorder.CurrentArchiveName(), "");
  EXPECT_FALSE(storage.files.at(name).held);
  EXPECT_EQ(storage.files.at(name).bytes.size(), 132u);
}

TEST_F(RecorderFixture, WriteFailureIsShownOnceAndTheFileStaysAWholePrefix) {
  storage.failAppend = [](int append) { return append == 3; };  // header, record 1, then record 2 fails
  recorder.StartArchive();
  for (std::uint8_t v = 1; v <= 4; ++v) recorder.RecordSnapshot(Stone(0, v));
  const FakeEntry& file = Current();
  EXPECT_EQ(file.bytes.size(), 132u);
  EXPECT_EQ(file.bytes[32], 1);
  EXPECT_EQ(file.appends, 3);  // records after the failure are not tried
  ASSERT_EQ(notices.errors.size(), 1u);
  EXPECT_EQ(notices.errors[0].find(Cp1250("Błąd zapisu")), 0u) << notices.errors[0];
  EXPECT_NE(notices.errors[0].find("/home/gracz/tavik/" + recorder.CurrentArchiveName()), std::string::npos);
  EXPECT_NE(notices.errors[0].find("No space left on device"), std::string::npos);
  EXPECT_TRUE(recorder.HasCurrentArchive());  // still held: the browser must not list it

  // A new file is written again, and a new failure is shown again.
  storage.failAppend = [](int append) { return append == 2; };
  random.fallback = 77;
  recorder.StartArchive();
  recorder.RecordSnapshot(Stone(0, 1));
  recorder.RecordSnapshot(Stone(0, 1));
  EXPECT_EQ(Current().bytes.size(), 32u);
  EXPECT_EQ(notices.errors.size(), 2u);
}

TEST_F(RecorderFixture, HeaderWriteFailureLeavesNoCurrentFile) {
  storage.failAppend = [](int append) { return append == 1; };
  random.draws = {9};
  recorder.StartArchive();
  EXPECT_FALSE(recorder.HasCurrentArchive());
  // The file holds nothing and is not left behind.
  EXPECT_EQ(storage.files.count("1000009.tvk"), 0u);
  EXPECT_EQ(storage.removeRequests, std::vector<std::string>{"1000009.tvk"});
  ASSERT_EQ(notices.errors.size(), 1u);
  EXPECT_EQ(notices.errors[0].find(Cp1250("Błąd zapisu")), 0u);
  recorder.RecordSnapshot(Stone(0, 1));
  EXPECT_TRUE(storage.files.empty());
}

TEST_F(RecorderFixture, RecordArrivingWhileTheWriteErrorIsOpenIsNotWritten) {
  storage.failAppend = [](int append) { return append == 2; };
  recorder.StartArchive();
  notices.onError = [this] { recorder.RecordSnapshot(Stone(0, 2)); };
  recorder.RecordSnapshot(Stone(0, 1));
  EXPECT_EQ(notices.errors.size(), 1u);
  EXPECT_EQ(Current().appends, 2);
  EXPECT_EQ(Current().bytes.size(), 32u);
}

TEST_F(RecorderFixture, FileStartedWhileTheCreationErrorIsOpenStaysCurrent) {
  storage.createFailure = "Read-only file system";
  random.draws = {1, 2};
  notices.onError = [this] {
    notices.onError = nullptr;
    storage.createFailure.clear();
    recorder.StartArchive();  // the link's next game, handled inside the box
  };
  recorder.StartArchive();
  EXPECT_TRUE(recorder.HasCurrentArchive());
  EXPECT_EQ(recorder.CurrentArchiveName(), "1000002.tvk");
  EXPECT_TRUE(Current().held);
}

// A file that never got a position goes when the recorder lets it go, and
// only such a file created here: one with a position, and one adopted by a
// restore whatever it holds, stays. Each script is a run of calls:
//   S StartArchive, R RecordSnapshot, F RecordSnapshot whose write fails,
//   C CloseArchive, A AdoptArchive of the saved header-only file "1000099.tvk",
//   K CutBack to no position.
TEST_F(RecorderFixture, AFileWithoutAPositionIsDeletedWhenItIsLetGo) {
  struct Case {
    const char* script;
    std::vector<std::string> left;            // the files afterwards
    std::vector<std::string> removeRequests;  // the files the recorder asked to delete
  };
  const std::vector<Case> cases = {
      {"S", {"1000001.tvk", "1000099.tvk"}, {}},
      {"SS", {"1000002.tvk", "1000099.tvk"}, {"1000001.tvk"}},
      {"SRS", {"1000001.tvk", "1000002.tvk", "1000099.tvk"}, {}},
      {"SC", {"1000099.tvk"}, {"1000001.tvk"}},
      {"SRC", {"1000001.tvk", "1000099.tvk"}, {}},
      {"SFS", {"1000002.tvk", "1000099.tvk"}, {"1000001.tvk"}},
      {"SRFS", {"1000001.tvk", "1000002.tvk", "1000099.tvk"}, {}},
      {"SA", {"1000099.tvk"}, {"1000001.tvk"}},
      {"SAC", {"1000099.tvk"}, {"1000001.tvk"}},
      {"SAS", {"1000002.tvk", "1000099.tvk"}, {"1000001.tvk"}},
      {"ASC", {"1000099.tvk"}, {"1000001.tvk"}},
      {"SRKC", {"1000099.tvk"}, {"1000001.tvk"}},  // cut back to a header only
      {"SRKS", {"1000002.tvk", "1000099.tvk"}, {"1000001.tvk"}},
      {"SRKRC", {"1000001.tvk", "1000099.tvk"}, {}},
      {"SRRKRS", {"1000001.tvk", "1000002.tvk", "1000099.tvk"}, {}},
      {"AKC", {"1000099.tvk"}, {}},
      // A transfer's file (T, finished at E) is never kept unfinished, and is
      // replaced until a position of its own comes after the transfer.
      {"TRC", {"1000099.tvk"}, {"1000001.tvk"}},
      {"TRRS", {"1000002.tvk", "1000099.tvk"}, {"1000001.tvk"}},
      {"TFC", {"1000099.tvk"}, {"1000001.tvk"}},
      {"TRT", {"1000002.tvk", "1000099.tvk"}, {"1000001.tvk"}},
      {"TREC", {"1000001.tvk", "1000099.tvk"}, {}},
      {"TRES", {"1000002.tvk", "1000099.tvk"}, {"1000001.tvk"}},
      {"TRET", {"1000002.tvk", "1000099.tvk"}, {"1000001.tvk"}},
      {"TREA", {"1000099.tvk"}, {"1000001.tvk"}},
      {"TRERS", {"1000001.tvk", "1000002.tvk", "1000099.tvk"}, {}},
      {"TRERT", {"1000001.tvk", "1000002.tvk", "1000099.tvk"}, {}},
      {"TERC", {"1000001.tvk", "1000099.tvk"}, {}},
      {"TEC", {"1000099.tvk"}, {"1000001.tvk"}},  // an empty history
      {"SRTRES", {"1000001.tvk", "1000003.tvk", "1000099.tvk"}, {"1000002.tvk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    FakeStorage disk;
    disk.files["1000099.tvk"].bytes.assign(kHeaderBytes, 0);
    FakeRandom names;
    names.draws = {1, 2, 3, 4};
    FakeNotices shown;
    Recorder r(disk, clock, names, shown, [this] { return fields; });
    bool failNext = false;
    disk.failAppend = [&failNext](int) { return std::exchange(failNext, false); };
    for (const char* step = c.script; *step != '\0'; ++step) {
      switch (*step) {
        case 'S': r.StartArchive(); break;
        case 'T': r.StartReceivedArchive(); break;
        case 'E': r.ReceivedArchiveFinished(); break;
        case 'R': r.RecordSnapshot(Stone(0, 1)); break;
        case 'F': failNext = true; r.RecordSnapshot(Stone(0, 1)); break;
        case 'C': r.CloseArchive(); break;
        case 'K': r.CutBack(0); break;
        case 'A': {
          std::string error;
          std::unique_ptr<ArchiveFile> saved = disk.OpenExclusive("1000099.tvk", error);
          ASSERT_NE(saved, nullptr) << error;
          r.AdoptArchive(std::move(saved), "1000099.tvk", 0);
          break;
        }
      }
    }
    std::vector<std::string> left;
    for (const auto& [name, entry] : disk.files) left.push_back(name);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(disk.removeRequests, c.removeRequests);
    EXPECT_EQ(disk.files.at("1000099.tvk").bytes.size(), kHeaderBytes);  // the adopted file is never touched
  }
}

// The program closed inside a transfer: its file goes with the recorder,
// while a finished one stays.
TEST_F(RecorderFixture, AnUnfinishedTransferFileGoesWithTheRecorder) {
  for (const bool finished : {false, true}) {
    SCOPED_TRACE(finished ? "finished" : "unfinished");
    FakeStorage disk;
    FakeRandom names;
    names.draws = {1};
    FakeNotices shown;
    {
      Recorder r(disk, clock, names, shown, [this] { return fields; });
      r.StartReceivedArchive();
      r.RecordSnapshot(Stone(0, 1));
      if (finished) r.ReceivedArchiveFinished();
    }
    EXPECT_EQ(disk.files.size(), finished ? 1u : 0u);
  }
}

TEST_F(RecorderFixture, ANewGameFloodLeavesOnlyTheGameInProgress) {
  for (std::uint32_t n = 0; n < 1000; ++n) {
    random.draws = {n};
    recorder.StartArchive();
  }
  recorder.RecordSnapshot(Stone(0, 1));
  ASSERT_EQ(storage.files.size(), 1u);
  EXPECT_EQ(storage.files.begin()->first, recorder.CurrentArchiveName());
  EXPECT_EQ(Current().bytes.size(), 132u);
  EXPECT_EQ(storage.created.size(), 1000u);
  EXPECT_EQ(storage.removeRequests.size(), 999u);
}

TEST_F(RecorderFixture, AdoptedFileIsAppendedToAfterItsEnd) {
  random.draws = {11, 12};
  recorder.StartArchive();
  recorder.RecordSnapshot(Stone(0, 1));
  recorder.RecordSnapshot(Stone(0, 9));
  recorder.CloseArchive();
  const std::vector<std::uint8_t> saved = storage.files.at("1000011.tvk").bytes;

  recorder.StartArchive();  // the game in progress, replaced by the restore
  std::string error;
  std::unique_ptr<ArchiveFile> file = storage.OpenExclusive("1000011.tvk", error);
  ASSERT_NE(file, nullptr) << error;
  recorder.AdoptArchive(std::move(file), "1000011.tvk", 2);
  // The replaced game had no position: its file is gone.
  EXPECT_EQ(storage.files.count("1000012.tvk"), 0u);
  EXPECT_EQ(recorder.CurrentArchiveName(), "1000011.tvk");

  recorder.RecordSnapshot(Stone(0, 0x19));
  const FakeEntry& adopted = storage.files.at("1000011.tvk");
  ASSERT_EQ(adopted.bytes.size(), 332u);
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), adopted.bytes.begin()));  // header kept as it was
  EXPECT_EQ(adopted.bytes[232], 0x19);

  recorder.AdoptArchive(nullptr, "ignored", 0);
  EXPECT_FALSE(recorder.HasCurrentArchive());
  EXPECT_FALSE(storage.files.at("1000011.tvk").held);
}

// The result goes into bytes 26 and 27 of the header in place: the file
// keeps its length, its records and every other byte.
TEST_F(RecorderFixture, ResignationWritesOnlyTheResultBytes) {
  const struct {
    Colour resigned;
    std::uint8_t winner;
    std::size_t records;
  } cases[] = {
      {Colour::Black, 'W', 2},
      {Colour::White, 'B', 3},
      {Colour::White, 'B', 0},  // before the first position
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(ColourByte(c.resigned)));
    random.fallback += 1;
    recorder.StartArchive();
    for (std::size_t i = 0; i < c.records; ++i) recorder.RecordSnapshot(Stone(7, static_cast<std::uint8_t>(i + 1)));
    const std::vector<std::uint8_t> before = Current().bytes;
    const int appends = Current().appends;
    recorder.RecordResignation(c.resigned);
    std::vector<std::uint8_t> want = before;
    want[26] = 'R';
    want[27] = c.winner;
    EXPECT_EQ(Current().bytes, want);
    EXPECT_EQ(Current().appends, appends);
    const std::optional<ArchiveHeader> h = DecodeHeader(Current().bytes.data(), Current().bytes.size());
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->ResignedColour, c.resigned);
  }
  EXPECT_TRUE(notices.errors.empty());
}

// A history taken back to n entries leaves the header and n records, and the
// next position goes right after them.
TEST_F(RecorderFixture, CutBackLeavesTheHeaderAndThePositionsKept) {
  const struct {
    std::size_t records, cutTo;
    std::size_t size;  // after the cut
    int cuts;          // Truncate calls
  } cases[] = {
      {3, 1, 132, 1},
      {3, 2, 232, 1},
      {3, 0, 32, 1},
      {3, 3, 332, 0},  // nothing to take back
      {2, 5, 232, 0},  // more than the file holds
      {0, 0, 32, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.records) + " cut to " + std::to_string(c.cutTo));
    random.fallback += 1;
    recorder.StartArchive();
    for (std::size_t i = 0; i < c.records; ++i) recorder.RecordSnapshot(Stone(0, static_cast<std::uint8_t>(i + 1)));
    const std::vector<std::uint8_t> before = Current().bytes;
    recorder.CutBack(c.cutTo);
    ASSERT_EQ(Current().bytes.size(), c.size);
    EXPECT_TRUE(std::equal(Current().bytes.begin(), Current().bytes.end(), before.begin()));
    EXPECT_EQ(Current().inPlace, c.cuts);
    // The recorder knows what the cut left: one position more is nothing to take back.
    recorder.CutBack((c.size - kHeaderBytes) / kSnapshotBytes + 1);
    EXPECT_EQ(Current().inPlace, c.cuts);
    EXPECT_EQ(Current().bytes.size(), c.size);
    recorder.RecordSnapshot(Stone(0, 0x40));
    ASSERT_EQ(Current().bytes.size(), c.size + 100);
    EXPECT_EQ(Current().bytes[c.size], 0x40);
    // The position just written counts: a second cut takes it back too.
    recorder.CutBack(c.size / 100);
    EXPECT_EQ(Current().bytes.size(), c.size) << "second cut";
  }
  EXPECT_TRUE(notices.errors.empty());
}

// A restored file holds the records it was loaded with: a cut knows them.
TEST_F(RecorderFixture, CutBackOfAnAdoptedFile) {
  random.draws = {11};
  recorder.StartArchive();
  for (std::uint8_t v = 1; v <= 3; ++v) recorder.RecordSnapshot(Stone(0, v));
  recorder.RecordResignation(Colour::White);
  recorder.CloseArchive();
  const std::vector<std::uint8_t> saved = storage.files.at("1000011.tvk").bytes;
  ASSERT_EQ(saved.size(), 332u);

  std::string error;
  std::unique_ptr<ArchiveFile> file = storage.OpenExclusive("1000011.tvk", error);
  ASSERT_NE(file, nullptr) << error;
  recorder.AdoptArchive(std::move(file), "1000011.tvk", 3);
  const int inPlace = storage.files.at("1000011.tvk").inPlace;  // the resignation's
  recorder.CutBack(3);
  EXPECT_EQ(storage.files.at("1000011.tvk").inPlace, inPlace);
  recorder.CutBack(1);
  const FakeEntry& adopted = storage.files.at("1000011.tvk");
  ASSERT_EQ(adopted.bytes.size(), 132u);
  EXPECT_TRUE(std::equal(adopted.bytes.begin(), adopted.bytes.end(), saved.begin()));  // header and result kept
  recorder.RecordSnapshot(Stone(0, 0x21));
  ASSERT_EQ(adopted.bytes.size(), 232u);
  EXPECT_EQ(adopted.bytes[132], 0x21);

  // Cut back to its header, a restored file still stays when it is let go.
  recorder.CutBack(0);
  EXPECT_EQ(storage.files.at("1000011.tvk").bytes.size(), 32u);
  recorder.CloseArchive();
  EXPECT_EQ(storage.files.count("1000011.tvk"), 1u);
  EXPECT_TRUE(storage.removeRequests.empty());
  EXPECT_TRUE(notices.errors.empty());
}

TEST_F(RecorderFixture, ResignationAndCutBackDoNothingWithoutAFile) {
  recorder.RecordResignation(Colour::Black);
  recorder.CutBack(0);
  recorder.StartArchive();
  recorder.RecordSnapshot(Stone(0, 1));
  recorder.CloseArchive();
  const std::vector<std::uint8_t> saved = storage.files.begin()->second.bytes;
  recorder.RecordResignation(Colour::White);
  recorder.CutBack(0);
  ASSERT_EQ(storage.files.size(), 1u);
  EXPECT_EQ(storage.files.begin()->second.bytes, saved);
  EXPECT_EQ(storage.files.begin()->second.inPlace, 0);
  EXPECT_TRUE(notices.errors.empty());
}

// A failed resignation or cut shows the write error of the file, and the
// file hears of one failure only, whichever write fails first; the
// positions recorded inside the box and after it are not written. Each
// script is a run of calls on a file started with two positions:
//   r RecordSnapshot, f RecordSnapshot whose write fails, g RecordResignation,
//   G RecordResignation that fails, k CutBack by one, K CutBack by one that fails.
TEST_F(RecorderFixture, FailedResignationOrCutBackIsShownOncePerFile) {
  struct Case {
    const char* script;
    std::size_t errors;
    std::size_t size;    // the file afterwards
    bool resultWritten;  // bytes 26 and 27
  };
  const std::vector<Case> cases = {
      {"G", 1, 232, false},
      {"K", 1, 232, false},
      {"Gr", 1, 232, false},     // written no more
      {"Kr", 1, 232, false},
      {"GG", 1, 232, false},
      {"KK", 1, 232, false},
      {"KG", 1, 232, false},
      {"GK", 1, 232, false},
      {"fG", 1, 232, false},  // after a failed position, no result is tried
      {"fg", 1, 232, false},
      {"fk", 1, 132, false},  // a cut still takes back what is no game any more
      {"fK", 1, 232, false},
      {"Gk", 1, 132, false},
      {"kg", 0, 132, true},
      {"rkkg", 0, 132, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    RecorderParts f;
    bool failNext = false;
    f.storage.failAppend = [&failNext](int) { return std::exchange(failNext, false); };
    f.recorder.StartArchive();
    f.recorder.RecordSnapshot(Stone(0, 1));
    f.recorder.RecordSnapshot(Stone(0, 2));
    // Inside every box a position arrives: it must not be written either.
    f.notices.onError = [&f] { f.recorder.RecordSnapshot(Stone(0, 3)); };
    std::size_t positions = 2;
    for (const char* step = c.script; *step != '\0'; ++step) {
      f.storage.inPlaceFailure = (*step == 'G' || *step == 'K') ? "Input/output error" : "";
      switch (*step) {
        case 'r': f.recorder.RecordSnapshot(Stone(0, 4)); ++positions; break;
        case 'f': failNext = true; f.recorder.RecordSnapshot(Stone(0, 4)); break;
        case 'g': case 'G': f.recorder.RecordResignation(Colour::Black); break;
        case 'k': case 'K': f.recorder.CutBack(--positions); break;
      }
    }
    const FakeEntry& file = f.Current();
    EXPECT_EQ(file.bytes.size(), c.size);
    EXPECT_EQ(file.bytes[26] == 'R' && file.bytes[27] == 'W', c.resultWritten);
    ASSERT_EQ(f.notices.errors.size(), c.errors);
    for (const std::string& text : f.notices.errors)
      EXPECT_EQ(text, Cp1250("Błąd zapisu do pliku archiwum /home/gracz/tavik/") + f.recorder.CurrentArchiveName() +
                          ": " + (std::strchr(c.script, 'f') ? "No space left on device" : "Input/output error"));
  }
}

// A directory that refuses file after file is reported once for the link:
// again only after a file started, or after CloseArchive ended the link. A
// game started inside the box opens no box of its own.
TEST_F(RecorderFixture, AFailureToStartIsShownOncePerLink) {
  struct Case {
    const char* what;
    const char* script;  // s: a start that fails, w: one whose header write fails,
                         // o: one that works, c: CloseArchive, n: a start inside the next box
    std::size_t errors;
  };
  const std::vector<Case> cases = {
      {"many failed starts", "sssss", 1},
      {"failed header writes", "wwww", 1},
      {"both kinds", "swsw", 1},
      {"a start inside the box", "ns", 1},
      {"the link ends between them", "sscss", 2},
      {"a file started between them", "ssoss", 2},
  };
  for (const Case& c : cases) {
    RecorderParts f;
    bool failWrite = false;
    f.storage.failAppend = [&](int) { return failWrite; };
    for (const char* step = c.script; *step; ++step) {
      f.storage.createFailure = (*step == 's' || *step == 'n') ? "Read-only file system" : "";
      failWrite = *step == 'w';
      if (*step == 'c') {
        f.recorder.CloseArchive();
        continue;
      }
      if (*step == 'n') {
        f.notices.onError = [&f] {
          f.notices.onError = nullptr;
          f.recorder.StartArchive();  // still failing: the directory has not changed
        };
      }
      f.recorder.StartArchive();
    }
    EXPECT_EQ(f.notices.errors.size(), c.errors) << c.what;
  }
}

}  // namespace
}  // namespace tavik
