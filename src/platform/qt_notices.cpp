#include "platform/qt_notices.h"

#include <QAbstractButton>
#include <QStringDecoder>

namespace tavik {

QString DecodeCp1250(const std::string& bytes) {
  QStringDecoder decoder("windows-1250");
  return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void QtNotices::ShowNotice(const std::string& caption, const std::string& text) {
  Run(QMessageBox::Warning, DecodeCp1250(caption), DecodeCp1250(text));
}

void QtNotices::ShowError(const std::string& text) {
  Run(QMessageBox::Critical, QStringLiteral("Error"), DecodeCp1250(text));
}

void QtNotices::ShowInformation(const std::string& text) {
  Run(QMessageBox::Information, QStringLiteral("Information"), DecodeCp1250(text));
}

void QtNotices::Run(QMessageBox::Icon icon, const QString& caption, const QString& text) {
  QMessageBox box(icon, caption, text, QMessageBox::Ok, owner_);
  // The caption of the one button is "OK" whatever translation Qt has loaded.
  box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
  // A nested box (a network event arriving while this one is open) hides the
  // outer one from OpenBox until it closes.
  QMessageBox* const outer = open_;
  open_ = &box;
  box.exec();
  open_ = outer;
}

}  // namespace tavik
