#pragma once
// The notices of the logic as Qt message boxes. The rules' and the opponent's
// notices ("Ko!", "Przeciwnik pasuje") are message boxes owned by the main
// window with the exclamation icon; refusals of a user command are error or
// information boxes with the captions "Error" and "Information". Each box has
// one "OK" button; a question has "Tak" and "Nie", and one about the link's
// game also closes with "Nie" when the link ends. Each box opens modal to the
// main window and the call returns at once; its continuation runs when it
// closes, with no event loop of its own meanwhile. The texts arrive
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

  // Every box opens modal to the main window and returns at once. A question
  // box has "Tak" and "Nie"; "Nie" is the default and the escape button, so
  // Enter, Escape and the close box keep what was asked about.
  void ShowNotice(const std::string& caption, const std::string& text, std::function<void()> closed) override;
  void ShowError(const std::string& text, std::function<void()> closed) override;
  void ShowInformation(const std::string& text, std::function<void()> closed) override;
  void Ask(const std::string& caption, const std::string& text, std::function<void(bool yes)> answered) override;
  void AskOnLink(const std::string& caption, const std::string& text,
                 std::function<void(bool yes)> answered) override;

  // Presses OK on every open notice with this caption, wherever it lies
  // among other boxes, running its continuation at once.
  void CloseNotice(const std::string& caption) override;
  // Presses "Nie" on every open question about the link.
  void CloseLinkQuestions() override;

  // The box opened last of those still open; null when none is.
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
