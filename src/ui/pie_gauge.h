#pragma once
// A round gauge of the pie kind: a white disc whose maroon sector grows
// clockwise from twelve o'clock with Progress / MaxValue, and the share as a
// whole percentage written in its middle. No border.

#include <QColor>
#include <QString>
#include <QWidget>

namespace tavik {

class PieGauge : public QWidget {
  Q_OBJECT

 public:
  explicit PieGauge(QWidget* parent = nullptr);

  // Set MaxValue first, then Progress; Progress is kept within 0..MaxValue.
  int MaxValue() const { return max_; }
  void SetMaxValue(int value);
  int Progress() const { return progress_; }
  void SetProgress(int value);

  // Progress as a share of MaxValue in whole percent, the fraction dropped;
  // 0 when MaxValue is 0.
  int PercentShown() const;
  // The text in the middle: "49%".
  QString Text() const;

  QColor ForeColor() const { return fore_; }
  QColor BackColor() const { return back_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int max_ = 100;
  int progress_ = 0;
  QColor fore_{128, 0, 0};       // maroon
  QColor back_{255, 255, 255};  // white
};

}  // namespace tavik
