#pragma once
// The stand-in for the message boxes and the questions: it keeps every box it
// would show, in the views the suites read, and answers every question the
// same way.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "notices/notices.h"

namespace tavik::test {

class FakeNotices : public Notices {
 public:
  // Each box is kept in every view before anything runs while it is open.
  void ShowNotice(const std::string& caption, const std::string& text) override {
    notices.push_back({caption, text});
    if (caption == "Ko!") ++koBoxes;
    const std::string box = Keep("notice " + caption + ": " + text);
    if (onKo) onKo();
    if (whileOpen) whileOpen(box);
  }
  void ShowError(const std::string& text) override {
    errors.push_back(text);
    const std::string box = Keep("error " + text);
    if (onError) onError();
    if (whileOpen) whileOpen(box);
  }
  void ShowInformation(const std::string& text) override {
    informations.push_back(text);
    const std::string box = Keep("information " + text);
    if (whileOpen) whileOpen(box);
  }
  // Questions are kept apart from the boxes that tell something.
  bool Ask(const std::string& caption, const std::string& text) override {
    questions.push_back({caption, text});
    asked.push_back(caption + ": " + text);
    if (whileAsked) whileAsked();
    return answer;
  }
  // A question about the link's game is closed, answering "Nie", when the
  // link ends while it is open, as the real box is.
  bool AskOnLink(const std::string& caption, const std::string& text) override {
    bool closed = false;
    openOnLink_.push_back(&closed);
    const bool yes = Ask(caption, text);
    openOnLink_.pop_back();
    if (!closed) return yes;
    closedAtLinkEnd.push_back(caption + ": " + text);
    return false;
  }
  void CloseLinkQuestions() override {
    for (bool* closed : openOnLink_) *closed = true;
  }

  // Every box as "kind caption: text" or "kind text", kind one of notice,
  // error, information.
  std::vector<std::string> shown;
  // The same boxes by kind.
  std::vector<std::pair<std::string, std::string>> notices;  // caption, text
  std::vector<std::string> errors;
  std::vector<std::string> informations;
  int koBoxes = 0;  // notices captioned "Ko!"
  // Every question, as "caption: text" and as caption and text.
  std::vector<std::string> asked;
  std::vector<std::pair<std::string, std::string>> questions;
  // The questions that the link's end closed, as in asked.
  std::vector<std::string> closedAtLinkEnd;
  // The answer to every question: "Tak" unless a test says otherwise.
  bool answer = true;

  // Each runs while its box would be open: any question; any box, with what
  // it shows; any notice; any error box.
  std::function<void()> whileAsked;
  std::function<void(const std::string&)> whileOpen;
  std::function<void()> onKo;
  std::function<void()> onError;

 private:
  std::vector<bool*> openOnLink_;  // the questions about the link now open, outermost first

  std::string Keep(std::string box) {
    shown.push_back(box);
    return box;
  }
};

}  // namespace tavik::test
