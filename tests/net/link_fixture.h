#pragma once
// The link over the match and recording stand-ins for the window, the board
// picture and the archive file: enough to see every effect of its moves.

#include <functional>
#include <string>
#include <vector>

#include "fake_link.h"
#include "fake_ports.h"
#include "fake_window.h"
#include "net/link.h"
#include "wire/codec.h"

namespace tavik::test {

struct LinkFixture {
  FakePorts rules;
  FakeWindow window;
  FakeSender sender;
  ForwardRecorder recorder{rules};
  Game game;
  Link* linkPtr = nullptr;
  ForwardLinkQuery query;
  Match match{game, {&window, &window, &rules, &sender, &query, &rules, &rules, &recorder}};
  Link link{match, {&window, &rules, &recorder}};
  LinkFixture() { query.to = &link; }
};

}  // namespace tavik::test
