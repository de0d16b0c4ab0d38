/*
 * Counts a final board by area. ScoreGame starts a flood fill at each empty point without an
 * owner, and FillRegion returns which colours border the region. The two share VisitedMarks[0],
 * which must be cleared before each fill and afterwards tells which points it reached.
 */
#include "rules/scoring.h"

namespace tavik {
namespace {

constexpr std::uint8_t kUnclassified = 255;

std::uint8_t Merge(std::uint8_t owner, std::uint8_t v) {
  // With no stone seen yet (3), v is taken as it is; owner 1 meeting v 2 equals 3 - 2 and gives
  // neutral.
  return owner == 3 - v ? std::uint8_t{kNeutral} : v;
}

}  // namespace

std::uint8_t FillRegion(Board& board, Point p) {
  std::uint8_t owner = kNoStone;
  board.VisitedMarks[0].At(p) = true;
  for (int d = 1; d <= 4; ++d) {
    const Point n = board.StepNeighbour(p, d);
    if (n.x < 0 || board.VisitedMarks[0].At(n)) continue;
    const std::uint8_t v = board.BoardGrid.At(n);
    if (v == 0) {
      const std::uint8_t r = FillRegion(board, n);
      if (r == kNeutral) owner = kNeutral;
      else if (r == kBlackOnly || r == kWhiteOnly) owner = Merge(owner, r);
    } else {
      owner = Merge(owner, v);
    }
    // Neutral must end the loop, since a later Merge would turn it back into one colour. Points
    // left unmarked get another fill from ScoreGame, again neutral.
    if (owner == kNeutral) break;
  }
  return owner;
}

AreaCount ScoreGame(Board& board, int localColour) {
  const int n = board.BoardGrid.Size();
  Grid<std::uint8_t> area;
  area.Resize(n);
  area.Fill(kUnclassified);

  for (int x = 0; x < n; ++x) {
    for (int y = 0; y < n; ++y) {
      if (area.At(x, y) != kUnclassified || board.BoardGrid.At(x, y) != 0) continue;
      board.VisitedMarks[0].Fill(false);
      std::uint8_t r = FillRegion(board, {x, y});
      // Happens only on a board without stones: nobody owns it, so the result is a draw.
      if (r == kNoStone) r = kNeutral;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
          if (board.VisitedMarks[0].At(i, j)) area.At(i, j) = r;
    }
  }
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      if (board.BoardGrid.At(x, y) != 0) area.At(x, y) = board.BoardGrid.At(x, y);

  GameScore score;
  for (int x = 0; x < n; ++x) {
    for (int y = 0; y < n; ++y) {
      const std::uint8_t a = area.At(x, y);
      const bool stone = board.BoardGrid.At(x, y) != 0;
      if (a == 1) ++(stone ? score.BlackStones : score.BlackTerritory);
      if (a == 2) ++(stone ? score.WhiteStones : score.WhiteTerritory);
    }
  }
  score.BlackArea = static_cast<std::uint16_t>(score.BlackTerritory + score.BlackStones);
  score.WhiteArea = static_cast<std::uint16_t>(score.WhiteTerritory + score.WhiteStones);
  score.MaxValue = n * n;
  const bool localIsWhite = localColour == 1;
  if (score.BlackArea == score.WhiteArea) {
    score.Outcome = GameOutcome::Draw;
  } else {
    const bool whiteLarger = score.WhiteArea > score.BlackArea;
    // White 41, black 40, local colour 0: true == false gives Lost.
    score.Outcome = whiteLarger == localIsWhite ? GameOutcome::Won : GameOutcome::Lost;
  }
  return {area, score};
}

}  // namespace tavik
