#include "platform/qt_notices.h"

#include <QAbstractButton>

#include "qt_text/qt_text.h"

namespace tavik {

void QtNotices::ShowNotice(const std::string& caption, const std::string& text) {
  Run(QMessageBox::Warning, QStringFromCp1250(caption), QStringFromCp1250(text), Kind::Notice);
}

void QtNotices::ShowError(const std::string& text) {
  Run(QMessageBox::Critical, QStringLiteral("Error"), QStringFromCp1250(text), Kind::Message);
}

void QtNotices::ShowInformation(const std::string& text) {
  Run(QMessageBox::Information, QStringLiteral("Information"), QStringFromCp1250(text), Kind::Message);
}

bool QtNotices::Ask(const std::string& caption, const std::string& text) {
  return Question(caption, text, Kind::Question);
}

bool QtNotices::AskOnLink(const std::string& caption, const std::string& text) {
  return Question(caption, text, Kind::LinkQuestion);
}

bool QtNotices::Question(const std::string& caption, const std::string& text, Kind kind) {
  QMessageBox box(QMessageBox::Question, QStringFromCp1250(caption), QStringFromCp1250(text),
                  QMessageBox::Yes | QMessageBox::No, owner_);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("Tak"));
  box.button(QMessageBox::No)->setText(QStringLiteral("Nie"));
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  open_.push_back({&box, kind});
  const int answer = box.exec();
  open_.pop_back();
  return answer == QMessageBox::Yes;
}

void QtNotices::CloseNotice(const std::string& caption) {
  const QString wanted = QStringFromCp1250(caption);
  // Pressing OK runs no loop of its own: the list stays as it is meanwhile.
  for (const Open& open : open_) {
    if (open.kind == Kind::Notice && open.box->windowTitle() == wanted && open.box->isVisible()) {
      open.box->button(QMessageBox::Ok)->click();
    }
  }
}

void QtNotices::CloseLinkQuestions() {
  // As for the notices: pressing "Nie" runs no loop, and each question
  // returns once the loops above it have ended.
  for (const Open& open : open_) {
    if (open.kind == Kind::LinkQuestion && open.box->isVisible()) open.box->button(QMessageBox::No)->click();
  }
}

void QtNotices::Run(QMessageBox::Icon icon, const QString& caption, const QString& text, Kind kind) {
  QMessageBox box(icon, caption, text, QMessageBox::Ok, owner_);
  // The caption of the one button is "OK" whatever translation Qt has loaded.
  box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
  open_.push_back({&box, kind});
  box.exec();
  open_.pop_back();
}

}  // namespace tavik
