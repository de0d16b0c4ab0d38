#include "ui/board_renderer.h"

#include <QFontDatabase>
#include <QPainter>

#include <algorithm>

#include "ui/board_geometry.h"
#include "rules/grid.h"

// The image resources live in this static library; registering them here makes
// the linker keep them in every program that loads an image.
static void RegisterImageResources() { Q_INIT_RESOURCE(images); }

namespace tavik {

QImage LoadResourceImage(const QString& fileName) {
  static const bool registered = (RegisterImageResources(), true);
  (void)registered;
  return QImage(QStringLiteral(":/images/") + fileName);
}

namespace {

constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kRed = 0xffff0000;
// The texture's average, used only if the texture cannot be loaded.
constexpr QRgb kBeige = 0xfff3dcc4;

// The 5 x 5 star point and the 6 x 6 last-move mark, drawn pixel by pixel:
// 'k' black, 'r' red, '.' left alone.
constexpr const char* kStarDot[5] = {
    ".kkk.",
    "kkkkk",
    "kkkkk",
    "kkkkk",
    ".kkk.",
};
constexpr const char* kLastMoveMark[6] = {
    ".kkkk.",
    "krrrrk",
    "krrrrk",
    "krrrrk",
    "krrrrk",
    ".kkkk.",
};

// Puts the picture pixel (x, y) into an RGB32 image drawn at scale times the
// picture's size, as a scale x scale block, ignoring what lies off the image.
void Put(QImage& img, int x, int y, QRgb c, int scale = 1) {
  for (int j = 0; j < scale; ++j) {
    const int Y = y * scale + j;
    if (Y < 0 || Y >= img.height()) continue;
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(Y));
    for (int i = 0; i < scale; ++i) {
      const int X = x * scale + i;
      if (X >= 0 && X < img.width()) line[X] = c;
    }
  }
}

template <int Rows>
void DrawPattern(QImage& img, int left, int top, const char* const (&rows)[Rows], int scale = 1) {
  for (int j = 0; j < Rows; ++j) {
    for (int i = 0; rows[j][i] != '\0'; ++i) {
      if (rows[j][i] == 'k') Put(img, left + i, top + j, kBlack, scale);
      if (rows[j][i] == 'r') Put(img, left + i, top + j, kRed, scale);
    }
  }
}

// Every pixel of an RGB32 image made a scale x scale block.
QImage ScaledUp(const QImage& img, int scale) {
  QImage out(img.width() * scale, img.height() * scale, QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(img.constScanLine(y / scale));
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) dst[x] = src[x / scale];
  }
  out.setDevicePixelRatio(scale);
  return out;
}

// The stone through its mask into the cell of the given side whose top-left
// pixel is (left, top): opaque pixels replace the cell, transparent ones leave
// it, partial alpha (the edges of a scaled stone) is blended.
void DrawStoneInto(QImage& target, int left, int top, const QImage& stone, int cell) {
  const int w = std::min(stone.width(), cell), h = std::min(stone.height(), cell);
  for (int j = 0; j < h; ++j) {
    const QRgb* src = reinterpret_cast<const QRgb*>(stone.constScanLine(j));
    QRgb* dst = reinterpret_cast<QRgb*>(target.scanLine(top + j));
    for (int i = 0; i < w; ++i) {
      const int a = qAlpha(src[i]);
      if (a == 0) continue;
      QRgb& d = dst[left + i];
      if (a == 255) {
        d = src[i] | 0xff000000;
        continue;
      }
      auto mix = [a](int s, int t) { return (s * a + t * (255 - a) + 127) / 255; };
      d = qRgb(mix(qRed(src[i]), qRed(d)), mix(qGreen(src[i]), qGreen(d)),
               mix(qBlue(src[i]), qBlue(d)));
    }
  }
}

// Star point spacing from the centre, in points.
int StarSpacing(int n) {
  switch (n) {
    case 9: return 2;
    case 13: return 3;
    case 19: return 6;
    default: return 2;
  }
}

}  // namespace

QFont BoardRenderer::LabelFont() {
  const QString family = QFontDatabase::families().contains(QStringLiteral("Courier New"))
                             ? QStringLiteral("Courier New")
                             : QStringLiteral("Liberation Mono");
  QFont font(family);
  font.setPixelSize(11);  // 8 points at 96 pixels per inch
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setStyleStrategy(QFont::NoAntialias);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

BoardRenderer::BoardRenderer() {
  texture_ = LoadResourceImage(QStringLiteral("bkg.bmp")).convertToFormat(QImage::Format_RGB32);
  stones_[0] = LoadResourceImage(QStringLiteral("stone_black.png"))
                   .convertToFormat(QImage::Format_ARGB32);
  stones_[1] = LoadResourceImage(QStringLiteral("stone_white.png"))
                   .convertToFormat(QImage::Format_ARGB32);
}

void BoardRenderer::DrawBoard(int n) {
  if (n < 1 || n > kMaxBoardSize) return;
  n_ = n;
  const int size = PictureSize(n);
  background_ = QImage(size, size, QImage::Format_RGB32);
  TileTexture();
  DrawGrid();
  // The screen's empty board: texture, lines and dots in blocks, the labels
  // drawn again at its resolution.
  QImage unlabelled;
  if (ratio_ > 1) unlabelled = background_;
  DrawLabels(background_, n_, 1);
  DrawStarPoints(background_);
  picture_ = background_;
  screenBackground_ = QImage();
  if (ratio_ > 1) {
    DrawStarPoints(unlabelled);
    screenBackground_ = ScaledUp(unlabelled, ratio_);
    DrawLabels(screenBackground_, n_, ratio_);
  }
  screenPicture_ = screenBackground_;
  ++picturesStarted_;
  NotifyChanged();
}

void BoardRenderer::SetPixelRatio(int ratio) {
  ratio = std::max(ratio, 1);
  if (ratio == ratio_) return;
  ratio_ = ratio;
  for (int v = 0; v < 2; ++v) {
    screenStones_[v] = ratio > 1 ? stones_[v]
                                       .scaled(kCellSize * ratio, kCellSize * ratio,
                                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                       .convertToFormat(QImage::Format_ARGB32)
                                 : QImage();
  }
  screenBackground_ = QImage();
  screenPicture_ = QImage();
  if (ratio == 1 || picture_.isNull()) return;
  // The empty board at the new ratio restores cells from now on; what is
  // drawn already is shown in blocks until it is drawn again.
  QImage unlabelled(background_.size(), QImage::Format_RGB32);
  std::swap(unlabelled, background_);
  TileTexture();
  DrawGrid();
  DrawStarPoints(background_);
  std::swap(unlabelled, background_);
  screenBackground_ = ScaledUp(unlabelled, ratio_);
  DrawLabels(screenBackground_, n_, ratio_);
  screenPicture_ = ScaledUp(picture_, ratio_);
  NotifyChanged();
}

// Tiles repeat from the picture's top-left corner and are cut at its edges.
void BoardRenderer::TileTexture() {
  if (texture_.isNull()) {
    background_.fill(kBeige);
    return;
  }
  const int w = texture_.width(), h = texture_.height();
  for (int y = 0; y < background_.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(texture_.constScanLine(y % h));
    QRgb* dst = reinterpret_cast<QRgb*>(background_.scanLine(y));
    for (int x = 0; x < background_.width(); ++x) dst[x] = src[x % w];
  }
}

// Each grid line covers the pixels 20 to 20n - 1 along its length, so the
// corner pixel (20n, 20n) keeps the texture.
void BoardRenderer::DrawGrid() {
  const int end = kCellSize * n_;
  for (int k = 0; k < n_; ++k) {
    const int p = kCellSize * (k + 1);
    for (int t = kCellSize; t < end; ++t) {
      Put(background_, p, t, kBlack);
      Put(background_, t, p, kBlack);
    }
  }
}

// Column letters stand in the top margin, row numbers (n at the top) in the
// left one; at a scale above 1 the painter draws the same text larger.
void BoardRenderer::DrawLabels(QImage& image, int n, int scale) {
  QPainter painter(&image);
  // The image's own device pixel ratio already scales the painter.
  const qreal byRatio = scale / image.devicePixelRatio();
  if (byRatio != 1) painter.scale(byRatio, byRatio);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setPen(QColor(kBlack));
  painter.setBrush(Qt::NoBrush);
  painter.setFont(LabelFont());
  // Positions are those of the text box's top-left corner; the baseline lies
  // one ascent below it.
  const int ascent = painter.fontMetrics().ascent();
  for (int k = 0; k < n; ++k) {
    const int p = kCellSize * (k + 1);
    painter.drawText(QPoint(p - 2, -1 + ascent), QString(QChar(65 + k)));
    const int row = n - k;
    painter.drawText(QPoint(row < 10 ? 6 : 0, p - 6 + ascent), QString::number(row));
  }
}

// Nine 5 x 5 dots centred on the crossings s points from the centre.
void BoardRenderer::DrawStarPoints(QImage& image) {
  const int s = StarSpacing(n_);
  const int c = 10 * n_ + 10;
  for (int a = -1; a <= 1; ++a) {
    for (int b = -1; b <= 1; ++b) {
      const int X = c + kCellSize * a * s, Y = c + kCellSize * b * s;
      DrawPattern(image, X - 2, Y - 2, kStarDot);
    }
  }
}

bool BoardRenderer::OnBoard(int x, int y) const {
  return !picture_.isNull() && x >= 0 && y >= 0 && x < n_ && y < n_;
}

void BoardRenderer::DrawPoint(int x, int y, Stone v, bool marked) {
  if (!OnBoard(x, y) || (v != Stone::Empty && v != Stone::Black && v != Stone::White)) return;
  const int left = kCellSize * x + 10, top = kCellSize * y + 10;
  if (v == Stone::Empty) {
    // The cell's own texture, lines, star point and label pixels come back.
    for (int j = 0; j < kCellSize; ++j) {
      const QRgb* src = reinterpret_cast<const QRgb*>(background_.constScanLine(top + j));
      QRgb* dst = reinterpret_cast<QRgb*>(picture_.scanLine(top + j));
      std::copy(src + left, src + left + kCellSize, dst + left);
    }
    const int r = ratio_, cell = kCellSize * r;
    for (int j = 0; r > 1 && j < cell; ++j) {
      const QRgb* src =
          reinterpret_cast<const QRgb*>(screenBackground_.constScanLine(top * r + j));
      QRgb* dst = reinterpret_cast<QRgb*>(screenPicture_.scanLine(top * r + j));
      std::copy(src + left * r, src + left * r + cell, dst + left * r);
    }
  } else {
    const int image = v == Stone::Black ? 0 : 1;
    DrawStoneInto(picture_, left, top, stones_[image], kCellSize);
    if (ratio_ > 1) {
      DrawStoneInto(screenPicture_, left * ratio_, top * ratio_, screenStones_[image],
                    kCellSize * ratio_);
    }
    if (marked) DrawLastMoveMark(left, top);
  }
  NotifyChanged();
}

// 6 x 6, from three pixels left of and above the point's crossing to two
// right of and below it.
void BoardRenderer::DrawLastMoveMark(int left, int top) {
  DrawPattern(picture_, left + 7, top + 7, kLastMoveMark);
  if (ratio_ > 1) DrawPattern(screenPicture_, left + 7, top + 7, kLastMoveMark, ratio_);
}

void BoardRenderer::ShadeCell(int x, int y, Stone c) {
  Dither(x, y, c, 0, kCellSize, 0, kCellSize);
}

void BoardRenderer::ShadeHalfCell(int x, int y, Stone c, int d) {
  const int half = kCellSize / 2;
  switch (d) {
    case 1: Dither(x, y, c, 0, half, 0, kCellSize); break;          // left
    case 2: Dither(x, y, c, 0, kCellSize, 0, half); break;          // upper
    case 3: Dither(x, y, c, half, kCellSize, 0, kCellSize); break;  // right
    case 4: Dither(x, y, c, 0, kCellSize, half, kCellSize); break;  // lower
    default: break;
  }
}

// Every pixel of the cell part with an odd i + j; cells start at even picture
// coordinates, so neighbouring shaded parts join into one dot pattern.
void BoardRenderer::Dither(int x, int y, Stone c, int i0, int i1, int j0, int j1) {
  if (!OnBoard(x, y) || (c != Stone::Black && c != Stone::White)) return;
  const QRgb colour = c == Stone::Black ? kBlack : kWhite;
  const int left = kCellSize * x + 10, top = kCellSize * y + 10;
  for (int i = i0; i < i1; ++i) {
    for (int j = j0; j < j1; ++j) {
      if ((i + j) % 2 == 1) {
        Put(picture_, left + i, top + j, colour);
        if (ratio_ > 1) Put(screenPicture_, left + i, top + j, colour, ratio_);
      }
    }
  }
  NotifyChanged();
}

void BoardRenderer::ClearBoardPicture() {
  background_ = QImage();
  picture_ = QImage();
  screenBackground_ = QImage();
  screenPicture_ = QImage();
  n_ = 0;
  ++picturesStarted_;
  NotifyChanged();
}

void BoardRenderer::RepaintNow() {
  if (repaintNow_) repaintNow_();
}

void BoardRenderer::NotifyChanged() {
  if (changed_) changed_();
}

}  // namespace tavik
