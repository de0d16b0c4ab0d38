#include <gtest/gtest.h>

#include "ui/board_geometry.h"

namespace tavik {
namespace {

TEST(Geometry, PointAtPixel) {
  struct Case {
    int X, Y, controlW, controlH, picture, n;
    int x, y;  // -1 for none
  };
  const std::vector<Case> cases = {
      // 9 x 9 picture centred in a 321 x 271 control: offsets 60 and 35.
      {80, 55, 321, 271, 200, 9, 0, 0},
      {90, 55, 321, 271, 200, 9, 1, 0},
      {89, 55, 321, 271, 200, 9, 0, 0},
      {70, 45, 321, 271, 200, 9, -1, -1},
      {71, 46, 321, 271, 200, 9, 0, 0},
      {60 + 190, 35 + 190, 321, 271, 200, 9, -1, -1},
      {60 + 189, 35 + 189, 321, 271, 200, 9, 8, 8},
      {60 + 190, 35 + 191, 321, 271, 200, 9, -1, -1},
      // Column 1 takes pixels 30 to 50 of the picture, column 2 from 51.
      {60 + 50, 35 + 50, 321, 271, 200, 9, 1, 1},
      {60 + 51, 35 + 51, 321, 271, 200, 9, 2, 2},
      {60 + 29, 35 + 29, 321, 271, 200, 9, 0, 0},
      {60 + 30, 35 + 30, 321, 271, 200, 9, 1, 1},
      // 19 x 19 picture larger than the control: offsets -39 and -64.
      {0, 0, 321, 271, 400, 19, 1, 2},
      {-39 + 20, -64 + 20, 321, 271, 400, 19, 0, 0},
      {320, 270, 321, 271, 400, 19, 17, 16},
      // Far outside.
      {-500, 10, 321, 271, 200, 9, -1, -1},
      {5000, 5000, 321, 271, 200, 9, -1, -1},
  };
  for (const Case& c : cases) {
    const auto p = PointAtPixel(c.X, c.Y, c.controlW, c.controlH, c.picture, c.picture, c.n);
    if (c.x < 0) {
      EXPECT_FALSE(p.has_value()) << c.X << "," << c.Y;
    } else {
      ASSERT_TRUE(p.has_value()) << c.X << "," << c.Y;
      EXPECT_EQ(p->x, c.x) << c.X << "," << c.Y;
      EXPECT_EQ(p->y, c.y) << c.X << "," << c.Y;
    }
  }
}

TEST(Geometry, PointNames) {
  struct Case {
    int x, y, n;
    const char* name;
  };
  const std::vector<Case> cases = {
      {0, 0, 9, "A9"}, {4, 4, 9, "E5"}, {9, 9, 19, "J10"}, {8, 18, 19, "I1"},
      {18, 0, 19, "S19"}, {2, 10, 13, "C3"}, {12, 12, 13, "M1"},
  };
  for (const Case& c : cases) EXPECT_EQ(PointName(c.x, c.y, c.n), c.name);
  EXPECT_EQ(PictureSize(9), 200);
  EXPECT_EQ(PictureSize(13), 280);
  EXPECT_EQ(PictureSize(19), 400);
}

}  // namespace
}  // namespace tavik
