#pragma once
// The match controller: who may act and what an action does. Local actions
// are tested here and sent to the opponent; the opponent's actions arrive
// decoded from its records and are applied with the same steps.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "match/board_view.h"
#include "match/ports.h"
#include "notices/notices.h"
#include "rules/board.h"
#include "rules/game.h"
#include "rules/scoring.h"

namespace tavik {

struct MatchPorts {
  MatchDisplays* displays;
  SummaryDisplay* summary;
  Notices* notices;
  MessageSender* sender;
  LinkQuery* link;
  BoardPicture* picture;
  AnimationTimer* animation;  // draws a capture a stone at a time
  GameRecorder* recorder;
  // Told of each move, pass and new game of the opponent that is applied;
  // none for null.
  OpponentSignal* opponent = nullptr;
};

// The summary's result line for an outcome.
std::string ResultTextFor(GameOutcome outcome);

// Who won and by how much, for the window: "Koniec gry: wygrywają białe o
// 5 pkt (białe 45, czarne 40)", or a draw with both areas.
std::string GameResultLine(const GameScore& score);

// Who resigned and who won, for the window: "Koniec gry: czarne poddały
// grę, wygrywają białe".
std::string ResignationLine(Colour resigned);

class Match {
 public:
  Match(Game& game, MatchPorts ports) : game_(game), ports_(ports), view_(*ports.picture, *ports.animation) {}

  // The game as the match plays it; every change goes through the match or
  // the game's own operations.
  const Game& GameState() const { return game_; }
  Colour LocalColour() const { return game_.LocalColour(); }
  // True while the local player is to act; handed over only through SetTurn.
  bool MyTurn() const { return game_.MyTurn(); }

  Stone LocalStone() const { return game_.LocalStone(); }
  Stone OpponentStone() const { return game_.OpponentStone(); }
  // Two passes in a row, or a resignation, end a game.
  bool GameEnded() const { return game_.Ended(); }
  // The colour that resigned the game on the board; none while it goes on
  // or when it ended by passes.
  std::optional<Colour> ResignedColour() const;

  // The turn handed to the local player (mine) or to the opponent, and the
  // turn boxes ticked to show it.
  void SetTurn(bool mine);
  void ShowColours();
  // Unticks both turn boxes and takes back a game's result when the link
  // has ended; MyTurn keeps its value until the next link sets it.
  void ClearTurnBoxes();
  // A capture still being drawn is finished at once, as before the picture
  // is cleared at the link's end.
  void FinishDrawing() { view_.Flush(); }

  // An empty game at the game's size and colour (or at the given ones):
  // the board drawn, a new archive file.
  void BeginGame();
  void BeginGame(int size, Colour local);
  // The game continues from the history that a transfer has brought: the
  // board, the pass count and the last move from its positions, the picture
  // drawn afresh, the turn from the number of entries, and the count when
  // the history ends the game; an empty history is an empty board, black to
  // move. False, with nothing changed, for a history whose last position is
  // not one of this board.
  bool ContinueFromHistory();

  // A history on its way in (a transfer, a saved game), as Game's
  // operations of that name; ContinueFromHistory finishes it.
  void BeginAdopting(int size, Colour local) { game_.BeginAdopting(size, local); }
  void AdoptPositions(std::vector<PositionSnapshot> positions = {}) { game_.AdoptPositions(std::move(positions)); }
  bool AppendAdopted(const PositionSnapshot& s) { return game_.AppendAdopted(s); }
  // The link has ended: the board goes, its history stays to be read.
  void DropBoard() { game_.DropBoard(); }

  // Local actions from the main window. A click on the board picture names
  // the point under the mouse, or none.
  void BoardClick(std::optional<Point> point);
  void ProposeNewGame(int tag);
  void Pass();

  // A pass by either side.
  void CountPass();

  // The opponent's actions, decoded by the dispatcher. What a conforming
  // peer never sends is ignored: a point off the board or on a stone, a
  // board size other than 9, 13 and 19, and a move or a pass when it is not
  // the opponent's turn (MyTurn, the game over, or its pass still being
  // shown), which would otherwise open box after box. A new game, which the
  // one to move may also propose after the end, is ignored on MyTurn and
  // while the opponent's pass is being shown: a flood of them would make a
  // file for every game.
  void OpponentMove(int x, int y);
  // The opponent's pass opens its notice and is counted when the notice
  // closes, on the link it was opened on; till then the pass is pending.
  // handled runs once the pass has been dealt with: at once when it is
  // ignored, after the count when it is counted, never when the link has
  // ended meanwhile.
  void OpponentPass(std::function<void()> handled = {});
  void OpponentNewGame(int size);

  // The game ends at once by resignation of colour (0 black, 1 white): the
  // turn boxes cleared, the result recorded in the archive file, shown in
  // the window and in the summary, which opens.
  void EndByResignation(Colour colour);
  // The opponent resigned the game on the board when its history had count
  // entries. A turn of this side's that crossed the resignation on the wire
  // is withdrawn first, so that both histories end alike; when both sides
  // resigned at once, black's resignation stands on both.
  void OpponentResigned(std::size_t count);
  // How many games have begun on this board since the program started: a
  // new board, a new game, a game taken over from a transfer. Both sides of
  // a link count the same games from its start.
  std::uint32_t GamesBegun() const { return game_.GamesBegun(); }
  // The last turn of the game taken back, as both sides agreed: the board,
  // the pass count and the last-move mark as before it, the archive file cut
  // back and the turn returned. False when there is no turn to take back.
  bool TakeBackLast();

  // Whether the opponent's pass is pending on the link of now: its notice is
  // open and the pass is not counted yet.
  bool ShowingOpponentPass() const;
  // Tells the opponent signal, when there is one.
  void SignalOpponent();
  // The link's state as the match sees it.
  const LinkQuery& Link() const { return *ports_.link; }

  // Counts the final position, shades the areas, fills the summary and shows
  // the result in the window.
  void ScoreIntoSummary();
  // "Gra › Podsumowanie gry": the summary of the ended game again.
  void ShowSummaryAgain();

 private:
  bool Linked() const { return ports_.link->IsLinked(); }
  // Plays a stone on the board, shows it and records the position; false
  // when the move is not played. The opponent's stone is signalled once it
  // stands, before its captures are shown and its position recorded.
  bool PlayAndShow(int x, int y, Stone c);
  // The last turn taken away, whether or not it ended the game: board,
  // picture, turn and archive file as before it.
  bool WithdrawLastTurn();
  // The resignation recorded and shown; the summary opens when asked.
  void ShowResignation(bool openSummary);
  // Whether the opponent may move or pass now.
  bool OpponentToAct() const;
  // opponents: the opponent proposed it, which is signalled once the new
  // board stands, before its archive file starts.
  void StartGameWithBlackToMove(int size, bool opponents = false);
  // The new game's empty board drawn and its archive file started.
  void ShowNewGame();
  // The notice of the opponent's pass shown on link has closed.
  void PassNoticeClosed(std::uint64_t link, const std::function<void()>& handled);

  Game& game_;
  MatchPorts ports_;
  BoardView view_;
  // The opponent's pass whose notice is open, with the link's count of
  // changes when it opened: that pass has used the opponent's turn and is
  // counted when the notice closes on the same link. A link made while it
  // is still open is not held up by it.
  std::optional<std::uint64_t> pendingPass_;
};

}  // namespace tavik
