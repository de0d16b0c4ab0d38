/*
 * Turns each notice or question into a Qt message box that opens without blocking, and carries on
 * through a stored continuation once the box closes. The public calls decode the text, build a box
 * and hand it to OpenLeaving, which records it in two lists and connects its finished signal. That
 * signal takes the box off open_ and then runs the continuation. The box object itself stays in
 * leftOpen_ until a later opening or the destructor deletes it.
 */
#include "platform/qt_notices.h"

#include <QAbstractButton>

#include <algorithm>
#include <utility>

#include "qt_text/qt_text.h"

namespace tavik {

QtNotices::~QtNotices() {
  for (const QPointer<QMessageBox>& box : leftOpen_) {
    // The owner is the box's Qt parent and may have deleted it already; the QPointer then reads
    // null.
    if (box == nullptr) continue;
    // Closing it here runs nothing of what it would have continued.
    box->disconnect();
    delete box.data();
  }
}

void QtNotices::ShowNotice(const std::string& caption, const std::string& text, std::function<void()> closed) {
  // The kind decides what can close a box from code: CloseNotice matches Notice alone, so error
  // and information boxes stay.
  OpenLeaving(MakeMessage(QMessageBox::Warning, QStringFromCp1250(caption), QStringFromCp1250(text)), Kind::Notice,
              [closed = std::move(closed)](int) {
                if (closed) closed();
              });
}

void QtNotices::ShowError(const std::string& text, std::function<void()> closed) {
  OpenLeaving(MakeMessage(QMessageBox::Critical, QStringLiteral("Error"), QStringFromCp1250(text)), Kind::Message,
              [closed = std::move(closed)](int) {
                if (closed) closed();
              });
}

void QtNotices::ShowInformation(const std::string& text, std::function<void()> closed) {
  OpenLeaving(MakeMessage(QMessageBox::Information, QStringLiteral("Information"), QStringFromCp1250(text)),
              Kind::Message, [closed = std::move(closed)](int) {
                if (closed) closed();
              });
}

void QtNotices::Ask(const std::string& caption, const std::string& text, std::function<void(bool yes)> answered) {
  OpenLeaving(MakeQuestion(caption, text), Kind::Question, [answered = std::move(answered)](int result) {
    // Any result other than Yes counts as a no, so Escape reports false.
    if (answered) answered(result == QMessageBox::Yes);
  });
}

void QtNotices::AskOnLink(const std::string& caption, const std::string& text,
                          std::function<void(bool yes)> answered) {
  OpenLeaving(MakeQuestion(caption, text), Kind::LinkQuestion, [answered = std::move(answered)](int result) {
    if (answered) answered(result == QMessageBox::Yes);
  });
}

QMessageBox* QtNotices::MakeMessage(QMessageBox::Icon icon, const QString& caption, const QString& text) {
  // With a null owner_ the box has no parent, and leftOpen_ alone leads to its deletion.
  auto* box = new QMessageBox(icon, caption, text, QMessageBox::Ok, owner_);
  // The caption of the one button is "OK" whatever translation Qt has loaded.
  box->button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
  return box;
}

QMessageBox* QtNotices::MakeQuestion(const std::string& caption, const std::string& text) {
  auto* box = new QMessageBox(QMessageBox::Question, QStringFromCp1250(caption), QStringFromCp1250(text),
                              QMessageBox::Yes | QMessageBox::No, owner_);
  // Only the label changes; the button still reports QMessageBox::Yes, which the answer is
  // compared with.
  box->button(QMessageBox::Yes)->setText(QStringLiteral("Tak"));
  box->button(QMessageBox::No)->setText(QStringLiteral("Nie"));
  box->setDefaultButton(QMessageBox::No);
  box->setEscapeButton(QMessageBox::No);
  return box;
}

void QtNotices::OpenLeaving(QMessageBox* box, Kind kind, std::function<void(int result)> closed) {
  // Must come before the new box is listed: a box in leftOpen_ but not yet in open_ counts as
  // closed and would be deleted.
  FreeClosed();
  leftOpen_.push_back(box);
  open_.push_back({box, kind});
  QObject::connect(box, &QDialog::finished, box, [this, box, closed = std::move(closed)](int result) {
    // Taken off the list first, so a continuation that calls OpenBox no longer gets this box.
    Forget(box);
    if (closed) closed(result);
  }, Qt::SingleShotConnection);
  // Modal to the main window only, and shown without a loop of its own.
  box->open();
}

void QtNotices::Forget(const QMessageBox* box) {
  open_.erase(std::remove_if(open_.begin(), open_.end(), [box](const Open& o) { return o.box == box; }),
              open_.end());
}

void QtNotices::FreeClosed() {
  std::vector<QPointer<QMessageBox>> still;
  for (const QPointer<QMessageBox>& box : leftOpen_) {
    if (box == nullptr) continue;
    if (std::any_of(open_.begin(), open_.end(), [&box](const Open& o) { return o.box == box; })) {
      still.push_back(box);
    } else {
      box->disconnect();
      delete box.data();
    }
  }
  leftOpen_ = std::move(still);
}

void QtNotices::CloseNotice(const std::string& caption) {
  const QString wanted = QStringFromCp1250(caption);
  // Pressing OK runs the box's continuation, which may open or close
  // others: the list is read from a copy.
  const std::vector<Open> open = open_;
  for (const Open& o : open) {
    // The copy can be stale. If two notices match and the first one's continuation closes the
    // second, the second is now hidden, or null if deleted, and is skipped.
    if (o.box != nullptr && o.kind == Kind::Notice && o.box->windowTitle() == wanted && o.box->isVisible()) {
      o.box->button(QMessageBox::Ok)->click();
    }
  }
}

void QtNotices::CloseLinkQuestions() {
  // As for the notices: each "Nie" runs its continuation at once.
  const std::vector<Open> open = open_;
  for (const Open& o : open) {
    // The click finishes the box with No, so its continuation receives false; plain questions have
    // another kind and stay open.
    if (o.box != nullptr && o.kind == Kind::LinkQuestion && o.box->isVisible())
      o.box->button(QMessageBox::No)->click();
  }
}

}  // namespace tavik
