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

TEST(Geometry, PointAtPixelOfAnEnlargedPicture) {
  struct Case {
    int X, Y, controlW, controlH, picture, n, scale;
    int x, y;  // -1 for none
  };
  const std::vector<Case> cases = {
      // 9 x 9 twice as large in a 400 x 400 control: offsets 0; point x has
      // its crossing at the block 40 (x + 1), 40 (x + 1) + 1.
      {40, 40, 400, 400, 200, 9, 2, 0, 0},
      {41, 41, 400, 400, 200, 9, 2, 0, 0},
      {360, 361, 400, 400, 200, 9, 2, 8, 8},
      {39, 40, 400, 400, 200, 9, 2, 0, 0},
      // The block of picture pixel 30 (half way, to the even multiple 40)
      // and of 29.
      {60, 60, 400, 400, 200, 9, 2, 1, 1},
      {61, 61, 400, 400, 200, 9, 2, 1, 1},
      {59, 58, 400, 400, 200, 9, 2, 0, 0},
      {19, 19, 400, 400, 200, 9, 2, -1, -1},
      {20, 20, 400, 400, 200, 9, 2, -1, -1},
      {22, 22, 400, 400, 200, 9, 2, 0, 0},
      // Three times, centred in 610 x 620: offsets 5 and 10.
      {5 + 60, 10 + 60, 610, 620, 200, 9, 3, 0, 0},
      {5 + 62, 10 + 62, 610, 620, 200, 9, 3, 0, 0},
      {5 + 540, 10 + 300, 610, 620, 200, 9, 3, 8, 4},
      {4, 9, 610, 620, 200, 9, 3, -1, -1},
      // 19 x 19 at 2 in 820 x 810: offsets 10 and 5.
      {10 + 40 * 19, 5 + 40 * 10 + 1, 820, 810, 400, 19, 2, 18, 9},
      // A scale below 1 counts as 1.
      {80, 55, 321, 271, 200, 9, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto p = PointAtPixel(c.X, c.Y, c.controlW, c.controlH, c.picture, c.picture, c.n, c.scale);
    if (c.x < 0) {
      EXPECT_FALSE(p.has_value()) << c.X << "," << c.Y << " at " << c.scale;
    } else {
      ASSERT_TRUE(p.has_value()) << c.X << "," << c.Y << " at " << c.scale;
      EXPECT_EQ(p->x, c.x) << c.X << "," << c.Y << " at " << c.scale;
      EXPECT_EQ(p->y, c.y) << c.X << "," << c.Y << " at " << c.scale;
    }
  }
}

TEST(Geometry, FittingScale) {
  struct Case {
    int controlW, controlH, picture, scale;
  };
  const std::vector<Case> cases = {
      {321, 271, 200, 1}, {399, 400, 200, 1}, {400, 399, 200, 1}, {400, 400, 200, 2},
      {599, 900, 200, 2}, {600, 600, 200, 3}, {1067, 720, 400, 1}, {800, 800, 400, 2},
      {321, 271, 400, 1}, {321, 271, 0, 1},   {0, 0, 200, 1},     {-5, 10, 200, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FittingScale(c.controlW, c.controlH, c.picture, c.picture), c.scale)
        << c.controlW << " x " << c.controlH << ", " << c.picture;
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
