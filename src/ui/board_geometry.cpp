#include "ui/board_geometry.h"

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

}  // namespace

std::optional<Point> PointAtPixel(int X, int Y, int controlWidth, int controlHeight,
                                  int pictureWidth, int pictureHeight, int n) {
  const int offX = (controlWidth - pictureWidth) / 2;
  const int offY = (controlHeight - pictureHeight) / 2;
  const int x = NearestCell(X - offX) - 1;
  const int y = NearestCell(Y - offY) - 1;
  if (x < 0 || y < 0 || x >= n || y >= n) return std::nullopt;
  return Point{x, y};
}

}  // namespace tavik
