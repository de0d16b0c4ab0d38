#pragma once
// Recording stand-ins for the picture, the pause and the archive that the
// match draws, waits and records through, and FakePorts, the four of them
// (the boxes too) in one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board_diagram.h"
#include "fake_notices.h"
#include "match/ports.h"

namespace tavik::test {

struct PictureCall {
  std::string op;  // "board", "point", "cell", "half", "clear", "repaint"
  int x = 0, y = 0, v = 0, extra = 0;
  friend bool operator==(const PictureCall&, const PictureCall&) = default;
};

class FakePicture : public BoardPicture {
 public:
  void DrawBoard(int n) override { calls.push_back({"board", 0, 0, n, 0}); }
  void DrawPoint(int x, int y, std::uint8_t v, bool marked) override {
    calls.push_back({"point", x, y, v, marked ? 1 : 0});
  }
  void ShadeCell(int x, int y, std::uint8_t c) override { calls.push_back({"cell", x, y, c, 0}); }
  void ShadeHalfCell(int x, int y, std::uint8_t c, int d) override {
    calls.push_back({"half", x, y, c, d});
  }
  void ClearBoardPicture() override { calls.push_back({"clear"}); }
  void RepaintNow() override { calls.push_back({"repaint"}); }

  std::vector<PictureCall> calls;
};

// Returns at once; keeps each wait, and writes it into a picture's calls when
// given them, so that a test sees where the waits fall between the drawing.
class FakePause : public Pause {
 public:
  void Sleep(int ms) override {
    sleeps.push_back(ms);
    if (log) log->push_back({"sleep", 0, 0, ms, 0});
  }

  std::vector<int> sleeps;
  std::vector<PictureCall>* log = nullptr;
};

class FakeRecorder : public GameRecorder {
 public:
  void StartArchive() override { ++archivesStarted; }
  void RecordSnapshot(const PositionSnapshot& s) override { recorded.push_back(s); }
  void CloseArchive() override { ++archivesClosed; }
  void RecordResignation(std::uint8_t colour) override { resignations.push_back(colour); }
  void CutBack(std::size_t positions) override { cutBacks.push_back(positions); }

  int archivesStarted = 0;
  std::vector<std::uint8_t> resignations;  // the colour of each recorded resignation
  std::vector<std::size_t> cutBacks;       // the history size of each cut
  int archivesClosed = 0;
  std::vector<PositionSnapshot> recorded;
};

// Records through another recorder and runs a test's step after each write,
// while that write's error box would be open.
struct HookedRecorder : GameRecorder {
  explicit HookedRecorder(GameRecorder& to) : to(to) {}
  void StartArchive() override {
    to.StartArchive();
    if (whileStarting) whileStarting();
  }
  void RecordSnapshot(const PositionSnapshot& s) override {
    to.RecordSnapshot(s);
    if (whileWriting) whileWriting();
  }
  void CloseArchive() override { to.CloseArchive(); }
  void RecordResignation(std::uint8_t colour) override {
    to.RecordResignation(colour);
    if (whileResigning) whileResigning();
  }
  void CutBack(std::size_t positions) override {
    to.CutBack(positions);
    if (whileCutting) whileCutting();
  }
  GameRecorder& to;
  std::function<void()> whileStarting;   // the new file's error box
  std::function<void()> whileWriting;    // a position's write error box
  std::function<void()> whileResigning;  // the header's write error box
  std::function<void()> whileCutting;    // the cut's write error box
};

// The picture, the pause, the boxes and the archive in one, the waits written
// into the picture's calls.
class FakePorts : public FakePicture, public FakePause, public FakeNotices, public FakeRecorder {
 public:
  FakePorts() { log = &calls; }
  FakePorts(const FakePorts&) = delete;
  FakePorts& operator=(const FakePorts&) = delete;
};

}  // namespace tavik::test
