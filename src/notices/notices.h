#pragma once
// Modal messages to the user, shared by every part that reports to the
// player: the match, the link, the archive. The windows implement it; tests
// implement it with recorders.

#include <functional>
#include <string>

namespace tavik {

// Each call of the first forms returns when the user has closed the box.
// The forms that take a continuation return at once with the box open and
// run the continuation when it closes, so the window goes on meanwhile;
// boxes that only stand in for the real ones may answer before they return.
// Texts are Windows-1250 bytes.
class Notices {
 public:
  virtual ~Notices() = default;
  // A message box owned by the main window: caption, text, exclamation icon,
  // one OK button ("Ko!", "Przeciwnik pasuje").
  virtual void ShowNotice(const std::string& caption, const std::string& text) = 0;
  // The toolkit's error dialog: caption "Error", error icon, one "OK" button.
  virtual void ShowError(const std::string& text) = 0;
  // The toolkit's information dialog: caption "Information", one "OK" button.
  virtual void ShowInformation(const std::string& text) = 0;
  // A question before an action that would lose a game or a file: caption,
  // text, the buttons "Tak" and "Nie". True only for "Tak"; Enter, Escape
  // and the close box answer "Nie".
  virtual bool Ask(const std::string& caption, const std::string& text) = 0;
  // The same question about the game on the link ("Cofnij ruch", "Przerwana
  // gra", "Poddaj grę", "Nowa gra", "Rozłącz"): its answer means nothing once
  // the link has ended, and CloseLinkQuestions closes it then, answering
  // "Nie". Boxes that only stand in for the real ones ask it as any other.
  virtual bool AskOnLink(const std::string& caption, const std::string& text) { return Ask(caption, text); }

  // The same boxes left open: each continuation runs once, when its box has
  // closed (a question's with true only for "Tak"). An empty continuation
  // is allowed. By default they wait as the forms above do.
  virtual void ShowNotice(const std::string& caption, const std::string& text, std::function<void()> closed) {
    ShowNotice(caption, text);
    if (closed) closed();
  }
  virtual void ShowError(const std::string& text, std::function<void()> closed) {
    ShowError(text);
    if (closed) closed();
  }
  virtual void ShowInformation(const std::string& text, std::function<void()> closed) {
    ShowInformation(text);
    if (closed) closed();
  }
  virtual void Ask(const std::string& caption, const std::string& text, std::function<void(bool yes)> answered) {
    const bool yes = Ask(caption, text);
    if (answered) answered(yes);
  }
  virtual void AskOnLink(const std::string& caption, const std::string& text,
                         std::function<void(bool yes)> answered) {
    const bool yes = AskOnLink(caption, text);
    if (answered) answered(yes);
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
