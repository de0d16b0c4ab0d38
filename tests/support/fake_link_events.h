#pragma once
// What the record layer hears of the link's end, kept with the link's state
// as it was when the end was told. Apart from fake_link.h, which the match's
// suites include, since this one needs the link itself.

#include <cstdint>
#include <functional>

#include "net/link.h"

namespace tavik::test {

// Counts the two steps of an end (endings, ended), notes the link's state,
// the state it ended from and its count of changes at the first step, and
// runs whileEnding there, so a test can look at the other stand-ins at that
// moment.
class FakeLinkEvents : public LinkEvents {
 public:
  explicit FakeLinkEvents(const Link& link) : link_(link) {}
  void LinkEnding() override {
    ++endings;
    stateAtEnding = link_.State();
    endedFrom = link_.PreviousState();
    changesAtEnding = link_.LinkChanges();
    if (whileEnding) whileEnding();
  }
  void LinkEnded() override { ++ended; }

  int endings = 0, ended = 0;
  LinkState stateAtEnding, endedFrom;
  std::uint64_t changesAtEnding = 0;
  std::function<void()> whileEnding;

 private:
  const Link& link_;
};

}  // namespace tavik::test
