#pragma once
// A box opened as the program opens it, and the window's loop run until the
// box has closed: for tests that drive a box from a timer, as a player
// would, and then look at its answer.

#include <string>

#include "notices/notices.h"
#include "wait_until.h"

namespace tavik::test {

inline void ShowNoticeAndWait(Notices& n, const std::string& caption, const std::string& text) {
  bool closed = false;
  n.ShowNotice(caption, text, [&] { closed = true; });
  EXPECT_TRUE(WaitUntil([&] { return closed; })) << "the notice stayed open";
}

inline void ShowErrorAndWait(Notices& n, const std::string& text) {
  bool closed = false;
  n.ShowError(text, [&] { closed = true; });
  EXPECT_TRUE(WaitUntil([&] { return closed; })) << "the error box stayed open";
}

inline void ShowInformationAndWait(Notices& n, const std::string& text) {
  bool closed = false;
  n.ShowInformation(text, [&] { closed = true; });
  EXPECT_TRUE(WaitUntil([&] { return closed; })) << "the information box stayed open";
}

// The question's answer: true only for "Tak"; false too when it stayed open.
inline bool AskAndWait(Notices& n, const std::string& caption, const std::string& text, bool onLink = false) {
  bool closed = false, yes = false;
  auto answered = [&](bool y) {
    yes = y;
    closed = true;
  };
  if (onLink) n.AskOnLink(caption, text, answered);
  else n.Ask(caption, text, answered);
  EXPECT_TRUE(WaitUntil([&] { return closed; })) << "the question stayed open";
  return yes;
}

inline bool AskOnLinkAndWait(Notices& n, const std::string& caption, const std::string& text) {
  return AskAndWait(n, caption, text, true);
}

}  // namespace tavik::test
