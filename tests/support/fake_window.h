#pragma once
// A recording stand-in for the main window's displays: the link's, the
// match's and the summary.

#include <map>
#include <string>
#include <vector>

#include "fake_displays.h"
#include "net/window_displays.h"

namespace tavik::test {

// The summary base is built without a real dialog, so scores are only kept.
class FakeWindow : public WindowDisplays, public FakeMatchDisplays, public FakeSummary {
 public:
  void SetStatusText(int panel, const std::string& text) override { status[panel] = text; }
  void SetStatusToolTip(int panel, const std::string& text) override { toolTip[panel] = text; }
  void SetMenuEnabled(MenuItem item, bool enabled) override { menus[item] = enabled; }
  void SetAcceptingChecked(bool checked) override { acceptingChecked = checked; }
  void AppendChatLine(const std::string& line) override { memo.push_back(line); }
  // Earlier lines are lost: two appends, a clear and one append leave one line.
  void ClearChat() override { memo.clear(); }
  void SetIpCaption(const std::string& caption) override { ip = caption; }
  void ShowSidePanel(bool shown) override { panelShown = shown; }
  // Only counted; later calls are still recorded.
  void CloseWindow() override { ++windowCloses; }

  // An unlisted panel is added when set: SetStatusText(2, ...) makes a third entry.
  std::map<int, std::string> status{{0, "serwer odrzuca"}, {1, ""}};
  std::map<int, std::string> toolTip{{0, ""}, {1, ""}};
  std::map<MenuItem, bool> menus{{MenuItem::NewGame, false}, {MenuItem::WaitForCaller, true},
                                 {MenuItem::Connect, true},    {MenuItem::Disconnect, false},
                                 {MenuItem::Pass, false}};
  bool acceptingChecked = false;
  std::vector<std::string> memo;
  std::string ip = "IP";
  bool panelShown = false;
  int windowCloses = 0;  // CloseWindow calls
};

}  // namespace tavik::test
