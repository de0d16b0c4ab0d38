#pragma once
// The board picture on QImage: the empty board of the current size, kept as
// the source from which empty points are restored, and the picture the window
// shows, changed one cell at a time.

#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>

#include "match/ports.h"

namespace tavik {

// An image from the program's resources by file name ("bkg.bmp",
// "stone_black.png", ...); null when there is none by that name.
QImage LoadResourceImage(const QString& fileName);

class BoardRenderer : public BoardPicture {
 public:
  BoardRenderer();

  // n from 1 to kMaxBoardSize of the rules; any other n is ignored.
  void DrawBoard(int n) override;
  void DrawPoint(int x, int y, std::uint8_t v, bool marked) override;
  void ShadeCell(int x, int y, std::uint8_t c) override;
  void ShadeHalfCell(int x, int y, std::uint8_t c, int d) override;
  void ClearBoardPicture() override;
  void RepaintNow() override;

  // The displayed picture; null after ClearBoardPicture and before the first
  // DrawBoard.
  const QImage& Picture() const { return picture_; }
  // The empty board of the current size.
  const QImage& Background() const { return background_; }
  // Points per side of the board drawn last; 0 when there is none.
  int DrawnSize() const { return n_; }
  // How many times a whole new picture has replaced the one before (a new
  // board drawn, or the picture cleared).
  int PicturesStarted() const { return picturesStarted_; }

  // The monospaced 11-pixel font of the coordinate labels: Courier New when
  // installed, else Liberation Mono (the same metrics), not antialiased.
  static QFont LabelFont();

  // Called after every change of the picture (the window schedules a paint).
  void SetChangedHandler(std::function<void()> handler) { changed_ = std::move(handler); }
  // Called by RepaintNow (the window paints at once).
  void SetRepaintNowHandler(std::function<void()> handler) { repaintNow_ = std::move(handler); }

 private:
  bool OnBoard(int x, int y) const;
  void TileTexture();
  void DrawGridAndLabels();
  void DrawStarPoints();
  void DrawStone(int left, int top, const QImage& stone);
  void DrawLastMoveMark(int left, int top);
  void Dither(int x, int y, std::uint8_t c, int i0, int i1, int j0, int j1);
  void NotifyChanged();

  QImage texture_;    // tile "bkg", RGB32
  QImage stones_[2];  // black, white; ARGB32, alpha is the mask
  QImage background_;
  QImage picture_;
  int n_ = 0;
  int picturesStarted_ = 0;
  std::function<void()> changed_;
  std::function<void()> repaintNow_;
};

}  // namespace tavik
