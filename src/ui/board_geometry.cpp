#include "ui/board_geometry.h"

#include <algorithm>

namespace tavik {
namespace {

// v / 20 rounded to the nearest integer, an exact half to the even one.
int NearestCell(int v) {
  int q = v / kCellSize;
  int r = v % kCellSize;
  if (r < 0) {  // floor division for pixels left of or above the picture
    r += kCellSize;
    q -= 1;
  }
  if (r > kCellSize / 2 || (r == kCellSize / 2 && q % 2 != 0)) q += 1;
  return q;
}

// v / d rounded down, also for negative v.
int FloorDiv(int v, int d) { return v / d - (v % d < 0 ? 1 : 0); }

}  // namespace

std::optional<Point> PointAtPixel(int X, int Y, int controlWidth, int controlHeight,
                                  int pictureWidth, int pictureHeight, int n, int scale) {
  scale = std::max(scale, 1);
  const int offX = (controlWidth - pictureWidth * scale) / 2;
  const int offY = (controlHeight - pictureHeight * scale) / 2;
  const int x = NearestCell(FloorDiv(X - offX, scale)) - 1;
  const int y = NearestCell(FloorDiv(Y - offY, scale)) - 1;
  if (x < 0 || y < 0 || x >= n || y >= n) return std::nullopt;
  return Point{x, y};
}

int FittingScale(int controlWidth, int controlHeight, int pictureWidth, int pictureHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0) return 1;
  return std::max(1, std::min(controlWidth / pictureWidth, controlHeight / pictureHeight));
}

}  // namespace tavik
