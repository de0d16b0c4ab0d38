#pragma once
// TFAdres, "Połączenie › Mój adres...": the addresses a friend can call this
// computer at, best first, each with the port, what the router did with the
// port, and the invite code that a caller must know when it is on. "Kopiuj"
// (Enter in the list, Alt+K) puts the chosen address on the clipboard, with
// "#" and the code when the code is on. Escape and "Zamknij" close it.
// Everything it shows is read again by Refresh, which its owner calls when
// the router's answer changes.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/router_mapping.h"
#include "ui/reach_addresses.h"

namespace tavik {

class TFAdres : public QDialog {
  Q_OBJECT

 public:
  struct Sources {
    // The interfaces' addresses; none: the system's (SystemAddresses).
    std::function<std::vector<LocalAddress>()> addresses;
    // The router's answer; none (or an empty answer): the router is not
    // spoken of.
    std::function<std::optional<RouterMapping>()> router;
    // The port this computer listens on, or would.
    std::function<std::uint16_t()> port;
    // The invite code, empty while it is off, and its change; without
    // them the dialog says nothing of a code.
    std::function<QString()> inviteCode;
    std::function<void(const QString&)> setInviteCode;
    // A fresh code; none: NewInviteCode's.
    std::function<QString()> newInviteCode;
  };

  explicit TFAdres(Sources sources, QWidget* owner = nullptr);

  // Opens the dialog modal to owner only, returning at once; closed is
  // told when it has closed. The caller owns the dialog and frees it
  // after it has closed (never from closed).
  static std::unique_ptr<TFAdres> Open(QWidget* owner, Sources sources, std::function<void()> closed);

  // Reads the addresses, the router's answer and the code again, keeping
  // the chosen line where it is still listed.
  void Refresh();
  // What "Kopiuj" puts on the clipboard now; empty when nothing is chosen.
  QString ChosenText() const;

  QLabel* Label1;        // what the list is
  QListWidget* ListBox1;  // the addresses
  QLabel* Label2;        // the router
  QCheckBox* CheckBox1;  // "Wymagaj kodu zaproszenia"
  QLabel* Label3;        // the code
  QPushButton* BitBtn3;  // "Nowy kod"
  QLabel* Label4;        // what was copied
  QPushButton* BitBtn1;  // "Kopiuj"
  QPushButton* BitBtn2;  // "Zamknij"

 protected:
  void showEvent(QShowEvent* event) override;

 private slots:
  void BitBtn1Click();
  void CheckBox1Click(bool checked);
  void BitBtn3Click();

 private:
  void ShowCode();

  Sources sources_;
};

// A fresh invite code from the system's secure random source.
QString NewInviteCode();

}  // namespace tavik
