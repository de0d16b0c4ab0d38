#pragma once
// The board picture on QImage: the empty board of the current size, kept as
// the source from which empty points are restored, and the picture the window
// shows, changed one cell at a time. On a screen of more than one device
// pixel per logical pixel a second picture is kept beside it at the screen's
// resolution, changed by the same calls.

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
  void DrawPoint(int x, int y, Stone v, bool marked) override;
  void ShadeCell(int x, int y, Stone c) override;
  void ShadeHalfCell(int x, int y, Stone c, int d) override;
  void ClearBoardPicture() override;
  void RepaintNow() override;

  // The displayed picture; null after ClearBoardPicture and before the first
  // DrawBoard.
  const QImage& Picture() const { return picture_; }
  // The empty board of the current size.
  const QImage& Background() const { return background_; }

  // Device pixels per logical pixel of the screen the picture is shown on,
  // whole (a ratio of 1.5 asks for 2); values below 1 count as 1. A new ratio
  // while a board is shown takes the screen picture from the picture as it
  // stands, pixel for pixel, and draws everything after that at the new one.
  void SetPixelRatio(int ratio);
  int PixelRatio() const { return ratio_; }
  // The picture to put on the screen: Picture() at ratio 1, else the same
  // board drawn at ratio times its size, its devicePixelRatio set to the
  // ratio so that it covers the same logical pixels. Grid lines, dots,
  // marks and shading are the same pixels made ratio x ratio blocks; the
  // stones are their images scaled smoothly and the labels drawn in a font of
  // ratio times the size, so both are as fine as the screen.
  const QImage& ScreenPicture() const { return ratio_ > 1 ? screenPicture_ : picture_; }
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
  void DrawGrid();
  static void DrawLabels(QImage& image, int n, int scale);
  void DrawStarPoints(QImage& image);
  void DrawLastMoveMark(int left, int top);
  void Dither(int x, int y, Stone c, int i0, int i1, int j0, int j1);
  void NotifyChanged();

  QImage texture_;    // tile "bkg", RGB32
  QImage stones_[2];  // black, white; ARGB32, alpha is the mask
  QImage background_;
  QImage picture_;
  // At ratio_ > 1: the stones scaled to the screen's resolution, the empty
  // board and the picture at it.
  int ratio_ = 1;
  QImage screenStones_[2];
  QImage screenBackground_;
  QImage screenPicture_;
  int n_ = 0;
  int picturesStarted_ = 0;
  std::function<void()> changed_;
  std::function<void()> repaintNow_;
};

}  // namespace tavik
