/*
 * Counts a position by area. Each empty point not yet classified starts a recursive flood fill,
 * whose owner code is written to the points it reached; stones then take their own colour, and the
 * tally gives both areas and the local player's outcome. The visited grid is shared through one
 * fill's recursion and cleared before the next.
 */
#include "rules/scoring.h"

namespace tavik {
namespace {

constexpr std::uint8_t kUnclassified = 255;

// The owner code of a region that only stones of colour s border.
std::uint8_t OwnerOf(Stone s) { return s == Stone::Black ? std::uint8_t{kBlackOnly} : std::uint8_t{kWhiteOnly}; }

// A region seen by `owner` so far that also borders `v` (one colour only).
std::uint8_t Merge(std::uint8_t owner, std::uint8_t v) {
  // With owner still kNoStone, or the same colour again, the result is v; black followed by white
  // gives neutral.
  const bool other = (owner == kBlackOnly && v == kWhiteOnly) || (owner == kWhiteOnly && v == kBlackOnly);
  return other ? std::uint8_t{kNeutral} : v;
}

}  // namespace

std::uint8_t FillRegion(const Board& board, Point p, Grid<bool>& visited) {
  std::uint8_t owner = kNoStone;
  visited.At(p) = true;
  for (int d = 1; d <= 4; ++d) {
    const Point n = board.StepNeighbour(p, d);
    if (n.x < 0 || visited.At(n)) continue;
    const Stone v = board.At(n);
    if (v == Stone::Empty) {
      const std::uint8_t r = FillRegion(board, n, visited);
      if (r == kNeutral) owner = kNeutral;
      else if (r == kBlackOnly || r == kWhiteOnly) owner = Merge(owner, r);
    } else {
      owner = Merge(owner, OwnerOf(v));
    }
    if (owner == kNeutral) break;
  }
  return owner;
}

AreaCount ScoreGame(const Board& board, Colour local) {
  const int n = board.Size();
  Grid<bool> visited;
  visited.Resize(n);
  Grid<std::uint8_t> area;
  area.Resize(n);
  area.Fill(kUnclassified);

  for (int x = 0; x < n; ++x) {
    for (int y = 0; y < n; ++y) {
      if (area.At(x, y) != kUnclassified || board.At(x, y) != Stone::Empty) continue;
      // A fill that stops early leaves part of its neutral region unclassified. Clearing lets a
      // later fill cross the points already reached; otherwise a leftover pocket could meet one
      // colour only and count as territory.
      visited.Fill(false);
      std::uint8_t r = FillRegion(board, {x, y}, visited);
      // No stone borders the region, as on an empty board: it counts for nobody.
      if (r == kNoStone) r = kNeutral;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
          if (visited.At(i, j)) area.At(i, j) = r;
    }
  }
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      if (board.At(x, y) != Stone::Empty) area.At(x, y) = OwnerOf(board.At(x, y));

  GameScore score;
  for (int x = 0; x < n; ++x) {
    for (int y = 0; y < n; ++y) {
      const std::uint8_t a = area.At(x, y);
      const bool stone = board.At(x, y) != Stone::Empty;
      if (a == 1) ++(stone ? score.BlackStones : score.BlackTerritory);
      if (a == 2) ++(stone ? score.WhiteStones : score.WhiteTerritory);
    }
  }
  score.BlackArea = static_cast<std::uint16_t>(score.BlackTerritory + score.BlackStones);
  score.WhiteArea = static_cast<std::uint16_t>(score.WhiteTerritory + score.WhiteStones);
  score.MaxValue = n * n;
  const bool localIsWhite = local == Colour::White;
  if (score.BlackArea == score.WhiteArea) {
    score.Outcome = GameOutcome::Draw;
  } else {
    const bool whiteLarger = score.WhiteArea > score.BlackArea;
    // With black 45, white 36 and a black local player, both operands are false, so they match and
    // the outcome is Won.
    score.Outcome = whiteLarger == localIsWhite ? GameOutcome::Won : GameOutcome::Lost;
  }
  return {area, score};
}

}  // namespace tavik
