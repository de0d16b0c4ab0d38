#pragma once
// Board geometry: where points lie in the board picture and which point lies
// under the mouse. Plain arithmetic, shared by the renderer and the main
// window; the logic behind the window receives points, never pixels.

#include <optional>

#include "rules/grid.h"

namespace tavik {

constexpr int kCellSize = 20;

// Side of the square picture of an n x n board: 200, 280, 400.
inline int PictureSize(int n) { return kCellSize * (n + 1); }

// The point under the pixel (X, Y) of a control of the given size that shows a
// picture of the given size centred (offsets truncated toward zero, negative
// when the picture is larger). Halves go to the even multiple of 20. At a
// scale above 1 every picture pixel is shown as a scale x scale block, the
// enlarged picture centred: a pixel of a block names what its picture pixel
// names.
std::optional<Point> PointAtPixel(int X, int Y, int controlWidth, int controlHeight,
                                  int pictureWidth, int pictureHeight, int n, int scale = 1);

// The largest whole factor by which a picture fits the control both ways;
// 1 when even the picture itself does not fit, or there is none.
int FittingScale(int controlWidth, int controlHeight, int pictureWidth, int pictureHeight);

}  // namespace tavik
