#include "ui/tfczek.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>

#include <cmath>

#include "ui/fonts.h"

namespace tavik {

namespace {

constexpr const char* kInProgress = "Trwa przesyłanie stanu gry...";
constexpr const char* kFinished = "Przesyłanie zakończone";

// A yellow folder standing on the line y = bottom, its left edge at x.
void DrawFolder(QPainter& p, int x, int bottom, bool open) {
  const QColor edge(128, 96, 0);
  p.setPen(edge);
  // The back with its tab.
  QPainterPath back;
  back.moveTo(x, bottom);
  back.lineTo(x, bottom - 26);
  back.lineTo(x + 4, bottom - 30);
  back.lineTo(x + 16, bottom - 30);
  back.lineTo(x + 20, bottom - 26);
  back.lineTo(x + 40, bottom - 26);
  back.lineTo(x + 40, bottom);
  back.closeSubpath();
  p.setBrush(QColor(224, 176, 32));
  p.drawPath(back);
  // The front flap, tilted forward on the folder the sheet leaves.
  QPainterPath front;
  const int lean = open ? 6 : 0;
  front.moveTo(x, bottom);
  front.lineTo(x + lean, bottom - 20);
  front.lineTo(x + 40 + lean, bottom - 20);
  front.lineTo(x + 40, bottom);
  front.closeSubpath();
  p.setBrush(QColor(255, 216, 64));
  p.drawPath(front);
}

// A sheet of written paper centred on (cx, cy), turned by angle degrees.
void DrawSheet(QPainter& p, double cx, double cy, double angle) {
  p.save();
  p.translate(cx, cy);
  p.rotate(angle);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(-8, -10, 16, 20));
  p.setPen(QColor(0, 0, 160));
  for (int k = 0; k < 4; ++k) p.drawLine(QPointF(-5, -6 + 4 * k), QPointF(5, -6 + 4 * k));
  p.restore();
}

}  // namespace

FileCopyAnimation::FileCopyAnimation(QWidget* parent) : QWidget(parent) {
  timer_.setInterval(kFrameMilliseconds);
  connect(&timer_, &QTimer::timeout, this, &FileCopyAnimation::Advance);
}

void FileCopyAnimation::Start() {
  frame_ = 0;
  timer_.start();
  update();
}

void FileCopyAnimation::Stop() { timer_.stop(); }

void FileCopyAnimation::Advance() {
  frame_ = frame_ == kLastFrame ? 0 : frame_ + 1;
  update();
}

void FileCopyAnimation::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int bottom = height() - 4;
  const int left = 24, right = width() - 24 - 40;
  DrawFolder(p, left, bottom, true);
  DrawFolder(p, right, bottom, false);

  // The sheet rises out of the left folder, flies over in an arc turning
  // once, and drops into the right one.
  const double t = double(frame_) / kLastFrame;
  const double x0 = left + 26, x1 = right + 20;
  const double cx = x0 + (x1 - x0) * t;
  const double cy = bottom - 22 - (bottom - 22 - 12) * std::sin(t * 3.14159265358979);
  DrawSheet(p, cx, cy, 360.0 * t);
}

TFCzek::TFCzek(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      owner_(owner) {
  setObjectName(QStringLiteral("FCzek"));
  setWindowTitle(QStringLiteral("Przesyłanie stanu gry"));
  setFont(UiFont(11));
  setFixedSize(287, 103);
  setModal(false);

  Label1 = new QLabel(QString::fromUtf8(kInProgress), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(8, 8);
  Label1->resize(271, Label1->sizeHint().height());

  Animate1 = new FileCopyAnimation(this);
  Animate1->setObjectName(QStringLiteral("Animate1"));
  Animate1->setGeometry(8, 32, 272, 60);

  autoClose_.setSingleShot(true);
  autoClose_.setInterval(kFinishedShownMs);
  connect(&autoClose_, &QTimer::timeout, this, [this] {
    if (finished_ && isVisible()) close();
  });
}

void TFCzek::ShowInProgress() {
  finished_ = false;
  autoClose_.stop();
  Label1->setText(QString::fromUtf8(kInProgress));
  if (isVisible()) {
    Animate1->Start();
    return;
  }
  show();
}

void TFCzek::ShowFinished() {
  Label1->setText(QString::fromUtf8(kFinished));
  Animate1->Stop();
  finished_ = true;
  if (isVisible()) autoClose_.start();
}

void TFCzek::CentreOverOwner() {
  if (owner_ == nullptr) return;
  QRect frame = frameGeometry();
  frame.moveCenter(owner_->frameGeometry().center());
  move(frame.topLeft());
}

void TFCzek::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Here the window exists and its frame is known, so the frame is centred.
  if (!event->spontaneous()) CentreOverOwner();
  if (owner_ != nullptr) {
    owner_->setEnabled(false);
    // Disabling the main window disables its child windows too; this one must
    // still take its close box.
    setEnabled(true);
  }
  Animate1->Start();
}

void TFCzek::hideEvent(QHideEvent* event) {
  Animate1->Stop();
  autoClose_.stop();
  if (owner_ != nullptr) owner_->setEnabled(true);
  QDialog::hideEvent(event);
}

void TFCzek::closeEvent(QCloseEvent* event) {
  if (closeRequested && !closeRequested()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TFCzek::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (event->matches(QKeySequence::Cancel) || enter) {
    event->accept();
    // While the transfer runs, Escape would hide the dialog behind its back;
    // once it has finished, Enter and Escape close the dialog at once.
    if (finished_) close();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace tavik
