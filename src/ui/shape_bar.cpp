#include "ui/shape_bar.h"

#include <QPainter>

namespace tavik {

ShapeBar::ShapeBar(const QColor& colour, QWidget* parent) : QWidget(parent), colour_(colour) {
  // Every pixel is painted, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ShapeBar::SetColour(const QColor& colour) {
  if (colour == colour_) return;
  colour_ = colour;
  update();
}

void ShapeBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), colour_);
}

}  // namespace tavik
