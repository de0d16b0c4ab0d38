// Draws the pictures that the program carries as resources, and writes them
// into the directory given as the argument (the current directory by default):
//   bkg.bmp            80 x 60, 8 bits per pixel, 256-colour palette
//   stone_black.png    20 x 20, alpha is the mask
//   stone_white.png    20 x 20, alpha is the mask
//   glyph_tick.png     36 x 18: a green tick and its greyed twin side by side
//   glyph_cross.png    36 x 18: a red diagonal cross and its greyed twin
//   glyph_arrows.png   36 x 18: two green arrows chasing round a circle, and
//                      their greyed twin
//   logo.bmp           155 x 65, 24 bits per pixel: the maker's word mark
//   icon_N.png         N x N for N = 16, 32, 48, 64, 128, 256: the program's
//                      icon for the desktop, the corner of a board with a
//                      black and a white stone; alpha is the coverage
// Everything is computed from a fixed seed or from fixed shapes, with no
// fonts, so a rerun writes the same pixels.

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

namespace {

constexpr double kTau = 2 * std::numbers::pi;

// ---------------------------------------------------------------- texture

constexpr int kTexW = 80;
constexpr int kTexH = 60;

// The lightest and darkest wood colours and the wanted average.
constexpr std::array<int, 3> kLight = {255, 236, 213};
constexpr std::array<int, 3> kDark = {227, 202, 182};
constexpr std::array<double, 3> kMean = {243, 220, 196};

// Uniform [0, 1) from the raw engine output; the standard distributions may
// differ between library implementations, the engine itself does not.
double Unit(std::mt19937& rng) { return rng() / 4294967296.0; }

// Value noise on a gx x gy lattice that wraps around, so the field tiles the
// texture seamlessly. Smoothstep interpolation between lattice values.
class WrappedNoise {
 public:
  WrappedNoise(int gx, int gy, std::mt19937& rng) : gx_(gx), gy_(gy), v_(gx * gy) {
    for (double& v : v_) v = Unit(rng);
  }
  // u, v in [0, 1): position in the tile.
  double At(double u, double v) const {
    const double fx = u * gx_, fy = v * gy_;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const double tx = Smooth(fx - x0), ty = Smooth(fy - y0);
    const double a = Lattice(x0, y0), b = Lattice(x0 + 1, y0);
    const double c = Lattice(x0, y0 + 1), d = Lattice(x0 + 1, y0 + 1);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
  }

 private:
  static double Smooth(double t) { return t * t * (3 - 2 * t); }
  double Lattice(int x, int y) const {
    x = ((x % gx_) + gx_) % gx_;
    y = ((y % gy_) + gy_) % gy_;
    return v_[y * gx_ + x];
  }
  int gx_, gy_;
  std::vector<double> v_;
};

// Darkness of the wood at every pixel, 0 lightest to 1 darkest. Grain runs
// along x: the bands are a function of y bent by slow waves in x, plus long
// thin fibres (noise cells much wider than tall). Every term has a whole
// number of periods across the tile, so the tile repeats without a seam.
std::vector<double> WoodDarkness() {
  std::mt19937 rng(20240611u);
  const WrappedNoise bend(4, 3, rng);
  const WrappedNoise fibres(8, 30, rng);
  const WrappedNoise fine(16, 60, rng);
  const double p1 = Unit(rng), p2 = Unit(rng);

  std::vector<double> t(kTexW * kTexH);
  for (int y = 0; y < kTexH; ++y) {
    for (int x = 0; x < kTexW; ++x) {
      const double u = double(x) / kTexW, v = double(y) / kTexH;
      const double phase = 5 * v + 0.05 * std::sin(kTau * (u + p1)) +
                           0.04 * std::sin(kTau * (2 * u + v + p2)) + 0.30 * bend.At(u, v);
      // Narrow dark late-wood bands on a light ground.
      const double band = std::pow(0.5 + 0.5 * std::sin(kTau * phase), 3.0);
      const double d = 0.45 * band + 0.35 * fibres.At(u, v) + 0.20 * fine.At(u, v) +
                       0.06 * Unit(rng);
      t[y * kTexW + x] = d;
    }
  }
  const auto [lo, hi] = std::minmax_element(t.begin(), t.end());
  const double a = *lo, span = *hi - *lo;
  for (double& d : t) d = (d - a) / span;
  return t;
}

// Palette entry k (darkness k / 255) for channel ch with exponent g.
int PaletteChannel(int k, int ch, double g) {
  const double t = std::pow(k / 255.0, g);
  return static_cast<int>(std::lround(kLight[ch] + (kDark[ch] - kLight[ch]) * t));
}

double MeanChannel(const std::vector<int>& index, int ch, double g) {
  double sum = 0;
  for (int k : index) sum += PaletteChannel(k, ch, g);
  return sum / index.size();
}

QImage MakeTexture() {
  const std::vector<double> t = WoodDarkness();
  std::vector<int> index(t.size());
  for (size_t i = 0; i < t.size(); ++i) index[i] = static_cast<int>(std::lround(t[i] * 255));

  // One exponent per channel, found by bisection, brings each channel's
  // average to the wanted value while the ends of the ramp stay fixed.
  std::array<double, 3> gamma{};
  for (int ch = 0; ch < 3; ++ch) {
    double lo = 0.05, hi = 20;  // the mean rises with the exponent
    for (int it = 0; it < 60; ++it) {
      const double mid = std::sqrt(lo * hi);
      (MeanChannel(index, ch, mid) < kMean[ch] ? lo : hi) = mid;
    }
    gamma[ch] = std::sqrt(lo * hi);
  }

  QImage img(kTexW, kTexH, QImage::Format_Indexed8);
  img.setColorCount(256);
  for (int k = 0; k < 256; ++k) {
    img.setColor(k, qRgb(PaletteChannel(k, 0, gamma[0]), PaletteChannel(k, 1, gamma[1]),
                         PaletteChannel(k, 2, gamma[2])));
  }
  for (int y = 0; y < kTexH; ++y) {
    uchar* line = img.scanLine(y);
    for (int x = 0; x < kTexW; ++x) line[x] = static_cast<uchar>(index[y * kTexW + x]);
  }
  std::printf("bkg: average RGB(%.1f, %.1f, %.1f)\n", MeanChannel(index, 0, gamma[0]),
              MeanChannel(index, 1, gamma[1]), MeanChannel(index, 2, gamma[2]));
  return img;
}

// ----------------------------------------------------------------- stones

constexpr int kStone = 20;
// Opaque pixels of each row, top to bottom, centred: 332 in all.
constexpr std::array<int, kStone> kRowWidth = {8,  12, 14, 16, 18, 18, 20, 20, 20, 20,
                                               20, 20, 20, 20, 18, 18, 16, 14, 12, 8};
// The board colour that the rim of a stone is blended with.
constexpr std::array<double, 3> kBeige = {243, 220, 196};

bool InDisc(int x, int y) {
  if (x < 0 || y < 0 || x >= kStone || y >= kStone) return false;
  const int w = kRowWidth[y];
  return x >= (kStone - w) / 2 && x < (kStone + w) / 2;
}

// A rim pixel is an opaque one with a transparent 4-neighbour.
bool OnRim(int x, int y) {
  return InDisc(x, y) &&
         (!InDisc(x - 1, y) || !InDisc(x + 1, y) || !InDisc(x, y - 1) || !InDisc(x, y + 1));
}

// Share of the pixel covered by a circle of the disc's area, 8 x 8 samples.
double Coverage(int x, int y) {
  const double r = std::sqrt(332 / std::numbers::pi);
  int in = 0;
  for (int sy = 0; sy < 8; ++sy) {
    for (int sx = 0; sx < 8; ++sx) {
      const double dx = x + (sx + 0.5) / 8 - 10, dy = y + (sy + 0.5) / 8 - 10;
      if (dx * dx + dy * dy <= r * r) ++in;
    }
  }
  return in / 64.0;
}

// Grey level of a stone pixel before the rim blend, lit from the lower right.
// (dx, dy) is the pixel centre relative to the stone centre.
double BlackLevel(double dx, double dy) {
  // A soft round reflection centred towards the lower right; it fades to zero
  // at the diagonal through the centre, so the upper-left half stays black.
  const double hx = dx - 5.5, hy = dy - 5.5;
  const double reach = 5.5 * std::sqrt(2.0);  // from the centre of the glow to the diagonal
  const double d = std::sqrt(hx * hx + hy * hy);
  if (d >= reach || dx + dy <= 0) return 0;
  return 167 * std::pow(1 - d / reach, 1.3);
}

double WhiteLevel(double dx, double dy) {
  // A sphere lit from the lower right and a little from the front.
  const double r = 10.0;
  const double rr = std::min(dx * dx + dy * dy, r * r);
  const double nz = std::sqrt(r * r - rr) / r;
  const double nx = dx / r, ny = dy / r;
  const double l = std::sqrt(1 + 1 + 1.1 * 1.1);
  const double lambert = (nx + ny + 1.1 * nz) / l;  // about -0.8 .. 1
  const double lo = -0.80;
  const double g = std::clamp((lambert - lo) / (1 - lo), 0.0, 1.0);
  return 112 + (247 - 112) * std::pow(g, 0.55);
}

QImage MakeStone(bool black) {
  QImage img(kStone, kStone, QImage::Format_ARGB32);
  img.fill(qRgba(0, 0, 0, 0));
  for (int y = 0; y < kStone; ++y) {
    for (int x = 0; x < kStone; ++x) {
      if (!InDisc(x, y)) continue;
      const double dx = x + 0.5 - 10, dy = y + 0.5 - 10;
      const double g = black ? BlackLevel(dx, dy) : WhiteLevel(dx, dy);
      std::array<double, 3> c = {g, g, g};
      if (OnRim(x, y)) {
        const double a = std::clamp(Coverage(x, y), 0.45, 0.8);
        for (int ch = 0; ch < 3; ++ch) c[ch] = a * c[ch] + (1 - a) * kBeige[ch];
      }
      img.setPixel(x, y,
                   qRgba(int(std::lround(c[0])), int(std::lround(c[1])), int(std::lround(c[2])),
                         255));
    }
  }
  return img;
}

// ------------------------------------------------------- glyphs and logo

// Shapes are unions of thick strokes. Each piece gives the signed distance of a
// point from its own edge (negative inside); a point lies in the shape when the
// smallest of them is at most 0.
struct Vec {
  double x, y;
};

double Length(Vec v) { return std::sqrt(v.x * v.x + v.y * v.y); }

double SegmentDistance(Vec p, Vec a, Vec b) {
  const Vec ab{b.x - a.x, b.y - a.y}, ap{p.x - a.x, p.y - a.y};
  const double len2 = ab.x * ab.x + ab.y * ab.y;
  const double t = len2 == 0 ? 0 : std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0, 1.0);
  return Length({ap.x - t * ab.x, ap.y - t * ab.y});
}

struct Piece {
  enum Kind { kSegment, kArc, kTriangle } kind;
  Vec a, b, c;      // segment a-b; arc centre a; triangle a, b, c
  double radius;    // arc
  double from, to;  // arc angles in radians, y pointing down, from < to
  double half;      // half the stroke width (segments and arcs)

  double Distance(Vec p) const {
    switch (kind) {
      case kSegment:
        return SegmentDistance(p, a, b) - half;
      case kArc: {
        double angle = std::atan2(p.y - a.y, p.x - a.x);
        while (angle < from) angle += kTau;
        if (angle <= to) return std::abs(Length({p.x - a.x, p.y - a.y}) - radius) - half;
        const Vec e0{a.x + radius * std::cos(from), a.y + radius * std::sin(from)};
        const Vec e1{a.x + radius * std::cos(to), a.y + radius * std::sin(to)};
        return std::min(Length({p.x - e0.x, p.y - e0.y}), Length({p.x - e1.x, p.y - e1.y})) -
               half;
      }
      case kTriangle: {
        const double edge = std::min({SegmentDistance(p, a, b), SegmentDistance(p, b, c),
                                      SegmentDistance(p, c, a)});
        const auto side = [&](Vec u, Vec v) {
          return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x);
        };
        const double s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
        const bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
        return inside ? -edge : edge;
      }
    }
    return 1e9;
  }
};

Piece Segment(Vec a, Vec b, double width) {
  return {Piece::kSegment, a, b, {}, 0, 0, 0, width / 2};
}
// An arc of the circle round c from angle `from` to `to` in degrees, clockwise
// on the screen (y down): 0 is three o'clock, 90 six o'clock.
Piece Arc(Vec c, double radius, double from, double to, double width) {
  return {Piece::kArc, c, {}, {}, radius, from * kTau / 360, to * kTau / 360, width / 2};
}
Piece Triangle(Vec a, Vec b, Vec c) { return {Piece::kTriangle, a, b, c, 0, 0, 0, 0}; }

double ShapeDistance(const std::vector<Piece>& shape, Vec p) {
  double d = 1e9;
  for (const Piece& piece : shape) d = std::min(d, piece.Distance(p));
  return d;
}

constexpr int kGlyph = 18;
constexpr int kSamples = 4;  // per pixel and axis

// A button glyph: the shape in `core` with a one-pixel rim in `rim`, the alpha
// channel its coverage of each pixel (4 x 4 samples).
QImage DrawGlyph(const std::vector<Piece>& shape, QRgb core, QRgb rim) {
  QImage img(kGlyph, kGlyph, QImage::Format_ARGB32);
  img.fill(qRgba(0, 0, 0, 0));
  for (int y = 0; y < kGlyph; ++y) {
    for (int x = 0; x < kGlyph; ++x) {
      int covered = 0;
      std::array<int, 3> sum{};
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Vec p{x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples};
          const double d = ShapeDistance(shape, p);
          if (d > 0) continue;
          const QRgb c = d <= -1.0 ? core : rim;
          ++covered;
          sum[0] += qRed(c);
          sum[1] += qGreen(c);
          sum[2] += qBlue(c);
        }
      }
      if (covered == 0) continue;
      img.setPixel(x, y,
                   qRgba(sum[0] / covered, sum[1] / covered, sum[2] / covered,
                         (255 * covered + kSamples * kSamples / 2) / (kSamples * kSamples)));
    }
  }
  return img;
}

// The greyed twin of a glyph, as disabled buttons show it: the shape in grey
// over a white copy of itself one pixel down and to the right.
QImage GreyTwin(const QImage& glyph) {
  QImage img(kGlyph, kGlyph, QImage::Format_ARGB32);
  img.fill(qRgba(0, 0, 0, 0));
  for (int y = 0; y < kGlyph; ++y) {
    for (int x = 0; x < kGlyph; ++x) {
      const int shade = (x > 0 && y > 0) ? qAlpha(glyph.pixel(x - 1, y - 1)) : 0;
      const int grey = qAlpha(glyph.pixel(x, y));
      // Grey over white, both by coverage.
      const double a = grey / 255.0, b = shade / 255.0;
      const double alpha = a + b * (1 - a);
      if (alpha <= 0) continue;
      const double level = (128 * a + 255 * b * (1 - a)) / alpha;
      img.setPixel(x, y, qRgba(int(std::lround(level)), int(std::lround(level)),
                               int(std::lround(level)), int(std::lround(alpha * 255))));
    }
  }
  return img;
}

// The normal glyph on the left, the greyed one on the right.
QImage GlyphStrip(const std::vector<Piece>& shape, QRgb core, QRgb rim) {
  const QImage normal = DrawGlyph(shape, core, rim);
  const QImage grey = GreyTwin(normal);
  QImage strip(2 * kGlyph, kGlyph, QImage::Format_ARGB32);
  for (int y = 0; y < kGlyph; ++y) {
    for (int x = 0; x < kGlyph; ++x) {
      strip.setPixel(x, y, normal.pixel(x, y));
      strip.setPixel(kGlyph + x, y, grey.pixel(x, y));
    }
  }
  return strip;
}

constexpr QRgb kGreen = qRgb(0, 176, 0);
constexpr QRgb kDarkGreen = qRgb(0, 96, 0);
constexpr QRgb kRedCore = qRgb(232, 0, 0);
constexpr QRgb kDarkRed = qRgb(128, 0, 0);

QImage MakeTick() {
  return GlyphStrip({Segment({3.5, 9.5}, {7.5, 13.5}, 3.4), Segment({7.5, 13.5}, {14.5, 4.0}, 3.4)},
                    kGreen, kDarkGreen);
}

QImage MakeCross() {
  return GlyphStrip({Segment({4.5, 4.5}, {13.5, 13.5}, 3.4), Segment({13.5, 4.5}, {4.5, 13.5}, 3.4)},
                    kRedCore, kDarkRed);
}

// Two arcs of one circle, each ending in an arrowhead that points along the
// circle (clockwise) at the start of the other.
QImage MakeArrows() {
  const Vec c{9, 9};
  const double r = 6;
  std::vector<Piece> shape;
  for (double start : {200.0, 20.0}) {
    const double end = start + 105;
    shape.push_back(Arc(c, r, start, end, 2.4));
    // The head: a triangle across the circle at `end`, its tip further on.
    const double e = end * kTau / 360, tip = (end + 55) * kTau / 360;
    const Vec inner{c.x + (r - 3.4) * std::cos(e), c.y + (r - 3.4) * std::sin(e)};
    const Vec outer{c.x + (r + 3.4) * std::cos(e), c.y + (r + 3.4) * std::sin(e)};
    const Vec point{c.x + r * std::cos(tip), c.y + r * std::sin(tip)};
    shape.push_back(Triangle(inner, outer, point));
  }
  return GlyphStrip(shape, kGreen, kDarkGreen);
}

// The word mark "Quillmar": letters drawn with round strokes, dark blue on
// white, over a thin red rule.
constexpr int kLogoW = 155;
constexpr int kLogoH = 65;

std::vector<Piece> WordMark() {
  constexpr double w = 3.6;    // stroke width
  constexpr double base = 43;  // baseline
  constexpr double xh = 18;    // x-height
  std::vector<Piece> s;
  double x = 6;
  // Q
  s.push_back(Arc({x + 14, base - 14}, 13, 0, 360, w));
  s.push_back(Segment({x + 17, base - 6}, {x + 27, base + 2}, w));
  x += 30 + 2;
  // u
  s.push_back(Segment({x + 2, base - xh}, {x + 2, base - 7}, w));
  s.push_back(Arc({x + 8, base - 7}, 6, 0, 180, w));
  s.push_back(Segment({x + 14, base - xh}, {x + 14, base}, w));
  x += 19 + 2;
  // i
  s.push_back(Segment({x + 2, base - xh}, {x + 2, base}, w));
  s.push_back(Segment({x + 2, base - 25}, {x + 2, base - 25}, 4.6));
  x += 7 + 2;
  // l l
  for (int k = 0; k < 2; ++k) {
    s.push_back(Segment({x + 2, base - 29}, {x + 2, base}, w));
    x += 7 + 2;
  }
  // m
  s.push_back(Segment({x + 2, base - xh}, {x + 2, base}, w));
  s.push_back(Arc({x + 7, base - 12}, 5, 180, 360, w));
  s.push_back(Segment({x + 12, base - 12}, {x + 12, base}, w));
  s.push_back(Arc({x + 17, base - 12}, 5, 180, 360, w));
  s.push_back(Segment({x + 22, base - 12}, {x + 22, base}, w));
  x += 27 + 2;
  // a
  s.push_back(Arc({x + 8, base - 7.5}, 6.5, 0, 360, w));
  s.push_back(Segment({x + 15, base - xh}, {x + 15, base}, w));
  x += 20 + 2;
  // r
  s.push_back(Segment({x + 2, base - xh}, {x + 2, base}, w));
  s.push_back(Arc({x + 9, base - 11}, 7, 180, 290, w));
  return s;
}

QImage MakeLogo() {
  const std::vector<Piece> mark = WordMark();
  const std::vector<Piece> rule = {Segment({8, 53}, {147, 53}, 2)};
  constexpr std::array<double, 3> kBlue = {0, 51, 128};
  constexpr std::array<double, 3> kRuleRed = {192, 0, 0};
  QImage img(kLogoW, kLogoH, QImage::Format_RGB888);
  for (int y = 0; y < kLogoH; ++y) {
    for (int x = 0; x < kLogoW; ++x) {
      int inMark = 0, inRule = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Vec p{x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples};
          if (ShapeDistance(mark, p) <= 0) {
            ++inMark;
          } else if (ShapeDistance(rule, p) <= 0) {
            ++inRule;
          }
        }
      }
      const double m = double(inMark) / (kSamples * kSamples);
      const double r = double(inRule) / (kSamples * kSamples);
      std::array<int, 3> c{};
      for (int ch = 0; ch < 3; ++ch) {
        c[ch] = int(std::lround(255 * (1 - m - r) + kBlue[ch] * m + kRuleRed[ch] * r));
      }
      img.setPixel(x, y, qRgb(c[0], c[1], c[2]));
    }
  }
  return img;
}

// ------------------------------------------------------------------- icon

// The desktop icon: a rounded square of wood with a darker rim, the upper
// left corner of a board on it (its two edge lines drawn heavier), and a
// black and a white stone on two points of the diagonal, lit like the stones
// on the board. Every size is drawn on its own rather than scaled from the
// largest, with the lines put on whole pixels so they stay sharp at 16 x 16.

constexpr std::array<int, 6> kIconSizes = {16, 32, 48, 64, 128, 256};
constexpr int kIconSamples = 8;  // per pixel and axis

constexpr std::array<double, 3> kIconWoodTop = {238, 206, 160};
constexpr std::array<double, 3> kIconWoodBottom = {222, 184, 135};
constexpr std::array<double, 3> kIconRim = {139, 94, 52};
constexpr std::array<double, 3> kIconLine = {58, 40, 24};
constexpr std::array<double, 3> kIconWhiteRim = {96, 96, 96};

// Signed distance from the edge of a rounded square [0, n] x [0, n] with
// corner radius r, negative inside.
double RoundedSquareDistance(Vec p, double n, double r) {
  const double qx = std::abs(p.x - n / 2) - (n / 2 - r);
  const double qy = std::abs(p.y - n / 2) - (n / 2 - r);
  const double outside = Length({std::max(qx, 0.0), std::max(qy, 0.0)});
  return outside + std::min(std::max(qx, qy), 0.0) - r;
}

// The centre of a line of the given width near u (in pixels) that puts it on
// whole pixels: on a pixel centre for an odd width, between two for an even.
double OnPixels(double u, int width) { return std::floor(u) + (width % 2 == 1 ? 0.5 : 0.0); }

struct IconLayout {
  double n = 0;
  double corner = 0;      // radius of the rounded corners
  double rim = 0;         // width of the darker rim
  std::array<double, 3> lines{};  // centres of the board lines, the edge first
  int edgeWidth = 0, lineWidth = 0;
  Vec black{}, white{};
  double stoneRadius = 0, whiteRim = 0;
};

IconLayout LayOutIcon(int size) {
  IconLayout l;
  l.n = size;
  l.corner = 0.14 * size;
  // At 16 x 16 a rim and a heavier edge line would run into one dark band,
  // so the smallest icon has neither.
  const bool smallest = size < 32;
  l.rim = smallest ? 0.0 : std::max(1.0, size / 48.0);
  l.lineWidth = std::max(1, static_cast<int>(std::lround(size / 64.0)));
  l.edgeWidth = smallest ? l.lineWidth
                         : std::max(l.lineWidth + 1, static_cast<int>(std::lround(size / 40.0)));
  const double spacing = 0.31 * size;
  l.lines[0] = OnPixels(0.14 * size, l.edgeWidth);
  for (int k = 1; k < 3; ++k) l.lines[k] = OnPixels(0.14 * size + k * spacing, l.lineWidth);
  l.black = {l.lines[1], l.lines[1]};
  l.white = {l.lines[2], l.lines[2]};
  l.stoneRadius = 0.47 * spacing;
  l.whiteRim = std::max(0.6, size / 90.0);
  return l;
}

// The colour of one sample of the icon, or nothing where it is transparent.
std::optional<std::array<double, 3>> IconSample(const IconLayout& l, Vec p) {
  const double edge = RoundedSquareDistance(p, l.n, l.corner);
  if (edge > 0) return std::nullopt;

  const auto stone = [&](Vec c) {
    return Vec{(p.x - c.x) / l.stoneRadius, (p.y - c.y) / l.stoneRadius};
  };
  // The stones' shading is the board's, whose stones have a radius of 10.
  const Vec b = stone(l.black);
  if (Length(b) <= 1) {
    const double g = BlackLevel(10 * b.x, 10 * b.y);
    return std::array<double, 3>{g, g, g};
  }
  const Vec w = stone(l.white);
  if (Length(w) <= 1) {
    if ((1 - Length(w)) * l.stoneRadius <= l.whiteRim) return kIconWhiteRim;
    const double g = WhiteLevel(10 * w.x, 10 * w.y);
    return std::array<double, 3>{g, g, g};
  }

  if (edge > -l.rim) return kIconRim;

  // The board lines run from the corner to the rim, off the board's far side.
  const double start = l.lines[0] - l.edgeWidth / 2.0;
  for (int k = 0; k < 3; ++k) {
    const double half = (k == 0 ? l.edgeWidth : l.lineWidth) / 2.0;
    const bool across = std::abs(p.y - l.lines[k]) <= half && p.x >= start;
    const bool down = std::abs(p.x - l.lines[k]) <= half && p.y >= start;
    if (across || down) return kIconLine;
  }

  std::array<double, 3> wood{};
  const double t = p.y / l.n;
  for (int ch = 0; ch < 3; ++ch) wood[ch] = kIconWoodTop[ch] + (kIconWoodBottom[ch] - kIconWoodTop[ch]) * t;
  return wood;
}

QImage MakeIcon(int size) {
  const IconLayout l = LayOutIcon(size);
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(qRgba(0, 0, 0, 0));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int covered = 0;
      std::array<double, 3> sum{};
      for (int sy = 0; sy < kIconSamples; ++sy) {
        for (int sx = 0; sx < kIconSamples; ++sx) {
          const Vec p{x + (sx + 0.5) / kIconSamples, y + (sy + 0.5) / kIconSamples};
          const std::optional<std::array<double, 3>> c = IconSample(l, p);
          if (!c) continue;
          ++covered;
          for (int ch = 0; ch < 3; ++ch) sum[ch] += (*c)[ch];
        }
      }
      if (covered == 0) continue;
      constexpr int kAll = kIconSamples * kIconSamples;
      img.setPixel(x, y,
                   qRgba(int(std::lround(sum[0] / covered)), int(std::lround(sum[1] / covered)),
                         int(std::lround(sum[2] / covered)), (255 * covered + kAll / 2) / kAll));
    }
  }
  return img;
}

bool Save(const QImage& img, const QDir& dir, const char* name, const char* format) {
  const QString path = dir.filePath(QString::fromLatin1(name));
  if (!img.save(path, format)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("wrote %s\n", qPrintable(path));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
  bool ok = Save(MakeTexture(), dir, "bkg.bmp", "BMP");
  ok = Save(MakeStone(true), dir, "stone_black.png", "PNG") && ok;
  ok = Save(MakeStone(false), dir, "stone_white.png", "PNG") && ok;
  ok = Save(MakeTick(), dir, "glyph_tick.png", "PNG") && ok;
  ok = Save(MakeCross(), dir, "glyph_cross.png", "PNG") && ok;
  ok = Save(MakeArrows(), dir, "glyph_arrows.png", "PNG") && ok;
  ok = Save(MakeLogo(), dir, "logo.bmp", "BMP") && ok;
  for (int size : kIconSizes) {
    const QByteArray name = QByteArray("icon_") + QByteArray::number(size) + ".png";
    ok = Save(MakeIcon(size), dir, name.constData(), "PNG") && ok;
  }
  return ok ? 0 : 1;
}
