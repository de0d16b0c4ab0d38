#pragma once
// What the main window hands to the program's logic: every handler of its
// controls and menu items forwards here, so no game rule lives in a widget.

#include <optional>
#include <string>

#include "net/extensions.h"
#include "rules/grid.h"

namespace tavik {

// The menu items of the extensions, which the window enables as the logic
// says each time the menu opens.
enum class GameAction { Resign, TakeBack };

class WindowActions {
 public:
  virtual ~WindowActions() = default;
  // Any mouse button pressed on the board picture, with the board point
  // under the mouse (none when it is off the board).
  virtual void BoardClick(std::optional<Point> point) = 0;
  // The hover text for the mouse over that point (Windows-1250); empty when
  // no point is under it or no link exists.
  virtual std::string HoverText(std::optional<Point> point) const = 0;
  // "Nowa gra" > "9 x 9" / "13 x 13" / "19 x 19": tag is 9, 13 or 19.
  virtual void ProposeNewGame(int tag) = 0;
  virtual void Pass() = 0;
  // The chat button: the text of Edit1 (Windows-1250). Returns true when the
  // line was sent and Edit1 is to be emptied.
  virtual bool SendChat(const std::string& text) = 0;
  virtual void ToggleWaiting() = 0;
  virtual void ConnectToHost() = 0;
  virtual void Disconnect() = 0;
  virtual void BrowseArchive() = 0;
  // "Gra › Podsumowanie gry".
  virtual void ShowSummary() = 0;
  // "Gra › Poddaj grę" and "Gra › Cofnij ruch".
  virtual void Resign() = 0;
  virtual void AskTakeBack() = 0;
  // Whether such an item can be chosen now, and its hover text.
  virtual ItemState ActionState(GameAction action) const = 0;
  // The close box of the main window (or Alt+F4): CloseNow when the window
  // may close at once, which ends the program; Asked when the player is
  // asked first (or is being asked): the window stays, and on "Tak" the
  // logic closes it (WindowDisplays::CloseWindow).
  enum class CloseAnswer { CloseNow, Asked };
  virtual CloseAnswer CloseRequested() = 0;
};

}  // namespace tavik
