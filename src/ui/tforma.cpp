#include "ui/tforma.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QScreen>
#include <QSizeGrip>

#include <algorithm>

#include "qt_text/qt_text.h"
#include "ui/board_geometry.h"
#include "ui/board_renderer.h"
#include "ui/fonts.h"

namespace tavik {

namespace {

// Distances of the anchored controls from the client's edges, from the window
// design at 454 x 381: they stay the same whatever the window's size.
constexpr int kBevelHeight = 4;
constexpr int kTop = 3;                // Image and Paniel
constexpr int kImageRightGap = 133;
constexpr int kUpperBottomGap = 107;   // bottoms of Image and Paniel
constexpr int kPanielWidth = 118;
constexpr int kPanielRightGap = 6;
constexpr int kMemoTopFromBottom = 105;
constexpr int kMemoHeight = 65;
constexpr int kEditTopFromBottom = 41;
constexpr int kEditHeight = 21;
constexpr int kButtonTopFromBottom = 40;
constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 20;

// Status bar panels: left edge and width of each.
constexpr int kPanelLeft[2] = {0, 112};
constexpr int kPanelWidth[2] = {110, 300};

const QString kTurnCaption = QStringLiteral("Aktualna tura");

// The fill of a colour bar for a stone; false for an empty point or anything
// else.
bool StoneColour(Stone value, QColor& colour) {
  if (value == Stone::Black) colour = Qt::black;
  else if (value == Stone::White) colour = Qt::white;
  else return false;
  return true;
}

// The central widget: the client area above the status bar. Its controls are
// placed by hand on every resize, so their pixels are exact at every size.
class ClientArea : public QWidget {
 public:
  ClientArea(QWidget* parent, std::function<void()> resized)
      : QWidget(parent), resized_(std::move(resized)) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    resized_();
  }

 private:
  std::function<void()> resized_;
};

// Bevel1: the etched line along its top edge, shadow above highlight, that
// divides the menu bar from the window's contents.
class EtchedLine : public QFrame {
 public:
  explicit EtchedLine(QWidget* parent) : QFrame(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 1, width() - 1, 1);
  }
};

// A group box drawn in the manner of the classic Windows one that the panel
// was laid out for: an etched frame whose top edge runs through the middle of
// the caption, the caption at 8 pixels from the left on the window's
// background. Styles that put the caption above the frame would push the
// frame's top edge onto the colour bar at y 16.
class EtchedGroupBox : public QGroupBox {
 public:
  EtchedGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int textHeight = metrics.height();
    const int top = textHeight / 2 - 1;
    // Each drawRect covers width + 1 by height + 1 pixels: highlight one
    // pixel right of and below the shadow.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(1, top + 1, width() - 2, height() - top - 2);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(0, top, width() - 2, height() - top - 2);
    const QRect caption(8, 0, metrics.horizontalAdvance(title()), textHeight);
    painter.fillRect(caption, palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title());
  }
};

// The side panel's controls only display: no mouse, no focus. They are not
// disabled, which would grey them out.
void DisplayOnly(QWidget* widget) {
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  widget->setFocusPolicy(Qt::NoFocus);
}

}  // namespace

TForma::TForma(BoardRenderer& renderer, WindowActions* actions, QWidget* parent)
    : QMainWindow(parent), renderer_(renderer), actions_(actions) {
  // Qt paints every widget through a back buffer of its own, so the board
  // and the side panel never flicker while they are redrawn: the window is
  // double-buffered with nothing to switch on. It shows no scroll bars.
  setWindowTitle(QStringLiteral("Quillmar Tavik v1.2"));
  setFont(UiFont(11));
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);

  auto* client = new ClientArea(this, [this] { AnchorControls(); });
  client->setObjectName(QStringLiteral("Client"));
  client->setAutoFillBackground(true);
  // The status bar's height comes on top of this.
  client->setMinimumSize(kMinClientWidth, kMinClientHeight - kStatusHeight);
  setCentralWidget(client);

  CreateControls(client);
  CreateStatusBar();
  CreateMenus();

  renderer_.SetChangedHandler([this] {
    // The hover text named a point of the picture before: a new board, or
    // none, leaves it naming nothing.
    if (renderer_.PicturesStarted() != picturesSeen_ && Lae != nullptr) {
      picturesSeen_ = renderer_.PicturesStarted();
      Lae->clear();
      FitWindowToPicture();
    }
    Image->update();
  });
  renderer_.SetRepaintNowHandler([this] { Image->repaint(); });
  // The picture is drawn at the screen's resolution, and again when the
  // window is shown on a screen of another.
  renderer_.SetPixelRatio(Image->ScreenRatio());
  connect(Image, &BoardImage::ScreenRatioChanged, this,
          [this](int ratio) { renderer_.SetPixelRatio(ratio); });

  move(275, 161);
  ResizeClient(kClientWidth, kClientHeight);
  // The layout places the client area when the window is shown; until then
  // the controls already stand where they will be.
  client->resize(kClientWidth, kClientHeight - kStatusHeight);
  AnchorControls();

  Edit1->setFocus();
}

TForma::~TForma() {
  // The renderer may outlive the window.
  renderer_.SetChangedHandler({});
  renderer_.SetRepaintNowHandler({});
}

void TForma::CreateControls(QWidget* client) {
  Bevel1 = new EtchedLine(client);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));

  Image = new BoardImage(renderer_, client);
  Image->setObjectName(QStringLiteral("Image"));
  connect(Image, &BoardImage::MouseDown, this, &TForma::ImageMouseDown);
  connect(Image, &BoardImage::MouseMove, this, &TForma::ImageMouseMove);

  CreateSidePanel(client);

  Memo = new QPlainTextEdit(client);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setReadOnly(true);
  // The document drops its first line as a new one comes beyond the limit,
  // so a flood of chat costs the same per line and holds no more than this.
  Memo->setMaximumBlockCount(kChatLinesKept);
  Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A click may select text to copy; the Tab key passes it by.
  Memo->setFocusPolicy(Qt::ClickFocus);
  Memo->setTabChangesFocus(true);

  Edit1 = new QLineEdit(client);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setMaxLength(255);

  Button1 = new QPushButton(QStringLiteral(">"), client);
  Button1->setObjectName(QStringLiteral("Button1"));
  // The window's default button: Enter in the edit line presses it. Outside
  // dialogs Qt leaves that to the window, hence the connection.
  Button1->setDefault(true);
  connect(Edit1, &QLineEdit::returnPressed, Button1, &QPushButton::click);
  connect(Button1, &QPushButton::clicked, this, &TForma::Button1Click);

  setTabOrder(Edit1, Button1);
}

void TForma::CreateSidePanel(QWidget* client) {
  Paniel = new QFrame(client);
  Paniel->setObjectName(QStringLiteral("Paniel"));
  Paniel->setFrameShape(QFrame::NoFrame);
  DisplayOnly(Paniel);
  Paniel->hide();

  GroupBox1 = new EtchedGroupBox(QStringLiteral("Ja"), Paniel);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(0, 8, 113, 57);
  szJa = new ShapeBar(Qt::black, GroupBox1);
  szJa->setObjectName(QStringLiteral("szJa"));
  szJa->setGeometry(8, 16, 97, 9);
  czJa = new QCheckBox(kTurnCaption, GroupBox1);
  czJa->setObjectName(QStringLiteral("czJa"));
  czJa->setGeometry(8, 32, 97, 17);
  DisplayOnly(czJa);

  GroupBox2 = new EtchedGroupBox(QStringLiteral("Przeciwnik"), Paniel);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  GroupBox2->setGeometry(0, 80, 113, 81);
  szOn = new ShapeBar(Qt::white, GroupBox2);
  szOn->setObjectName(QStringLiteral("szOn"));
  szOn->setGeometry(8, 16, 97, 9);
  czOn = new QCheckBox(kTurnCaption, GroupBox2);
  czOn->setObjectName(QStringLiteral("czOn"));
  czOn->setGeometry(8, 32, 97, 17);
  DisplayOnly(czOn);
  IP = new QLabel(QStringLiteral("IP"), GroupBox2);
  IP->setObjectName(QStringLiteral("IP"));
  IP->setTextFormat(Qt::PlainText);
  IP->move(8, 56);
  IP->adjustSize();

  // The hover text: fixed size, wrapping, the small font in the ordinary
  // window-text colour (QLabel's own foreground role).
  Lae = new QLabel(Paniel);
  Lae->setObjectName(QStringLiteral("Lae"));
  Lae->setTextFormat(Qt::PlainText);
  Lae->setWordWrap(true);
  Lae->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Lae->setFont(SmallUiFont(9));
  Lae->setGeometry(0, 168, 113, 17);
}

void TForma::CreateStatusBar() {
  Status = new QStatusBar(this);
  Status->setObjectName(QStringLiteral("Status"));
  Status->setFixedHeight(kStatusHeight);
  setStatusBar(Status);
  // The panels keep their widths whatever the window's width, cut at its
  // right edge when it is narrow, so they stay outside the bar's layout and
  // do not widen the window's minimum.
  for (int panel = 0; panel < 2; ++panel) {
    QLabel* label = new QLabel(Status);
    label->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
    label->setTextFormat(Qt::PlainText);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setIndent(2);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setGeometry(kPanelLeft[panel], 2, kPanelWidth[panel], kStatusHeight - 2);
    StatusPanel[panel] = label;
  }
  StatusPanel[0]->setText(QStringLiteral("serwer odrzuca"));
  if (QSizeGrip* grip = Status->findChild<QSizeGrip*>()) grip->raise();
}

void TForma::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  auto addItem = [](QMenu* into, const char* name, const QString& caption) {
    QAction* item = into->addAction(caption);
    item->setObjectName(QLatin1String(name));
    return item;
  };

  // Every menu and item has a mnemonic (Alt+G opens "Gra"), and the frequent
  // actions have shortcuts that the menus show; the captions read as before.
  QMenu* gra = bar->addMenu(QStringLiteral("&Gra"));
  gra->setObjectName(QStringLiteral("Gra"));
  QMenu* nowaGra = gra->addMenu(QStringLiteral("&Nowa gra"));
  nowaGra->setObjectName(QStringLiteral("NowagraMenu"));
  Nowagra = nowaGra->menuAction();
  Nowagra->setObjectName(QStringLiteral("Nowagra"));
  Nowagra->setEnabled(false);
  N9x91 = addItem(nowaGra, "N9x91", QStringLiteral("&9 x 9"));
  N13x131 = addItem(nowaGra, "N13x131", QStringLiteral("1&3 x 13"));
  N19x191 = addItem(nowaGra, "N19x191", QStringLiteral("&19 x 19"));
  // The tag is the board size; the three items share one handler.
  N9x91->setData(9);
  N13x131->setData(13);
  N19x191->setData(19);
  for (QAction* size : {N9x91, N13x131, N19x191})
    connect(size, &QAction::triggered, this, &TForma::N9x91Click);
  // The items that only a peer that speaks them allows: enabled, with a
  // hover text saying why not, each time the menu opens.
  Poddaj = addItem(gra, "Poddaj", QStringLiteral("Poddaj &grę"));
  connect(Poddaj, &QAction::triggered, this, [this] {
    if (actions_ != nullptr) actions_->Resign();
  });
  Cofnij = addItem(gra, "Cofnij", QStringLiteral("&Cofnij ruch"));
  connect(Cofnij, &QAction::triggered, this, [this] {
    if (actions_ != nullptr) actions_->AskTakeBack();
  });
  for (QAction* item : {Poddaj, Cofnij}) item->setEnabled(false);
  gra->setToolTipsVisible(true);
  connect(gra, &QMenu::aboutToShow, this, &TForma::UpdateActionItems);
  Archiwumgier1 = addItem(gra, "Archiwumgier1", QStringLiteral("&Archiwum gier..."));
  Archiwumgier1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  connect(Archiwumgier1, &QAction::triggered, this, &TForma::Archiwumgier1Click);
  Podsumowanie = addItem(gra, "Podsumowanie", QStringLiteral("&Podsumowanie gry"));
  Podsumowanie->setEnabled(false);
  connect(Podsumowanie, &QAction::triggered, this, [this] {
    if (actions_ != nullptr) actions_->ShowSummary();
  });
  // While the window is not active, the opponent's actions ask the desktop
  // for attention and, with this ticked, play a chime. A choice about how
  // the game is played here, hence in "Gra"; the program remembers it.
  N2 = gra->addSeparator();
  N2->setObjectName(QStringLiteral("N2"));
  Dzwiek = addItem(gra, "Dzwiek", QStringLiteral("&Dźwięk"));
  Dzwiek->setCheckable(true);
  Dzwiek->setChecked(true);

  QMenu* polaczenie = bar->addMenu(QStringLiteral("&Połączenie"));
  polaczenie->setObjectName(QStringLiteral("Polaczenie"));
  Oczenapo = addItem(polaczenie, "Oczenapo", QStringLiteral("&Oczekuj na połączenie..."));
  Oczenapo->setCheckable(true);
  Oczenapo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  connect(Oczenapo, &QAction::triggered, this, &TForma::OczenapoClick);
  Poczz = addItem(polaczenie, "Poczz", QStringLiteral("Połącz &z..."));
  Poczz->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  connect(Poczz, &QAction::triggered, this, &TForma::PoczzClick);
  Rozcz = addItem(polaczenie, "Rozcz", QStringLiteral("&Rozłącz"));
  Rozcz->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  Rozcz->setEnabled(false);
  connect(Rozcz, &QAction::triggered, this, &TForma::RozczClick);
  N1 = polaczenie->addSeparator();
  N1->setObjectName(QStringLiteral("N1"));
  Pasuj1 = addItem(polaczenie, "Pasuj1", QStringLiteral("&Pasuj"));
  Pasuj1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  Pasuj1->setEnabled(false);
  connect(Pasuj1, &QAction::triggered, this, &TForma::Pasuj1Click);
  // How this computer is reached from elsewhere, behind the items that act
  // on a link: its addresses, the port both roles use, and asking the home
  // router to forward it while waiting (the program wires the item to the
  // router's part and remembers it).
  N3 = polaczenie->addSeparator();
  N3->setObjectName(QStringLiteral("N3"));
  Mojadres = addItem(polaczenie, "Mojadres", QStringLiteral("&Mój adres..."));
  connect(Mojadres, &QAction::triggered, this, [this] {
    if (address_) address_();
  });
  Port = addItem(polaczenie, "Port", QStringLiteral("Por&t..."));
  Przekierowanie = addItem(polaczenie, "Przekierowanie", QStringLiteral("Prze&kierowanie portu na routerze"));
  Przekierowanie->setCheckable(true);
  Przekierowanie->setChecked(true);

  QMenu* informacje = bar->addMenu(QStringLiteral("&Informacje"));
  informacje->setObjectName(QStringLiteral("Informacje"));
  Oprogramie1 = addItem(informacje, "Oprogramie1", QStringLiteral("&O programie"));
  connect(Oprogramie1, &QAction::triggered, this, &TForma::Oprogramie1Click);

  // Menus open as windows of their own, which do not inherit the window's
  // font.
  for (QMenu* menu : {gra, nowaGra, polaczenie, informacje}) menu->setFont(font());
}

void TForma::UpdateActionItems() {
  const std::pair<QAction*, GameAction> items[] = {{Poddaj, GameAction::Resign}, {Cofnij, GameAction::TakeBack}};
  for (const auto& [item, action] : items) {
    const ItemState state = actions_ != nullptr ? actions_->ActionState(action) : ItemState{};
    item->setEnabled(state.enabled);
    item->setToolTip(QStringFromCp1250(state.hover));
  }
}

void TForma::AnchorControls() {
  if (Image == nullptr) return;  // a resize while the controls are being made
  const int w = centralWidget()->width();
  const int h = centralWidget()->height() + kStatusHeight;
  const int upperHeight = h - kUpperBottomGap - kTop;
  Bevel1->setGeometry(0, 0, w, kBevelHeight);
  Image->setGeometry(0, kTop, w - kImageRightGap, upperHeight);
  Paniel->setGeometry(w - kPanielRightGap - kPanielWidth, kTop, kPanielWidth, upperHeight);
  Memo->setGeometry(0, h - kMemoTopFromBottom, w, kMemoHeight);
  Edit1->setGeometry(0, h - kEditTopFromBottom, w - kButtonWidth, kEditHeight);
  Button1->setGeometry(w - kButtonWidth, h - kButtonTopFromBottom, kButtonWidth, kButtonHeight);
}

int TForma::MenuBarHeight(int width) const {
  // The menu bar may wrap on a narrow window; the layout asks it the same way.
  const int bar = menuBar()->heightForWidth(width);
  return bar > 0 ? bar : menuBar()->sizeHint().height();
}

void TForma::ResizeClient(int width, int height) { resize(width, height + MenuBarHeight(width)); }

void TForma::FitWindowToPicture() {
  const QSize picture = Image->PictureSize();
  if (picture.isEmpty()) return;
  // The window's own size, which a resize changes at once; the client area
  // follows only when the layout runs.
  const QSize client(width(), height() - MenuBarHeight(width()));
  QSize wanted = client.expandedTo(
      QSize(picture.width() + kImageRightGap, picture.height() + kTop + kUpperBottomGap));
  if (wanted == client) return;
  QScreen* screen = this->screen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
  // The frame, where the window has one, comes on top of the window.
  const QSize frame = frameGeometry().size() - geometry().size();
  if (!area.isEmpty()) {
    const QSize room(area.width() - frame.width(),
                     area.height() - frame.height() - MenuBarHeight(wanted.width()));
    wanted = wanted.boundedTo(room).expandedTo(client);
  }
  if (wanted == client) return;
  const QPoint at = frameGeometry().topLeft();
  ResizeClient(wanted.width(), wanted.height());
  if (area.isEmpty()) return;
  // Moved left and up as far as it now reaches past the free area.
  const QSize outer = size() + frame;
  const QPoint to(std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width())),
                  std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height())));
  if (to != at) move(to);
}

QSize TForma::ClientSize() const {
  return QSize(centralWidget()->width(), centralWidget()->height() + Status->height());
}

// ---- handlers ----

std::optional<Point> TForma::PointUnderMouse(int X, int Y) const {
  const ImageGeometry g = BoardImageGeometry();
  // The picture shows a board of n points a side with one cell of margin.
  const int n = g.pictureWidth / kCellSize - 1;
  return PointAtPixel(X, Y, g.controlWidth, g.controlHeight, g.pictureWidth, g.pictureHeight, n,
                      g.scale);
}

void TForma::ImageMouseDown(int X, int Y) {
  if (actions_ != nullptr) actions_->BoardClick(PointUnderMouse(X, Y));
}

void TForma::ImageMouseMove(int X, int Y) {
  if (actions_ != nullptr) Lae->setText(QStringFromCp1250(actions_->HoverText(PointUnderMouse(X, Y))));
}

void TForma::N9x91Click() {
  auto* item = qobject_cast<QAction*>(sender());
  if (item != nullptr && actions_ != nullptr) actions_->ProposeNewGame(item->data().toInt());
}

void TForma::Archiwumgier1Click() {
  if (actions_ != nullptr) actions_->BrowseArchive();
}

void TForma::OczenapoClick() {
  // Qt ticks a checkable item by itself when it is chosen; the mark is to
  // show only whether the server accepts, which the logic reports through
  // SetAcceptingChecked, so the old mark goes back first.
  Oczenapo->setChecked(acceptingChecked_);
  if (actions_ != nullptr) actions_->ToggleWaiting();
}

void TForma::PoczzClick() {
  if (actions_ != nullptr) actions_->ConnectToHost();
}

void TForma::RozczClick() {
  if (actions_ != nullptr) actions_->Disconnect();
}

void TForma::Pasuj1Click() {
  if (actions_ != nullptr) actions_->Pass();
}

void TForma::Oprogramie1Click() {
  if (about_) about_();
}

void TForma::closeEvent(QCloseEvent* event) {
  // While the logic asks the player, the window stays; it closes on "Tak"
  // through CloseWindow.
  if (!closingForReal_ && actions_ != nullptr &&
      actions_->CloseRequested() == WindowActions::CloseAnswer::Asked) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void TForma::CloseWindow() {
  closingForReal_ = true;
  close();
  closingForReal_ = false;
}

void TForma::Button1Click() {
  if (actions_ != nullptr && actions_->SendChat(Cp1250FromQString(Edit1->text()))) Edit1->clear();
}

// ---- displays ----

void TForma::SetStatusText(int panel, const std::string& text) {
  if (panel < 0 || panel > 1) return;
  // A newer text of the link replaces a game's result for good.
  if (panel == 1) showingResult_ = false;
  StatusPanel[panel]->setText(QStringFromCp1250(text));
}

void TForma::SetStatusToolTip(int panel, const std::string& text) {
  if (panel < 0 || panel > 1) return;
  StatusPanel[panel]->setToolTip(QStringFromCp1250(text));
}

void TForma::SetMenuEnabled(MenuItem item, bool enabled) {
  QAction* action = nullptr;
  switch (item) {
    case MenuItem::NewGame: action = Nowagra; break;
    case MenuItem::WaitForCaller: action = Oczenapo; break;
    case MenuItem::Connect: action = Poczz; break;
    case MenuItem::Disconnect: action = Rozcz; break;
    case MenuItem::Pass: action = Pasuj1; break;
  }
  if (action != nullptr) action->setEnabled(enabled);
}

void TForma::SetAcceptingChecked(bool checked) {
  acceptingChecked_ = checked;
  Oczenapo->setChecked(checked);
}

void TForma::AppendChatLine(const std::string& line) { Memo->appendPlainText(QStringFromCp1250(line)); }

void TForma::ClearChat() { Memo->clear(); }

void TForma::SetIpCaption(const std::string& caption) {
  IP->setText(QStringFromCp1250(caption));
  IP->adjustSize();
}

std::string TForma::IpCaption() const { return Cp1250FromQString(IP->text()); }

void TForma::ShowSidePanel(bool shown) { Paniel->setVisible(shown); }

void TForma::SetTurnBoxes(bool localTicked, bool opponentTicked) {
  czJa->setChecked(localTicked);
  czOn->setChecked(opponentTicked);
}

void TForma::ShowGameResult(const std::string& line) {
  Podsumowanie->setEnabled(!line.empty());
  if (!line.empty()) {
    // The result stands in status panel 1 until the next game; the link's
    // text that it covers comes back then.
    if (!showingResult_) coveredStatus_ = StatusPanel[1]->text();
    showingResult_ = true;
    StatusPanel[1]->setText(QStringFromCp1250(line));
    return;
  }
  if (!std::exchange(showingResult_, false)) return;
  StatusPanel[1]->setText(coveredStatus_);
}

void TForma::SetColourBars(Stone local, Stone opponent) {
  QColor colour;
  if (StoneColour(local, colour)) szJa->SetColour(colour);
  if (StoneColour(opponent, colour)) szOn->SetColour(colour);
}

TForma::ImageGeometry TForma::BoardImageGeometry() const {
  const QSize picture = Image->PictureSize();
  return ImageGeometry{Image->width(), Image->height(), picture.width(), picture.height(),
                       Image->Scale()};
}

}  // namespace tavik
