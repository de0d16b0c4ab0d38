#pragma once
// TFPodaj, the host prompt of "Połącz z...": one edit for the address and the
// buttons "Połącz" (confirms) and "Anuluj". Created for each use and destroyed
// afterwards, so it always opens empty. Enter in the edit confirms; Escape does
// nothing; the close box does not confirm.

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavik {

class TFPodaj : public QDialog {
  Q_OBJECT

 public:
  explicit TFPodaj(QWidget* owner = nullptr);

  // Opens the prompt modal to owner only, returning at once: answered is
  // told the typed text (Windows-1250 bytes, possibly empty) when it was
  // confirmed, or none, when it closes.
  // The caller owns the prompt and frees it after it has closed (never from
  // answered).
  static std::unique_ptr<TFPodaj> Open(QWidget* owner, std::function<void(std::optional<std::string>)> answered);

  QLineEdit* Edit1;
  QPushButton* BitBtn1;  // "Połącz"
  QPushButton* BitBtn2;  // "Anuluj"

  // The result of "Anuluj"; neither it nor the close box's is Accepted.
  static constexpr int kAbort = 3;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private slots:
  void BitBtn2Click();
};

}  // namespace tavik
