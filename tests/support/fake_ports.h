#pragma once
// Recording stand-ins for the picture, the pause, the boxes and the archive
// that the match draws, waits, reports and records through.

#include <functional>
#include <string>
#include <vector>

#include "board_diagram.h"
#include "match/ports.h"
#include "notices/notices.h"

namespace tavik::test {

struct PictureCall {
  std::string op;  // "board", "point", "cell", "half", "clear", "repaint"
  int x = 0, y = 0, v = 0, extra = 0;
  friend bool operator==(const PictureCall&, const PictureCall&) = default;
};

class FakePorts : public BoardPicture, public Pause, public Notices, public GameRecorder {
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
  void Sleep(int ms) override { sleeps.push_back(ms); calls.push_back({"sleep", 0, 0, ms, 0}); }
  void ShowNotice(const std::string& caption, const std::string& text) override {
    notices.push_back({caption, text});
    if (caption == "Ko!") ++koBoxes;
    if (onKo) onKo();
  }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void ShowInformation(const std::string& text) override { informations.push_back(text); }
  bool Ask(const std::string& caption, const std::string& text) override {
    questions.push_back({caption, text});
    if (whileAsked) whileAsked();
    return answer;
  }
  void StartArchive() override { ++archivesStarted; }
  void RecordSnapshot(const PositionSnapshot& s) override { recorded.push_back(s); }
  void CloseArchive() override { ++archivesClosed; }
  void RecordResignation(std::uint8_t colour) override { resignations.push_back(colour); }
  void CutBack(std::size_t positions) override { cutBacks.push_back(positions); }

  std::vector<PictureCall> calls;
  std::vector<int> sleeps;
  std::vector<std::pair<std::string, std::string>> notices;  // caption, text
  std::vector<std::string> errors;
  std::vector<std::string> informations;
  std::vector<std::pair<std::string, std::string>> questions;  // caption, text
  bool answer = true;               // "Tak" unless a test says otherwise
  std::function<void()> whileAsked;  // runs while the question would be open
  int koBoxes = 0;
  std::function<void()> onKo;  // runs while the box would be open
  int archivesStarted = 0;
  std::vector<std::uint8_t> resignations;  // the colour of each recorded resignation
  std::vector<std::size_t> cutBacks;       // the history size of each cut
  int archivesClosed = 0;
  std::vector<PositionSnapshot> recorded;
};

}  // namespace tavik::test
