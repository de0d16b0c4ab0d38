#pragma once
// TForma, the main window: the board picture, the side panel with both
// players' colour bars and turn boxes, the chat area, the status bar and the
// menus. Every handler forwards to WindowActions; the logic writes back
// through WindowDisplays and MatchDisplays. Texts cross this edge as
// Windows-1250 bytes.

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSize>
#include <QStatusBar>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "match/ports.h"
#include "program/window_actions.h"
#include "net/window_displays.h"
#include "ui/board_image.h"
#include "ui/shape_bar.h"

namespace tavik {

class BoardRenderer;

class TForma : public QMainWindow, public WindowDisplays, public MatchDisplays {
  Q_OBJECT

 public:
  // The client area: everything below the menu bar, the status bar included.
  // The controls' rectangles are given in it.
  static constexpr int kClientWidth = 454;
  static constexpr int kClientHeight = 381;
  // The smallest client area: it leaves the picture control 209 x 204, room
  // for the whole 9 x 9 board.
  static constexpr int kMinClientWidth = 342;
  static constexpr int kMinClientHeight = 314;
  static constexpr int kStatusHeight = 19;
  // The chat area keeps this many of the newest lines; older ones go first.
  // A conversation's worth to scroll back through (the area shows four), and
  // small whatever the peer sends: at most 267 characters a line.
  static constexpr int kChatLinesKept = 1000;

  // actions may be null (nothing is forwarded) and set later.
  explicit TForma(BoardRenderer& renderer, WindowActions* actions = nullptr,
                  QWidget* parent = nullptr);
  ~TForma() override;

  void SetActions(WindowActions* actions) { actions_ = actions; }
  // "Informacje" > "O programie" calls this (the about box).
  void SetAboutHandler(std::function<void()> handler) { about_ = std::move(handler); }
  // "Połączenie" > "Mój adres..." calls this (the address dialog).
  void SetAddressHandler(std::function<void()> handler) { address_ = std::move(handler); }

  // Resizes the window so that its client area is width x height.
  void ResizeClient(int width, int height);
  // The client area's current size.
  QSize ClientSize() const;

  // WindowDisplays
  void SetStatusText(int panel, const std::string& text) override;
  void SetStatusToolTip(int panel, const std::string& text) override;
  void SetMenuEnabled(MenuItem item, bool enabled) override;
  void SetAcceptingChecked(bool checked) override;
  void AppendChatLine(const std::string& line) override;
  void ClearChat() override;
  void SetIpCaption(const std::string& caption) override;
  std::string IpCaption() const;
  void ShowSidePanel(bool shown) override;
  void CloseWindow() override;

  // MatchDisplays
  void SetTurnBoxes(bool localTicked, bool opponentTicked) override;
  void SetColourBars(Stone local, Stone opponent) override;
  void ShowGameResult(const std::string& line) override;
  // Size of the picture control Image and of the picture it shows centred,
  // enlarged by the whole factor scale.
  struct ImageGeometry {
    int controlWidth = 0, controlHeight = 0, pictureWidth = 0, pictureHeight = 0;
    int scale = 1;
  };
  ImageGeometry BoardImageGeometry() const;

  // The controls, named as in the window design.
  QFrame* Bevel1 = nullptr;
  BoardImage* Image = nullptr;
  QFrame* Paniel = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  ShapeBar* szJa = nullptr;
  QCheckBox* czJa = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  ShapeBar* szOn = nullptr;
  QCheckBox* czOn = nullptr;
  QLabel* IP = nullptr;
  QLabel* Lae = nullptr;
  QPlainTextEdit* Memo = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* Button1 = nullptr;
  QStatusBar* Status = nullptr;
  QLabel* StatusPanel[2] = {nullptr, nullptr};  // 0: the server, 1: the link

  // The menu items.
  QAction* Nowagra = nullptr;  // the item that opens the "Nowa gra" submenu
  QAction* N9x91 = nullptr;
  QAction* N13x131 = nullptr;
  QAction* N19x191 = nullptr;
  QAction* Poddaj = nullptr;  // "Poddaj grę"
  QAction* Cofnij = nullptr;  // "Cofnij ruch"
  QAction* Archiwumgier1 = nullptr;
  QAction* Podsumowanie = nullptr;  // "Podsumowanie gry", once a game has ended
  QAction* N2 = nullptr;
  QAction* Dzwiek = nullptr;  // "Dźwięk": the chime at the opponent's actions, ticked by default
  QAction* Oczenapo = nullptr;
  QAction* Poczz = nullptr;
  QAction* Rozcz = nullptr;
  QAction* N1 = nullptr;
  QAction* Pasuj1 = nullptr;
  QAction* N3 = nullptr;  // before the items about how this computer is reached
  QAction* Mojadres = nullptr;  // "Mój adres..."
  // "Port...": the game port of both roles; the program opens its dialog.
  QAction* Port = nullptr;
  // "Przekierowanie portu na routerze": the router's part on, ticked by default
  QAction* Przekierowanie = nullptr;
  QAction* Oprogramie1 = nullptr;

 protected:
  // The close box asks the logic first: a linked game may keep the window.
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void ImageMouseDown(int X, int Y);
  void ImageMouseMove(int X, int Y);
  // The board point under the pixel (X, Y) of Image; none off the board.
  std::optional<Point> PointUnderMouse(int X, int Y) const;
  void N9x91Click();
  void Archiwumgier1Click();
  void OczenapoClick();
  void PoczzClick();
  void RozczClick();
  void Pasuj1Click();
  void Oprogramie1Click();
  void Button1Click();

 private:
  void CreateControls(QWidget* client);
  void CreateSidePanel(QWidget* client);
  void CreateStatusBar();
  void CreateMenus();
  // "Poddaj grę" and "Cofnij ruch" enabled as the logic says, with their hover
  // texts.
  void UpdateActionItems();
  // Puts every anchored control at its distances from the client's edges.
  void AnchorControls();
  // Height of the menu bar over a window of the given width.
  int MenuBarHeight(int width) const;
  // Makes the window large enough for the whole picture in Image, as far as
  // the screen's free area allows; never smaller.
  void FitWindowToPicture();

  BoardRenderer& renderer_;
  WindowActions* actions_;
  // The renderer's count of new pictures when the hover text was last valid.
  int picturesSeen_ = 0;
  // Status panel 1 shows a game's result over the link's text it keeps.
  bool showingResult_ = false;
  QString coveredStatus_;
  std::function<void()> about_;
  std::function<void()> address_;
  bool acceptingChecked_ = false;
  // CloseWindow is closing the window: the logic has had its answer.
  bool closingForReal_ = false;
};

}  // namespace tavik
