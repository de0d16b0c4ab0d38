// The tavik-archive tool as a user runs it: the built program, started on
// files in a fresh directory, with the Polish locale for its date formats.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "archive/header.h"
#include "archive/ole_date.h"
#include "archive/restore.h"
#include "archive/sgf.h"
#include "platform/posix_archive_storage.h"
#include "rules/board.h"
#include "rules/game.h"
#include "temp_dir.h"
#include "text/cp1250.h"
#include "unprivileged.h"

// Tests a command line program from outside, comparing its exit code and both output streams with
// exact Polish texts. Archive bytes are built in memory: PlayedGame plays moves on the rules
// engine, Bytes puts a header before the resulting positions, and the fixture writes them into a
// directory made for that test. RunTool then starts the tool there, waits for it to end and reads
// back what it printed. Through the cases, exit code 0 means success, 1 a file whose content is
// refused, and 2 bad usage or something the system would not let the tool read, write or remove.
extern char** environ;

namespace tavik {
namespace {

using test::TempDir;

// What one run left behind. The exit code stays -1 when the program could not be started, a value
// no finished run gives, since exit codes lie between 0 and 255 and a death by signal is stored as
// 128 plus its number.
struct ToolRun {
  int exit = -1;
  std::string out, err;
};

// A file that cannot be opened gives an empty string, the same as an empty file. Where the
// difference matters, as with the 0-byte archive, the tests ask Exists as well.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Follows symbolic links, so a link to nothing or to itself counts as absent. Tests that care
// about the link itself call lstat instead.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Runs the tool in directory cwd with its standard output and error caught
// in files of scratch; the locale is Polish whatever the test runs under.
// With a prefix, that program is started with the tool after it (prlimit).
ToolRun RunTool(const std::vector<std::string>& args, const std::string& cwd, const TempDir& scratch,
                const std::vector<std::string>& prefix = {}) {
  // The variables are copied rather than changed in place, so the test process keeps its own
  // locale and only the child sees the Polish one.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string var = *e;
    // LANGUAGE has to go too, as gettext prefers it over the locale when it picks the language of
    // messages. The equals signs keep variables that merely begin with the same letters.
    if (var.starts_with("LC_") || var.starts_with("LANG=") || var.starts_with("LANGUAGE=")) continue;
    env.push_back(var);
  }
  env.push_back("LC_ALL=pl_PL.UTF-8");
  // The prefix comes first because its program is the one started; the tool's path and arguments
  // then follow as that program's own arguments.
  std::vector<std::string> argv = prefix;
  argv.push_back(TAVIK_ARCHIVE_TOOL);
  argv.insert(argv.end(), args.begin(), args.end());
  // These arrays point into the strings of argv and env, so neither vector may grow or change from
  // here until the spawn. The null pointer at the end of each is how the child finds where the
  // list stops.
  std::vector<char*> argp, envp;
  for (std::string& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string out = scratch.File("stdout"), err = scratch.File("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions are carried out in the child in the order they are added. Standard input is
  // /dev/null, so a tool that tried to read it would meet end of file instead of waiting on the
  // terminal of the test run.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Both outputs are opened before the change of directory, so their paths mean the same whatever
  // cwd is. O_TRUNC matters because every run reuses the two files: without it a short output
  // would keep the tail of a longer one before it.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  ToolRun run;
  pid_t pid = -1;
  // posix_spawn does not search PATH, so the first argument must be a path. It is looked up after
  // the change of directory, which is why a relative path to the tool or to the prefix program
  // would not do.
  const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    run.err = "spawn failed";
    return run;
  }
  int status = 0;
  // A signal that reaches the test process can interrupt the wait before the child has ended; the
  // loop then waits again, so the output files are not read half written.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A death by signal follows the shell's convention: signal 11 becomes 139. A crash therefore
  // cannot be taken for any of the exit codes 0, 1 and 2 that the tests expect.
  run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadFile(out);
  run.err = ReadFile(err);
  return run;
}

// A short game played on the rules engine, as the recorder writes it.
std::vector<PositionSnapshot> PlayedGame(int n, const std::vector<std::string>& moves) {
  // A move is two letters, column then row, counted from "a", so "de" is the point (3, 4); an
  // empty string is a pass. A move the rules refuse is skipped without a word and adds no
  // position, so a mistyped list shows up only as a shorter game.
  Game game;
  game.NewGame(static_cast<std::uint8_t>(n));
  for (const std::string& m : moves) {
    // The colour follows from the number of positions so far: none means black (1), one means
    // white (2). Passes add a position too, so they also hand over the turn.
    const std::uint8_t c = game.History().Size() % 2 == 0 ? 1 : 2;
    if (m.empty()) {
      game.Pass();
    } else if (game.CheckMove({m[0] - 'a', m[1] - 'a'}, static_cast<Stone>(c)) == MoveVerdict::Legal) {
      game.Play({m[0] - 'a', m[1] - 'a'}, static_cast<Stone>(c));
    }
  }
  // The recorder writes every position of the history, each as it comes.
  return game.History().Positions();
}

std::string Bytes(const ArchiveHeader& header, const std::vector<PositionSnapshot>& history) {
  // The header takes 32 bytes and each position 100, on the 9 and the 13 board alike. Nine moves
  // thus give 32 + 9 * 100 = 932 bytes, and an empty history gives the bare 32-byte header. The
  // sizes in the expected texts follow from this sum.
  const HeaderBytes h = EncodeHeader(header);
  std::string bytes(h.begin(), h.end());
  for (const PositionSnapshot& s : history) bytes.append(s.begin(), s.end());
  return bytes;
}

// Each test gets two fresh directories. The archives the tool works on go into dir; scratch takes
// the caught output and the targets that must lie outside the archive directory, so neither can
// appear in a listing of dir.
struct ToolFixture : ::testing::Test {
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without its
    // directories.
    ASSERT_TRUE(dir.Ok());
    ASSERT_TRUE(scratch.Ok());
  }
  void Write(const std::string& name, const std::string& bytes) {
    // Replaces a file that is already there. The stream is a temporary destroyed at the end of the
    // statement, so the bytes are flushed and the file is closed before the tool is started.
    std::ofstream(dir.File(name), std::ios::binary) << bytes;
  }
  ToolRun Tool(const std::vector<std::string>& args) { return RunTool(args, dir.Path(), scratch); }
  // The SGF the library makes of a file's bytes.
  static std::string ExpectedSgf(const std::string& bytes) {
    // The expectation comes from the same library, so a comparison with it shows that the tool
    // passes the record on unchanged, not that the SGF itself is right. EXPECT is used because
    // ASSERT cannot leave a function that returns a value.
    SavedGame game;
    std::string reason;
    EXPECT_TRUE(ParseSavedGame(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), game, reason));
    return ExportSgf(game);
  }

  TempDir dir, scratch;
};

// Made when a test runs, not while the program starts: the OLE date
// conversion needs its own start-up done first.
ArchiveHeader Black() { return {OleDateFromLocalTime({2024, 3, 5, 10, 0, 0, 0}), "10.0.0.7", 0, 9}; }
// The counterpart of Black: recorded by the white player (colour 1) on a 13 board. Its start at
// midnight is printed as a date alone, while Black's 10:00 is printed with the time. The address
// is stored in Windows-1250, so its Polish letters must come out converted to UTF-8.
ArchiveHeader White() { return {OleDateFromLocalTime({2024, 3, 6, 0, 0, 0, 0}), Cp1250("łódź"), 1, 13}; }
// Black takes de, fe, ed and ef, the four neighbours of the white stone on ee, so the seventh move
// captures it; aa and ba are white's moves elsewhere. The two passes then end the game, which
// makes nine positions in all.
const std::vector<std::string> kCapture = {"de", "ee", "fe", "aa", "ed", "ba", "ef", "", ""};

// The browser deletes files too short to hold a position when it lists; the
// tool leaves them and lists them after the games, marked, so that what
// "clean" would remove is seen first.
TEST_F(ToolFixture, ListPrintsTheBrowsersLinesAndLeavesFilesWithoutAPosition) {
  Write("2000000.tvk", Bytes(White(), PlayedGame(13, {"gg"})));
  Write("1000000.tvk", Bytes(Black(), PlayedGame(9, kCapture)));
  ArchiveHeader resigned = Black();
  resigned.ResignedColour = Colour::Black;
  Write("4000000.tvk", Bytes(resigned, PlayedGame(9, {"cc", "gg"})));
  const std::string headerOnly = Bytes(Black(), {});  // 32 bytes: a game without a stone
  // One position makes 132 bytes, and the cut at kMinimumArchiveBytes - 1 leaves 131: the longest
  // file that still counts as having no position.
  const std::string oneShort = Bytes(Black(), PlayedGame(9, {"cc"})).substr(0, kMinimumArchiveBytes - 1);
  Write("3000000.tvk", headerOnly);
  Write("3100000.tvk", oneShort);
  Write("0000000.tvk", "");
  Write("notes.txt", "not a game");
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0700), 0);
  // The newest game first; the two of the same start follow their text.
  const std::string expected =
      "6.03.2024, łódź, 132 bajtów (2000000.tvk)\n"
      "5.03.2024 10:00:00, 10.0.0.7, 232 bajtów, wygrały białe (poddanie) (4000000.tvk)\n"
      "5.03.2024 10:00:00, 10.0.0.7, 932 bajtów (1000000.tvk)\n"
      "brak pozycji, 0 bajtów (0000000.tvk)\n"
      "brak pozycji, 32 bajty (3000000.tvk)\n"
      "brak pozycji, 131 bajtów (3100000.tvk)\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string cwd;
  };
  // The first case runs from scratch, so its listing can only come from the directory given as an
  // argument. All three must print the same text, which holds file names without their directory.
  const std::vector<Case> cases = {
      {"the directory named", {"list", dir.Path()}, scratch.Path()},
      {"a relative name", {"list", "."}, dir.Path()},
      {"the working directory by default", {"list"}, dir.Path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = RunTool(c.args, c.cwd, scratch);
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(dir.File("3000000.tvk")), headerOnly);
    EXPECT_EQ(ReadFile(dir.File("3100000.tvk")), oneShort);
    EXPECT_TRUE(Exists(dir.File("0000000.tvk")));
    EXPECT_TRUE(Exists(dir.File("notes.txt")));
  }
  // The file of a game in progress is held exclusively: neither listed nor
  // deleted, as in the browser; a new game's file holds only its header.
  PosixArchiveStorage storage(dir.Path());
  std::string error;
  // The lock lasts as long as this pointer, so it has to stay in scope while the tool runs, even
  // though nothing else uses it after the check below.
  const std::unique_ptr<ArchiveFile> held = storage.OpenExclusive("1000000.tvk", error);
  ASSERT_NE(held, nullptr) << error;
  const std::unique_ptr<ArchiveFile> heldShort = storage.OpenExclusive("3000000.tvk", error);
  ASSERT_NE(heldShort, nullptr) << error;
  const ToolRun run = Tool({"list"});
  EXPECT_EQ(run.exit, 0);
  // The same listing without its two held files, one a whole game and one a bare header: the lock
  // hides a file whatever its length.
  EXPECT_EQ(run.out,
            "6.03.2024, łódź, 132 bajtów (2000000.tvk)\n"
            "5.03.2024 10:00:00, 10.0.0.7, 232 bajtów, wygrały białe (poddanie) (4000000.tvk)\n"
            "brak pozycji, 0 bajtów (0000000.tvk)\n"
            "brak pozycji, 131 bajtów (3100000.tvk)\n");
  EXPECT_TRUE(Exists(dir.File("1000000.tvk")));
  EXPECT_EQ(ReadFile(dir.File("3000000.tvk")), headerOnly);
}

// clean removes what the browser removes and nothing else: only regular
// *.tvk files shorter than a position, in the directory itself, that nobody
// holds exclusively; never what a symbolic link names, nor the link.
TEST_F(ToolFixture, CleanRemovesExactlyTheFilesWithoutAPositionAndNamesEach) {
  const std::string headerOnly = Bytes(Black(), {});
  const std::string game = Bytes(Black(), PlayedGame(9, {"cc"}));
  // Lies outside the cleaned directory and is short enough to be removed, so a tool that followed
  // the link 1000002.tvk would have something to delete by mistake.
  std::ofstream(scratch.File("pusty.tvk"), std::ios::binary) << headerOnly;
  enum Kind { kFile, kLink, kFifo, kDirectory };
  struct Entry {
    const char* what;
    std::string name;
    Kind kind;
    std::string content;  // of a file; the target of a link
    bool removed;
  };
  // The order matters when the entries are made: the directory 1000006.tvk must exist before the
  // file inside it. The first four are the ones to be removed, and the rest each break one
  // condition for removal.
  const std::vector<Entry> entries = {
      {"an empty file", "0000000.tvk", kFile, "", true},
      {"a header only", "3000000.tvk", kFile, headerOnly, true},
      {"cut inside the header", "3000001.tvk", kFile, headerOnly.substr(0, 20), true},
      {"one byte short of a position", "3100000.tvk", kFile, game.substr(0, kMinimumArchiveBytes - 1), true},
      {"a game of one position", "1000000.tvk", kFile, game, false},
      {"a long file that is no game", "1000001.tvk", kFile, std::string(500, 'x'), false},
      {"a short file of another name", "notes.txt", kFile, "krótki", false},
      {"a name that only contains .tvk", "3000002.tvk.bak", kFile, headerOnly, false},
      {"a link to a short file outside", "1000002.tvk", kLink, scratch.File("pusty.tvk"), false},
      {"a link to nothing", "1000003.tvk", kLink, scratch.File("brak.tvk"), false},
      {"a link to itself", "1000004.tvk", kLink, "1000004.tvk", false},
      {"a FIFO", "1000005.tvk", kFifo, "", false},
      {"a directory", "1000006.tvk", kDirectory, "", false},
      {"a short file in a subdirectory", "1000006.tvk/3000003.tvk", kFile, headerOnly, false},
      {"a short file of a game in progress", "4000000.tvk", kFile, headerOnly, false},
  };
  // The lines follow the order of the names and give each file's size before removal. The summary
  // counts only what was really removed, so the held 4000000.tvk is missing from it although it is
  // just as short.
  const std::string expected =
      "usunięto 0000000.tvk (0 bajtów)\n"
      "usunięto 3000000.tvk (32 bajty)\n"
      "usunięto 3000001.tvk (20 bajtów)\n"
      "usunięto 3100000.tvk (131 bajtów)\n"
      "usunięto 4 pliki bez pozycji\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string cwd;
  };
  const std::vector<Case> cases = {
      {"the directory named", {"clean", dir.Path()}, scratch.Path()},
      {"the working directory by default", {"clean"}, dir.Path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Entry& e : entries) {
      struct stat st {};
      // The second case finds everything but the four removed files still in place and makes only
      // those again. It has to be lstat: stat would call the links to nothing and to itself
      // absent, and making them a second time would fail.
      if (::lstat(dir.File(e.name).c_str(), &st) == 0) continue;  // left by the case before
      switch (e.kind) {
        case kFile: Write(e.name, e.content); break;
        case kLink: ASSERT_EQ(::symlink(e.content.c_str(), dir.File(e.name).c_str()), 0) << e.name; break;
        case kFifo: ASSERT_EQ(::mkfifo(dir.File(e.name).c_str(), 0644), 0) << e.name; break;
        case kDirectory: ASSERT_EQ(::mkdir(dir.File(e.name).c_str(), 0700), 0) << e.name; break;
      }
    }
    PosixArchiveStorage storage(dir.Path());
    std::string error;
    // Opened once the file exists and held for both runs of this pass. The lock ends with the loop
    // body, so each pass takes it anew and the run after the loop finds the file free.
    const std::unique_ptr<ArchiveFile> held = storage.OpenExclusive("4000000.tvk", error);
    ASSERT_NE(held, nullptr) << error;

    const ToolRun run = RunTool(c.args, c.cwd, scratch);
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
    for (const Entry& e : entries) {
      SCOPED_TRACE(e.what);
      struct stat st {};
      const bool there = ::lstat(dir.File(e.name).c_str(), &st) == 0;
      EXPECT_EQ(there, !e.removed);
      // Only regular files are read back. Opening the FIFO for reading would block the test for
      // good, as nobody writes to it.
      if (there && e.kind == kFile) {
        EXPECT_EQ(ReadFile(dir.File(e.name)), e.content);
      }
    }
    EXPECT_EQ(ReadFile(scratch.File("pusty.tvk")), headerOnly);

    // Nothing left to remove: only the summary.
    const ToolRun again = RunTool(c.args, c.cwd, scratch);
    EXPECT_EQ(again.exit, 0) << again.err;
    // The second run still meets the short file of the game in progress and must leave it out of
    // the count.
    EXPECT_EQ(again.out, "usunięto 0 plików bez pozycji\n");
  }
  // Once the game lets go of its file, it is one more file without a position.
  const ToolRun released = Tool({"clean"});
  EXPECT_EQ(released.out, "usunięto 4000000.tvk (32 bajty)\nusunięto 1 plik bez pozycji\n");
  EXPECT_FALSE(Exists(dir.File("4000000.tvk")));
}

// Addresses and file names come from files anybody may have written: what
// would move the cursor, clear the screen or split a line reaches the
// terminal as a backslash escape, and a backslash is doubled so the escapes
// cannot be forged.
TEST_F(ToolFixture, ListAndCheckPrintControlBytesEscaped) {
  struct Case {
    const char* what;
    std::string address;  // Windows-1250, as stored
    int lengthByte;       // -1: the address's own length
    std::string name;
    std::string shownAddress, shownName;  // UTF-8, as printed
  };
  // The ESC and backslash cases belong together: a real ESC byte is shown as \x1b, while an
  // address that holds those four characters as text is shown with two backslashes, so a reader
  // can tell them apart. The NUL case gives its length because a plain literal would end at the
  // NUL.
  const std::vector<Case> cases = {
      {"ESC", "a\x1b[2Jb", -1, "1000000.tvk", "a\\x1b[2Jb", "1000000.tvk"},
      {"CR", "ab\rX", -1, "1000000.tvk", "ab\\rX", "1000000.tvk"},
      {"LF", "ab\nX", -1, "1000000.tvk", "ab\\nX", "1000000.tvk"},
      {"NUL inside", std::string("a\0b", 3), -1, "1000000.tvk", "a\\0b", "1000000.tvk"},
      {"tab and DEL", "a\tb\x7f", -1, "1000000.tvk", "a\\tb\\x7f", "1000000.tvk"},
      {"a byte that stands for a C1 control", "a\x90[b", -1, "1000000.tvk", "a\\x90[b", "1000000.tvk"},
      {"a backslash", "a\\x1b", -1, "1000000.tvk", "a\\\\x1b", "1000000.tvk"},
      {"length byte 255 takes the field and no more", "10.0.0.7", 255, "1000000.tvk",
       "10.0.0.7\\0\\0\\0\\0\\0\\0\\0", "1000000.tvk"},
      {"Polish letters stay", Cp1250("łódź"), -1, "1000000.tvk", "łódź", "1000000.tvk"},
      {"a name with a newline", "10.0.0.7", -1, "12\n34.tvk", "10.0.0.7", "12\\n34.tvk"},
      {"a name with ESC", "10.0.0.7", -1, "\x1b]0;x\x07.tvk", "10.0.0.7", "\\x1b]0;x\\x07.tvk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = Bytes(Black(), PlayedGame(9, {"cc"}));
    // Byte 8 of the header holds the address length and bytes 9 to 23 its text, 15 at most. The
    // field is cleared first so that nothing of the old address stays behind a shorter new one.
    for (std::size_t i = 9; i < 24; ++i) bytes[i] = '\0';
    // At most 15 bytes are copied, so an address can never spill into the header fields from byte
    // 24 on.
    std::copy_n(c.address.begin(), std::min<std::size_t>(c.address.size(), 15), bytes.begin() + 9);
    bytes[8] = static_cast<char>(c.lengthByte < 0 ? c.address.size() : static_cast<std::size_t>(c.lengthByte));
    Write(c.name, bytes);

    const ToolRun list = Tool({"list"});
    EXPECT_EQ(list.exit, 0) << list.err;
    // The comparison is with the whole output, so the directory must hold this one archive only.
    // As some cases use other names, the file is removed at the end of each round.
    EXPECT_EQ(list.out, "5.03.2024 10:00:00, " + c.shownAddress + ", 132 bajtów (" + c.shownName + ")\n");
    const ToolRun check = Tool({"check", c.name});
    EXPECT_EQ(check.exit, 0) << check.err;
    EXPECT_EQ(check.out, c.shownName + ": poprawny, 1 pozycja, plansza 9 × 9, zapisany grając czarnymi przeciwko " +
                             c.shownAddress + ", gra rozpoczęta 5.03.2024 10:00:00, niezakończona\n");
    for (const ToolRun* run : {&list, &check}) {
      // The last byte is left out because it is the newline the tool itself adds. If the output is
      // empty, the length wraps round to the largest value, substr gives an empty string and the
      // loop does nothing.
      for (const char ch : run->out.substr(0, run->out.size() - 1)) {
        // Without the cast the bytes of Polish letters could be negative where char is signed, and
        // would fail the test for 0x20. Bytes from 0x80 up pass here, so a C1 control is caught
        // only by the exact comparisons above.
        const auto b = static_cast<unsigned char>(ch);
        EXPECT_TRUE(b >= 0x20 && b != 0x7f) << "byte " << int{b} << " in " << run->out;
      }
    }
    ::unlink(dir.File(c.name).c_str());
  }
}

// Only regular files are listed: symbolic links (to a saved game outside, to
// a short file outside, to a directory, to nothing, to themselves) and a
// FIFO are passed over and left as they are.
TEST_F(ToolFixture, ListPassesOverLinksAndSpecialFiles) {
  const std::string game = Bytes(Black(), PlayedGame(9, {"cc"}));
  const std::string empty = Bytes(Black(), {});
  std::ofstream(scratch.File("poza.tvk"), std::ios::binary) << game;
  std::ofstream(scratch.File("pusty.tvk"), std::ios::binary) << empty;
  const std::vector<std::pair<std::string, std::string>> links = {
      {"1000001.tvk", scratch.File("poza.tvk")}, {"1000002.tvk", scratch.File("pusty.tvk")},
      {"1000003.tvk", scratch.Path()},           {"1000004.tvk", scratch.File("brak.tvk")},
      {"1000005.tvk", "1000005.tvk"},
  };
  for (const auto& [name, target] : links) ASSERT_EQ(::symlink(target.c_str(), dir.File(name).c_str()), 0) << name;
  ASSERT_EQ(::mkfifo(dir.File("1000006.tvk").c_str(), 0644), 0);
  // The one file that may be listed. It shows that the tool went through the directory and did not
  // just stop at a link or wait on the FIFO.
  Write("2000000.tvk", game);
  const ToolRun run = Tool({"list"});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.out, "5.03.2024 10:00:00, 10.0.0.7, 132 bajtów (2000000.tvk)\n");
  for (const auto& [name, target] : links) {
    // lstat looks at the link itself; stat would fail for the links to nothing and to itself even
    // when they are still there.
    struct stat st {};
    EXPECT_EQ(::lstat(dir.File(name).c_str(), &st), 0) << name;
  }
  EXPECT_EQ(ReadFile(scratch.File("poza.tvk")), game);
  EXPECT_EQ(ReadFile(scratch.File("pusty.tvk")), empty);
}

TEST_F(ToolFixture, ListRefusesADirectoryThatIsNotThere) {
  const ToolRun run = Tool({"list", dir.File("none")});
  EXPECT_EQ(run.exit, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("nie można odczytać katalogu " + dir.File("none")), std::string::npos) << run.err;
}

TEST_F(ToolFixture, SgfWritesTheRecordToStandardOutputOrToTheNamedFile) {
  const std::string game = Bytes(Black(), PlayedGame(9, kCapture));
  Write("1000000.tvk", game);
  const std::string sgf = ExpectedSgf(game);
  // Makes sure that the expected record holds the capturing move, so the cases below do not
  // compare two texts that both lack it.
  ASSERT_NE(sgf.find(";B[ef]"), std::string::npos) << sgf;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* file;  // nullptr: to standard output
  };
  const std::vector<Case> cases = {
      {"to standard output", {"sgf", "1000000.tvk"}, nullptr},
      {"with -o after the file", {"sgf", "1000000.tvk", "-o", "gra.sgf"}, "gra.sgf"},
      {"with -o before the file", {"sgf", "-o", "inna.sgf", "1000000.tvk"}, "inna.sgf"},
      {"over an existing file", {"sgf", "1000000.tvk", "-o", "gra.sgf"}, "gra.sgf"},
  };
  // Much text is put in place before the tool writes to the same name: if it did not cut the file
  // first, a tail of x would remain and the comparison would fail.
  Write("gra.sgf", std::string(5000, 'x'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.err, "");
    if (c.file == nullptr) {
      EXPECT_EQ(run.out, sgf);
    } else {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(ReadFile(dir.File(c.file)), sgf);
    }
  }
}

TEST_F(ToolFixture, SgfRefusesABrokenFileWithTheReasonAndWritesNothing) {
  std::string game = Bytes(Black(), PlayedGame(9, {"cc", "gg"}));
  // Leaves 232 - 30 = 202 bytes: the header, one whole position and 70 bytes of the second. The
  // file is refused as a whole; the good first position is not exported.
  game.resize(game.size() - 30);
  Write("1000000.tvk", game);
  const ToolRun run = Tool({"sgf", "1000000.tvk", "-o", "gra.sgf"});
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tavik-archive: 1000000.tvk: niepoprawny plik archiwum: plik kończy się wewnątrz zapisu pozycji\n");
  EXPECT_FALSE(Exists(dir.File("gra.sgf")));

  // Both the archive and the target are bad here. Exit code 1 rather than 2 shows that the archive
  // is judged before the target is opened, so a refused archive cannot cost the user an existing
  // SGF.
  const ToolRun unwritable = Tool({"sgf", "1000000.tvk", "-o", "brak/gra.sgf"});
  EXPECT_EQ(unwritable.exit, 1) << "the file is refused before anything is written";
  Write("2000000.tvk", Bytes(Black(), PlayedGame(9, {"cc"})));
  const ToolRun nowhere = Tool({"sgf", "2000000.tvk", "-o", "brak/gra.sgf"});
  EXPECT_EQ(nowhere.exit, 2);
  EXPECT_NE(nowhere.err.find("nie można zapisać pliku brak/gra.sgf"), std::string::npos) << nowhere.err;
}

TEST_F(ToolFixture, CheckTellsAValidFileFromABrokenOneByItsExitCode) {
  std::string badPoint = Bytes(Black(), PlayedGame(9, {"cc", "gg"}));
  // The last byte of the second position, at offset 231 of 232. The positions are counted from 1
  // in the message, so it names number 2.
  badPoint[32 + 100 + 99] = '\x03';  // a point value of 3 in the second position
  ArchiveHeader seven = Black();
  // Only the header changes; the positions added to it still come from a 9 board. The message
  // expected is the one about the size, not one about a position.
  seven.BoardSize = 7;
  ArchiveHeader colour = Black();
  colour.LocalColour = 2;
  ArchiveHeader blackResigned = Black();
  blackResigned.ResignedColour = Colour::Black;
  ArchiveHeader whiteResigned = White();
  whiteResigned.ResignedColour = Colour::White;
  struct Case {
    const char* what;
    std::string bytes;
    int exit;
    std::string out;
  };
  // The counts 1, 3 and 9 bring out the three Polish forms of the word for position. Where a game
  // has both a resignation and two passes, the resignation is what gets printed.
  const std::vector<Case> cases = {
      {"a game ended by two passes", Bytes(Black(), PlayedGame(9, kCapture)), 0,
       "gra.tvk: poprawny, 9 pozycji, plansza 9 × 9, zapisany grając czarnymi przeciwko 10.0.0.7, gra rozpoczęta "
       "5.03.2024 10:00:00, zakończona dwoma pasami\n"},
      {"one position, white on 13 x 13", Bytes(White(), PlayedGame(13, {"gg"})), 0,
       "gra.tvk: poprawny, 1 pozycja, plansza 13 × 13, zapisany grając białymi przeciwko łódź, gra rozpoczęta "
       "6.03.2024, niezakończona\n"},
      {"three positions", Bytes(Black(), PlayedGame(9, {"cc", "gg", ""})), 0,
       "gra.tvk: poprawny, 3 pozycje, plansza 9 × 9, zapisany grając czarnymi przeciwko 10.0.0.7, gra rozpoczęta "
       "5.03.2024 10:00:00, niezakończona\n"},
      // Counted as a restore counts them: two empty boards are one pass.
      {"two passes on the empty board", Bytes(Black(), PlayedGame(9, {"", ""})), 0,
       "gra.tvk: poprawny, 2 pozycje, plansza 9 × 9, zapisany grając czarnymi przeciwko 10.0.0.7, gra rozpoczęta "
       "5.03.2024 10:00:00, niezakończona\n"},
      {"three passes on the empty board", Bytes(Black(), PlayedGame(9, {"", "", ""})), 0,
       "gra.tvk: poprawny, 3 pozycje, plansza 9 × 9, zapisany grając czarnymi przeciwko 10.0.0.7, gra rozpoczęta "
       "5.03.2024 10:00:00, zakończona dwoma pasami\n"},
      {"black resigned", Bytes(blackResigned, PlayedGame(9, {"cc", "gg"})), 0,
       "gra.tvk: poprawny, 2 pozycje, plansza 9 × 9, zapisany grając czarnymi przeciwko 10.0.0.7, gra rozpoczęta "
       "5.03.2024 10:00:00, wygrały białe (poddanie)\n"},
      {"white resigned after two passes", Bytes(whiteResigned, PlayedGame(13, {"gg", "", ""})), 0,
       "gra.tvk: poprawny, 3 pozycje, plansza 13 × 13, zapisany grając białymi przeciwko łódź, gra rozpoczęta "
       "6.03.2024, wygrały czarne (poddanie)\n"},
      {"cut inside the header", Bytes(Black(), {}).substr(0, 20), 1,
       "gra.tvk: niepoprawny: plik kończy się wewnątrz nagłówka\n"},
      {"only a header", Bytes(Black(), {}), 1, "gra.tvk: niepoprawny: plik nie zawiera żadnej pozycji\n"},
      {"cut inside a position", Bytes(Black(), PlayedGame(9, {"cc"})) + std::string(50, '\0'), 1,
       "gra.tvk: niepoprawny: plik kończy się wewnątrz zapisu pozycji\n"},
      {"a board of 7", Bytes(seven, PlayedGame(9, {"cc"})), 1,
       "gra.tvk: niepoprawny: nieprawidłowy rozmiar planszy (7)\n"},
      {"a colour of 2", Bytes(colour, PlayedGame(9, {"cc"})), 1,
       "gra.tvk: niepoprawny: nieprawidłowy kolor gracza (2)\n"},
      {"a point value of 3", badPoint, 1, "gra.tvk: niepoprawny: nieprawidłowa pozycja nr 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("gra.tvk", c.bytes);
    const ToolRun run = Tool({"check", "gra.tvk"});
    // For check a broken file is a result, not an error of the tool: the verdict goes to standard
    // output with exit code 1, and standard error stays empty. The sgf command reports the same
    // fault on standard error, since its standard output is meant for the record.
    EXPECT_EQ(run.exit, c.exit) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(ToolFixture, FilesThatCannotBeReadAreUsageErrors) {
  Write("1000000.tvk", Bytes(Black(), PlayedGame(9, {"cc"})));
  PosixArchiveStorage storage(dir.Path());
  std::string error;
  const std::unique_ptr<ArchiveFile> held = storage.OpenExclusive("1000000.tvk", error);
  ASSERT_NE(held, nullptr) << error;
  ASSERT_EQ(::mkdir(dir.File("katalog.tvk").c_str(), 0700), 0);
  Write("duzy.tvk", Bytes(Black(), PlayedGame(9, {"cc"})));
  // A valid game outside, reached through a symbolic link: not read through it.
  std::ofstream(scratch.File("poza.tvk"), std::ios::binary) << Bytes(Black(), PlayedGame(9, {"cc"}));
  ASSERT_EQ(::symlink(scratch.File("poza.tvk").c_str(), dir.File("link.tvk").c_str()), 0);
  // Extends a valid game to 65 << 20 = 68,157,440 bytes. The added part is a hole that reads as
  // zeros, so it costs hardly any disk space, and the size alone is the reason for the refusal.
  ASSERT_EQ(::truncate(dir.File("duzy.tvk").c_str(), 65 << 20), 0);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"check", "brak.tvk"}, "tavik-archive: nie można odczytać pliku brak.tvk: "},
      {{"sgf", "brak.tvk"}, "tavik-archive: nie można odczytać pliku brak.tvk: "},
      {{"check", "katalog.tvk"}, "tavik-archive: nie można odczytać pliku katalog.tvk: to nie jest zwykły plik"},
      {{"check", "duzy.tvk"},
       "tavik-archive: nie można odczytać pliku duzy.tvk: plik jest zbyt duży, by był zapisem gry"},
      {{"check", "1000000.tvk"},
       "tavik-archive: nie można odczytać pliku 1000000.tvk: plik jest używany przez inny program (gra w toku?)"},
      {{"sgf", "1000000.tvk"},
       "tavik-archive: nie można odczytać pliku 1000000.tvk: plik jest używany przez inny program (gra w toku?)"},
      {{"check", "link.tvk"}, "tavik-archive: nie można odczytać pliku link.tvk: to jest dowiązanie symboliczne"},
      {{"sgf", "link.tvk"}, "tavik-archive: nie można odczytać pliku link.tvk: to jest dowiązanie symboliczne"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.exit, 2);
    EXPECT_EQ(run.out, "");
    // Only the beginning is compared, as two of the messages end with the system's reason; those
    // endings are checked whole in the next test.
    EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
  }
}

// The system's reasons are printed in Polish, whole, after the tool's own
// words; none of the system's English texts reaches the user.
TEST_F(ToolFixture, SystemReasonsArePolish) {
  Write("gra.tvk", Bytes(Black(), PlayedGame(9, kCapture)));
  Write("notes.txt", "not a game");
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0700), 0);
  // Each link names itself by a relative name, which is looked up in the directory where the link
  // lies, so following it never ends.
  ASSERT_EQ(::symlink("petla.sgf", dir.File("petla.sgf").c_str()), 0);
  ASSERT_EQ(::symlink("petla.tvk", dir.File("petla.tvk").c_str()), 0);
  // Case keeps only a reference to its prefix, so both vectors need names and must outlive the
  // cases. A list written in place would be a temporary, gone before the loop uses it.
  const std::vector<std::string> noPrefix;
  // A file may grow to 100 bytes: the SGF of the game is longer.
  const std::vector<std::string> smallFiles = {"/usr/bin/prlimit", "--fsize=100"};
  struct Case {
    std::vector<std::string> args;
    const std::vector<std::string>& prefix;
    std::string err;
  };
  // The same link gives two different reasons: clean takes petla.tvk as a directory and is told of
  // too many levels, while check expects a file and refuses a symbolic link as such.
  const std::vector<Case> cases = {
      {{"list", "brak"}, noPrefix,
       "tavik-archive: nie można odczytać katalogu brak: nie ma takiego pliku ani katalogu\n"},
      {{"clean", "brak"}, noPrefix,
       "tavik-archive: nie można odczytać katalogu brak: nie ma takiego pliku ani katalogu\n"},
      {{"list", "notes.txt"}, noPrefix, "tavik-archive: nie można odczytać katalogu notes.txt: to nie jest katalog\n"},
      {{"clean", "petla.tvk"}, noPrefix,
       "tavik-archive: nie można odczytać katalogu petla.tvk: zbyt wiele poziomów dowiązań symbolicznych\n"},
      {{"check", "brak.tvk"}, noPrefix,
       "tavik-archive: nie można odczytać pliku brak.tvk: nie ma takiego pliku ani katalogu\n"},
      {{"sgf", "notes.txt/gra.tvk"}, noPrefix,
       "tavik-archive: nie można odczytać pliku notes.txt/gra.tvk: to nie jest katalog\n"},
      {{"check", "petla.tvk"}, noPrefix,
       "tavik-archive: nie można odczytać pliku petla.tvk: to jest dowiązanie symboliczne\n"},
      {{"sgf", "gra.tvk", "-o", "brak/gra.sgf"}, noPrefix,
       "tavik-archive: nie można zapisać pliku brak/gra.sgf: nie ma takiego pliku ani katalogu\n"},
      {{"sgf", "gra.tvk", "-o", "sub"}, noPrefix, "tavik-archive: nie można zapisać pliku sub: to jest katalog\n"},
      {{"sgf", "gra.tvk", "-o", "petla.sgf"}, noPrefix,
       "tavik-archive: nie można zapisać pliku petla.sgf: zbyt wiele poziomów dowiązań symbolicznych\n"},
      {{"sgf", "gra.tvk", "-o", "notes.txt/gra.sgf"}, noPrefix,
       "tavik-archive: nie można zapisać pliku notes.txt/gra.sgf: to nie jest katalog\n"},
      {{"sgf", "gra.tvk", "-o", "duzy.sgf"}, smallFiles,
       "tavik-archive: nie można zapisać pliku duzy.sgf: plik jest zbyt duży\n"},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    const ToolRun run = RunTool(c.args, dir.Path(), scratch, c.prefix);
    // For the size limit this also shows that the tool outlives the signal SIGXFSZ, which by
    // default would end it and give 128 plus the signal's number.
    EXPECT_EQ(run.exit, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(ReadFile(dir.File("gra.tvk")), Bytes(Black(), PlayedGame(9, kCapture)));
}

// What an ordinary user may not read or change, in Polish: a file and a
// directory without permissions, and a directory it may read but not write,
// where clean names what it could not remove and removes nothing.
TEST_F(ToolFixture, WhatTheUserMayNotTouchIsToldInPolish) {
  // Permission bits do not stop root, so as root none of the refusals below would happen. The call
  // comes before any file is made, and when it returns true nothing more is done here.
  if (test::RunAsNobodyWhenRoot()) return;
  const std::string headerOnly = Bytes(Black(), {});
  Write("zamkniety.tvk", Bytes(Black(), PlayedGame(9, {"cc"})));
  ASSERT_EQ(::chmod(dir.File("zamkniety.tvk").c_str(), 0), 0);
  ASSERT_EQ(::mkdir(dir.File("zamkniety").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(dir.File("tylko").c_str(), 0700), 0);
  // Written while the directory still has mode 0700; after the change to 0500 no file could be
  // added.
  std::ofstream(dir.File("tylko/3000000.tvk"), std::ios::binary) << headerOnly;
  ASSERT_EQ(::chmod(dir.File("zamkniety").c_str(), 0), 0);
  // Mode 0500 lets the user list the directory and open its files, but removing a name needs write
  // permission on the directory. So clean finds the short file, fails to delete it, and still
  // prints its summary of 0 beside the error.
  ASSERT_EQ(::chmod(dir.File("tylko").c_str(), 0500), 0);
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string out, err;
  };
  const std::vector<Case> cases = {
      {{"check", "zamkniety.tvk"}, 2, "", "tavik-archive: nie można odczytać pliku zamkniety.tvk: brak uprawnień\n"},
      {{"sgf", "zamkniety.tvk"}, 2, "", "tavik-archive: nie można odczytać pliku zamkniety.tvk: brak uprawnień\n"},
      {{"list", "zamkniety"}, 2, "", "tavik-archive: nie można odczytać katalogu zamkniety: brak uprawnień\n"},
      {{"clean", "zamkniety"}, 2, "", "tavik-archive: nie można odczytać katalogu zamkniety: brak uprawnień\n"},
      {{"clean", "tylko"}, 2, "usunięto 0 plików bez pozycji\n",
       "tavik-archive: nie można usunąć pliku 3000000.tvk: brak uprawnień\n"},
      {{"list", "tylko"}, 0, "brak pozycji, 32 bajty (3000000.tvk)\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.exit, c.exit);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(ReadFile(dir.File("tylko/3000000.tvk")), headerOnly);
  // Given back, so that the directory can be removed.
  ::chmod(dir.File("zamkniety").c_str(), 0700);
  ::chmod(dir.File("tylko").c_str(), 0700);
}

TEST_F(ToolFixture, HelpAndBadUsage) {
  struct Case {
    std::vector<std::string> args;
    int exit;
    const char* out;  // a part of standard output, "" for none at all
    const char* err;  // a part of standard error, "" for none at all
  };
  // Help goes to standard output with exit code 0, a usage error to standard error with 2. The
  // named archives do not exist, yet the messages speak of the arguments, so these are judged
  // before any file is opened.
  const std::vector<Case> cases = {
      {{"--help"}, 0, "tavik-archive sgf PLIK.tvk [-o WYJŚCIE.sgf]", ""},
      {{"--help"}, 0, "tavik-archive clean [KATALOG]", ""},
      {{"clean", "--help"}, 0, "Niczego nie usuwa.", ""},
      {{"-h"}, 0, "krótsze niż 132 bajty", ""},
      {{"sgf", "--help"}, 0, "Użycie:", ""},
      {{}, 2, "", "Użycie:"},
      {{"export", "x.tvk"}, 2, "", "tavik-archive: nieznane polecenie „export”"},
      {{"sgf"}, 2, "", "sgf: brak pliku archiwum"},
      {{"sgf", "a.tvk", "-o"}, 2, "", "po -o brak nazwy pliku"},
      {{"sgf", "a.tvk", "-o", "x.sgf", "-o", "y.sgf"}, 2, "", "-o podano dwa razy"},
      {{"sgf", "a.tvk", "b.tvk"}, 2, "", "sgf przyjmuje jeden plik"},
      {{"sgf", "-x", "a.tvk"}, 2, "", "nieznana opcja „-x”"},
      {{"check"}, 2, "", "check: brak pliku archiwum"},
      {{"check", "a.tvk", "b.tvk"}, 2, "", "check przyjmuje jeden plik"},
      {{"list", "a", "b"}, 2, "", "list przyjmuje najwyżej jeden katalog"},
      {{"clean", "a", "b"}, 2, "", "clean przyjmuje najwyżej jeden katalog"},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.exit, c.exit);
    // An empty expectation needs its own branch: find with an empty string succeeds in any text,
    // so it would not notice output that should not be there.
    if (*c.out == '\0') {
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    }
    if (*c.err == '\0') {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
  }
  // Bad usage touches no file.
  EXPECT_FALSE(Exists(dir.File("x.sgf")));
}

}  // namespace
}  // namespace tavik
