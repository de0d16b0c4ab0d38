#pragma once
// The text caret blinks for a few seconds after the user's last key, mouse
// button or change of focus, and then stays lit, as Windows does (5 s) and
// GNOME (10 s). Qt alone blinks a focused line edit for ever: the chat line
// has the focus from the start, so every blink woke the program, twice a
// second, even while it only waited for a caller.
//
// Qt's blinking rate is one setting for the whole application, so one
// CaretRest serves every window of the process; main makes it.

#include <QObject>
#include <QTimer>

class QEvent;

namespace tavik {

class CaretRest : public QObject {
  Q_OBJECT

 public:
  // How long the caret blinks after the last input.
  static constexpr int kBlinkingMs = 5000;

  // Watches the whole application; the caret blinks at the platform's rate
  // for blinkingMs from now and after each input.
  explicit CaretRest(int blinkingMs = kBlinkingMs, QObject* parent = nullptr);
  // Gives the caret back the platform's blinking.
  ~CaretRest() override;
  CaretRest(const CaretRest&) = delete;
  CaretRest& operator=(const CaretRest&) = delete;

  // The caret stays lit until the next input (always, where the platform
  // does not blink it at all).
  bool Resting() const { return resting_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void onBlinkingOver();

 private:
  void Blink();

  const int platformFlashMs_;  // a whole on-and-off cycle; 0: no blinking
  bool resting_ = false;
  QTimer blinking_;
};

}  // namespace tavik
