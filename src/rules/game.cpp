#include "rules/game.h"

#include <utility>

namespace tavik {

bool Game::NewGame(int n, Colour local) {
  if (!board_.Reset(n)) return false;
  size_ = n;
  local_ = local;
  history_.Clear();
  result_.reset();
  phase_ = Phase::Playing;
  myTurn_ = local_ == Colour::Black;
  ++gamesBegun_;
  return true;
}

MoveVerdict Game::CheckMove(Point p, Stone s) const {
  std::uint64_t h = 0;
  const MoveVerdict verdict = board_.Check(p, s, &h);
  if (verdict != MoveVerdict::Legal) return verdict;
  // Positional superko: a move may not bring back any position that the
  // board has held in this game, however far back. The candidate's hash
  // comes from the check; the position itself is packed only when some
  // entry shares that hash.
  if (history_.HasHash(h) && history_.Contains(h, board_.After(p, s))) return MoveVerdict::Superko;
  return MoveVerdict::Legal;
}

std::optional<PlayedMove> Game::Play(Point p, Stone s) {
  if (phase_ != Phase::Playing) return std::nullopt;
  auto played = board_.Play(p, s, history_.LastMove());
  if (!played) return std::nullopt;
  history_.RecordMove(board_.Snapshot(), p);
  return played;
}

void Game::EndByPassesIfTheyEnd() {
  // Two passes in a row end the game.
  if (history_.Passes() < 2) return;
  GameResult result;
  result.reason = EndReason::Passes;
  result.score = ScoreGame(board_, local_).score;
  if (result.score.BlackArea != result.score.WhiteArea)
    result.winner = result.score.BlackArea > result.score.WhiteArea ? Colour::Black : Colour::White;
  result_ = std::move(result);
  phase_ = Phase::Ended;
}

void Game::Pass() {
  if (phase_ != Phase::Playing && phase_ != Phase::Ended) return;
  history_.RecordPass();
  if (phase_ == Phase::Playing) EndByPassesIfTheyEnd();
}

bool Game::Resign(Colour c) {
  if (phase_ == Phase::NoBoard || phase_ == Phase::Adopting) return false;
  if (result_) {
    // Crossing resignations: black's stands on both sides.
    if (result_->reason != EndReason::Resignation || c != Colour::Black || result_->resigned != Colour::White)
      return false;
  }
  GameResult result;
  result.reason = EndReason::Resignation;
  result.resigned = c;
  result.winner = Opponent(c);
  result.score = ScoreGame(board_, local_).score;
  result.score.Outcome = c != local_ ? GameOutcome::Won : GameOutcome::Lost;
  result_ = std::move(result);
  phase_ = Phase::Ended;
  return true;
}

bool Game::TakeBack() {
  if (phase_ != Phase::Playing && phase_ != Phase::Ended) return false;
  if (history_.Empty() || (result_ && result_->reason == EndReason::Resignation)) return false;
  history_.PopLast();
  if (history_.Empty()) {
    board_.Reset(size_);
  } else {
    board_.SetPosition(history_.Last());
  }
  history_.Settle(size_);
  result_.reset();
  phase_ = Phase::Playing;
  EndByPassesIfTheyEnd();
  return true;
}

void Game::BeginAdopting(int n, Colour local) {
  size_ = n;
  local_ = local;
  phase_ = Phase::Adopting;
}

void Game::AdoptPositions(std::vector<PositionSnapshot> positions) {
  history_.Clear();
  history_.Assign(std::move(positions));
  // The passes that ended the game before are gone with its history.
  if (result_ && result_->reason == EndReason::Passes) result_.reset();
}

bool Game::AppendAdopted(const PositionSnapshot& s) {
  if (phase_ != Phase::Adopting || !IsValidSnapshot(s, size_) || history_.Size() >= kLargestHistory) return false;
  history_.Append(s);
  return true;
}

bool Game::FinishAdopting() {
  if (phase_ != Phase::Adopting) return false;
  if (history_.Empty()) {
    if (!board_.Reset(size_)) return false;
  } else {
    if (!IsValidSnapshot(history_.Last(), size_)) return false;
    board_.Reset(size_);
    board_.SetPosition(history_.Last());
  }
  history_.Settle(size_);
  result_.reset();
  phase_ = Phase::Playing;
  ++gamesBegun_;
  // Black moved first: an even number of turns gives black the move.
  const bool blackToMove = history_.Size() % 2 == 0;
  myTurn_ = blackToMove == (local_ == Colour::Black);
  EndByPassesIfTheyEnd();
  return true;
}

void Game::DropBoard() {
  board_.Drop();
  phase_ = Phase::NoBoard;
}

}  // namespace tavik
