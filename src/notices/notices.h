#pragma once
// Modal messages to the user, shared by every part that reports to the
// player: the match, the link, the archive. The windows implement it; tests
// implement it with recorders.

#include <functional>
#include <string>
#include <utility>

namespace tavik {

// Every box is left open: the call returns at once and the continuation
// runs once, when the box has closed (a question's with true only for
// "Tak"), so the window goes on meanwhile. An empty continuation is allowed.
// Boxes that only stand in for the real ones may answer before they return.
// Texts are Windows-1250 bytes.
class Notices {
 public:
  virtual ~Notices() = default;
  // A message box owned by the main window: caption, text, exclamation icon,
  // one OK button ("Ko!", "Przeciwnik pasuje").
  virtual void ShowNotice(const std::string& caption, const std::string& text, std::function<void()> closed) = 0;
  // The toolkit's error dialog: caption "Error", error icon, one "OK" button.
  virtual void ShowError(const std::string& text, std::function<void()> closed) = 0;
  // The toolkit's information dialog: caption "Information", one "OK" button.
  virtual void ShowInformation(const std::string& text, std::function<void()> closed) = 0;
  // A question before an action that would lose a game or a file: caption,
  // text, the buttons "Tak" and "Nie". Enter, Escape and the close box answer
  // "Nie".
  virtual void Ask(const std::string& caption, const std::string& text, std::function<void(bool yes)> answered) = 0;
  // The same question about the game on the link ("Cofnij ruch", "Przerwana
  // gra", "Poddaj grę", "Nowa gra", "Rozłącz"): its answer means nothing once
  // the link has ended, and CloseLinkQuestions closes it then, answering
  // "Nie". Boxes that only stand in for the real ones ask it as any other.
  virtual void AskOnLink(const std::string& caption, const std::string& text,
                         std::function<void(bool yes)> answered) {
    Ask(caption, text, std::move(answered));
  }

  // Closes every open notice (ShowNotice) with this caption as its OK button
  // would, running its continuation. Boxes that only stand in for the real ones have nothing to close.
  virtual void CloseNotice(const std::string& /*caption*/) {}
  // Closes every open question asked with AskOnLink as its "Nie" would,
  // running its continuation with false: the link they were about has
  // ended.
  virtual void CloseLinkQuestions() {}
};

}  // namespace tavik
