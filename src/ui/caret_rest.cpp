#include "ui/caret_rest.h"

#include <QApplication>
#include <QEvent>
#include <QStyleHints>

namespace tavik {

CaretRest::CaretRest(int blinkingMs, QObject* parent)
    : QObject(parent), platformFlashMs_(QGuiApplication::styleHints()->cursorFlashTime()), blinking_(this) {
  blinking_.setSingleShot(true);
  blinking_.setInterval(blinkingMs);
  connect(&blinking_, &QTimer::timeout, this, &CaretRest::onBlinkingOver);
  // Qt blinks only with a cycle of two milliseconds or more.
  if (platformFlashMs_ < 2) {
    resting_ = true;
    return;
  }
  QCoreApplication::instance()->installEventFilter(this);
  blinking_.start();
}

CaretRest::~CaretRest() {
  QCoreApplication::instance()->removeEventFilter(this);
  if (resting_ && platformFlashMs_ >= 2) QApplication::setCursorFlashTime(platformFlashMs_);
}

bool CaretRest::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:  // a key that a shortcut or a menu takes
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
      Blink();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void CaretRest::Blink() {
  // Restarted on every input: the blinking ends kBlinkingMs after the last.
  blinking_.start();
  if (!resting_) return;
  resting_ = false;
  // Each line edit with the focus starts its blink timer again, the caret lit.
  QApplication::setCursorFlashTime(platformFlashMs_);
}

void CaretRest::onBlinkingOver() {
  resting_ = true;
  // A rate of 0 stops every blink timer and leaves the caret lit.
  QApplication::setCursorFlashTime(0);
}

}  // namespace tavik
