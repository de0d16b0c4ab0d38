#include "match/match.h"

#include <utility>

#include "text/cp1250.h"

namespace tavik {

std::string ResultTextFor(GameOutcome outcome) {
  switch (outcome) {
    case GameOutcome::Draw: return Cp1250("Remis!");
    case GameOutcome::Won: return Cp1250("Wygrałeś!");
    case GameOutcome::Lost: break;
  }
  return Cp1250("Niestety przegrałeś!");
}

std::string GameResultLine(const GameScore& s) {
  const std::string black = "czarne " + std::to_string(s.BlackArea);
  const std::string white = "białe " + std::to_string(s.WhiteArea);
  if (s.BlackArea == s.WhiteArea) return Cp1250("Koniec gry: remis (" + black + ", " + white + ")");
  const bool blackWon = s.BlackArea > s.WhiteArea;
  const int margin = blackWon ? s.BlackArea - s.WhiteArea : s.WhiteArea - s.BlackArea;
  return Cp1250("Koniec gry: wygrywają " + std::string(blackWon ? "czarne" : "białe") + " o " +
                std::to_string(margin) + " pkt (" + (blackWon ? black + ", " + white : white + ", " + black) + ")");
}

std::string ResignationLine(Colour resigned) {
  return Cp1250(resigned == Colour::Black ? "Koniec gry: czarne poddały grę, wygrywają białe"
                                    : "Koniec gry: białe poddały grę, wygrywają czarne");
}

std::optional<Colour> Match::ResignedColour() const {
  const auto& result = game_.Result();
  if (!result || result->reason != EndReason::Resignation) return std::nullopt;
  return result->resigned;
}

void Match::SetTurn(bool mine) {
  const bool playing = !GameEnded();
  ports_.displays->SetTurnBoxes(mine && playing, !mine && playing);
  if (playing) ports_.displays->ShowGameResult({});
  game_.GiveTurn(mine);
}

void Match::ShowColours() { ports_.displays->SetColourBars(LocalStone(), OpponentStone()); }

void Match::ClearTurnBoxes() {
  ports_.displays->SetTurnBoxes(false, false);
  ports_.displays->ShowGameResult({});
}

void Match::BeginGame() { BeginGame(game_.Size(), game_.LocalColour()); }

void Match::BeginGame(int size, Colour local) {
  // The turn stays as it was until the link hands it out.
  const bool mine = game_.MyTurn();
  if (!game_.NewGame(size, local)) return;
  game_.GiveTurn(mine);
  ShowNewGame();
}

void Match::ShowNewGame() {
  view_.ShowNewBoard(game_);
  ports_.recorder->StartArchive();
}

bool Match::ContinueFromHistory() {
  if (!game_.FinishAdopting()) return false;
  view_.ShowNewBoard(game_);
  ShowColours();
  view_.ShowStones(game_);
  SetTurn(game_.MyTurn());
  if (GameEnded()) ScoreIntoSummary();
  return true;
}

void Match::SignalOpponent() {
  if (ports_.opponent != nullptr) ports_.opponent->OpponentActed();
}

bool Match::PlayAndShow(int x, int y, Stone c) {
  const auto played = game_.Play({x, y}, c);
  if (!played) return false;
  if (c == OpponentStone()) SignalOpponent();
  view_.ShowMove(game_, *played);
  ports_.recorder->RecordSnapshot(game_.History().Last());
  return true;
}

void Match::BoardClick(std::optional<Point> point) {
  if (!Linked()) return;
  if (GameEnded()) {
    ports_.summary->OpenSummary();
    return;
  }
  if (!MyTurn()) return;
  if (!point || !game_.Board().OnBoard(*point)) return;
  const int x = point->x;
  const int y = point->y;
  const MoveVerdict verdict = game_.CheckMove(*point, LocalStone());
  if (verdict == MoveVerdict::Superko) {
    // Nothing of this click follows the box.
    ports_.notices->ShowNotice(Cp1250("Ko!"),
                               Cp1250("Ułożenie piona w tym miejscu spowodowałoby powtórzenie\r\n"
                                      "sytuacji, która miała już miejsce na planszy."),
                               {});
    return;
  }
  // An occupied point and suicide are refused without a word.
  if (verdict != MoveVerdict::Legal) return;
  ports_.sender->Send(Move{x, y});
  // The turn passes before the stone is recorded: recording it may open the
  // archive's error box, and the opponent's answer may arrive while it is
  // open; handing over the turn after it would undo that answer's turn.
  SetTurn(false);
  PlayAndShow(x, y, LocalStone());
}

void Match::ProposeNewGame(int tag) {
  if (!Linked()) return;
  if (!IsPlayableBoardSize(tag)) return;
  if (!MyTurn()) {
    ports_.notices->ShowError(Cp1250("Możesz zaproponować nową grę tylko podczas swojego ruchu."), {});
    return;
  }
  ports_.sender->Send(NewGame{tag});
  StartGameWithBlackToMove(tag);
}

void Match::StartGameWithBlackToMove(int size, bool opponents) {
  // The board is new, with no passes, before the turn boxes show it, and the
  // turn is set before the game's archive file starts: starting it may open
  // an error box, during which black's first move can already arrive.
  if (!game_.NewGame(size)) return;
  SetTurn(game_.MyTurn());
  if (opponents) SignalOpponent();
  ShowNewGame();
}

void Match::Pass() {
  if (!Linked()) return;
  if (GameEnded()) {
    ports_.notices->ShowInformation(Cp1250("Nie możesz pasować. Gra jest skończona."), {});
    return;
  }
  if (!MyTurn()) {
    ports_.notices->ShowInformation(
        Cp1250("Z oczywistych względów nie możesz pasować w turze przeciwnika."), {});
    return;
  }
  ports_.sender->Send(tavik::Pass{});
  // CountPass hands the turn over before the summary opens; the opponent
  // may start a new game while it is open, so nothing is set after it.
  CountPass();
}

void Match::CountPass() {
  // A pass counted after a resignation (the opponent's, whose box was open
  // when the resignation came) ends nothing: the game has its result.
  const bool wasEnded = GameEnded();
  game_.Pass();
  SetTurn(!MyTurn());
  ports_.recorder->RecordSnapshot(game_.History().Last());
  if (!wasEnded && GameEnded()) {
    ScoreIntoSummary();
    ports_.summary->OpenSummary();
  }
}

void Match::ScoreIntoSummary() {
  AreaCount count = ScoreGame(game_.Board(), LocalColour());
  view_.ShowArea(game_, count.area);
  count.score.ResultText = ResultTextFor(count.score.Outcome);
  ports_.summary->FillSummary(count.score);
  ports_.displays->ShowGameResult(GameResultLine(count.score));
}

void Match::EndByResignation(Colour colour) {
  if (GameEnded()) return;
  if (!game_.Resign(colour)) return;
  SetTurn(MyTurn());
  if (colour != LocalColour()) SignalOpponent();
  ShowResignation(true);
}

void Match::ShowResignation(bool openSummary) {
  const Colour colour = *ResignedColour();
  ports_.recorder->RecordResignation(colour);
  GameScore score = game_.Result()->score;
  const bool won = colour != LocalColour();
  score.ResultText = Cp1250(won ? "Wygrałeś! Przeciwnik poddał grę." : "Niestety przegrałeś! Poddałeś grę.");
  ports_.summary->FillSummary(score);
  ports_.displays->ShowGameResult(ResignationLine(colour));
  if (openSummary) ports_.summary->OpenSummary();
}

void Match::OpponentResigned(std::size_t count) {
  const Colour theirs = Opponent(LocalColour());
  if (ResignedColour()) {
    // Both resigned at once, each before it heard of the other: black's
    // resignation stands, on both sides alike (the game decides). An open
    // summary shows it as soon as it is filled again.
    if (game_.Resign(theirs)) {
      SignalOpponent();
      ShowResignation(false);
    }
    return;
  }
  if (game_.History().Size() == count + 1 && !MyTurn() && !ShowingOpponentPass()) WithdrawLastTurn();
  EndByResignation(theirs);
}

bool Match::WithdrawLastTurn() {
  if (!game_.TakeBack()) return false;
  view_.ShowNewBoard(game_);
  view_.ShowStones(game_);
  SetTurn(!MyTurn());
  ports_.recorder->CutBack(game_.History().Size());
  return true;
}

bool Match::TakeBackLast() {
  if (GameEnded()) return false;
  return WithdrawLastTurn();
}

void Match::ShowSummaryAgain() {
  if (Linked() && GameEnded()) ports_.summary->OpenSummary();
}

bool Match::ShowingOpponentPass() const {
  return pendingPass_ && *pendingPass_ == ports_.link->LinkChanges();
}

bool Match::OpponentToAct() const { return !ShowingOpponentPass() && !MyTurn() && !GameEnded(); }

void Match::OpponentMove(int x, int y) {
  if (!OpponentToAct()) return;
  if (!game_.Board().OnBoard(x, y) || game_.Board().At(x, y) != Stone::Empty) return;
  PlayAndShow(x, y, OpponentStone());
  SetTurn(true);
}

void Match::OpponentPass(std::function<void()> handled) {
  if (!OpponentToAct()) {
    if (handled) handled();
    return;
  }
  const std::uint64_t link = ports_.link->LinkChanges();
  pendingPass_ = link;
  // The player is told before the box waits for them.
  SignalOpponent();
  ports_.notices->ShowNotice(Cp1250("Przeciwnik pasuje"), Cp1250("Przeciwnik odmówił położenia piona"),
                             [this, link, handled = std::move(handled)] { PassNoticeClosed(link, handled); });
}

void Match::PassNoticeClosed(std::uint64_t link, const std::function<void()>& handled) {
  // A notice of an earlier link leaves the pending pass of a later one.
  if (pendingPass_ != link) return;
  pendingPass_.reset();
  // The link it was shown on has ended: there is no game left to count the
  // pass in.
  if (ports_.link->LinkChanges() != link) return;
  CountPass();
  if (handled) handled();
}

void Match::OpponentNewGame(int size) {
  if (ShowingOpponentPass() || MyTurn()) return;
  if (!IsPlayableBoardSize(size)) return;
  StartGameWithBlackToMove(size, true);
}

}  // namespace tavik
