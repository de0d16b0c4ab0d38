#pragma once
// What the rules engine needs of the world outside it. The platform and the
// windows implement these; tests implement them with recorders.

#include <cstdint>
#include <string>

#include "rules/snapshot.h"

namespace tavik {

// The board picture shown in the main window.
class BoardPicture {
 public:
  virtual ~BoardPicture() = default;
  // The whole empty board of n x n points.
  virtual void DrawBoard(int n) = 0;
  // One point: v 0 empty, 1 black, 2 white; marked draws the last-move mark
  // on a stone.
  virtual void DrawPoint(int x, int y, std::uint8_t v, bool marked) = 0;
  // Dither the whole cell of (x, y) in colour c (1 black, 2 white).
  virtual void ShadeCell(int x, int y, std::uint8_t c) = 0;
  // Dither the half of the cell of (x, y) that faces direction d (1 to 4).
  virtual void ShadeHalfCell(int x, int y, std::uint8_t c, int d) = 0;
  // Empty the picture: the control shows only the window background.
  virtual void ClearBoardPicture() = 0;
  // Put the current picture on the screen at once.
  virtual void RepaintNow() = 0;
};

// A blocking wait of the user-interface thread.
class Pause {
 public:
  virtual ~Pause() = default;
  virtual void Sleep(int milliseconds) = 0;
};

// Modal messages to the user; each returns when the user has closed it.
// Texts are Windows-1250 bytes.
class Notices {
 public:
  virtual ~Notices() = default;
  // A message box owned by the main window: caption, text, exclamation icon,
  // one OK button ("Ko!", "Przeciwnik pasuje").
  virtual void ShowNotice(const std::string& caption, const std::string& text) = 0;
  // The toolkit's error dialog: caption "Error", error icon, one "OK" button.
  virtual void ShowError(const std::string& text) = 0;
  // The toolkit's information dialog: caption "Information", one "OK" button.
  virtual void ShowInformation(const std::string& text) = 0;
  // Closes every open notice (ShowNotice) with this caption as its OK button
  // would. Boxes that only stand in for the real ones have nothing to close.
  virtual void CloseNotice(const std::string& /*caption*/) {}
};

// The archive file of the game being played.
class GameRecorder {
 public:
  virtual ~GameRecorder() = default;
  virtual void StartArchive() = 0;
  virtual void RecordSnapshot(const PositionSnapshot& s) = 0;
  // Closes the current file, if one is open; none afterwards.
  virtual void CloseArchive() = 0;
};

}  // namespace tavik
