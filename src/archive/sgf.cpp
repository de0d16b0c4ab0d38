#include "archive/sgf.h"

#include <cstdio>

#include "archive/ole_date.h"
#include "archive/printable.h"
#include "rules/board.h"
#include "rules/scoring.h"
#include "text/cp1250.h"

namespace tavik {
namespace {

Grid<Stone> Unpacked(int n, const PositionSnapshot& s) {
  Grid<Stone> g;
  g.Resize(n);
  g.Fill(Stone::Empty);
  UnpackSnapshot(s, g);
  return g;
}

std::string SgfPoint(int x, int y) {
  return std::string{static_cast<char>('a' + x), static_cast<char>('a' + y)};
}

// SGF text values escape "]" and "\".
std::string SgfText(const std::string& utf8) {
  std::string out;
  for (const char c : utf8) {
    if (c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// AB, AW and AE for every point that differs between two positions.
std::string Setup(int n, const PositionSnapshot& before, const PositionSnapshot& after) {
  const Grid<Stone> a = Unpacked(n, before);
  const Grid<Stone> b = Unpacked(n, after);
  std::string black, white, empty;
  for (int x = 0; x < n; ++x) {
    for (int y = 0; y < n; ++y) {
      if (a.At(x, y) == b.At(x, y)) continue;
      std::string& list = b.At(x, y) == Stone::Black ? black : b.At(x, y) == Stone::White ? white : empty;
      list += "[" + SgfPoint(x, y) + "]";
    }
  }
  std::string out;
  if (!black.empty()) out += "AB" + black;
  if (!white.empty()) out += "AW" + white;
  if (!empty.empty()) out += "AE" + empty;
  return out;
}

}  // namespace

std::optional<Point> FindMove(int n, const PositionSnapshot& before, const PositionSnapshot& after, Colour c) {
  if (!IsValidSnapshot(before, n) || !IsValidSnapshot(after, n)) return std::nullopt;
  // Two new stones, or none, are no single move.
  const std::optional<Point> placed = PlacedStone(before, after, n, c);
  if (!placed) return std::nullopt;
  // Play it by the rules and see whether the captures match too.
  Board board;
  if (!board.Reset(n) || !board.SetPosition(before)) return std::nullopt;
  board.Play(*placed, StoneOf(c));
  // A stone left without a liberty is no move of ours (suicide is refused),
  // and review programs disagree on what such a move does: setup says it
  // plainly.
  if (!board.GroupHasLiberty(*placed)) return std::nullopt;
  if (board.Snapshot() != after) return std::nullopt;
  return placed;
}

std::string ExportSgf(const SavedGame& game) {
  const int n = game.header.BoardSize;
  if (!IsPlayableBoardSize(n)) return {};
  std::string sgf = "(;FF[4]GM[1]CA[UTF-8]AP[Tavik:1.2]SZ[" + std::to_string(n) + "]RU[Chinese]KM[0]";
  if (const auto t = LocalTimeFromOleDate(game.header.StartedAt)) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", t->year, t->month, t->day);
    sgf += "DT[" + std::string(date) + "]";
  }
  // Only printable text goes into a property: a control character from the
  // file becomes "?".
  std::string printable = game.header.OpponentAddress;
  for (char& c : printable)
    if (IsControlByteCp1250(static_cast<unsigned char>(c))) c = '?';
  const std::string address = Utf8FromCp1250(printable);
  const std::string side = LocalColourOf(game.header) == Colour::Black ? "czarnymi" : "białymi";
  sgf += "GC[" + SgfText("Zapisano grając " + side + " przeciwko " + address) + "]";
  const auto& history = game.history;
  if (game.header.ResignedColour) {
    sgf += *game.header.ResignedColour == Colour::Black ? "RE[W+R]" : "RE[B+R]";
  } else if (!history.empty() && PassesAtEnd(history) >= 2) {
    Board board;
    board.Reset(n);
    board.SetPosition(history.back());
    const GameScore score = ScoreGame(board, Colour::Black).score;
    if (score.BlackArea == score.WhiteArea) sgf += "RE[0]";
    else if (score.BlackArea > score.WhiteArea) sgf += "RE[B+" + std::to_string(score.BlackArea - score.WhiteArea) + "]";
    else sgf += "RE[W+" + std::to_string(score.WhiteArea - score.BlackArea) + "]";
  }
  PositionSnapshot previous{};
  for (std::size_t k = 0; k < history.size(); ++k) {
    const PositionSnapshot& entry = history[k];
    const bool blackToPlay = k % 2 == 0;
    const std::string colour = blackToPlay ? "B" : "W";
    sgf += "\n;";
    if (entry == previous) {
      sgf += colour + "[]";
    } else if (const auto move = FindMove(n, previous, entry, blackToPlay ? Colour::Black : Colour::White)) {
      sgf += colour + "[" + SgfPoint(move->x, move->y) + "]";
    } else {
      sgf += Setup(n, previous, entry) + "PL[" + (blackToPlay ? "W" : "B") + "]";
    }
    previous = entry;
  }
  sgf += ")\n";
  return sgf;
}

}  // namespace tavik
