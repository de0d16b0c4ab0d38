#pragma once
// Recording stand-ins for what the match shows in the window: the turn boxes,
// the colour bars and the result line, and the game summary dialog.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "match/ports.h"

namespace tavik::test {

class FakeMatchDisplays : public MatchDisplays {
 public:
  void SetTurnBoxes(bool local, bool opponent) override {
    czJa = local;
    czOn = opponent;
  }
  void SetColourBars(Stone local, Stone opponent) override {
    szJa = local;
    szOn = opponent;
  }
  void ShowGameResult(const std::string& line) override {
    result = line;
    results.push_back(line);
  }

  bool czJa = false, czOn = false;
  Stone szJa = Stone::Black, szOn = Stone::White;
  std::string result;                // the ended game's result line; empty while none
  std::vector<std::string> results;  // every result line shown, empty ones too
};

// Keeps every score it is filled with and counts the times it is shown; given
// a real summary dialog, it fills that too (showing it modally stays counted
// only).
class FakeSummary : public SummaryDisplay {
 public:
  explicit FakeSummary(SummaryDisplay* fillsAlso = nullptr) : fillsAlso_(fillsAlso) {}
  void FillSummary(const GameScore& s) override {
    filled.push_back(s);
    if (fillsAlso_) fillsAlso_->FillSummary(s);
  }
  void OpenSummary() override {
    ++summariesShown;
    if (whileOpen) whileOpen();
  }

  std::vector<GameScore> filled;
  int summariesShown = 0;
  // Runs while the dialog would be open.
  std::function<void()> whileOpen;

 private:
  SummaryDisplay* fillsAlso_;
};

}  // namespace tavik::test
