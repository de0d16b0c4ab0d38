#pragma once
// TFPort, the dialog of "Połączenie › Port...": the game port of both roles,
// on which the program waits for a caller and which it calls, 1 to 65535.
// An edit that takes digits only, a line that says what is wrong with what
// was typed, and the buttons "OK" (confirms; only for a port) and "Anuluj".
// Enter confirms, Escape and the close box cancel.
//
// When the port in use was given by --port, the dialog only shows it and
// says so: the command line decides for this run, and the edit is locked.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tavik {

// A port written as decimal digits only, 1 to 65535 (leading zeros allowed,
// five digits at most); none for anything else.
std::optional<std::uint16_t> PortFromText(const QString& text);

class TFPort : public QDialog {
  Q_OBJECT

 public:
  TFPort(QWidget* owner, std::uint16_t current, bool givenOnCommandLine);

  // Opens the dialog modal to owner only, returning at once: chosen is
  // told the port confirmed, or none when it was cancelled (or the port is
  // the command line's), when it closes. The caller owns
  // the dialog and frees it after it has closed (never from chosen).
  static std::unique_ptr<TFPort> Open(QWidget* owner, std::uint16_t current, bool givenOnCommandLine,
                                      std::function<void(std::optional<std::uint16_t>)> chosen);

  // What the edit holds, when it is a port.
  std::optional<std::uint16_t> Chosen() const;

  QLabel* Label1;        // "Port gry (1–65535, domyślnie 997):", Alt+P
  QLineEdit* Edit1;      // the port
  QLabel* Label2;        // what is wrong with the text, what a change does, or why it is locked
  QPushButton* BitBtn1;  // "OK"
  QPushButton* BitBtn2;  // "Anuluj" ("Zamknij" when locked)

 public slots:
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Check();

  const bool locked_;
};

}  // namespace tavik
