#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rules/grid.h"
#include "ui/board_renderer.h"

namespace tavik {
namespace {

// The stone of a value in the tables below; values other than 0, 1 and 2 stay
// as they are, for the cases the renderer must ignore.
Stone V(int v) { return static_cast<Stone>(v); }

constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kRed = 0xffff0000;

// Opaque pixels of each row of a stone, top to bottom, centred.
constexpr std::array<int, 20> kRowWidth = {8,  12, 14, 16, 18, 18, 20, 20, 20, 20,
                                           20, 20, 20, 20, 18, 18, 16, 14, 12, 8};

bool InDisc(int i, int j) {
  if (i < 0 || j < 0 || i >= 20 || j >= 20) return false;
  const int w = kRowWidth[j];
  return i >= (20 - w) / 2 && i < (20 + w) / 2;
}

bool OnRim(int i, int j) {
  return InDisc(i, j) &&
         (!InDisc(i - 1, j) || !InDisc(i + 1, j) || !InDisc(i, j - 1) || !InDisc(i, j + 1));
}

const QImage& Texture() {
  static const QImage t =
      LoadResourceImage(QStringLiteral("bkg.bmp")).convertToFormat(QImage::Format_RGB32);
  return t;
}

// The texture tiled from (0, 0); 0 (never a texture colour) when it is missing.
QRgb TextureAt(int x, int y) {
  const QImage& t = Texture();
  return t.isNull() ? 0 : t.pixel(x % t.width(), y % t.height());
}

QImage Stone(int v) {
  return LoadResourceImage(v == 1 ? QStringLiteral("stone_black.png")
                                  : QStringLiteral("stone_white.png"))
      .convertToFormat(QImage::Format_ARGB32);
}

// A renderer that counts its notifications.
struct Fixture {
  explicit Fixture(int n) {
    r.SetChangedHandler([this] { ++changed; });
    r.SetRepaintNowHandler([this] { ++repaints; });
    if (n > 0) r.DrawBoard(n);
  }
  BoardRenderer r;
  int changed = 0;
  int repaints = 0;
};

QImage FreshBoard(int n) {
  BoardRenderer r;
  r.DrawBoard(n);
  return r.Picture();
}

// "C7" on an n x n board: column letter from A, row number n at the top.
std::pair<int, int> ParsePoint(const std::string& name, int n) {
  return {name[0] - 'A', n - std::stoi(name.substr(1))};
}

// Pixel of a point: the crossing of its grid lines.
int Px(int x) { return 20 * (x + 1); }

// Boxes that hold the coordinate labels: a character is at most 7 pixels wide
// and 12 high in the 11-pixel monospaced font.
struct Box {
  int x0, y0, x1, y1;  // right and bottom excluded
  bool Contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
Box LetterBox(int k) { return {Px(k) - 2, 0, Px(k) + 5, 11}; }
Box RowBox(int k, int n) {
  const int row = n - k;
  return row < 10 ? Box{6, Px(k) - 6, 13, Px(k) + 6} : Box{0, Px(k) - 6, 14, Px(k) + 6};
}

std::vector<bool> Pattern(const QImage& img, const Box& b) {
  std::vector<bool> bits;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) bits.push_back(img.pixel(x, y) == kBlack);
  return bits;
}

struct StarCase {
  int n;
  int size;
  std::vector<std::string> stars;
};
const std::vector<StarCase>& Boards() {
  static const std::vector<StarCase> cases = {
      {9, 200, {"C7", "C5", "C3", "E7", "E5", "E3", "G7", "G5", "G3"}},
      {13, 280, {"D10", "D7", "D4", "G10", "G7", "G4", "J10", "J7", "J4"}},
      {19, 400, {"D16", "D10", "D4", "J16", "J10", "J4", "P16", "P10", "P4"}},
  };
  return cases;
}

TEST(BoardRenderer, PictureSizes) {
  for (const StarCase& c : Boards()) {
    Fixture f(c.n);
    EXPECT_EQ(f.r.Picture().size(), QSize(c.size, c.size)) << c.n;
    EXPECT_EQ(f.r.Background().size(), QSize(c.size, c.size)) << c.n;
    EXPECT_EQ(f.r.Picture(), f.r.Background()) << c.n;
    EXPECT_EQ(f.r.DrawnSize(), c.n);
    EXPECT_EQ(f.changed, 1) << c.n;
  }
}

// Every pixel of the empty board: grid lines and star dots black, label
// boxes black or texture, all else the texture tiled from (0, 0).
TEST(BoardRenderer, EmptyBoardPixelByPixel) {
  for (const StarCase& c : Boards()) {
    const int n = c.n, size = c.size;
    std::vector<std::uint8_t> kind(size * size, 0);  // 0 texture, 1 black, 2 label
    for (int k = 0; k < n; ++k) {
      for (int t = 20; t < 20 * n; ++t) {
        kind[t * size + Px(k)] = 1;
        kind[Px(k) * size + t] = 1;
      }
    }
    for (const std::string& s : c.stars) {
      const auto [x, y] = ParsePoint(s, n);
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
          if (std::abs(dx) != 2 || std::abs(dy) != 2) kind[(Px(y) + dy) * size + Px(x) + dx] = 1;
    }
    for (int k = 0; k < n; ++k) {
      for (const Box& b : {LetterBox(k), RowBox(k, n)})
        for (int y = b.y0; y < b.y1; ++y)
          for (int x = b.x0; x < b.x1; ++x) kind[y * size + x] = 2;
    }

    const QImage pic = FreshBoard(n);
    int wrong = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const QRgb p = pic.pixel(x, y);
        const int k = kind[y * size + x];
        const bool ok = k == 0 ? p == TextureAt(x, y)
                        : k == 1 ? p == kBlack
                                 : (p == kBlack || p == TextureAt(x, y));
        if (!ok && ++wrong <= 5) ADD_FAILURE() << "n " << n << " pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0) << n;
    EXPECT_EQ(pic.pixel(20 * n, 20 * n), TextureAt(20 * n, 20 * n)) << n;
    EXPECT_NE(pic.pixel(20 * n, 20 * n), kBlack) << n;
  }
}

TEST(BoardRenderer, StarPointDots) {
  for (const StarCase& c : Boards()) {
    const QImage pic = FreshBoard(c.n);
    for (const std::string& s : c.stars) {
      const auto [x, y] = ParsePoint(s, c.n);
      const int X = Px(x), Y = Px(y);
      // Pixels off the grid lines tell a dot from a bare crossing.
      const std::vector<std::pair<int, int>> black = {
          {0, 0}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}, {2, 1}, {-2, -1}, {1, 2}, {-1, -2}};
      const std::vector<std::pair<int, int>> texture = {
          {2, 2}, {-2, -2}, {2, -2}, {-2, 2}, {3, 1}, {-3, -1}, {1, 3}, {-1, -3}};
      for (const auto& [dx, dy] : black)
        EXPECT_EQ(pic.pixel(X + dx, Y + dy), kBlack) << s << " " << dx << "," << dy;
      for (const auto& [dx, dy] : texture)
        EXPECT_EQ(pic.pixel(X + dx, Y + dy), TextureAt(X + dx, Y + dy)) << s << " " << dx << "," << dy;
    }
  }
  // The crossing next to a star point has no dot.
  const QImage pic = FreshBoard(9);
  EXPECT_EQ(pic.pixel(Px(3) + 1, Px(2) + 1), TextureAt(Px(3) + 1, Px(2) + 1));
}

TEST(BoardRenderer, CoordinateLabels) {
  for (const StarCase& c : Boards()) {
    const int n = c.n;
    const QImage pic = FreshBoard(n);
    std::vector<std::vector<bool>> letters, rows;
    for (int k = 0; k < n; ++k) {
      const Box lb = LetterBox(k), rb = RowBox(k, n);
      const std::vector<bool> letter = Pattern(pic, lb), row = Pattern(pic, rb);
      EXPECT_NE(std::count(letter.begin(), letter.end(), true), 0) << n << " column " << k;
      EXPECT_NE(std::count(row.begin(), row.end(), true), 0) << n << " row " << n - k;
      // Single digits start at x = 6; two digits start at the left edge, so
      // the first digit has pixels left of 6.
      const std::vector<bool> left = Pattern(pic, {0, rb.y0, 6, rb.y1});
      const auto leftCount = std::count(left.begin(), left.end(), true);
      if (n - k < 10) {
        EXPECT_EQ(leftCount, 0) << n << " row " << n - k;
      } else {
        EXPECT_NE(leftCount, 0) << n << " row " << n - k;
      }
      letters.push_back(letter);
      rows.push_back(row);
    }
    // Every label shows its own text.
    for (int a = 0; a < n; ++a) {
      for (int b = a + 1; b < n; ++b) {
        EXPECT_NE(letters[a], letters[b]) << n << " columns " << a << " " << b;
        EXPECT_NE(rows[a], rows[b]) << n << " rows " << n - a << " " << n - b;
      }
    }
  }
}

// The margins (left of x = 20 or above y = 20 hold no grid line) show exactly
// the label texts with their text boxes' top-left corners where they belong.
TEST(BoardRenderer, LabelPositions) {
  for (const StarCase& c : Boards()) {
    const int n = c.n;
    QImage want(c.size, c.size, QImage::Format_RGB32);
    want.fill(kWhite);
    {
      QPainter painter(&want);
      painter.setPen(QColor(kBlack));
      painter.setFont(BoardRenderer::LabelFont());
      auto text = [&](int x, int y, const QString& s) {
        painter.drawText(QRect(x, y, 40, 20), Qt::AlignLeft | Qt::AlignTop, s);
      };
      for (int k = 0; k < n; ++k) {
        text(Px(k) - 2, -1, QString(QChar('A' + k)));
        text(n - k < 10 ? 6 : 0, Px(k) - 6, QString::number(n - k));
      }
    }
    const QImage pic = FreshBoard(n);
    int wrong = 0;
    for (int y = 0; y < c.size; ++y) {
      for (int x = 0; x < c.size; ++x) {
        if (x >= 20 && y >= 20) continue;
        if ((pic.pixel(x, y) == kBlack) != (want.pixel(x, y) == kBlack) && ++wrong <= 5)
          ADD_FAILURE() << "n " << n << " pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0) << n;
  }
}

struct StoneCase {
  std::uint8_t v;
  int x, y;
};
const std::vector<StoneCase> kStones = {{1, 0, 0}, {2, 8, 8}, {1, 4, 4}, {2, 3, 5}, {2, 0, 8}};

// The cell of (x, y) shows the stone on its disc and `under` elsewhere; the
// rest of the picture equals `under`.
void ExpectStoneOver(const QImage& pic, const QImage& under, const StoneCase& c,
                     bool allowMark = false) {
  const QImage stone = Stone(c.v);
  const int left = 20 * c.x + 10, top = 20 * c.y + 10;
  int wrong = 0, disc = 0;
  for (int y = 0; y < pic.height(); ++y) {
    for (int x = 0; x < pic.width(); ++x) {
      const int i = x - left, j = y - top;
      QRgb want = under.pixel(x, y);
      if (InDisc(i, j)) {
        ++disc;
        want = stone.pixel(i, j) | 0xff000000;
        if (allowMark && i >= 7 && i < 13 && j >= 7 && j < 13) continue;
      }
      if (pic.pixel(x, y) != want && ++wrong <= 5)
        ADD_FAILURE() << "stone " << int(c.v) << " at " << c.x << "," << c.y << ": pixel " << x
                      << "," << y;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(disc, 332);
}

TEST(BoardRenderer, StoneThroughMask) {
  for (const StoneCase& c : kStones) {
    Fixture f(9);
    f.r.DrawPoint(c.x, c.y, V(c.v), false);
    ExpectStoneOver(f.r.Picture(), f.r.Background(), c);
    EXPECT_EQ(f.changed, 2);
    // The empty board is kept as it was.
    EXPECT_EQ(f.r.Background(), FreshBoard(9));
  }
}

TEST(BoardRenderer, LastMoveMark) {
  const QImage fresh = FreshBoard(9);
  for (const StoneCase& c : kStones) {
    Fixture f(9);
    f.r.DrawPoint(c.x, c.y, V(c.v), true);
    const QImage marked = f.r.Picture();
    ExpectStoneOver(marked, fresh, c, true);
    const int X = Px(c.x), Y = Px(c.y);
    EXPECT_EQ(marked.pixel(X, Y), kRed);
    // The 6 x 6 box from (X - 3, Y - 3): black outline, red inside.
    for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{-3, 0}, {2, 0}, {0, -3}, {0, 2}})
      EXPECT_EQ(marked.pixel(X + dx, Y + dy), kBlack) << dx << "," << dy;
    for (int dy = -3; dy <= 2; ++dy) {
      for (int dx = -3; dx <= 2; ++dx) {
        const QRgb p = marked.pixel(X + dx, Y + dy);
        const bool inner = dx >= -2 && dx <= 1 && dy >= -2 && dy <= 1;
        if (inner) {
          EXPECT_EQ(p, kRed) << dx << "," << dy;
        } else {
          EXPECT_NE(p, kRed) << dx << "," << dy;
        }
      }
    }

    // Redrawn without the mark: the plain stone over the board.
    f.r.DrawPoint(c.x, c.y, V(c.v), false);
    ExpectStoneOver(f.r.Picture(), fresh, c);
    // Redrawn with it again: the mark is back.
    f.r.DrawPoint(c.x, c.y, V(c.v), true);
    EXPECT_EQ(f.r.Picture(), marked);
    // Emptied, even when asked to mark: exactly the fresh board.
    f.r.DrawPoint(c.x, c.y, Stone::Empty, true);
    EXPECT_EQ(f.r.Picture(), fresh);
  }
}

struct ShadeCase {
  const char* what;
  int d;  // 0 whole cell, else the half towards direction d
  std::uint8_t c;
  QRgb colour;
  int i0, i1, j0, j1;  // offsets in the cell, right and bottom excluded
};

TEST(BoardRenderer, ShadingDotPattern) {
  const std::vector<ShadeCase> cases = {
      {"whole cell black", 0, 1, kBlack, 0, 20, 0, 20},
      {"whole cell white", 0, 2, kWhite, 0, 20, 0, 20},
      {"left half black", 1, 1, kBlack, 0, 10, 0, 20},
      {"upper half white", 2, 2, kWhite, 0, 20, 0, 10},
      {"right half black", 3, 1, kBlack, 10, 20, 0, 20},
      {"right half white", 3, 2, kWhite, 10, 20, 0, 20},
      {"lower half white", 4, 2, kWhite, 0, 20, 10, 20},
  };
  const std::vector<std::pair<int, int>> points = {{0, 0}, {4, 4}, {8, 3}, {2, 8}};
  for (const ShadeCase& sc : cases) {
    for (const auto& [px, py] : points) {
      Fixture f(9);
      f.r.DrawPoint(px, py, Stone::Black, false);  // shading goes over stones too
      const QImage before = f.r.Picture();
      if (sc.d == 0)
        f.r.ShadeCell(px, py, V(sc.c));
      else
        f.r.ShadeHalfCell(px, py, V(sc.c), sc.d);
      EXPECT_EQ(f.changed, 3) << sc.what;
      const QImage& after = f.r.Picture();
      const int left = 20 * px + 10, top = 20 * py + 10;
      int wrong = 0;
      for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
          const int i = x - left, j = y - top;
          const bool set = i >= sc.i0 && i < sc.i1 && j >= sc.j0 && j < sc.j1 && (x + y) % 2 == 1;
          const QRgb want = set ? sc.colour : before.pixel(x, y);
          if (after.pixel(x, y) != want && ++wrong <= 5)
            ADD_FAILURE() << sc.what << " at " << px << "," << py << ": pixel " << x << "," << y;
        }
      }
      EXPECT_EQ(wrong, 0) << sc.what;
    }
  }
}

TEST(BoardRenderer, StoneAndEmptyPointOverShading) {
  const QImage fresh = FreshBoard(9);
  const StoneCase c{1, 2, 2};  // C7, a star point
  Fixture f(9);
  f.r.ShadeCell(c.x, c.y, Stone::White);
  const QImage shaded = f.r.Picture();
  // A stone covers the dots on its disc; the corners keep them.
  f.r.DrawPoint(c.x, c.y, V(c.v), false);
  ExpectStoneOver(f.r.Picture(), shaded, c);
  EXPECT_EQ(f.r.Picture().pixel(20 * c.x + 10, 20 * c.y + 11), kWhite);
  // Emptying the point brings back the plain cell with its lines and dot.
  f.r.DrawPoint(c.x, c.y, Stone::Empty, false);
  EXPECT_EQ(f.r.Picture(), fresh);
}

TEST(BoardRenderer, ClearBoardPicture) {
  Fixture f(13);
  f.r.DrawPoint(3, 3, Stone::Black, true);
  f.r.ClearBoardPicture();
  EXPECT_TRUE(f.r.Picture().isNull());
  EXPECT_TRUE(f.r.Background().isNull());
  EXPECT_EQ(f.r.DrawnSize(), 0);
  EXPECT_EQ(f.changed, 3);
  // Nothing to draw on until the next board.
  f.r.DrawPoint(3, 3, Stone::White, false);
  f.r.ShadeCell(0, 0, Stone::Black);
  f.r.ShadeHalfCell(0, 0, Stone::Black, 3);
  EXPECT_TRUE(f.r.Picture().isNull());
  EXPECT_EQ(f.changed, 3);
  f.r.DrawBoard(9);
  EXPECT_EQ(f.r.Picture(), FreshBoard(9));
}

TEST(BoardRenderer, CallsOffTheBoardChangeNothing) {
  using Call = std::function<void(BoardRenderer&)>;
  const std::vector<std::pair<const char*, Call>> cases = {
      {"point x -1", [](BoardRenderer& r) { r.DrawPoint(-1, 0, Stone::Black, true); }},
      {"point y -1", [](BoardRenderer& r) { r.DrawPoint(0, -1, Stone::White, false); }},
      {"point x 9", [](BoardRenderer& r) { r.DrawPoint(9, 0, Stone::Empty, false); }},
      {"point y 9", [](BoardRenderer& r) { r.DrawPoint(0, 9, Stone::Black, false); }},
      {"point far away", [](BoardRenderer& r) { r.DrawPoint(INT_MAX, INT_MIN, Stone::Black, true); }},
      {"point value 3", [](BoardRenderer& r) { r.DrawPoint(4, 4, V(3), false); }},
      {"point value 255", [](BoardRenderer& r) { r.DrawPoint(4, 4, V(255), true); }},
      {"cell x 9", [](BoardRenderer& r) { r.ShadeCell(9, 4, Stone::Black); }},
      {"cell y -1", [](BoardRenderer& r) { r.ShadeCell(4, -1, Stone::White); }},
      {"cell colour 0", [](BoardRenderer& r) { r.ShadeCell(4, 4, Stone::Empty); }},
      {"cell colour 3", [](BoardRenderer& r) { r.ShadeCell(4, 4, V(3)); }},
      {"half x -1", [](BoardRenderer& r) { r.ShadeHalfCell(-1, 4, Stone::Black, 1); }},
      {"half y 9", [](BoardRenderer& r) { r.ShadeHalfCell(4, 9, Stone::White, 4); }},
      {"half direction 0", [](BoardRenderer& r) { r.ShadeHalfCell(4, 4, Stone::Black, 0); }},
      {"half direction 5", [](BoardRenderer& r) { r.ShadeHalfCell(4, 4, Stone::Black, 5); }},
      {"half colour 3", [](BoardRenderer& r) { r.ShadeHalfCell(4, 4, V(3), 2); }},
      {"board size 0", [](BoardRenderer& r) { r.DrawBoard(0); }},
      {"board size -9", [](BoardRenderer& r) { r.DrawBoard(-9); }},
      {"board size too large", [](BoardRenderer& r) { r.DrawBoard(kMaxBoardSize + 1); }},
  };
  for (const auto& [what, call] : cases) {
    Fixture f(9);
    f.r.DrawPoint(4, 4, Stone::White, true);
    const QImage before = f.r.Picture();
    call(f.r);
    EXPECT_EQ(f.r.Picture(), before) << what;
    EXPECT_EQ(f.r.DrawnSize(), 9) << what;
    EXPECT_EQ(f.changed, 2) << what;
  }
}

TEST(BoardRenderer, Notifications) {
  using Call = std::function<void(BoardRenderer&)>;
  struct Case {
    const char* what;
    Call call;
    int changed, repaints;
  };
  const std::vector<Case> cases = {
      {"board", [](BoardRenderer& r) { r.DrawBoard(13); }, 1, 0},
      {"stone", [](BoardRenderer& r) { r.DrawPoint(1, 1, Stone::Black, true); }, 1, 0},
      {"empty point", [](BoardRenderer& r) { r.DrawPoint(1, 1, Stone::Empty, false); }, 1, 0},
      {"cell", [](BoardRenderer& r) { r.ShadeCell(1, 1, Stone::White); }, 1, 0},
      {"half cell", [](BoardRenderer& r) { r.ShadeHalfCell(1, 1, Stone::Black, 2); }, 1, 0},
      {"clear", [](BoardRenderer& r) { r.ClearBoardPicture(); }, 1, 0},
      {"repaint now", [](BoardRenderer& r) { r.RepaintNow(); }, 0, 1},
  };
  for (const Case& c : cases) {
    Fixture f(9);
    c.call(f.r);
    EXPECT_EQ(f.changed - 1, c.changed) << c.what;
    EXPECT_EQ(f.repaints, c.repaints) << c.what;
  }
  // Without handlers nothing is called and nothing breaks.
  BoardRenderer bare;
  bare.DrawBoard(9);
  bare.RepaintNow();
  EXPECT_FALSE(bare.Picture().isNull());
}

// The same calls on a renderer at ratio 1 and on one at a higher ratio.
using Calls = std::vector<std::function<void(BoardRenderer&)>>;
const Calls& GameCalls() {
  static const Calls calls = {
      [](BoardRenderer& r) { r.DrawPoint(2, 2, Stone::Black, true); },
      [](BoardRenderer& r) { r.DrawPoint(2, 2, Stone::Black, false); },
      [](BoardRenderer& r) { r.DrawPoint(3, 2, Stone::White, true); },
      [](BoardRenderer& r) { r.DrawPoint(4, 4, Stone::Black, false); },
      [](BoardRenderer& r) { r.DrawPoint(4, 4, Stone::Empty, false); },
      [](BoardRenderer& r) { r.ShadeCell(6, 6, Stone::Black); },
      [](BoardRenderer& r) { r.ShadeHalfCell(7, 6, Stone::White, 3); },
      [](BoardRenderer& r) { r.DrawPoint(0, 8, Stone::White, false); },
  };
  return calls;
}

// The cells that hold a stone after GameCalls(), in picture pixels.
bool InStoneCell(int X, int Y) {
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {3, 2}, {0, 8}})
    if (X >= Px(x) - 10 && X < Px(x) + 10 && Y >= Px(y) - 10 && Y < Px(y) + 10) return true;
  return false;
}

bool InLabelBox(int X, int Y, int n) {
  for (int k = 0; k < n; ++k)
    if (LetterBox(k).Contains(X, Y) || RowBox(k, n).Contains(X, Y)) return true;
  return false;
}

// Screen pixels that are not the block of their picture pixel, counted over
// the pixels that pass the filter.
template <typename Filter>
int PixelsNotBlocks(const QImage& screen, const QImage& picture, int ratio, Filter take) {
  int wrong = 0;
  for (int Y = 0; Y < screen.height(); ++Y)
    for (int X = 0; X < screen.width(); ++X)
      if (take(X / ratio, Y / ratio) && screen.pixel(X, Y) != picture.pixel(X / ratio, Y / ratio))
        ++wrong;
  return wrong;
}

TEST(BoardRenderer, ScreenPictureAtAHigherRatio) {
  for (int ratio : {2, 3}) {
    SCOPED_TRACE(ratio);
    constexpr int n = 9, size = 200;
    Fixture plain(0), fine(0);
    fine.r.SetPixelRatio(ratio);
    EXPECT_EQ(fine.r.PixelRatio(), ratio);
    for (Fixture* f : {&plain, &fine}) {
      f->r.DrawBoard(n);
      for (const auto& call : GameCalls()) call(f->r);
    }
    // The picture itself is the same, byte for byte; at ratio 1 it is also
    // the screen's.
    EXPECT_EQ(fine.r.Picture(), plain.r.Picture());
    EXPECT_EQ(plain.r.ScreenPicture(), plain.r.Picture());
    EXPECT_EQ(fine.changed, plain.changed);

    const QImage screen = fine.r.ScreenPicture().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(screen.size(), QSize(size * ratio, size * ratio));
    EXPECT_EQ(fine.r.ScreenPicture().devicePixelRatio(), ratio);
    const QImage& picture = fine.r.Picture();
    // Texture, lines, dots, the emptied point and the shading are blocks.
    EXPECT_EQ(PixelsNotBlocks(screen, picture, ratio,
                              [](int x, int y) { return !InStoneCell(x, y) && !InLabelBox(x, y, n); }),
              0);
    // The stones are drawn finer: some block of a stone's edge is not one
    // colour, and the stones are where the picture has them.
    EXPECT_GT(PixelsNotBlocks(screen, picture, ratio, InStoneCell), 0);
    int mixedBlocks = 0;
    for (int Y = Px(2) - 10; Y < Px(2) + 10; ++Y)
      for (int X = Px(2) - 10; X < Px(2) + 10; ++X)
        for (int j = 0; j < ratio; ++j)
          for (int i = 0; i < ratio; ++i)
            if (screen.pixel(X * ratio + i, Y * ratio + j) != screen.pixel(X * ratio, Y * ratio)) {
              ++mixedBlocks;
              i = j = ratio;
            }
    EXPECT_GT(mixedBlocks, 0);
    // Where the stone's image is smooth the scaled one is near it.
    const QRgb middle = screen.pixel(Px(2) * ratio, Px(2) * ratio);
    const QRgb source = picture.pixel(Px(2), Px(2));
    EXPECT_LE(std::abs(qRed(middle) - qRed(source)) + std::abs(qBlue(middle) - qBlue(source)), 24)
        << "the black stone's middle";
    // The labels are drawn again at the finer resolution: black in each box,
    // not the blocks of the picture's.
    EXPECT_GT(PixelsNotBlocks(screen, picture, ratio, [](int x, int y) { return InLabelBox(x, y, n); }),
              0);
    for (int k = 0; k < n; ++k) {
      const Box b = LetterBox(k);
      int black = 0;
      for (int Y = b.y0 * ratio; Y < b.y1 * ratio; ++Y)
        for (int X = b.x0 * ratio; X < b.x1 * ratio; ++X) black += screen.pixel(X, Y) == kBlack;
      EXPECT_GT(black, 0) << "letter " << k;
    }

    // A new board and a cleared picture start the screen's picture again.
    fine.r.DrawBoard(13);
    EXPECT_EQ(fine.r.ScreenPicture().size(), QSize(280 * ratio, 280 * ratio));
    fine.r.ClearBoardPicture();
    EXPECT_TRUE(fine.r.ScreenPicture().isNull());
  }
}

TEST(BoardRenderer, RatioChangedDuringAGame) {
  Fixture f(9);
  for (const auto& call : GameCalls()) call(f.r);
  const QImage picture = f.r.Picture();
  const int changedBefore = f.changed;
  // What is drawn already shows in blocks at the new ratio.
  f.r.SetPixelRatio(2);
  EXPECT_EQ(f.changed, changedBefore + 1);
  EXPECT_EQ(f.r.Picture(), picture);
  const QImage screen = f.r.ScreenPicture().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(screen.size(), QSize(400, 400));
  EXPECT_EQ(PixelsNotBlocks(screen, picture, 2, [](int, int) { return true; }), 0);
  // What is drawn after it is drawn at the new ratio: an emptied stone comes
  // back as the finer empty board, a new stone is finer than blocks.
  f.r.DrawPoint(2, 2, Stone::Empty, false);
  f.r.DrawPoint(5, 5, Stone::White, false);
  EXPECT_EQ(f.r.Picture().size(), QSize(200, 200));
  const QImage after = f.r.ScreenPicture().convertToFormat(QImage::Format_RGB32);
  int notBlocks = 0;
  for (int Y = Px(5) * 2 - 20; Y < Px(5) * 2 + 20; Y += 2)
    for (int X = Px(5) * 2 - 20; X < Px(5) * 2 + 20; X += 2)
      notBlocks += after.pixel(X, Y) != after.pixel(X + 1, Y + 1);
  EXPECT_GT(notBlocks, 0);
  for (int Y = Px(2) * 2 - 20; Y < Px(2) * 2 + 20; ++Y)
    for (int X = Px(2) * 2 - 20; X < Px(2) * 2 + 20; ++X)
      ASSERT_EQ(after.pixel(X, Y), f.r.Picture().pixel(X / 2, Y / 2)) << X << "," << Y;
  // Back to 1, and below it: the picture is the screen's again.
  for (int ratio : {1, 0, -3}) {
    f.r.SetPixelRatio(ratio);
    EXPECT_EQ(f.r.PixelRatio(), 1);
    EXPECT_EQ(f.r.ScreenPicture(), f.r.Picture());
  }
}

TEST(BoardImages, TextureFromResources) {
  const QImage bkg = LoadResourceImage(QStringLiteral("bkg.bmp"));
  ASSERT_FALSE(bkg.isNull());
  EXPECT_EQ(bkg.size(), QSize(80, 60));
  EXPECT_EQ(bkg.format(), QImage::Format_Indexed8);
  EXPECT_EQ(bkg.colorCount(), 256);

  const std::array<std::pair<int, int>, 3> range = {{{227, 255}, {202, 236}, {182, 213}}};
  const std::array<double, 3> average = {243, 220, 196};
  std::array<double, 3> sum{};
  std::array<int, 3> lo = {255, 255, 255}, hi = {0, 0, 0};
  for (int y = 0; y < bkg.height(); ++y) {
    for (int x = 0; x < bkg.width(); ++x) {
      const QRgb p = bkg.pixel(x, y);
      const std::array<int, 3> ch = {qRed(p), qGreen(p), qBlue(p)};
      for (int i = 0; i < 3; ++i) {
        sum[i] += ch[i];
        lo[i] = std::min(lo[i], ch[i]);
        hi[i] = std::max(hi[i], ch[i]);
      }
    }
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(lo[i], range[i].first) << "channel " << i;
    EXPECT_LE(hi[i], range[i].second) << "channel " << i;
    EXPECT_GE(hi[i] - lo[i], 15) << "channel " << i << " is too flat for wood";
    EXPECT_NEAR(sum[i] / (80 * 60), average[i], 2.0) << "channel " << i;
  }
}

// The texture repeats across the board: the step from its last column to its
// first (and last row to first) is no harsher than the steps inside it.
TEST(BoardImages, TextureTilesWithoutSeam) {
  const QImage& t = Texture();
  ASSERT_FALSE(t.isNull());
  auto level = [&](int x, int y) {
    const QRgb p = t.pixel(x % t.width(), y % t.height());
    return qRed(p) + qGreen(p) + qBlue(p);
  };
  auto meanStep = [&](int x0, int y0, int dx, int dy, int count, bool alongX) {
    double s = 0;
    for (int k = 0; k < count; ++k) {
      const int x = alongX ? x0 : k, y = alongX ? k : y0;
      s += std::abs(level(x + dx, y + dy) - level(x, y));
    }
    return s / count;
  };
  double insideX = 0, insideY = 0;
  for (int x = 0; x + 1 < t.width(); ++x) insideX += meanStep(x, 0, 1, 0, t.height(), true);
  for (int y = 0; y + 1 < t.height(); ++y) insideY += meanStep(0, y, 0, 1, t.width(), false);
  insideX /= t.width() - 1;
  insideY /= t.height() - 1;
  EXPECT_LE(meanStep(t.width() - 1, 0, 1, 0, t.height(), true), 2 * insideX);
  EXPECT_LE(meanStep(0, t.height() - 1, 0, 1, t.width(), false), 2 * insideY);
}

TEST(BoardImages, StonesFromResources) {
  struct Case {
    std::uint8_t v;
    int brightMin, brightMax;  // brightest pixel, at the lower right
  };
  for (const Case& c : {Case{1, 147, 187}, Case{2, 237, 250}}) {
    const QImage stone = Stone(c.v);
    ASSERT_EQ(stone.size(), QSize(20, 20)) << int(c.v);
    int opaque = 0, brightest = -1, bx = 0, by = 0, darkest = 256, dx = 0, dy = 0;
    for (int j = 0; j < 20; ++j) {
      for (int i = 0; i < 20; ++i) {
        const QRgb p = stone.pixel(i, j);
        ASSERT_EQ(qAlpha(p), InDisc(i, j) ? 255 : 0) << int(c.v) << " " << i << "," << j;
        if (!InDisc(i, j)) continue;
        ++opaque;
        if (OnRim(i, j)) {
          // Blended with the beige board: warm, not grey.
          EXPECT_GT(qRed(p), qBlue(p)) << int(c.v) << " " << i << "," << j;
          continue;
        }
        EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << int(c.v) << " " << i << "," << j;
        if (c.v == 1 && i + j < 19) {
          EXPECT_EQ(p, kBlack) << "upper-left half " << i << "," << j;
        }
        if (qRed(p) > brightest) {
          brightest = qRed(p);
          bx = i;
          by = j;
        }
        if (qRed(p) < darkest) {
          darkest = qRed(p);
          dx = i;
          dy = j;
        }
      }
    }
    EXPECT_EQ(opaque, 332);
    EXPECT_GE(brightest, c.brightMin) << int(c.v);
    EXPECT_LE(brightest, c.brightMax) << int(c.v);
    EXPECT_TRUE(bx >= 10 && by >= 10) << "brightest at " << bx << "," << by;
    EXPECT_TRUE(dx < 10 && dy < 10) << "darkest at " << dx << "," << dy;
  }
}

}  // namespace
}  // namespace tavik
