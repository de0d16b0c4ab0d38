#pragma once
// The notices of the logic as Qt message boxes. The rules' and the opponent's
// notices ("Ko!", "Przeciwnik pasuje") are message boxes owned by the main
// window with the exclamation icon; refusals of a user command are error or
// information boxes with the captions "Error" and "Information". Each box has
// one "OK" button; a question has "Tak" and "Nie", and one about the link's
// game also closes with "Nie" when the link ends. The waiting forms return
// when the user has closed the box; the forms with a continuation open the
// box modal to the main window and return at once, and the continuation runs
// when it closes, with no event loop of its own meanwhile. The texts arrive
// as Windows-1250 bytes and are decoded here.

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "notices/notices.h"

namespace tavik {

class QtNotices : public Notices {
 public:
  explicit QtNotices(QWidget* owner = nullptr) : owner_(owner) {}
  // Boxes still open close with it, their continuations not run: what they
  // would have continued goes with it.
  ~QtNotices() override;
  QtNotices(const QtNotices&) = delete;
  QtNotices& operator=(const QtNotices&) = delete;

  // The main window, which owns every box; set once it exists.
  void SetOwner(QWidget* owner) { owner_ = owner; }
  QWidget* Owner() const { return owner_; }

  void ShowNotice(const std::string& caption, const std::string& text) override;
  void ShowError(const std::string& text) override;
  void ShowInformation(const std::string& text) override;
  // A question box with "Tak" and "Nie"; "Nie" is the default and the
  // escape button, so Enter, Escape and the close box keep what was asked
  // about.
  bool Ask(const std::string& caption, const std::string& text) override;
  bool AskOnLink(const std::string& caption, const std::string& text) override;

  void ShowNotice(const std::string& caption, const std::string& text, std::function<void()> closed) override;
  void ShowError(const std::string& text, std::function<void()> closed) override;
  void ShowInformation(const std::string& text, std::function<void()> closed) override;
  void Ask(const std::string& caption, const std::string& text, std::function<void(bool yes)> answered) override;
  void AskOnLink(const std::string& caption, const std::string& text,
                 std::function<void(bool yes)> answered) override;

  // Presses OK on every open notice with this caption, however deep it lies
  // under other boxes; a waiting form returns once the loops above it have
  // ended, a continuation runs at once.
  void CloseNotice(const std::string& caption) override;
  // Presses "Nie" on every open question about the link, however deep.
  void CloseLinkQuestions() override;

  // The box being shown, while one is open; null otherwise: the one opened
  // last. A nested box (a network event arriving while another is open)
  // hides the outer one until it closes.
  QMessageBox* OpenBox() const { return open_.empty() ? nullptr : open_.back().box; }

 private:
  enum class Kind { Notice, Message, Question, LinkQuestion };
  struct Open {
    QPointer<QMessageBox> box;
    Kind kind;
  };

  // The boxes, with the one button "OK" or the question's two.
  QMessageBox* MakeMessage(QMessageBox::Icon icon, const QString& caption, const QString& text);
  QMessageBox* MakeQuestion(const std::string& caption, const std::string& text);
  void Run(QMessageBox::Icon icon, const QString& caption, const QString& text, Kind kind);
  bool Question(const std::string& caption, const std::string& text, Kind kind);
  // Opens a box made here modal to its owner and returns; closed gets the
  // button that closed it.
  void OpenLeaving(QMessageBox* box, Kind kind, std::function<void(int result)> closed);
  void Forget(const QMessageBox* box);
  // Frees the boxes left open that have closed since (never from inside
  // their own signal).
  void FreeClosed();

  QPointer<QWidget> owner_;
  std::vector<Open> open_;  // outermost first
  std::vector<QPointer<QMessageBox>> leftOpen_;  // made by the forms that do not wait
};

}  // namespace tavik
