#pragma once
// The link over the match and recording stand-ins for the window, the board
// picture and the archive file: enough to see every effect of its moves.

#include <functional>
#include <string>
#include <vector>

#include "fake_ports.h"
#include "fake_window.h"
#include "net/link.h"
#include "wire/codec.h"

namespace tavik::test {

class NullSender : public MessageSender {
 public:
  void Send(const Message& message) override { sent.push_back(WriteRecord(message)); }
  std::vector<std::string> sent;
};

struct LinkFixture {
  FakePorts rules;
  FakeWindow window;
  NullSender sender;
  HookedRecorder recorder{rules};
  Game game;
  Link* linkPtr = nullptr;
  struct Query : LinkQuery {
    const Link* link = nullptr;
    bool IsLinked() const override { return link->IsLinked(); }
    std::uint64_t LinkChanges() const override { return link->LinkChanges(); }
  } query;
  Match match{game, {&window, &window, &rules, &sender, &query, &rules, &rules, &recorder}};
  Link link{match, {&window, &rules, &recorder}};
  LinkFixture() { query.link = &link; }
};

}  // namespace tavik::test
