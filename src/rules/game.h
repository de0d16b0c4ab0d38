#pragma once
// One game and everything that says where it stands: the board, the history
// with its index of positions, the passes, the turn, the local player's
// colour, the board size, the phase and, once it has ended, the result. It
// changes only through the operations below; everything else reads it.

#include <cstdint>
#include <optional>
#include <vector>

#include "rules/board.h"
#include "rules/history.h"
#include "rules/scoring.h"
#include "rules/snapshot.h"
#include "rules/stone.h"

namespace tavik {

enum class Phase : std::uint8_t {
  NoBoard,   // before the first game, and after a link has ended
  Playing,
  Ended,     // by two passes or a resignation; the result says which
  Adopting,  // a history on its way in (a transfer, a saved game)
};

enum class EndReason : std::uint8_t { Passes, Resignation };

// How a game ended and what it came to.
struct GameResult {
  EndReason reason = EndReason::Passes;
  // None for a draw.
  std::optional<Colour> winner;
  // The colour that resigned, for a game ended by resignation.
  std::optional<Colour> resigned;
  // The count of the final position, from the local player's side; after a
  // resignation its outcome is the resignation's.
  GameScore score;
};

class Game {
 public:
  const tavik::Board& Board() const { return board_; }
  const GameHistory& History() const { return history_; }
  // The size of the game: the one being adopted while a history comes in,
  // when the board still shows the game before it.
  int Size() const { return size_; }
  Colour LocalColour() const { return local_; }
  Stone LocalStone() const { return StoneOf(local_); }
  Stone OpponentStone() const { return StoneOf(Opponent(local_)); }
  // Whether the local player is to act.
  bool MyTurn() const { return myTurn_; }
  tavik::Phase Phase() const { return phase_; }
  // Whether the game has a result. It keeps it when the link ends, until
  // the next game begins.
  bool Ended() const { return result_.has_value(); }
  const std::optional<GameResult>& Result() const { return result_; }
  // How many games have begun since the program started: a new game, a
  // history adopted.
  std::uint32_t GamesBegun() const { return gamesBegun_; }
  Point LastMove() const { return history_.LastMove(); }

  // An empty game of size n (1 to 20), the local player in colour `local`,
  // black to move. Refused outside 1 to 20, and nothing changes.
  bool NewGame(int n, Colour local);
  // The same with the local colour kept.
  bool NewGame(int n) { return NewGame(n, local_); }

  // The turn given to the local player or to the opponent. Moves and passes
  // do not hand it over themselves: their callers do, at the moment that
  // suits what they show.
  void GiveTurn(bool toLocal) { myTurn_ = toLocal; }

  // Whether the side to move may play p: the board's verdict, then the
  // positional superko rule (no position of the history may come again).
  MoveVerdict CheckMove(Point p) const { return CheckMove(p, myTurn_ ? LocalStone() : OpponentStone()); }
  MoveVerdict CheckMove(Point p, Stone s) const;

  // A stone s on p, its captures taken and the position recorded. None, and
  // nothing changed, for a point off the board, a point holding a stone, no
  // stone, or a game that is not being played. The move is not checked
  // otherwise: the opponent's moves are played as they come.
  std::optional<PlayedMove> Play(Point p, Stone s);

  // A pass: the position once more in the history. A pass that makes two in
  // a row ends the game by passes. A pass after a resignation (one that was
  // on its way when the resignation came) is recorded and ends nothing new.
  // Nothing happens without a board.
  void Pass();

  // The game ended by colour c's resignation; true when that is the result
  // now. When both sides resigned at once, black's resignation stands: a
  // black resignation replaces a white one, and nothing else replaces a
  // result.
  bool Resign(Colour c);

  // The last turn of the history taken back: the board, the pass count and
  // the last move as they were before it, and the phase that follows from
  // them. False, with nothing changed, when there is no turn to take back or
  // the game ended by resignation.
  bool TakeBack();

  // A history comes in: a game of size n with the local player in `local`.
  // The board still shows the game before it, and the history stays as it
  // is until AdoptPositions.
  void BeginAdopting(int n, Colour local);
  // The incoming history replaced by `positions` (none: an empty one).
  void AdoptPositions(std::vector<PositionSnapshot> positions = {});
  // One more position of the incoming history; false, and nothing changed,
  // when it is not a position of the incoming size or the history already
  // holds the longest one taken.
  bool AppendAdopted(const PositionSnapshot& s);
  // The incoming history becomes the game: the board from its last position
  // (an empty board for none), the passes and the last move from its
  // positions, the turn from its length, ended by passes when they end it.
  // False, with nothing changed, when not adopting or when the last
  // position is not one of the incoming size.
  bool FinishAdopting();

  // The link has ended: no board. The history and the result stay to be
  // read.
  void DropBoard();

 private:
  void EndByPassesIfTheyEnd();

  tavik::Board board_;
  GameHistory history_;
  int size_ = 9;
  Colour local_ = Colour::Black;
  bool myTurn_ = false;
  tavik::Phase phase_ = Phase::NoBoard;
  std::optional<GameResult> result_;
  std::uint32_t gamesBegun_ = 0;
};

}  // namespace tavik
