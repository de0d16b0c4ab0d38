#pragma once
// The picture control Image of the main window: shows the board picture at its
// natural size, centred in the control and never scaled, and reports every
// mouse press and mouse move in its own pixel coordinates.

#include <QPoint>
#include <QSize>
#include <QWidget>

namespace tavik {

class BoardRenderer;

class BoardImage : public QWidget {
  Q_OBJECT

 public:
  explicit BoardImage(const BoardRenderer& renderer, QWidget* parent = nullptr);

  // Size of the picture shown; 0 x 0 while there is none.
  QSize PictureSize() const;
  // Where the picture's top-left corner lies in the control: half the spare
  // room each way, truncated toward zero, so negative when the picture is the
  // larger. The mouse mapping of the board uses the same offsets.
  QPoint PictureOffset() const;

 signals:
  // Any mouse button, at (X, Y) of the control.
  void MouseDown(int X, int Y);
  // The mouse moved over the control (with or without a button held).
  void MouseMove(int X, int Y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  const BoardRenderer& renderer_;
};

}  // namespace tavik
