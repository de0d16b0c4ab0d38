#pragma once
// The notices of the logic as Qt message boxes. The rules' and the opponent's
// notices ("Ko!", "Przeciwnik pasuje") are message boxes owned by the main
// window with the exclamation icon; refusals of a user command are error or
// information boxes with the captions "Error" and "Information". Each box has
// one "OK" button and returns when the user has closed it; a question has
// "Tak" and "Nie", and one about the link's game also closes with "Nie" when
// the link ends. The texts arrive as Windows-1250 bytes and are decoded
// here.

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "notices/notices.h"

namespace tavik {

class QtNotices : public Notices {
 public:
  explicit QtNotices(QWidget* owner = nullptr) : owner_(owner) {}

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
  // Presses OK on every open notice with this caption, however deep it lies
  // under other boxes; each returns once the loops above it have ended.
  void CloseNotice(const std::string& caption) override;
  // Presses "Nie" on every open question about the link, however deep.
  void CloseLinkQuestions() override;

  // The box being shown, while one is open; null otherwise. A nested box (a
  // network event arriving while another is open) hides the outer one until
  // it closes.
  QMessageBox* OpenBox() const { return open_.empty() ? nullptr : open_.back().box; }

 private:
  enum class Kind { Notice, Message, Question, LinkQuestion };
  struct Open {
    QMessageBox* box;
    Kind kind;
  };

  void Run(QMessageBox::Icon icon, const QString& caption, const QString& text, Kind kind);
  bool Question(const std::string& caption, const std::string& text, Kind kind);

  QPointer<QWidget> owner_;
  std::vector<Open> open_;  // outermost first
};

}  // namespace tavik
