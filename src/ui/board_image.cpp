#include "ui/board_image.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "ui/board_geometry.h"
#include "ui/board_renderer.h"

namespace tavik {

BoardImage::BoardImage(const BoardRenderer& renderer, QWidget* parent)
    : QWidget(parent), renderer_(renderer) {
  // Moves are reported without a button held too: they drive the hover text.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  // No background of its own: where the picture does not reach, and while
  // there is no picture, the window's background shows.
}

QSize BoardImage::PictureSize() const {
  const QImage& picture = renderer_.Picture();
  return QSize(picture.width(), picture.height());
}

int BoardImage::Scale() const {
  const QSize picture = PictureSize();
  return FittingScale(width(), height(), picture.width(), picture.height());
}

QPoint BoardImage::PictureOffset() const {
  const QSize shown = PictureSize() * Scale();
  // C++ integer division truncates toward zero, also for negative room.
  return QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2);
}

int BoardImage::ScreenRatio() const {
  return static_cast<int>(std::ceil(devicePixelRatioF() - 1e-6));
}

void BoardImage::paintEvent(QPaintEvent*) {
  const int ratio = ScreenRatio();
  if (ratio != renderer_.PixelRatio()) emit ScreenRatioChanged(ratio);
  const QImage& picture = renderer_.ScreenPicture();
  if (picture.isNull()) return;
  QPainter painter(this);
  // A picture larger than the control is cut on every side by the clipping.
  const int scale = Scale();
  if (scale == 1) {
    painter.drawImage(PictureOffset(), picture);
    return;
  }
  // Without smooth transformation each pixel becomes a block of pixels.
  painter.drawImage(QRect(PictureOffset(), PictureSize() * scale), picture);
}

void BoardImage::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit MouseDown(at.x(), at.y());
}

void BoardImage::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit MouseMove(at.x(), at.y());
}

}  // namespace tavik
