#pragma once
// Recording stand-ins for the picture, the animation timer and the archive
// that the match draws, animates and records through, FakePorts, the four
// of them (the boxes too) in one, and ForwardRecorder, an adapter over the
// recorder for the steps a real archive file adds to a write.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "board_diagram.h"
#include "fake_notices.h"
#include "match/animation.h"
#include "match/ports.h"
#include "text/cp1250.h"

namespace tavik::test {

struct PictureCall {
  // "board", "point", "cell", "half", "clear", "repaint", "tick" (v: its
  // interval); a stone or a shade is v as StoneValue gives it.
  std::string op;
  int x = 0, y = 0, v = 0, extra = 0;
  friend bool operator==(const PictureCall&, const PictureCall&) = default;
};

class FakePicture : public BoardPicture {
 public:
  void DrawBoard(int n) override { calls.push_back({"board", 0, 0, n, 0}); }
  void DrawPoint(int x, int y, Stone v, bool marked) override {
    calls.push_back({"point", x, y, StoneValue(v), marked ? 1 : 0});
  }
  void ShadeCell(int x, int y, Stone c) override { calls.push_back({"cell", x, y, StoneValue(c), 0}); }
  void ShadeHalfCell(int x, int y, Stone c, int d) override {
    calls.push_back({"half", x, y, StoneValue(c), d});
  }
  void ClearBoardPicture() override { calls.push_back({"clear"}); }
  void RepaintNow() override { calls.push_back({"repaint"}); }

  std::vector<PictureCall> calls;
};

// The animation timer. It ticks when a test says so (Tick, TickAll), each
// tick kept with its interval and written into a picture's calls when given
// them, so that a test sees where the ticks fall between the drawing; or,
// made instant, it ticks until stopped before Start returns, so that what it
// animates is done within the call.
class FakeAnimation : public AnimationTimer {
 public:
  explicit FakeAnimation(bool instant = false) : instant_(instant) {}
  void Start(int ms, std::function<void()> tick) override {
    interval_ = ms;
    tick_ = std::move(tick);
    while (instant_ && Tick()) {
    }
  }
  void Stop() override { tick_ = nullptr; }
  bool Ticking() const { return static_cast<bool>(tick_); }
  // One tick; false when the timer is stopped.
  bool Tick() {
    if (!tick_) return false;
    ticks.push_back(interval_);
    if (log) log->push_back({"tick", 0, 0, interval_, 0});
    const std::function<void()> tick = tick_;
    tick();
    return true;
  }
  // Ticks until the timer stops (at most limit ticks); how many it ticked.
  int TickAll(int limit = 1000) {
    int n = 0;
    while (n < limit && Tick()) ++n;
    return n;
  }

  std::vector<int> ticks;  // the interval of each tick
  std::vector<PictureCall>* log = nullptr;

 private:
  bool instant_;
  int interval_ = 0;
  std::function<void()> tick_;
};

class FakeRecorder : public GameRecorder {
 public:
  void StartArchive() override { ++archivesStarted; }
  void RecordSnapshot(const PositionSnapshot& s) override { recorded.push_back(s); }
  void CloseArchive() override { ++archivesClosed; }
  void RecordResignation(Colour colour) override { resignations.push_back(colour); }
  void CutBack(std::size_t positions) override { cutBacks.push_back(positions); }

  int archivesStarted = 0;
  std::vector<Colour> resignations;   // the colour of each recorded resignation
  std::vector<std::size_t> cutBacks;  // the history size of each cut
  int archivesClosed = 0;
  std::vector<PositionSnapshot> recorded;
};

// Not a second stand-in but an adapter: it records nothing itself and
// passes every call on to another recorder (a FakeRecorder, so the writes of
// every owner land in one list). After a call it adds what the real
// archive file does then: with createFails or writeFails set, the error box
// of a file that cannot be made or written (through failureBoxes), and the
// test's step for that write, run while its error box would be open.
struct ForwardRecorder : GameRecorder {
  explicit ForwardRecorder(GameRecorder& to, Notices* failureBoxes = nullptr) : to(to), failureBoxes(failureBoxes) {}
  void StartArchive() override {
    to.StartArchive();
    if (createFails) failureBoxes->ShowError(Cp1250("Nie można utworzyć pliku archiwum"), {});
    if (whileStarting) whileStarting();
  }
  void RecordSnapshot(const PositionSnapshot& s) override {
    to.RecordSnapshot(s);
    if (writeFails) failureBoxes->ShowError(Cp1250("Nie można zapisać pliku archiwum"), {});
    if (whileWriting) whileWriting();
  }
  void CloseArchive() override { to.CloseArchive(); }
  void RecordResignation(Colour colour) override {
    to.RecordResignation(colour);
    if (whileResigning) whileResigning();
  }
  void CutBack(std::size_t positions) override {
    to.CutBack(positions);
    if (whileCutting) whileCutting();
  }
  GameRecorder& to;
  Notices* failureBoxes;  // where the failures' error boxes go; needed only with a failure set
  bool createFails = false;
  bool writeFails = false;
  std::function<void()> whileStarting;   // the new file's error box
  std::function<void()> whileWriting;    // a position's write error box
  std::function<void()> whileResigning;  // the header's write error box
  std::function<void()> whileCutting;    // the cut's write error box
};

// The picture, the animation timer, the boxes and the archive in one, the
// ticks written into the picture's calls.
class FakePorts : public FakePicture, public FakeAnimation, public FakeNotices, public FakeRecorder {
 public:
  FakePorts() { log = &calls; }
  FakePorts(const FakePorts&) = delete;
  FakePorts& operator=(const FakePorts&) = delete;
};

}  // namespace tavik::test
