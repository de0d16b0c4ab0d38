#pragma once
// Saved games for review tools: an archive file's positions as an SGF game
// record (FF[4], UTF-8). The archive holds positions, not moves; each move is
// found again by comparing an entry with the one before it.

#include <optional>
#include <string>

#include "archive/restore.h"
#include "rules/grid.h"
#include "rules/stone.h"

namespace tavik {

// The stone of colour c that turns position `before` into
// `after` on an n x n board, captures included; none when no single move of
// that colour does, and none when the new stone would have no liberty left.
std::optional<Point> FindMove(int n, const PositionSnapshot& before, const PositionSnapshot& after, Colour c);

// The whole game as SGF text in UTF-8. Entry k is black's turn for even k;
// an entry equal to the one before is a pass; an entry that no move of the
// side to play explains is written as setup (AB, AW, AE) on its node, so the
// record always ends in the file's last position. GC names the opponent's
// address, its control characters replaced by "?". RE is "B+R" or "W+R" for
// a game the header records as resigned (the winner first), otherwise the
// area count when the game ended with two passes. A stone that would be left without a
// liberty is never written as a move. Empty for a board size other than 9,
// 13 or 19; the game is one that ParseSavedGame accepted.
std::string ExportSgf(const SavedGame& game);

}  // namespace tavik
