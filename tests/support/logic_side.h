#pragma once
// One side of a link with the whole logic (game, match, link, network,
// transfer) over recording stand-ins for everything outside it.

#include <functional>
#include <utility>
#include <vector>

#include "fake_link.h"
#include "fake_net.h"
#include "fake_ports.h"
#include "fake_window.h"
#include "net/transfer.h"

namespace tavik::test {

class FakeDialog : public TransferDialog {
 public:
  void ShowInProgress() override {
    visible = true;
    running = true;
    ++shown;
  }
  void ShowFinished() override { running = false; }
  void Close() override { visible = false; }
  bool IsVisible() const override { return visible; }
  bool visible = false;
  bool running = false;
  int shown = 0;
};

// Counts what the logic tells of the opponent's actions; a test may look
// at the other stand-ins at the moment it is told.
struct CountingSignal : OpponentSignal {
  int acts = 0;
  std::function<void()> onAct;
  void OpponentActed() override {
    ++acts;
    if (onAct) onAct();
  }
};

// An adapter, no second stand-in: the transfer's notices passed on to the
// side's FakeNotices, so they are recorded like all others, and a test may
// look at the logic while the next error box is "open", or run events of its
// own once the step that opened it has returned with the box left open.
struct ForwardNotices : Notices {
  explicit ForwardNotices(FakePorts* to) : to(to) {}
  FakePorts* to;
  std::function<void()> whileNextErrorOpen;
  std::function<void()> afterNextError;
  void ShowNotice(const std::string& caption, const std::string& text, std::function<void()> closed) override {
    to->ShowNotice(caption, text, std::move(closed));
  }
  void ShowError(const std::string& text, std::function<void()> closed) override {
    to->ShowError(text, {});
    if (auto inside = std::exchange(whileNextErrorOpen, nullptr)) inside();
    if (auto after = std::exchange(afterNextError, nullptr)) leftOpen_.push_back(std::move(after));
    if (closed) closed();
  }
  // Runs what waits for the step to have returned, oldest first.
  void RunLeftOpen() {
    while (!leftOpen_.empty()) {
      const std::function<void()> after = std::move(leftOpen_.front());
      leftOpen_.erase(leftOpen_.begin());
      after();
    }
  }

 private:
  std::vector<std::function<void()>> leftOpen_;

 public:
  void ShowInformation(const std::string& text, std::function<void()> closed) override {
    to->ShowInformation(text, std::move(closed));
  }
  void Ask(const std::string& caption, const std::string& text, std::function<void(bool)> answered) override {
    to->Ask(caption, text, std::move(answered));
  }
};

struct LogicSide {
  FakePorts rules;
  FakeWindow window;
  FakeServer server;
  FakeClients clients;
  FakeTimer timer;
  FakePrompt prompt;
  FakeDialog dialog;
  ForwardSender forward;
  ForwardNotices transferNotices{&rules};
  // The transfer's archive file: recorded like all others, and it can fail the
  // way a full or read-only directory does, with an error box.
  ForwardRecorder transferRecorder{rules, &transferNotices};
  CountingSignal opponentActs;
  Game game;
  Match match{game, {&window, &window, &rules, &forward, &link, &rules, &rules, &rules, &opponentActs}};
  Link link{match, {&window, &rules, &rules}};
  Network net{link, match, {&server, &clients, &timer, &prompt, &window, &rules, &opponentActs}};
  Transfer transfer{game, match, net, {&dialog, &transferNotices, &transferRecorder}};
  LogicSide() { forward.to = &net; }
};

}  // namespace tavik::test
