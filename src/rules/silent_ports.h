#pragma once
// Ports for a board that only computes: nothing is drawn, recorded, shown or
// waited for. Used to replay positions (the SGF export) and by benchmarks.

#include "rules/board.h"

namespace tavik {

class SilentPorts : public BoardPicture, public Pause, public Notices, public GameRecorder {
 public:
  void DrawBoard(int) override {}
  void DrawPoint(int, int, std::uint8_t, bool) override {}
  void ShadeCell(int, int, std::uint8_t) override {}
  void ShadeHalfCell(int, int, std::uint8_t, int) override {}
  void ClearBoardPicture() override {}
  void RepaintNow() override {}
  void Sleep(int) override {}
  void ShowNotice(const std::string&, const std::string&) override {}
  void ShowError(const std::string&) override {}
  void ShowInformation(const std::string&) override {}
  void StartArchive() override {}
  void RecordSnapshot(const PositionSnapshot&) override {}
  void CloseArchive() override {}
  BoardPorts Ports() { return {this, this, this, this}; }
};

}  // namespace tavik
