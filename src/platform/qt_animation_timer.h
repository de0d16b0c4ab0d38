#pragma once
// The animation timer as a QTimer that is a child of the main window, so it
// ticks only while the window's event loop runs and goes with the window at
// the latest; the object itself removes it when it goes first.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <utility>

#include "match/animation.h"

namespace tavik {

class QtAnimationTimer : public AnimationTimer {
 public:
  explicit QtAnimationTimer(QObject* owner) : timer_(new QTimer(owner)) {
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
      // A copy: the tick may start the timer again with another.
      const std::function<void()> tick = tick_;
      if (tick) tick();
    });
  }
  ~QtAnimationTimer() override { delete timer_.data(); }
  QtAnimationTimer(const QtAnimationTimer&) = delete;
  QtAnimationTimer& operator=(const QtAnimationTimer&) = delete;

  void Start(int ms, std::function<void()> tick) override {
    if (timer_ == nullptr) return;
    tick_ = std::move(tick);
    timer_->start(ms);
  }
  void Stop() override {
    if (timer_ != nullptr) timer_->stop();
    tick_ = nullptr;
  }
  bool Active() const { return timer_ != nullptr && timer_->isActive(); }

 private:
  QPointer<QTimer> timer_;
  std::function<void()> tick_;
};

}  // namespace tavik
