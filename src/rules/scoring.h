#pragma once
// Area counting at the end of a game: stones plus the empty points that border
// one colour only; no komi, no removal of dead stones.

#include <cstdint>
#include <string>

#include "rules/board.h"

namespace tavik {

// Owner codes of an empty region.
enum RegionOwner : std::uint8_t { kNeutral = 0, kBlackOnly = 1, kWhiteOnly = 2, kNoStone = 3 };

enum class GameOutcome { Draw, Won, Lost };

// The figures of the game summary. ResultText is left empty here: the text
// the summary shows is given by whoever shows it.
struct GameScore {
  std::uint16_t BlackTerritory = 0;
  std::uint16_t BlackStones = 0;
  std::uint16_t WhiteTerritory = 0;
  std::uint16_t WhiteStones = 0;
  std::uint16_t BlackArea = 0;
  std::uint16_t WhiteArea = 0;
  int MaxValue = 0;  // BoardSize squared: the gauges' maximum
  GameOutcome Outcome = GameOutcome::Lost;
  std::string ResultText;  // Windows-1250, as the summary shows it
};

// The count of a final position: each point's owner (0 nobody, 1 black,
// 2 white; a stone is its own colour's) and the figures.
struct AreaCount {
  Grid<std::uint8_t> area;
  GameScore score;
};

// Flood fill of the empty region holding p (empty, not yet marked in
// visited, a grid of the board's size), marking what it reaches; stops early
// once both colours have been seen.
std::uint8_t FillRegion(const Board& board, Point p, Grid<bool>& visited);

// Counts the board by area from the side of the local colour.
AreaCount ScoreGame(const Board& board, Colour local);

}  // namespace tavik
