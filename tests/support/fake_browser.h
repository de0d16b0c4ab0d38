#pragma once
// The stand-in for the archive browser: it answers as a user would at once,
// choosing a set game to restore, or, asked to, putting the question before
// a deletion about its one file.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "program/archive_browser.h"

namespace tavik::test {

class FakeBrowser : public ArchiveBrowser {
 public:
  void SetRemoveQuestion(RemoveQuestion q) override { question = std::move(q); }
  void Open(std::function<bool()> mayRestore, std::function<void(const std::string&)> restore) override {
    ++shown;
    allowedAtOpening = mayRestore && mayRestore();
    if (whileOpen) whileOpen();
    if (removes) {
      // The user chooses "Usuń zaznaczoną" on the file's line.
      if (!question) {
        answers.push_back(false);
        return;
      }
      question(file, [this](bool yes) { answers.push_back(yes); });
      return;
    }
    if (!file.empty() && restore) restore(file);
  }

  // The game chosen for a restore, or the file whose removal is asked;
  // empty: the browser is closed with its close box.
  std::string file;
  // The user asks to delete file instead of restoring it.
  bool removes = false;
  int shown = 0;
  bool allowedAtOpening = false;  // what mayRestore said as the browser opened
  // Runs while the browser would be open, before the user's choice.
  std::function<void()> whileOpen;
  RemoveQuestion question;
  std::vector<bool> answers;  // the removal questions' answers
};

}  // namespace tavik::test
