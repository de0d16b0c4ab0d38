#pragma once
// What the match controller needs of the world outside it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "rules/scoring.h"
#include "rules/snapshot.h"
#include "rules/stone.h"
#include "wire/messages.h"

namespace tavik {

// The board picture shown in the main window.
class BoardPicture {
 public:
  virtual ~BoardPicture() = default;
  // The whole empty board of n x n points.
  virtual void DrawBoard(int n) = 0;
  // One point: empty or a stone; marked draws the last-move mark on a stone.
  virtual void DrawPoint(int x, int y, Stone v, bool marked) = 0;
  // Dither the whole cell of (x, y) in the colour of stone c.
  virtual void ShadeCell(int x, int y, Stone c) = 0;
  // Dither the half of the cell of (x, y) that faces direction d (1 to 4).
  virtual void ShadeHalfCell(int x, int y, Stone c, int d) = 0;
  // Empty the picture: the control shows only the window background.
  virtual void ClearBoardPicture() = 0;
  // Put the current picture on the screen at once.
  virtual void RepaintNow() = 0;
};

// The archive file of the game being played.
class GameRecorder {
 public:
  virtual ~GameRecorder() = default;
  virtual void StartArchive() = 0;
  // The file of a game that a transfer brings: its positions are not the
  // game's own, and until ReceivedArchiveFinished the file is never kept.
  virtual void StartReceivedArchive() { StartArchive(); }
  // The transfer that started the current file has brought all of it.
  virtual void ReceivedArchiveFinished() {}
  virtual void RecordSnapshot(const PositionSnapshot& s) = 0;
  // The game ended by resignation of that colour: the file keeps the result.
  virtual void RecordResignation(Colour resignedColour) = 0;
  // The history has been taken back to that many positions: the file is
  // cut back to them.
  virtual void CutBack(std::size_t positions) = 0;
  // Closes the current file, if one is open; none afterwards.
  virtual void CloseArchive() = 0;
};

// The side panel's match displays.
class MatchDisplays {
 public:
  virtual ~MatchDisplays() = default;
  // Ticks of the two "Aktualna tura" boxes: czJa (local) and czOn (opponent).
  virtual void SetTurnBoxes(bool localTicked, bool opponentTicked) = 0;
  // Fill colours of the bars szJa and szOn: the stones of the two players.
  virtual void SetColourBars(Stone local, Stone opponent) = 0;
  // The end of a game in the window: a result line (Windows-1250) shown, and
  // the summary offered again from the menu; an empty line when no ended
  // game is on the board.
  virtual void ShowGameResult(const std::string& line) = 0;
};

// The game summary dialog TFPods.
class SummaryDisplay {
 public:
  virtual ~SummaryDisplay() = default;
  // Writes every figure and the result line; the dialog keeps them.
  virtual void FillSummary(const GameScore& score) = 0;
  // Opens the dialog modal to the main window with what it was last filled
  // with and returns at once; one already open is raised.
  virtual void OpenSummary() = 0;
};

// The one send operation of the link: a message to the opponent.
class MessageSender {
 public:
  virtual ~MessageSender() = default;
  virtual void Send(const Message& message) = 0;
};

// Told when an action of the opponent has been applied: a move played, a
// pass taken, a new game begun, a chat line shown, or the link ended by the
// peer or by a failure. The window asks for the player's attention with it.
// Told before any box that the action opens, since such a box waits for the
// player who is to notice it.
class OpponentSignal {
 public:
  virtual ~OpponentSignal() = default;
  virtual void OpponentActed() = 0;
};

// Whether a link to the opponent is up (LinkedAsServer or LinkedAsClient).
class LinkQuery {
 public:
  virtual ~LinkQuery() = default;
  virtual bool IsLinked() const = 0;
  // How many times the link state has changed since the program started.
  virtual std::uint64_t LinkChanges() const = 0;
};

}  // namespace tavik
