#pragma once
// One side of a link with the whole logic (board, match, link, network,
// transfer) over recording stand-ins for everything outside it.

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

// The match sends through the network, which is built after it.
struct ForwardSender : MessageSender {
  MessageSender* to = nullptr;
  void SendRecord(const std::string& text) override { to->SendRecord(text); }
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
  Board board{rules.Ports()};
  Match match{board, {&window, &window, &rules, &forward, &link}};
  Link link{board, match, {&window, &rules, &rules}};
  Network net{link, match, {&server, &clients, &timer, &prompt, &window, &rules}};
  Transfer transfer{board, match, net, {&dialog, &rules, &rules}};
  LogicSide() { forward.to = &net; }
};

}  // namespace tavik::test
