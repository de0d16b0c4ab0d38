#pragma once
// A recording stand-in for the main window's displays.

#include <map>
#include <string>
#include <vector>

#include "match/ports.h"
#include "net/window_displays.h"

namespace tavik::test {

class FakeWindow : public WindowDisplays, public MatchDisplays, public SummaryDisplay {
 public:
  void SetStatusText(int panel, const std::string& text) override { status[panel] = text; }
  void SetStatusToolTip(int panel, const std::string& text) override { toolTip[panel] = text; }
  void SetMenuEnabled(MenuItem item, bool enabled) override { menus[item] = enabled; }
  void SetAcceptingChecked(bool checked) override { acceptingChecked = checked; }
  void AppendChatLine(const std::string& line) override { memo.push_back(line); }
  void ClearChat() override { memo.clear(); }
  void SetIpCaption(const std::string& caption) override { ip = caption; }
  void ShowSidePanel(bool shown) override { panelShown = shown; }

  void SetTurnBoxes(bool local, bool opponent) override {
    czJa = local;
    czOn = opponent;
  }
  void SetColourBars(std::uint8_t local, std::uint8_t opponent) override {
    szJa = local;
    szOn = opponent;
  }
  void ShowGameResult(const std::string& line) override { result = line; }

  void FillSummary(const GameScore& s) override { filled.push_back(s); }
  void ShowSummaryModal() override { ++summariesShown; }

  std::map<int, std::string> status{{0, "serwer odrzuca"}, {1, ""}};
  std::map<int, std::string> toolTip{{0, ""}, {1, ""}};
  std::string result;  // the ended game's result line; empty while none
  std::map<MenuItem, bool> menus{{MenuItem::Nowagra, false}, {MenuItem::Oczenapo, true},
                                 {MenuItem::Poczz, true},    {MenuItem::Rozcz, false},
                                 {MenuItem::Pasuj1, false}};
  bool acceptingChecked = false;
  std::vector<std::string> memo;
  std::string ip = "IP";
  bool panelShown = false;
  bool czJa = false, czOn = false;
  std::uint8_t szJa = 1, szOn = 2;
  std::vector<GameScore> filled;
  int summariesShown = 0;
};

}  // namespace tavik::test
