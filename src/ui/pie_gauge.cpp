#include "ui/pie_gauge.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdint>

namespace tavik {

PieGauge::PieGauge(QWidget* parent) : QWidget(parent) {}

void PieGauge::SetMaxValue(int value) {
  max_ = std::max(value, 0);
  progress_ = std::min(progress_, max_);
  update();
}

void PieGauge::SetProgress(int value) {
  progress_ = std::clamp(value, 0, max_);
  update();
}

int PieGauge::PercentShown() const {
  if (max_ <= 0) return 0;
  return static_cast<int>(std::int64_t{100} * progress_ / max_);
}

QString PieGauge::Text() const { return QString::number(PercentShown()) + QLatin1Char('%'); }

void PieGauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  // The disc fills the widget, its outline in the sector's colour.
  const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(fore_, 1));
  painter.setBrush(back_);
  painter.drawEllipse(disc);

  // The sector: Qt counts angles anticlockwise from three o'clock in 1/16 of
  // a degree, so twelve o'clock is 90 degrees and clockwise is negative.
  QPainterPath sector;
  if (progress_ > 0 && max_ > 0) {
    const int span = static_cast<int>(std::int64_t{-360 * 16} * progress_ / max_);
    sector.moveTo(disc.center());
    sector.arcTo(disc, 90.0, span / 16.0);
    sector.closeSubpath();
    painter.setBrush(fore_);
    painter.drawPath(sector);
  }

  // The percentage in the middle: black on the white part, white where it
  // lies over the sector, so it stays legible at any share.
  painter.setFont(font());
  const QString text = Text();
  painter.save();
  QPainterPath outside;
  outside.addRect(rect());
  painter.setClipPath(outside.subtracted(sector));
  painter.setPen(Qt::black);
  painter.drawText(rect(), Qt::AlignCenter, text);
  painter.restore();
  if (!sector.isEmpty()) {
    painter.setClipPath(sector);
    painter.setPen(back_);
    painter.drawText(rect(), Qt::AlignCenter, text);
  }
}

}  // namespace tavik
