#include "match/match.h"

#include <utility>

#include "rules/geometry.h"
#include "text/cp1250.h"

namespace tavik {

void Match::SetTurn(bool mine) {
  const bool playing = board_.PassCount < 2;
  ports_.displays->SetTurnBoxes(mine && playing, !mine && playing);
  myTurn_ = mine;
}

void Match::ShowColours() { ports_.displays->SetColourBars(LocalStone(), OpponentStone()); }

void Match::ClearTurnBoxes() { ports_.displays->SetTurnBoxes(false, false); }

void Match::ImageMouseDown(int X, int Y) {
  if (!Linked()) return;
  if (GameEnded()) {
    ports_.summary->ShowSummaryModal();
    return;
  }
  if (!myTurn_) return;
  const MatchDisplays::ImageGeometry g = ports_.displays->BoardImageGeometry();
  const auto point = PointAtPixel(X, Y, g.controlWidth, g.controlHeight, g.pictureWidth,
                                  g.pictureHeight, board_.BoardGrid.Size());
  if (!point) return;
  const int x = point->x;
  const int y = point->y;
  if (board_.BoardGrid.At(x, y) != 0) return;
  const LinkWatch watch(*ports_.link);
  if (!board_.CheckMove(x, y, LocalStone())) return;
  // The Ko box may have run a nested event loop; a link lost meanwhile ends it.
  if (watch.Changed()) return;
  ports_.sender->SendRecord(std::string{'*', WireLetter(x), WireLetter(y)});
  // The turn passes before the stone is played: playing it may open the
  // archive's error box, and the opponent's answer may arrive while it is
  // open; handing over the turn after it would undo that answer's turn.
  board_.PassCount = 0;
  SetTurn(false);
  board_.PlayMove(x, y, LocalStone());
}

void Match::N9x91Click(int tag) {
  if (!Linked()) return;
  if (!IsPlayableBoardSize(tag)) return;
  if (!myTurn_) {
    ports_.notices->ShowError(Cp1250("Możesz zaproponować nową grę tylko podczas swojego ruchu."));
    return;
  }
  board_.BoardSize = static_cast<std::uint8_t>(tag);
  ports_.sender->SendRecord(std::string{'!', WireLetter(tag)});
  StartGameWithBlackToMove();
}

void Match::StartGameWithBlackToMove() {
  // The turn is set before the new game starts: starting its archive file may
  // open an error box, during which black's first move can already arrive.
  board_.PassCount = 0;
  SetTurn(LocalColour == 0);
  board_.NewGame();
}

void Match::Pasuj1Click() {
  if (!Linked()) return;
  if (GameEnded()) {
    ports_.notices->ShowInformation(Cp1250("Nie możesz pasować. Gra jest skończona."));
    return;
  }
  if (!myTurn_) {
    ports_.notices->ShowInformation(
        Cp1250("Z oczywistych względów nie możesz pasować w turze przeciwnika."));
    return;
  }
  ports_.sender->SendRecord("*");
  // HandlePass hands the turn over before its boxes open; the opponent may
  // start a new game while the summary is open, so nothing is set after it.
  HandlePass();
}

void Match::HandlePass() {
  board_.PassCount = static_cast<std::uint8_t>(board_.PassCount < 255 ? board_.PassCount + 1 : 255);
  SetTurn(!myTurn_);
  board_.PositionHistory.push_back(board_.PositionHistory.empty() ? PositionSnapshot{}
                                                                   : board_.PositionHistory.back());
  const LinkWatch watch(*ports_.link);
  board_.Ports().recorder->RecordSnapshot(board_.PositionHistory.back());
  // A write error box may have outlived the link: there is no game left to
  // count, and its board is gone.
  if (watch.Changed()) return;
  if (GameEnded()) {
    ScoreIntoSummary();
    ports_.summary->ShowSummaryModal();
  }
}

void Match::ScoreIntoSummary() { ports_.summary->FillSummary(ScoreGame(board_, LocalColour)); }

bool Match::ShowingOpponentPass() const {
  return showingOpponentPass_ && ports_.link->LinkChanges() == opponentPassLink_;
}

bool Match::OpponentToAct() const { return !ShowingOpponentPass() && !myTurn_ && !GameEnded(); }

void Match::OpponentMove(int x, int y) {
  if (!OpponentToAct()) return;
  if (!board_.OnBoard(x, y) || board_.BoardGrid.At(x, y) != 0) return;
  const LinkWatch watch(*ports_.link);
  board_.PlayMove(x, y, OpponentStone());
  // Recording the move may open the write error box; a link that ended in it
  // leaves no turn to take.
  if (watch.Changed()) return;
  board_.PassCount = 0;
  SetTurn(true);
}

void Match::OpponentPass() {
  if (!OpponentToAct()) return;
  const LinkWatch watch(*ports_.link);
  const bool wasShowing = std::exchange(showingOpponentPass_, true);
  const std::uint64_t wasLink = std::exchange(opponentPassLink_, ports_.link->LinkChanges());
  ports_.notices->ShowNotice(Cp1250("Przeciwnik pasuje"), Cp1250("Przeciwnik odmówił położenia piona"));
  showingOpponentPass_ = wasShowing;
  opponentPassLink_ = wasLink;
  // The box ran a nested event loop: the link may have ended meanwhile, and
  // then there is no game left to count the pass in.
  if (watch.Changed()) return;
  HandlePass();
}

void Match::OpponentNewGame(int size) {
  if (ShowingOpponentPass() || myTurn_) return;
  if (!IsPlayableBoardSize(size)) return;
  board_.BoardSize = static_cast<std::uint8_t>(size);
  StartGameWithBlackToMove();
}

}  // namespace tavik
