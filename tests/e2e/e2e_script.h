#pragma once
// Steps that a test wants done while the program itself is stuck inside a
// modal window's event loop (a test's own code does not run then): each step
// runs once its condition holds, in the order given, from a timer that goes
// on in every nested loop.

#include <QTimer>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace tavik::e2e {

class Script {
 public:
  Script() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Step(); });
    timer_.start(5);
  }

  Script& Then(std::function<bool()> when, std::function<void()> act) {
    steps_.push_back({std::move(when), std::move(act)});
    return *this;
  }
  bool Done() const { return next_ == steps_.size(); }
  // How many steps have run (or are running).
  std::size_t Started() const { return next_; }

 private:
  struct Entry {
    std::function<bool()> when;
    std::function<void()> act;
  };

  void Step() {
    if (Done() || !steps_[next_].when()) return;
    // Counted before it runs: a step may open a modal window, whose loop
    // calls Step again.
    const std::size_t i = next_++;
    steps_[i].act();
  }

  QTimer timer_;
  std::vector<Entry> steps_;
  std::size_t next_ = 0;
};

}  // namespace tavik::e2e
