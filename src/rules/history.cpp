/*
 * Keeps the position list and the hash multimap in step, so that a repeat lookup compares only the
 * entries sharing a hash. Recording a move or a pass updates the pass count and last move at once,
 * while Append, Assign and PopLast leave both as they were until Settle derives them from the
 * positions.
 */
#include "rules/history.h"

#include <utility>

namespace tavik {

void GameHistory::Clear() {
  positions_.clear();
  byHash_.clear();
  passes_ = 0;
  lastMove_ = {-1, -1};
}

void GameHistory::Index(std::size_t i) {
  byHash_.emplace(PositionHash(positions_[i]), static_cast<std::uint32_t>(i));
}

void GameHistory::RecordMove(const PositionSnapshot& after, Point stone) {
  Append(after);
  passes_ = 0;
  lastMove_ = stone;
}

void GameHistory::RecordPass() {
  Append(positions_.empty() ? PositionSnapshot{} : positions_.back());
  passes_ = static_cast<std::uint8_t>(passes_ < 255 ? passes_ + 1 : 255);
}

void GameHistory::Append(const PositionSnapshot& s) {
  positions_.push_back(s);
  Index(positions_.size() - 1);
}

void GameHistory::Assign(std::vector<PositionSnapshot> positions) {
  positions_ = std::move(positions);
  byHash_.clear();
  byHash_.reserve(positions_.size());
  for (std::size_t i = 0; i < positions_.size(); ++i) Index(i);
}

void GameHistory::PopLast() {
  if (positions_.empty()) return;
  // Passes put several entries under one hash, so the index tells which to erase. This comes
  // before pop_back because the hash is read from the last position.
  const auto last = static_cast<std::uint32_t>(positions_.size() - 1);
  const auto [first, end] = byHash_.equal_range(PositionHash(positions_.back()));
  for (auto it = first; it != end; ++it) {
    if (it->second == last) {
      byHash_.erase(it);
      break;
    }
  }
  positions_.pop_back();
}

void GameHistory::Settle(int n) {
  passes_ = PassesAtEnd(positions_);
  lastMove_ = {-1, -1};
  if (positions_.empty()) return;
  // Steps back over trailing passes: for A, B, B, k goes from 2 to 1 and B is compared with A.
  std::size_t k = positions_.size() - 1;
  while (k > 0 && positions_[k] == positions_[k - 1]) --k;
  const PositionSnapshot before = k > 0 ? positions_[k - 1] : PositionSnapshot{};
  if (const auto placed = PlacedStone(before, positions_[k], n, std::nullopt)) lastMove_ = *placed;
}

bool GameHistory::Contains(std::uint64_t h, const PositionSnapshot& s) const {
  const auto [first, last] = byHash_.equal_range(h);
  for (auto it = first; it != last; ++it)
    if (positions_[it->second] == s) return true;
  return false;
}

}  // namespace tavik
