#pragma once
// Stand-ins for the program's modal boxes and its pause, for tests that run
// the real Program with its real window.

#include <functional>
#include <string>
#include <vector>

#include "match/ports.h"
#include "notices/notices.h"
#include "ui/tfpods.h"

namespace tavik::test {

// Every box the program would show, as "kind caption: text" or "kind text".
class RecordingNotices : public Notices {
 public:
  void ShowNotice(const std::string& caption, const std::string& text) override {
    Show("notice " + caption + ": " + text);
  }
  void ShowError(const std::string& text) override { Show("error " + text); }
  void ShowInformation(const std::string& text) override { Show("information " + text); }
  // Questions are kept apart from the boxes that tell something.
  bool Ask(const std::string& caption, const std::string& text) override {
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
  std::vector<std::string> shown;
  std::vector<std::string> asked;  // "caption: text" of each question
  // The questions that the link's end closed, as in asked.
  std::vector<std::string> closedAtLinkEnd;
  // The answer to every question: "Tak" unless a test says otherwise.
  bool answer = true;
  // Runs while the question would be open.
  std::function<void()> whileAsked;
  // Runs while the box would be open, with what it shows.
  std::function<void(const std::string&)> whileOpen;

 private:
  std::vector<bool*> openOnLink_;  // the questions about the link now open, outermost first

  void Show(const std::string& box) {
    shown.push_back(box);
    if (whileOpen) whileOpen(box);
  }
};

// Fills the real summary dialog when one is given; showing it modally is only
// counted.
class CountingSummary : public SummaryDisplay {
 public:
  explicit CountingSummary(TFPods* dialog = nullptr) : dialog_(dialog) {}
  void FillSummary(const GameScore& s) override {
    if (dialog_) dialog_->FillSummary(s);
  }
  void ShowSummaryModal() override {
    ++shown;
    if (whileOpen) whileOpen();
  }
  int shown = 0;
  // Runs while the dialog would be open.
  std::function<void()> whileOpen;

 private:
  TFPods* dialog_;
};

class NoPause : public Pause {
 public:
  void Sleep(int) override {}
};

}  // namespace tavik::test
