// The SGF export of saved games, read back with a reader of our own and
// replayed on our rules engine: every position of the file must come back,
// node by node, whatever was played, passed, restored or damaged.

#include "archive/sgf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "archive/header.h"
#include "archive/ole_date.h"
#include "archive/restore.h"
#include "archive/sgf_reader.h"
#include "board_diagram.h"
#include "rules/board.h"
#include "rules/scoring.h"
#include "text/cp1250.h"

namespace tavik {
namespace {

using test::BoardFixture;
using test::ReadSgfMainLine;
using test::Replay;
using test::ReplaySgf;
using test::SgfNode;

// A saved game of one empty position.
SavedGame OnePosition(ArchiveHeader header) {
  SavedGame game;
  game.header = std::move(header);
  // The value-initialised snapshot is all zeros, which reads as an empty board. As the only entry
  // it equals the position before the first move, so it stands for one pass.
  game.history.push_back(PositionSnapshot{});
  return game;
}

// Column letter first, then row, both counted from 'a': "de" gives x = 3, y = 4. Nothing is
// checked here, so p must hold two letters; Play sorts out the empty string of a pass before it
// calls this.
Point At(const std::string& p) { return {p[0] - 'a', p[1] - 'a'}; }

// A game played on the rules engine and recorded as the program records it:
// every stone through the game's Play, every pass as a copy of the position before,
// each recorded as the history's new last position.
struct Recording {
  explicit Recording(int n) { game.NewGame(n); }
  // The program that restored a saved game: its history and board come from
  // the file, and what it plays now is appended to that file.
  Recording(int n, const std::vector<PositionSnapshot>& saved) : Recording(n) {
    game.BeginAdopting(n, Colour::Black);
    game.AdoptPositions(saved);
    game.FinishAdopting();
  }

  // "de" plays for the side to move, "" passes; false when our rules refuse
  // the move.
  bool Play(const std::string& move) {
    const Stone c = game.History().Size() % 2 == 0 ? Stone::Black : Stone::White;
    if (move.empty()) {
      game.Pass();
      recorded.push_back(game.History().Last());
      return true;
    }
    const Point p = At(move);
    if (game.CheckMove(p, c) != MoveVerdict::Legal) return false;
    if (!game.Play(p, c)) return false;
    recorded.push_back(game.History().Last());
    return true;
  }

  Game game;
  // The records of the file, in order.
  std::vector<PositionSnapshot> recorded;
};

// Each point takes two bits: 0 empty, 1 black, 2 white. The old pair is cleared before the new one
// is put in, since OR alone would turn a 1 overwritten by a 2 into a 3. With shift 2, v = 2 and a
// byte of 0b0100, the mask leaves 0 and the result is 0b1000. A v above 3 would spill into the
// neighbouring points.
void SetStone(PositionSnapshot& s, Point p, std::uint8_t v) {
  s[SnapshotByte(p.x, p.y)] = static_cast<std::uint8_t>((s[SnapshotByte(p.x, p.y)] & ~(3 << SnapshotShift(p.x, p.y))) |
                                                        (v << SnapshotShift(p.x, p.y)));
}

// Damage done to a recorded history: point p holds v in every entry from
// entry `from` on.
std::function<void(std::vector<PositionSnapshot>&)> ForceFrom(std::size_t from, const std::string& p, std::uint8_t v) {
  // Capturing by value copies the string behind the reference p, so the damage can run long after
  // the caller's argument is gone.
  return [=](std::vector<PositionSnapshot>& history) {
    // The change is carried through to the last entry so that only entry `from` breaks the rules
    // of play. If it were made in one entry only, the next would differ by the undone damage and
    // need a setup node as well.
    for (std::size_t k = from; k < history.size(); ++k) SetStone(history[k], At(p), v);
  };
}

// The header's bytes come first and the snapshots follow back to back, with no count or separator
// written between them.
std::vector<std::uint8_t> FileBytes(const ArchiveHeader& header, const std::vector<PositionSnapshot>& history) {
  const HeaderBytes h = EncodeHeader(header);
  std::vector<std::uint8_t> bytes(h.begin(), h.end());
  for (const PositionSnapshot& s : history) bytes.insert(bytes.end(), s.begin(), s.end());
  return bytes;
}

// The result of the final position by our own count, as RE writes it.
std::string OwnCount(int n, const PositionSnapshot& last) {
  BoardFixture f;
  f.board.Reset(n);
  f.board.SetPosition(last);
  const GameScore s = ScoreGame(f.board, Colour::Black).score;
  if (s.BlackArea == s.WhiteArea) return "0";
  return s.BlackArea > s.WhiteArea ? "B+" + std::to_string(s.BlackArea - s.WhiteArea)
                                   : "W+" + std::to_string(s.WhiteArea - s.BlackArea);
}

// A wall down column x, top to bottom.
std::vector<std::string> Column(char x, int n) {
  std::vector<std::string> points;
  for (int y = 0; y < n; ++y) points.push_back(std::string{x, static_cast<char>('a' + y)});
  return points;
}

// Two walls built in turn, black's first.
std::vector<std::string> Walls(char black, char white, int n) {
  // The result has 2n moves, an even number, so black is to move afterwards and an appended {"",
  // ""} is black's pass followed by white's. With black on e and white on f at n = 9, black holds
  // 5 columns and white 4: 45 - 36 gives B+9.
  std::vector<std::string> moves;
  const std::vector<std::string> b = Column(black, n), w = Column(white, n);
  for (int i = 0; i < n; ++i) {
    moves.push_back(b[static_cast<std::size_t>(i)]);
    moves.push_back(w[static_cast<std::size_t>(i)]);
  }
  return moves;
}

std::vector<std::string> Then(std::vector<std::string> moves, const std::vector<std::string>& more) {
  moves.insert(moves.end(), more.begin(), more.end());
  return moves;
}

TEST(SgfExport, ReplayingTheRecordGivesBackEveryPositionOfTheFile) {
  struct Case {
    const char* what;
    int size;
    std::vector<std::string> moves;         // black first; "" a pass
    std::vector<std::string> afterRestore;  // played on by the program that restored the file
    std::function<void(std::vector<PositionSnapshot>&)> damage;
    std::set<std::size_t> setupEntries;  // the entries no move explains
    const char* result;                  // RE, "" for none
  };
  const std::vector<Case> cases = {
      {"a stone captured", 9, {"de", "ee", "fe", "aa", "ed", "ba", "ef"}, {}, nullptr, {}, ""},
      {"two stones captured in the corner, then a stone played back and taken",
       9, {"ab", "aa", "bb", "ba", "ca", "aa", "ba"}, {}, nullptr, {}, ""},
      {"passes: black first, then each side once", 9, {"", "ee", "cc", "", "gg", "cg", "", "gc"}, {}, nullptr, {},
       ""},
      {"a ko: taken, threats elsewhere, taken back, and again",
       9, {"ba", "ca", "ab", "db", "bc", "cc", "ii", "bb", "cb", "gg", "hh", "bb", "gc", "ff", "cb"}, {}, nullptr, {},
       ""},
      {"one pass at the end is no end", 9, {"cc", "gg", "cg", ""}, {}, nullptr, {}, ""},
      {"one pass on the empty board", 9, {""}, {}, nullptr, {}, ""},
      // Two empty boards count as one pass, as a restore of the file counts
      // them: the game goes on, and a third pass ends it.
      {"two passes on the empty board", 9, {"", ""}, {}, nullptr, {}, ""},
      {"two passes on the empty board, restored, and a third", 9, {"", ""}, {""}, nullptr, {}, "0"},
      {"ended with two passes, black larger", 9, Then(Walls('e', 'f', 9), {"", ""}), {}, nullptr, {}, "B+9"},
      {"ended with two passes, white larger", 9, Then(Walls('f', 'e', 9), {"", ""}), {}, nullptr, {}, "W+9"},
      {"ended with two passes, equal areas", 9, Then(Walls('d', 'f', 9), {"", ""}), {}, nullptr, {}, "0"},
      {"a capture, then two passes", 9, {"de", "ee", "fe", "aa", "ed", "ba", "ef", "", ""}, {}, nullptr, {}, "B+3"},
      {"on 13 x 13, ended with two passes", 13, Then(Walls('g', 'h', 13), {"", ""}), {}, nullptr, {}, "B+13"},
      {"on 19 x 19, the far corner", 19, {"ss", "rs", "sr", "aa", "rr", "", "qs", "ps", "rs"}, {}, nullptr, {}, ""},
      {"restored and continued", 9, {"cc", "gg", "cg", ""}, {"gc", "ee", "dd"}, nullptr, {}, ""},
      {"restored after one pass, ended by the second", 9, Then(Walls('e', 'f', 9), {""}), {""}, nullptr, {},
       "B+9"},
      {"white added two stones at once", 9, {"cc", "gg", "cg", "gc"}, {}, ForceFrom(1, "eg", 2), {1}, ""},
      {"a stone vanished", 9, {"cc", "gg", "cg", "gc", "ee"}, {}, ForceFrom(3, "cc", 0), {3}, ""},
      {"a white stone on black's turn", 9, {"cc", "gg", "cg", "gc"}, {}, ForceFrom(2, "cg", 2), {2}, ""},
      {"a stone without a liberty", 9, {"ii", "ba", "hh", "ab", "", "gc"}, {}, ForceFrom(4, "aa", 1), {4}, ""},
      {"a damaged game that ended with two passes", 9, {"cc", "gg", "", ""}, {}, ForceFrom(1, "gc", 2), {1},
       "W+1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recording first(c.size);
    for (const std::string& m : c.moves) ASSERT_TRUE(first.Play(m)) << "refused: " << m;
    std::vector<PositionSnapshot> file = first.recorded;
    if (!c.afterRestore.empty()) {
      Recording second(c.size, file);
      for (const std::string& m : c.afterRestore) ASSERT_TRUE(second.Play(m)) << "refused after the restore: " << m;
      file.insert(file.end(), second.recorded.begin(), second.recorded.end());
    }
    ASSERT_EQ(file.size(), c.moves.size() + c.afterRestore.size());
    if (c.damage) c.damage(file);

    const ArchiveHeader header{OleDateFromLocalTime({2024, 3, 5, 10, 0, 0, 0}), "10.0.0.7", 0,
                               static_cast<std::uint8_t>(c.size)};
    SavedGame game;
    std::string reason;
    ASSERT_TRUE(ParseSavedGame(FileBytes(header, file), game, reason)) << Utf8FromCp1250(reason);
    const std::string sgf = ExportSgf(game);

    std::vector<SgfNode> line;
    std::string error;
    ASSERT_TRUE(ReadSgfMainLine(sgf, line, error)) << error << "\n" << sgf;
    const Replay replay = ReplaySgf(line);
    ASSERT_TRUE(replay.ok) << replay.error << "\n" << sgf;
    EXPECT_EQ(replay.size, c.size);
    ASSERT_EQ(replay.nodes.size(), file.size()) << sgf;
    PositionSnapshot previous{};
    for (std::size_t k = 0; k < file.size(); ++k) {
      const test::ReplayedNode& node = replay.nodes[k];
      SCOPED_TRACE("entry " + std::to_string(k));
      EXPECT_EQ(node.position, file[k]);
      EXPECT_EQ(node.setup, c.setupEntries.count(k) == 1) << sgf;
      if (node.setup) {
        EXPECT_EQ(node.mover, 0) << "setup and a move on one node";
      } else {
        EXPECT_EQ(node.mover, k % 2 == 0 ? 'B' : 'W');
        EXPECT_EQ(node.pass, file[k] == previous);
        EXPECT_TRUE(node.inTurn);
        EXPECT_TRUE(node.legal) << "a move our rules refuse";
      }
      // Whoever played or was set up, the next entry is the other side's.
      EXPECT_EQ(node.next, k % 2 == 0 ? 'W' : 'B');
      previous = file[k];
    }
    EXPECT_EQ(replay.nodes.back().position, file.back());

    const auto re = line.front().Value("RE");
    if (*c.result == '\0') {
      EXPECT_FALSE(re.has_value()) << *re;
    } else {
      EXPECT_EQ(re.value_or("none"), c.result);
      EXPECT_EQ(re.value_or("none"), OwnCount(c.size, file.back()));
    }
  }
}

TEST(SgfExport, TheRootCarriesTheGameAndTheFilesHeader) {
  struct Case {
    const char* what;
    ArchiveHeader header;
    const char* date;  // DT, nullptr for none
    const char* comment;
  };
  // In an OLE date the whole part counts days from 1899-12-30 and the fraction is the time of day,
  // added forward even when the number is negative: -1.25 is 1899-12-29 at 06:00, where rounding
  // down would give the 28th. The NUL row passes the length 15 explicitly, as a plain literal
  // would end at the first NUL; 8 characters and 7 NULs give seven "?".
  const std::vector<Case> cases = {
      {"black on 9 x 9", {OleDateFromLocalTime({2024, 3, 5, 10, 0, 0, 0}), "10.0.0.7", 0, 9}, "2024-03-05",
       "Zapisano grając czarnymi przeciwko 10.0.0.7"},
      {"white on 19 x 19, late in the evening",
       {OleDateFromLocalTime({1999, 12, 31, 23, 59, 58, 0}), "192.168.100.200", 1, 19}, "1999-12-31",
       "Zapisano grając białymi przeciwko 192.168.100.200"},
      {"before the OLE epoch", {-1.25, "host", 0, 13}, "1899-12-29", "Zapisano grając czarnymi przeciwko host"},
      {"a date that is no date", {std::numeric_limits<double>::quiet_NaN(), "", 1, 9}, nullptr,
       "Zapisano grając białymi przeciwko "},
      {"brackets and backslashes in the address", {0.0, "a]b\\c]]\\", 0, 9}, "1899-12-30",
       "Zapisano grając czarnymi przeciwko a]b\\c]]\\"},
      {"Polish letters in the address", {0.0, Cp1250("łódź-żółw.pl"), 0, 9}, "1899-12-30",
       "Zapisano grając czarnymi przeciwko łódź-żółw.pl"},
      // Control characters from a file never reach a review program: each
      // becomes "?", the brackets and backslashes around them stay escaped.
      {"ESC, CR and LF in the address", {0.0, "a\x1b[2J]\r\n\\", 0, 9}, "1899-12-30",
       "Zapisano grając czarnymi przeciwko a?[2J]??\\"},
      {"tab, DEL and a byte that stands for a C1 control", {0.0, "\tx\x7f\x90y\x81", 1, 9}, "1899-12-30",
       "Zapisano grając białymi przeciwko ?x??y?"},
      {"NUL bytes, as a length byte of 255 reads them", {0.0, std::string("10.0.0.7\0\0\0\0\0\0\0", 15), 0, 9},
       "1899-12-30", "Zapisano grając czarnymi przeciwko 10.0.0.7???????"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recording r(c.header.BoardSize);
    ASSERT_TRUE(r.Play("aa"));
    const std::string sgf = ExportSgf({c.header, r.recorded});
    std::vector<SgfNode> line;
    std::string error;
    ASSERT_TRUE(ReadSgfMainLine(sgf, line, error)) << error << "\n" << sgf;
    // The root and one node for the single stone.
    ASSERT_EQ(line.size(), 2u) << sgf;
    const SgfNode& root = line.front();
    EXPECT_EQ(root.Value("FF"), "4");
    EXPECT_EQ(root.Value("GM"), "1");
    EXPECT_EQ(root.Value("CA"), "UTF-8");
    EXPECT_EQ(root.Value("SZ"), std::to_string(c.header.BoardSize));
    EXPECT_EQ(root.Value("RU"), "Chinese");
    EXPECT_EQ(root.Value("KM"), "0");
    EXPECT_TRUE(root.Value("AP").value_or("").starts_with("Tavik:"));
    if (c.date == nullptr) {
      EXPECT_FALSE(root.Has("DT")) << sgf;
    } else {
      EXPECT_EQ(root.Value("DT"), c.date);
    }
    EXPECT_EQ(root.Value("GC"), c.comment) << sgf;
    for (const char ch : sgf) {
      // Where char is signed, the UTF-8 bytes of the Polish letters are negative and would fail
      // the comparison with 0x20.
      const auto b = static_cast<unsigned char>(ch);
      EXPECT_TRUE(ch == '\n' || (b >= 0x20 && b != 0x7f)) << "byte " << int{b};
    }
    // The loop above cannot catch these: a C1 control is written in UTF-8 as two bytes, such as C2
    // 81, and each of them passes its range check.
    EXPECT_EQ(sgf.find("\xC2\x81"), std::string::npos);  // U+0081 in UTF-8
    EXPECT_EQ(sgf.find("\xC2\x90"), std::string::npos);
    // Nothing of the game is on the root: the first entry is the first node.
    for (const char* id : {"B", "W", "AB", "AW", "AE", "RE"}) EXPECT_FALSE(root.Has(id)) << id;
    EXPECT_EQ(line[1].Value("B"), "aa");
  }
}

// A resignation the file records is the game's RE, the winner first, and
// goes before a count; a file without one keeps RE to two passes.
TEST(SgfExport, AResignationRecordedInTheFileIsTheResult) {
  struct Case {
    const char* what;
    std::optional<Colour> resigned;
    std::vector<std::string> moves;
    const char* result;  // "" for no RE, "count" for our own count
  };
  const std::vector<Case> cases = {
      {"black resigned", Colour::Black, {"cc", "dd"}, "W+R"},
      {"white resigned", Colour::White, {"cc", "dd", "ee"}, "B+R"},
      {"white resigned after two passes", Colour::White, {"cc", "", ""}, "B+R"},
      {"black resigned before a stone", Colour::Black, {""}, "W+R"},
      {"no result, the game going on", std::nullopt, {"cc", "dd"}, ""},
      {"no result, two passes", std::nullopt, {"cc", "", ""}, "count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recording r(9);
    for (const std::string& m : c.moves) ASSERT_TRUE(r.Play(m)) << m;
    const ArchiveHeader header{0.0, "10.0.0.7", 0, 9, c.resigned};
    SavedGame game;
    std::string reason;
    ASSERT_TRUE(ParseSavedGame(FileBytes(header, r.recorded), game, reason)) << Utf8FromCp1250(reason);
    const std::string sgf = ExportSgf(game);
    std::vector<SgfNode> line;
    std::string error;
    ASSERT_TRUE(ReadSgfMainLine(sgf, line, error)) << error << "\n" << sgf;
    const auto re = line.front().Value("RE");
    if (*c.result == '\0') {
      EXPECT_FALSE(re.has_value()) << *re;
    } else {
      const std::string want = std::string(c.result) == "count" ? OwnCount(9, r.recorded.back()) : c.result;
      EXPECT_EQ(re.value_or("none"), want) << sgf;
    }
    ASSERT_EQ(line.size(), c.moves.size() + 1) << sgf;  // the moves all there
  }
}

TEST(SgfExport, TextValuesEscapeOnlyBracketsAndBackslashes) {
  // Searched for in the raw text, because the reader gives back unescaped values and could not
  // show a needless backslash before ":" or "(".
  const std::string sgf = ExportSgf(OnePosition({0.0, "x]y\\z:(;)", 0, 9}));
  // As written: "]" and "\" each after a backslash, nothing else touched.
  EXPECT_NE(sgf.find("GC[Zapisano grając czarnymi przeciwko x\\]y\\\\z:(;)]"), std::string::npos) << sgf;
}

TEST(SgfExport, FindMoveExplainsOneStoneWithItsCapturesAndNothingElse) {
  struct Case {
    const char* what;
    std::vector<std::string> before, after;
    Colour colour;
    std::optional<Point> move;
  };
  const std::vector<Case> cases = {
      {"a plain move", {".....", ".....", ".....", ".....", "....."},
       {".....", ".....", "..X..", ".....", "....."}, Colour::Black, Point{2, 2}},
      {"a capture", {".X...", "XO...", ".X...", ".....", "....."},
       {".X...", "X.X..", ".X...", ".....", "....."}, Colour::Black, Point{2, 1}},
      {"a capture that takes the stone", {".X...", "XOX..", ".....", ".....", "....."},
       {".X...", "X.X..", ".X...", ".....", "....."}, Colour::Black, Point{1, 2}},
      {"a capture left out", {".X...", "XOX..", ".....", ".....", "....."},
       {".X...", "XOX..", ".X...", ".....", "....."}, Colour::Black, std::nullopt},
      {"the wrong colour", {".....", ".....", ".....", ".....", "....."},
       {".....", ".....", "..O..", ".....", "....."}, Colour::Black, std::nullopt},
      {"two stones at once", {".....", ".....", ".....", ".....", "....."},
       {".....", ".....", "..XX.", ".....", "....."}, Colour::Black, std::nullopt},
      {"a stone that vanished beside the new one", {"X....", ".....", ".....", ".....", "....."},
       {".....", ".....", "..X..", ".....", "....."}, Colour::Black, std::nullopt},
      {"a stone without a liberty", {".O...", "O....", ".....", ".....", "....."},
       {"XO...", "O....", ".....", ".....", "....."}, Colour::Black, std::nullopt},
      {"a group left without a liberty", {"X.O..", "OO...", ".....", ".....", "....."},
       {"XXO..", "OO...", ".....", ".....", "....."}, Colour::Black, std::nullopt},
      {"no new stone", {"XO...", "O....", ".....", ".....", "....."},
       {"XO...", "O....", ".....", ".....", "....."}, Colour::White, std::nullopt},
      {"white captures the corner stone", {"X....", "O....", ".....", ".....", "....."},
       {".O...", "O....", ".....", ".....", "....."}, Colour::White, Point{1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoardFixture a, b;
    test::SetPosition(a.board, c.before);
    test::SetPosition(b.board, c.after);
    const PositionSnapshot before = a.board.Snapshot();
    const PositionSnapshot after = b.board.Snapshot();
    const std::optional<Point> found = FindMove(5, before, after, c.colour);
    ASSERT_EQ(found.has_value(), c.move.has_value());
    if (found) {
      EXPECT_EQ(*found, *c.move);
    }
  }
}

TEST(SgfExport, NothingForABoardSizeTheGameIsNotPlayedOn) {
  // The sizes lie below, between and beyond the 9, 13 and 19 exported above, up to the largest a
  // byte can hold. The game is otherwise one that exports at size 9, so the size alone makes the
  // text empty.
  for (const std::uint8_t size : {0, 5, 20, 255}) {
    const std::string sgf = ExportSgf(OnePosition({0.0, "x", 0, size}));
    EXPECT_TRUE(sgf.empty()) << int{size} << ": " << sgf;
  }
}

}  // namespace
}  // namespace tavik
