#include "ui/board_image.h"

#include <QMouseEvent>
#include <QPainter>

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

QPoint BoardImage::PictureOffset() const {
  const QSize picture = PictureSize();
  // C++ integer division truncates toward zero, also for negative room.
  return QPoint((width() - picture.width()) / 2, (height() - picture.height()) / 2);
}

void BoardImage::paintEvent(QPaintEvent*) {
  const QImage& picture = renderer_.Picture();
  if (picture.isNull()) return;
  QPainter painter(this);
  // A picture larger than the control is cut on every side by the clipping.
  painter.drawImage(PictureOffset(), picture);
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
