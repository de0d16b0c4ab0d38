#pragma once
// The stand-in for the message boxes and the questions: it keeps every box it
// would show, in the views the suites read, and answers at once, every
// question the same way; or, with holdOpen, leaves each box open until the
// test closes it.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "notices/notices.h"

namespace tavik::test {

class FakeNotices : public Notices {
 public:
  // Each box is kept in every view before anything runs while it is open.
  // Unless holdOpen is set, the test's step for an open box runs (the hooks
  // below) and then the continuation, before the call returns.
  void ShowNotice(const std::string& caption, const std::string& text, std::function<void()> closed) override {
    notices.push_back({caption, text});
    if (caption == "Ko!") ++koBoxes;
    const std::string box = Keep("notice " + caption + ": " + text);
    if (holdOpen) return Hold(box, caption, false, false, Ignoring(std::move(closed)));
    if (onKo) onKo();
    if (whileOpen) whileOpen(box);
    if (closed) closed();
  }
  void ShowError(const std::string& text, std::function<void()> closed) override {
    errors.push_back(text);
    const std::string box = Keep("error " + text);
    if (holdOpen) return Hold(box, {}, false, false, Ignoring(std::move(closed)));
    if (onError) onError();
    if (whileOpen) whileOpen(box);
    if (closed) closed();
  }
  void ShowInformation(const std::string& text, std::function<void()> closed) override {
    informations.push_back(text);
    const std::string box = Keep("information " + text);
    if (holdOpen) return Hold(box, {}, false, false, Ignoring(std::move(closed)));
    if (whileOpen) whileOpen(box);
    if (closed) closed();
  }
  // Questions are kept apart from the boxes that tell something.
  void Ask(const std::string& caption, const std::string& text, std::function<void(bool)> answered) override {
    Question(caption, text, false, std::move(answered));
  }
  // A question about the link's game is closed, answering "Nie", when the
  // link ends while it is open, as the real box is.
  void AskOnLink(const std::string& caption, const std::string& text, std::function<void(bool)> answered) override {
    Question(caption, text, true, std::move(answered));
  }
  void CloseNotice(const std::string& caption) override {
    for (std::size_t i = 0; i < pending.size();) {
      if (!pending[i].question && pending[i].caption == caption) Close(i, true);
      else ++i;
    }
  }
  void CloseLinkQuestions() override {
    for (bool* closed : openOnLink_) *closed = true;
    // Questions left open about the link are answered "Nie", oldest first.
    for (std::size_t i = 0; i < pending.size();) {
      if (pending[i].onLink) {
        closedAtLinkEnd.push_back(pending[i].box);
        Close(i, false);
      } else {
        ++i;
      }
    }
  }

  // A box left open: as in shown (a box) or asked (a question).
  struct PendingBox {
    std::string box;
    std::string caption;
    bool question = false;
    bool onLink = false;
    std::function<void(bool yes)> done;
  };
  bool holdOpen = false;
  std::vector<PendingBox> pending;  // oldest first

  // Closes the i-th open box, answering a question with yes; its
  // continuation may open further boxes.
  void Close(std::size_t i, bool yes = true) {
    PendingBox box = std::move(pending.at(i));
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
    if (box.done) box.done(box.question && yes);
  }
  // Closes the oldest open box.
  void CloseOldest(bool yes = true) { Close(0, yes); }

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

  void Question(const std::string& caption, const std::string& text, bool onLink,
                std::function<void(bool)> answered) {
    questions.push_back({caption, text});
    asked.push_back(caption + ": " + text);
    if (holdOpen) return Hold(caption + ": " + text, caption, true, onLink, std::move(answered));
    bool closed = false;
    if (onLink) openOnLink_.push_back(&closed);
    if (whileAsked) whileAsked();
    if (onLink) openOnLink_.pop_back();
    bool yes = answer;
    if (closed) {
      closedAtLinkEnd.push_back(caption + ": " + text);
      yes = false;
    }
    if (answered) answered(yes);
  }
  void Hold(std::string box, std::string caption, bool question, bool onLink, std::function<void(bool)> done) {
    pending.push_back({std::move(box), std::move(caption), question, onLink, std::move(done)});
  }
  static std::function<void(bool)> Ignoring(std::function<void()> closed) {
    if (!closed) return {};
    return [closed = std::move(closed)](bool) { closed(); };
  }
  std::string Keep(std::string box) {
    shown.push_back(box);
    return box;
  }
};

}  // namespace tavik::test
