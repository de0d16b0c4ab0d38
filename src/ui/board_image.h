#pragma once
// The picture control Image of the main window: shows the board picture
// centred in the control, at its natural size, or each pixel made a k x k
// block when the control has room for k times the picture, and reports every
// mouse press and mouse move in its own pixel coordinates. On a screen of more
// device pixels than logical ones it shows the renderer's picture drawn at
// the screen's resolution.

#include <QPoint>
#include <QSize>
#include <QWidget>

namespace tavik {

class BoardRenderer;

class BoardImage : public QWidget {
  Q_OBJECT

 public:
  explicit BoardImage(const BoardRenderer& renderer, QWidget* parent = nullptr);

  // Size of the picture shown, before any enlarging; 0 x 0 while there is
  // none.
  QSize PictureSize() const;
  // The whole factor the picture is enlarged by: the largest that fits the
  // control both ways, 1 when the control is less than twice the picture.
  int Scale() const;
  // Where the enlarged picture's top-left corner lies in the control: half
  // the spare room each way, truncated toward zero, so negative when the
  // picture is the larger. The mouse mapping of the board uses the same
  // offsets and factor.
  QPoint PictureOffset() const;
  // Device pixels per logical pixel of the screen, rounded up to a whole one.
  int ScreenRatio() const;

 signals:
  // A paint found the renderer drawing for another ratio than ScreenRatio().
  void ScreenRatioChanged(int ratio);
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
