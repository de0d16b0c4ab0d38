#pragma once
// A flat rectangle filled with one colour and drawn without an outline: the
// colour bars szJa and szOn of the side panel.

#include <QColor>
#include <QWidget>

namespace tavik {

class ShapeBar : public QWidget {
  Q_OBJECT

 public:
  explicit ShapeBar(const QColor& colour, QWidget* parent = nullptr);

  void SetColour(const QColor& colour);
  QColor Colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
};

}  // namespace tavik
