#pragma once
// The main window's displays that the link and the chat write to. Texts are
// Windows-1250 bytes.

#include <string>

namespace tavik {

enum class MenuItem { NewGame, WaitForCaller, Connect, Disconnect, Pass };

class WindowDisplays {
 public:
  virtual ~WindowDisplays() = default;
  // Status bar: panel 0 (110 px, the server's state), panel 1 (300 px).
  virtual void SetStatusText(int panel, const std::string& text) = 0;
  // The hover text of a status panel; empty for none.
  virtual void SetStatusToolTip(int panel, const std::string& text) = 0;
  virtual void SetMenuEnabled(MenuItem item, bool enabled) = 0;
  // The check mark of "Oczekuj na połączenie...".
  virtual void SetAcceptingChecked(bool checked) = 0;
  // Memo: one line appended; emptied when the link ends.
  virtual void AppendChatLine(const std::string& line) = 0;
  virtual void ClearChat() = 0;
  // The label IP in the opponent's group of the side panel.
  virtual void SetIpCaption(const std::string& caption) = 0;
  // The side panel Paniel.
  virtual void ShowSidePanel(bool shown) = 0;
  // Closes the main window, which ends the program: the player has said
  // "Tak" to the question its close box asked.
  virtual void CloseWindow() = 0;
};

}  // namespace tavik
