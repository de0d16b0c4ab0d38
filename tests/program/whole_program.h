#pragma once
// One whole program with its real main window, summary dialog and wait
// dialog, over stand-ins for its boxes, its archive directory, its clock and
// its link.

#include <QImage>
#include <QPoint>
#include <QTest>

#include <memory>

#include "fake_archive_ports.h"
#include "fake_displays.h"
#include "fake_net.h"
#include "fake_notices.h"
#include "fake_ports.h"
#include "platform/qt_mac.h"
#include "platform/system_clock.h"
#include "program/program.h"
#include "ui/board_renderer.h"
#include "ui/tfczek.h"
#include "ui/tforma.h"
#include "ui/tfpods.h"

namespace tavik::test {

class WholeProgram {
 public:
  WholeProgram() = default;
  ~WholeProgram() { Release(); }
  WholeProgram(const WholeProgram&) = delete;
  WholeProgram& operator=(const WholeProgram&) = delete;

  // Makes the windows and the program; the stand-ins are set up before.
  // browser: the archive browser, or none.
  void Build(ArchiveBrowser* browser = nullptr) {
    window = std::make_unique<TForma>(renderer);
    pods = std::make_unique<TFPods>(window.get());
    czek = std::make_unique<TFCzek>(window.get());
    summary = std::make_unique<FakeSummary>(pods.get());
    program = std::make_unique<Program>(ProgramPorts{&renderer, &animation, &notices, window.get(), summary.get(),
                                                     window.get(), &storage, &clock, &random, &server, &clients,
                                                     &timer, &prompt, czek.get(), browser, nullptr,
                                                     &waitTimer, nullptr, &authenticator});
    waitTimer.onTick = [this] { program->extensions.AnnouncementWaitOver(); };
    window->SetActions(program.get());
  }

  // Ends the program while the window it acts through is still there. A
  // holder that gave the program something of its own (a browser) calls it
  // in its own destructor, so the program goes first.
  void Release() {
    if (!program) return;
    window->SetActions(nullptr);
    czek->closeRequested = nullptr;
    waitTimer.onTick = nullptr;
    program.reset();
  }

  // A left click on point (x, y) of the board picture, centred in its control.
  void Click(int x, int y) {
    const QImage& p = renderer.Picture();
    const QPoint at((window->Image->width() - p.width()) / 2 + 20 * (x + 1),
                    (window->Image->height() - p.height()) / 2 + 20 * (y + 1));
    QTest::mouseClick(window->Image, Qt::LeftButton, Qt::NoModifier, at);
  }

  BoardRenderer renderer;
  FakeAnimation animation{true};  // a capture drawn whole within its move
  FakeNotices notices;
  FakeClock clock;
  SeededRandom random;
  FakeStorage storage;
  FakeServer server;
  FakeClients clients;
  FakeTimer timer;
  FakeWaitTimer waitTimer;
  FakePrompt prompt;
  QtMessageAuthenticator authenticator;
  std::unique_ptr<TForma> window;
  std::unique_ptr<TFPods> pods;
  std::unique_ptr<TFCzek> czek;
  std::unique_ptr<FakeSummary> summary;
  std::unique_ptr<Program> program;
};

}  // namespace tavik::test
