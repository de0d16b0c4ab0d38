#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "text/cp1250.h"
#include "ui/board_image.h"
#include "ui/board_renderer.h"
#include "ui/shape_bar.h"
#include "ui/tforma.h"
#include "wait_until.h"

namespace tavik {
namespace {

// A board point as the recorded calls name it: "x y", or "none".
std::string PointText(std::optional<Point> point) {
  return point ? std::to_string(point->x) + " " + std::to_string(point->y) : "none";
}

// Remembers every call of the window's handlers, in order.
class RecordingActions : public WindowActions {
 public:
  void BoardClick(std::optional<Point> point) override { calls.push_back("BoardClick " + PointText(point)); }
  std::string HoverText(std::optional<Point> point) const override {
    hoverAsked.push_back(point);
    return hover;
  }
  void ProposeNewGame(int tag) override { calls.push_back("ProposeNewGame " + std::to_string(tag)); }
  void Pass() override { calls.push_back("Pass"); }
  bool SendChat(const std::string& text) override {
    calls.push_back("SendChat");
    chat.push_back(text);
    return emptyEdit;
  }
  void ToggleWaiting() override {
    calls.push_back("ToggleWaiting");
    if (onOczenapo) onOczenapo();
  }
  void ConnectToHost() override { calls.push_back("ConnectToHost"); }
  void Disconnect() override { calls.push_back("Disconnect"); }
  void BrowseArchive() override { calls.push_back("BrowseArchive"); }
  void ShowSummary() override { calls.push_back("ShowSummary"); }
  void Resign() override { calls.push_back("Resign"); }
  void AskTakeBack() override { calls.push_back("AskTakeBack"); }
  ItemState ActionState(GameAction action) const override {
    return action == GameAction::Resign ? resignState : takeBackState;
  }
  CloseAnswer CloseRequested() override {
    calls.push_back("CloseRequested");
    return mayClose ? CloseAnswer::CloseNow : CloseAnswer::Asked;
  }

  std::vector<std::string> calls;
  mutable std::vector<std::optional<Point>> hoverAsked;
  std::string hover;           // what HoverText answers
  std::vector<std::string> chat;  // the texts SendChat received
  bool emptyEdit = true;       // what SendChat answers
  bool mayClose = true;        // what CloseRequested answers
  ItemState resignState;       // what ActionState answers
  ItemState takeBackState;
  std::function<void()> onOczenapo;
};

class TFormaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    forma = std::make_unique<TForma>(renderer, &actions);
    forma->SetAboutHandler([this] { actions.calls.push_back("About"); });
    forma->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(forma.get()));
  }

  template <typename T = QWidget>
  T* Control(const char* name) const {
    return forma->findChild<T*>(QLatin1String(name));
  }
  QAction* Item(const char* name) const { return forma->findChild<QAction*>(QLatin1String(name)); }

  // The client area becomes width x height; the window's layout follows.
  void ResizeClient(int width, int height) {
    forma->ResizeClient(width, height);
    QCoreApplication::processEvents();
  }

  // A mouse event through the window, as the platform delivers it, at a point
  // of the given control.
  QPoint InWindow(QWidget* control, QPoint at) const { return control->mapTo(forma.get(), at); }
  void Press(QWidget* control, Qt::MouseButton button, QPoint at) {
    QTest::mousePress(forma->windowHandle(), button, Qt::NoModifier, InWindow(control, at));
    QTest::mouseRelease(forma->windowHandle(), button, Qt::NoModifier, InWindow(control, at));
  }
  void Move(QWidget* control, QPoint at) {
    QTest::mouseMove(forma->windowHandle(), InWindow(control, at));
  }

  // Typing, one key per character; Polish letters come as the text of a key
  // the keyboard map does not name.
  static void Type(QWidget* control, const QString& text) {
    for (QChar ch : text) {
      const Qt::Key key = ch.unicode() < 128 ? static_cast<Qt::Key>(ch.toUpper().unicode())
                                             : Qt::Key_unknown;
      QTest::sendKeyEvent(QTest::Click, control, key, QString(ch), Qt::NoModifier);
    }
  }

  BoardRenderer renderer;
  RecordingActions actions;
  std::unique_ptr<TForma> forma;
};

TEST_F(TFormaTest, ControlsStartWithTheirNamesKindsAndRectangles) {
  struct Row {
    const char* name;
    const char* kind;
    const char* parent;
    QRect rect;  // in the parent: the client area, the panel or a group box
  };
  const std::vector<Row> rows = {
      {"Bevel1", "QFrame", "Client", QRect(0, 0, 454, 4)},
      {"Image", "tavik::BoardImage", "Client", QRect(0, 3, 321, 271)},
      {"Paniel", "QFrame", "Client", QRect(330, 3, 118, 271)},
      {"Memo", "QPlainTextEdit", "Client", QRect(0, 276, 454, 65)},
      {"Edit1", "QLineEdit", "Client", QRect(0, 340, 414, 21)},
      {"Button1", "QPushButton", "Client", QRect(414, 341, 40, 20)},
      {"GroupBox1", "QGroupBox", "Paniel", QRect(0, 8, 113, 57)},
      {"szJa", "tavik::ShapeBar", "GroupBox1", QRect(8, 16, 97, 9)},
      {"czJa", "QCheckBox", "GroupBox1", QRect(8, 32, 97, 17)},
      {"GroupBox2", "QGroupBox", "Paniel", QRect(0, 80, 113, 81)},
      {"szOn", "tavik::ShapeBar", "GroupBox2", QRect(8, 16, 97, 9)},
      {"czOn", "QCheckBox", "GroupBox2", QRect(8, 32, 97, 17)},
      {"Lae", "QLabel", "Paniel", QRect(0, 168, 113, 17)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QWidget* control = Control(row.name);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->inherits(row.kind)) << control->metaObject()->className();
    ASSERT_NE(control->parentWidget(), nullptr);
    EXPECT_EQ(control->parentWidget()->objectName().toStdString(), row.parent);
    EXPECT_EQ(control->geometry(), row.rect);
  }

  // The client area is the central widget right below the menu bar, with the
  // 19-pixel status bar under it.
  EXPECT_EQ(forma->ClientSize(), QSize(454, 381));
  QWidget* client = forma->centralWidget();
  EXPECT_EQ(client->objectName(), QStringLiteral("Client"));
  EXPECT_EQ(client->geometry(), QRect(0, forma->menuBar()->height(), 454, 362));
  QStatusBar* status = Control<QStatusBar>("Status");
  ASSERT_EQ(status, forma->statusBar());
  EXPECT_EQ(status->geometry(), QRect(0, client->geometry().bottom() + 1, 454, 19));
  EXPECT_EQ(forma->width(), 454);
  EXPECT_EQ(forma->height(), forma->menuBar()->height() + 381);

  // IP stands at (8, 56) of its group, exactly as large as its text.
  QLabel* ip = Control<QLabel>("IP");
  ASSERT_NE(ip, nullptr);
  EXPECT_EQ(ip->parentWidget()->objectName(), QStringLiteral("GroupBox2"));
  EXPECT_EQ(ip->pos(), QPoint(8, 56));
  EXPECT_EQ(ip->size(), ip->sizeHint());
}

TEST_F(TFormaTest, WindowAndControlsStartInTheirStates) {
  EXPECT_EQ(forma->windowTitle(), QStringLiteral("Quillmar Tavik v1.2"));
  EXPECT_EQ(forma->palette().color(QPalette::Window), forma->palette().color(QPalette::Button));
  EXPECT_TRUE(forma->centralWidget()->autoFillBackground());

  // Captions.
  EXPECT_EQ(Control<QGroupBox>("GroupBox1")->title(), QStringLiteral("Ja"));
  EXPECT_EQ(Control<QGroupBox>("GroupBox2")->title(), QStringLiteral("Przeciwnik"));
  EXPECT_EQ(Control<QCheckBox>("czJa")->text(), QStringLiteral("Aktualna tura"));
  EXPECT_EQ(Control<QCheckBox>("czOn")->text(), QStringLiteral("Aktualna tura"));
  EXPECT_EQ(Control<QLabel>("IP")->text(), QStringLiteral("IP"));
  EXPECT_EQ(Control<QPushButton>("Button1")->text(), QStringLiteral(">"));
  EXPECT_EQ(forma->IpCaption(), "IP");

  // The side panel: hidden, displays only, its boxes not greyed.
  QWidget* paniel = Control("Paniel");
  EXPECT_TRUE(paniel->isHidden());
  EXPECT_TRUE(paniel->testAttribute(Qt::WA_TransparentForMouseEvents));
  for (const char* box : {"czJa", "czOn"}) {
    SCOPED_TRACE(box);
    QCheckBox* check = Control<QCheckBox>(box);
    EXPECT_FALSE(check->isChecked());
    EXPECT_TRUE(check->isEnabled());
    EXPECT_EQ(check->focusPolicy(), Qt::NoFocus);
  }
  EXPECT_EQ(Control<ShapeBar>("szJa")->Colour(), QColor(Qt::black));
  EXPECT_EQ(Control<ShapeBar>("szOn")->Colour(), QColor(Qt::white));
  QLabel* lae = Control<QLabel>("Lae");
  EXPECT_TRUE(lae->text().isEmpty());
  EXPECT_TRUE(lae->wordWrap());

  // The picture control is empty and has no tool tip.
  EXPECT_TRUE(Control("Image")->toolTip().isEmpty());
  const TForma::ImageGeometry g = forma->BoardImageGeometry();
  EXPECT_EQ(g.controlWidth, 321);
  EXPECT_EQ(g.controlHeight, 271);
  EXPECT_EQ(g.pictureWidth, 0);
  EXPECT_EQ(g.pictureHeight, 0);

  // Chat area and edit line.
  QPlainTextEdit* memo = Control<QPlainTextEdit>("Memo");
  EXPECT_TRUE(memo->isReadOnly());
  EXPECT_TRUE(memo->toPlainText().isEmpty());
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_FALSE(memo->focusPolicy() & Qt::TabFocus);
  QLineEdit* edit = Control<QLineEdit>("Edit1");
  EXPECT_EQ(edit->maxLength(), 255);
  EXPECT_EQ(forma->focusWidget(), edit);
  EXPECT_EQ(edit->nextInFocusChain(), Control("Button1"));
  EXPECT_TRUE(Control<QPushButton>("Button1")->isDefault());

  // Status bar panels.
  struct Panel {
    const char* name;
    int width;
    QString text;
  };
  const std::vector<Panel> panels = {{"StatusPanel0", 110, QStringLiteral("serwer odrzuca")},
                                     {"StatusPanel1", 300, QString()}};
  int left = -1;
  for (const Panel& panel : panels) {
    SCOPED_TRACE(panel.name);
    QLabel* label = Control<QLabel>(panel.name);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->parentWidget(), forma->statusBar());
    EXPECT_EQ(label->width(), panel.width);
    EXPECT_EQ(label->text(), panel.text);
    EXPECT_GT(label->x(), left);  // side by side, left to right
    left = label->geometry().right();
  }
}

TEST_F(TFormaTest, FontsAreTheOrdinaryOnesExceptTheHoverLabel) {
  const std::vector<std::pair<const char*, int>> rows = {
      {"Memo", 11},    {"Edit1", 11},     {"Button1", 11},      {"GroupBox1", 11},
      {"czJa", 11},    {"GroupBox2", 11}, {"czOn", 11},         {"IP", 11},
      {"Status", 11},  {"StatusPanel0", 11}, {"StatusPanel1", 11}, {"Lae", 9},
  };
  for (const auto& [name, pixels] : rows) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Control(name)->font().pixelSize(), pixels);
  }
  EXPECT_EQ(forma->menuBar()->font().pixelSize(), 11);
  // The menus are windows of their own, which do not inherit the font.
  for (const char* name : {"Gra", "NowagraMenu", "Polaczenie", "Informacje"}) {
    SCOPED_TRACE(name);
    QMenu* menu = Control<QMenu>(name);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->font().pixelSize(), 11);
  }
}

TEST_F(TFormaTest, MenusHoldTheirItemsInOrderWithStartStates) {
  struct ItemRow {
    const char* name;
    QString caption;
    bool enabled;
    int tag;  // 0: none
    QString shortcut = {};  // as the menu shows it
  };
  struct MenuRow {
    QString title;
    std::vector<ItemRow> items;
  };
  const std::vector<MenuRow> menus = {
      {QStringLiteral("&Gra"),
       {{"Nowagra", QStringLiteral("&Nowa gra"), false, 0},
        {"Poddaj", QStringLiteral("Poddaj &grę"), false, 0},
        {"Cofnij", QStringLiteral("&Cofnij ruch"), false, 0},
        {"Archiwumgier1", QStringLiteral("&Archiwum gier..."), true, 0, QStringLiteral("Ctrl+H")},
        {"Podsumowanie", QStringLiteral("&Podsumowanie gry"), false, 0},
        {"N2", QString(), true, 0},
        {"Dzwiek", QStringLiteral("&Dźwięk"), true, 0}}},
      {QStringLiteral("&Nowa gra"),
       {{"N9x91", QStringLiteral("&9 x 9"), true, 9},
        {"N13x131", QStringLiteral("1&3 x 13"), true, 13},
        {"N19x191", QStringLiteral("&19 x 19"), true, 19}}},
      {QStringLiteral("&Połączenie"),
       {{"Oczenapo", QStringLiteral("&Oczekuj na połączenie..."), true, 0, QStringLiteral("Ctrl+O")},
        {"Poczz", QStringLiteral("Połącz &z..."), true, 0, QStringLiteral("Ctrl+L")},
        {"Rozcz", QStringLiteral("&Rozłącz"), false, 0, QStringLiteral("Ctrl+R")},
        {"N1", QString(), true, 0},
        {"Pasuj1", QStringLiteral("&Pasuj"), false, 0, QStringLiteral("Ctrl+P")},
        {"N3", QString(), true, 0},
        {"Mojadres", QStringLiteral("&Mój adres..."), true, 0},
        {"Port", QStringLiteral("Por&t..."), true, 0},
        {"Przekierowanie", QStringLiteral("Prze&kierowanie portu na routerze"), true, 0}}},
      {QStringLiteral("&Informacje"), {{"Oprogramie1", QStringLiteral("&O programie"), true, 0}}},
  };
  // The menu bar holds the three menus; "Nowa gra" opens from "Gra".
  QStringList barTitles;
  for (QAction* a : forma->menuBar()->actions()) barTitles << a->text();
  // Each caption reads as before, with the letter of its mnemonic marked.
  EXPECT_EQ(barTitles, (QStringList{QStringLiteral("&Gra"), QStringLiteral("&Połączenie"),
                                    QStringLiteral("&Informacje")}));
  EXPECT_EQ(Item("Nowagra")->menu()->title(), QStringLiteral("&Nowa gra"));

  for (const MenuRow& menuRow : menus) {
    SCOPED_TRACE(menuRow.title.toStdString());
    QMenu* menu = nullptr;
    for (QMenu* m : forma->findChildren<QMenu*>())
      if (m->title() == menuRow.title) menu = m;
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actionsInMenu = menu->actions();
    ASSERT_EQ(actionsInMenu.size(), static_cast<qsizetype>(menuRow.items.size()));
    for (std::size_t i = 0; i < menuRow.items.size(); ++i) {
      const ItemRow& row = menuRow.items[i];
      SCOPED_TRACE(row.name);
      QAction* action = actionsInMenu[static_cast<qsizetype>(i)];
      EXPECT_EQ(action, Item(row.name));
      EXPECT_EQ(action->objectName().toStdString(), row.name);
      EXPECT_EQ(action->text(), row.caption);
      EXPECT_EQ(action->shortcut().toString(), row.shortcut);
      EXPECT_EQ(action->isEnabled(), row.enabled);
      EXPECT_EQ(action->isSeparator(), row.caption.isEmpty());
      EXPECT_EQ(action->data().toInt(), row.tag);
      const std::string name = row.name;
      EXPECT_EQ(action->isCheckable(), name == "Oczenapo" || name == "Dzwiek" || name == "Przekierowanie");
      // The sound and the router's port are on until the player turns them
      // off.
      EXPECT_EQ(action->isChecked(), name == "Dzwiek" || name == "Przekierowanie");
    }
  }

  // The disabled items do nothing when chosen.
  for (const char* name : {"Rozcz", "Pasuj1", "Podsumowanie", "Poddaj", "Cofnij"}) Item(name)->trigger();
  EXPECT_TRUE(actions.calls.empty());
}

// "Poddaj grę" and "Cofnij ruch" take their state from the logic each time
// "Gra" opens, with the reason for a disabled one as its hover text.
TEST_F(TFormaTest, ExtensionItemsFollowTheLogicWhenTheMenuOpens) {
  QMenu* gra = forma->findChild<QMenu*>(QStringLiteral("Gra"));
  ASSERT_NE(gra, nullptr);
  EXPECT_TRUE(gra->toolTipsVisible());
  actions.resignState = {true, {}};
  actions.takeBackState = {false, Cp1250("Program przeciwnika nie oferuje cofania ruchów")};
  // Nothing changes until the menu opens.
  EXPECT_FALSE(Item("Poddaj")->isEnabled());
  emit gra->aboutToShow();
  EXPECT_TRUE(Item("Poddaj")->isEnabled());
  EXPECT_FALSE(Item("Poddaj")->toolTip().contains(QStringLiteral("przeciwnika")));
  EXPECT_FALSE(Item("Cofnij")->isEnabled());
  EXPECT_EQ(Item("Cofnij")->toolTip(), QStringLiteral("Program przeciwnika nie oferuje cofania ruchów"));
  Item("Poddaj")->trigger();
  EXPECT_EQ(actions.calls, std::vector<std::string>{"Resign"});

  actions.takeBackState = {true, {}};
  emit gra->aboutToShow();
  actions.calls.clear();
  Item("Cofnij")->trigger();
  EXPECT_EQ(actions.calls, std::vector<std::string>{"AskTakeBack"});
}

TEST_F(TFormaTest, MenuItemsCallTheirHandlers) {
  for (MenuItem item : {MenuItem::NewGame, MenuItem::Disconnect, MenuItem::Pass})
    forma->SetMenuEnabled(item, true);
  forma->ShowGameResult("Koniec gry");
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"N9x91", "ProposeNewGame 9"},
      {"N13x131", "ProposeNewGame 13"},
      {"N19x191", "ProposeNewGame 19"},
      {"Archiwumgier1", "BrowseArchive"},
      {"Podsumowanie", "ShowSummary"},
      {"Oczenapo", "ToggleWaiting"},
      {"Poczz", "ConnectToHost"},
      {"Rozcz", "Disconnect"},
      {"Pasuj1", "Pass"},
      {"Oprogramie1", "About"},
  };
  for (const auto& [name, call] : rows) {
    SCOPED_TRACE(name);
    actions.calls.clear();
    Item(name)->trigger();
    EXPECT_EQ(actions.calls, std::vector<std::string>{call});
  }

  // Without actions nothing is called and nothing breaks.
  forma->SetActions(nullptr);
  actions.calls.clear();
  for (const auto& row : rows)
    if (std::string(row.first) != "Oprogramie1") Item(row.first)->trigger();
  EXPECT_TRUE(actions.calls.empty());
}

// The logic asks before the window closes and closes it on its own
// answer: CloseWindow closes it for real, without asking again.
TEST_F(TFormaTest, CloseWindowClosesAWindowWhoseCloseWasAsked) {
  forma->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(forma.get()));
  actions.calls.clear();
  actions.mayClose = false;  // asked
  EXPECT_FALSE(forma->close());
  EXPECT_TRUE(forma->isVisible());
  forma->CloseWindow();
  EXPECT_FALSE(forma->isVisible());
  EXPECT_EQ(actions.calls, std::vector<std::string>{"CloseRequested"});
  // Once closed for real, the next close asks again.
  forma->show();
  EXPECT_FALSE(forma->close());
  EXPECT_EQ(actions.calls, (std::vector<std::string>{"CloseRequested", "CloseRequested"}));
}

// The close box asks the logic, and the window stays when the answer is no.
TEST_F(TFormaTest, TheCloseBoxClosesOnlyWhenTheLogicAgrees) {
  for (const bool agree : {false, true}) {
    SCOPED_TRACE(agree ? "agrees" : "refuses");
    forma->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(forma.get()));
    actions.calls.clear();
    actions.mayClose = agree;
    EXPECT_EQ(forma->close(), agree);
    EXPECT_EQ(actions.calls, std::vector<std::string>{"CloseRequested"});
    EXPECT_EQ(forma->isVisible(), !agree);
  }
  // Without the logic the window closes as any window does.
  forma->show();
  forma->SetActions(nullptr);
  EXPECT_TRUE(forma->close());
}

TEST_F(TFormaTest, WaitingItemIsCheckedOnlyByTheLogic) {
  // Each step chooses the item; the logic answers by setting the mark or not.
  struct Step {
    int answer;  // -1: leaves the mark alone; 0 or 1: SetAcceptingChecked
    bool checkedAfter;
  };
  const std::vector<Step> steps = {{-1, false}, {1, true}, {-1, true}, {0, false}, {-1, false}};
  QAction* oczenapo = Item("Oczenapo");
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const int answer = steps[i].answer;
    actions.onOczenapo = [this, answer] {
      if (answer >= 0) forma->SetAcceptingChecked(answer == 1);
    };
    oczenapo->trigger();
    EXPECT_EQ(oczenapo->isChecked(), steps[i].checkedAfter);
  }
  forma->SetAcceptingChecked(true);
  EXPECT_TRUE(oczenapo->isChecked());
  forma->SetAcceptingChecked(false);
  EXPECT_FALSE(oczenapo->isChecked());
}

TEST_F(TFormaTest, SetMenuEnabledSwitchesOnlyItsItem) {
  const std::vector<std::pair<MenuItem, const char*>> rows = {
      {MenuItem::NewGame, "Nowagra"}, {MenuItem::WaitForCaller, "Oczenapo"}, {MenuItem::Connect, "Poczz"},
      {MenuItem::Disconnect, "Rozcz"},     {MenuItem::Pass, "Pasuj1"},
  };
  for (const auto& [item, name] : rows) {
    for (bool enabled : {true, false}) {
      SCOPED_TRACE(std::string(name) + (enabled ? " on" : " off"));
      std::vector<bool> before;
      for (const auto& other : rows) before.push_back(Item(other.second)->isEnabled());
      forma->SetMenuEnabled(item, enabled);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool expected = rows[i].first == item ? enabled : static_cast<bool>(before[i]);
        EXPECT_EQ(Item(rows[i].second)->isEnabled(), expected) << rows[i].second;
      }
    }
  }
}

TEST_F(TFormaTest, AnchoredControlsKeepTheirDistancesOnResize) {
  struct Row {
    QSize asked;   // client size asked for
    QSize client;  // client size obtained
    QRect bevel, image, paniel, memo, edit, button;
  };
  const std::vector<Row> rows = {
      {{700, 520}, {700, 520}, {0, 0, 700, 4}, {0, 3, 567, 410}, {576, 3, 118, 410},
       {0, 415, 700, 65}, {0, 479, 660, 21}, {660, 480, 40, 20}},
      {{500, 600}, {500, 600}, {0, 0, 500, 4}, {0, 3, 367, 490}, {376, 3, 118, 490},
       {0, 495, 500, 65}, {0, 559, 460, 21}, {460, 560, 40, 20}},
      {{454, 381}, {454, 381}, {0, 0, 454, 4}, {0, 3, 321, 271}, {330, 3, 118, 271},
       {0, 276, 454, 65}, {0, 340, 414, 21}, {414, 341, 40, 20}},
      // The minimum, and below it.
      {{342, 314}, {342, 314}, {0, 0, 342, 4}, {0, 3, 209, 204}, {218, 3, 118, 204},
       {0, 209, 342, 65}, {0, 273, 302, 21}, {302, 274, 40, 20}},
      {{100, 100}, {342, 314}, {0, 0, 342, 4}, {0, 3, 209, 204}, {218, 3, 118, 204},
       {0, 209, 342, 65}, {0, 273, 302, 21}, {302, 274, 40, 20}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.asked.width()) + " x " + std::to_string(row.asked.height()));
    ResizeClient(row.asked.width(), row.asked.height());
    ASSERT_EQ(forma->ClientSize(), row.client);
    EXPECT_EQ(Control("Bevel1")->geometry(), row.bevel);
    EXPECT_EQ(Control("Image")->geometry(), row.image);
    EXPECT_EQ(Control("Paniel")->geometry(), row.paniel);
    EXPECT_EQ(Control("Memo")->geometry(), row.memo);
    EXPECT_EQ(Control("Edit1")->geometry(), row.edit);
    EXPECT_EQ(Control("Button1")->geometry(), row.button);
    const QRect client = forma->centralWidget()->geometry();
    EXPECT_EQ(forma->statusBar()->geometry(),
              QRect(0, client.bottom() + 1, row.client.width(), 19));
    // The panel's own controls stay where they are.
    EXPECT_EQ(Control("Lae")->geometry(), QRect(0, 168, 113, 17));
  }
}

TEST_F(TFormaTest, MinimumSizeKeepsEverythingInSightAndTheSmallBoardWhole) {
  forma->ShowSidePanel(true);
  renderer.DrawBoard(9);
  ResizeClient(1, 1);
  const QRect client = forma->centralWidget()->rect();
  const QRect image = Control("Image")->geometry();
  EXPECT_GE(image.width(), 209);
  EXPECT_GE(image.height(), 204);
  EXPECT_GE(image.width(), renderer.Picture().width());
  EXPECT_GE(image.height(), renderer.Picture().height());
  for (const char* name : {"Paniel", "Memo", "Edit1", "Button1"}) {
    SCOPED_TRACE(name);
    QWidget* control = Control(name);
    EXPECT_TRUE(control->isVisible());
    EXPECT_TRUE(client.contains(control->geometry()));
  }
  // Nothing of the panel overlaps the picture control or the chat area.
  EXPECT_FALSE(Control("Paniel")->geometry().intersects(image));
  EXPECT_FALSE(Control("Paniel")->geometry().intersects(Control("Memo")->geometry()));
  EXPECT_TRUE(Control("Paniel")->geometry().contains(Control("Lae")->geometry().translated(
      Control("Paniel")->pos())));
}

TEST_F(TFormaTest, AnyMouseButtonOnThePictureForwardsItsPoint) {
  // The 9 x 9 picture lies at (60, 35) in the control; point x is at pixel
  // 60 + 20 * (x + 1), and half way between two points goes to the even
  // multiple of 20.
  renderer.DrawBoard(9);
  QWidget* image = Control("Image");
  struct Row {
    Qt::MouseButton button;
    QPoint at;
    std::optional<Point> point;
  };
  const std::vector<Row> rows = {
      {Qt::LeftButton, {80, 55}, Point{0, 0}},      {Qt::RightButton, {90, 55}, Point{1, 0}},
      {Qt::MiddleButton, {0, 0}, std::nullopt},     {Qt::LeftButton, {320, 270}, std::nullopt},
      {Qt::RightButton, {5, 260}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.at.x()) + "," + std::to_string(row.at.y()));
    actions.calls.clear();
    Press(image, row.button, row.at);
    EXPECT_EQ(actions.calls, std::vector<std::string>{"BoardClick " + PointText(row.point)});
  }
}

TEST_F(TFormaTest, MouseMoveOverThePictureSetsTheHoverText) {
  forma->ShowSidePanel(true);
  // The 9 x 9 picture at (60, 35) in the control: the window asks with the
  // point under the mouse, or none, and shows what the logic answers.
  renderer.DrawBoard(9);
  QWidget* image = Control("Image");
  QLabel* lae = Control<QLabel>("Lae");
  struct Row {
    QPoint at;
    std::optional<Point> point;
    std::string hover;  // Windows-1250
    QString shown;
  };
  const std::vector<Row> rows = {
      {{100, 95}, Point{1, 2}, "czarny kamie\xF1 na C3", QStringLiteral("czarny kamień na C3")},
      {{150, 40}, std::nullopt, "bia\xB3y kamie\xF1 na J10", QStringLiteral("biały kamień na J10")},
      {{61, 36}, std::nullopt, "puste przeci\xEA" "cie na E5", QStringLiteral("puste przecięcie na E5")},
      {{3, 4}, std::nullopt, "", QString()},
      {{200, 200}, Point{6, 7}, "puste przeci\xEA" "cie na I1", QStringLiteral("puste przecięcie na I1")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shown.toStdString());
    actions.hover = row.hover;
    actions.hoverAsked.clear();
    Move(image, row.at);
    ASSERT_FALSE(actions.hoverAsked.empty());
    EXPECT_EQ(PointText(actions.hoverAsked.back()), PointText(row.point));
    EXPECT_EQ(lae->text(), row.shown);
  }

  // Leaving the picture keeps the last text; moves elsewhere ask nothing.
  actions.hover = "czarny kamie\xF1 na A9";
  Move(image, QPoint(80, 55));
  actions.hoverAsked.clear();
  actions.hover = "something else";
  Move(Control("Memo"), QPoint(20, 20));
  Move(Control("Paniel"), QPoint(20, 20));
  EXPECT_TRUE(actions.hoverAsked.empty());
  EXPECT_EQ(lae->text(), QStringLiteral("czarny kamień na A9"));
  EXPECT_TRUE(actions.calls.empty());  // no press was reported

  // A stone drawn keeps it; a new board, or none, clears it.
  renderer.DrawPoint(0, 0, Stone::Black, true);
  EXPECT_EQ(lae->text(), QStringLiteral("czarny kamień na A9"));
  renderer.DrawBoard(13);
  EXPECT_TRUE(lae->text().isEmpty());
  actions.hover = "czarny kamie\xF1 na A9";
  Move(image, QPoint(80, 55));
  EXPECT_EQ(lae->text(), QStringLiteral("czarny kamień na A9"));
  renderer.ClearBoardPicture();
  EXPECT_TRUE(lae->text().isEmpty());
}

TEST_F(TFormaTest, SidePanelTakesNoInput) {
  forma->ShowSidePanel(true);
  forma->SetTurnBoxes(true, false);
  QCheckBox* czJa = Control<QCheckBox>("czJa");
  QCheckBox* czOn = Control<QCheckBox>("czOn");
  for (QCheckBox* box : {czJa, czOn}) {
    Press(box, Qt::LeftButton, box->rect().center());
  }
  EXPECT_TRUE(czJa->isChecked());
  EXPECT_FALSE(czOn->isChecked());
  EXPECT_TRUE(actions.calls.empty());
  // The Tab key goes from the edit line to the button and back, past the
  // chat area and the panel.
  QWidget* next = Control("Edit1");
  std::vector<std::string> tabOrder;
  for (int i = 0; i < 500 && tabOrder.size() < 3; ++i) {
    next = next->nextInFocusChain();
    if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled())
      tabOrder.push_back(next->objectName().toStdString());
  }
  EXPECT_EQ(tabOrder, (std::vector<std::string>{"Button1", "Edit1", "Button1"}));
}

TEST_F(TFormaTest, EnterInTheEditLinePressesTheButton) {
  QLineEdit* edit = Control<QLineEdit>("Edit1");
  struct Row {
    QString typed;
    bool sent;           // what SendChat answers
    std::string passed;  // Windows-1250
    QString left;        // in Edit1 afterwards
  };
  const std::vector<Row> rows = {
      {QStringLiteral("żółw"), true, "\xBF\xF3\xB3\x77", QString()},
      {QStringLiteral("żółw"), false, "\xBF\xF3\xB3\x77", QStringLiteral("żółw")},
      {QStringLiteral("Ala ma kota"), true, "Ala ma kota", QString()},
      {QString(), true, "", QString()},
      {QString(), false, "", QString()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed.toStdString() + (row.sent ? " sent" : " kept"));
    edit->clear();
    actions.calls.clear();
    actions.chat.clear();
    actions.emptyEdit = row.sent;
    Type(edit, row.typed);
    EXPECT_EQ(edit->text(), row.typed);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(actions.calls, std::vector<std::string>{"SendChat"});
    EXPECT_EQ(actions.chat, std::vector<std::string>{row.passed});
    EXPECT_EQ(edit->text(), row.left);
  }

  // The button itself, by the mouse.
  actions.chat.clear();
  edit->setText(QStringLiteral("cześć"));
  actions.emptyEdit = true;
  Press(Control("Button1"), Qt::LeftButton, QPoint(20, 10));
  EXPECT_EQ(actions.chat, std::vector<std::string>{"cze\x9C\xE6"});
  EXPECT_TRUE(edit->text().isEmpty());
}

TEST_F(TFormaTest, ShortcutsWorkFromTheChatLineAndMnemonicsOpenMenus) {
  for (MenuItem item : {MenuItem::Disconnect, MenuItem::Pass}) forma->SetMenuEnabled(item, true);
  QLineEdit* edit = Control<QLineEdit>("Edit1");
  forma->activateWindow();
  edit->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(forma.get()));
  const std::vector<std::pair<QKeyCombination, std::string>> rows = {
      {Qt::CTRL | Qt::Key_P, "Pass"},   {Qt::CTRL | Qt::Key_O, "ToggleWaiting"},
      {Qt::CTRL | Qt::Key_L, "ConnectToHost"},    {Qt::CTRL | Qt::Key_R, "Disconnect"},
      {Qt::CTRL | Qt::Key_H, "BrowseArchive"},
  };
  for (const auto& [keys, call] : rows) {
    SCOPED_TRACE(call);
    actions.calls.clear();
    QTest::keyClick(edit, keys.key(), keys.keyboardModifiers());
    EXPECT_EQ(actions.calls, std::vector<std::string>{call});
    EXPECT_TRUE(edit->text().isEmpty());
  }
  // A shortcut of a disabled item does nothing.
  forma->SetMenuEnabled(MenuItem::Pass, false);
  actions.calls.clear();
  QTest::keyClick(edit, Qt::Key_P, Qt::ControlModifier);
  EXPECT_TRUE(actions.calls.empty());
  // Alt+G opens "Gra" instead of typing "g" into the chat line.
  QTest::keyClick(edit, Qt::Key_G, Qt::AltModifier);
  QMenu* gra = forma->findChild<QMenu*>(QStringLiteral("Gra"));
  ASSERT_NE(gra, nullptr);
  EXPECT_TRUE(test::WaitUntil([&] { return gra->isVisible(); }));
  EXPECT_TRUE(edit->text().isEmpty());
  gra->close();
  // Enter in the chat line still sends it.
  actions.calls.clear();
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(actions.calls, std::vector<std::string>{"SendChat"});
}

TEST_F(TFormaTest, AGamesResultStandsInTheStatusBarUntilTheNextGame) {
  QLabel* panel = Control<QLabel>("StatusPanel1");
  QAction* summary = Item("Podsumowanie");
  forma->SetStatusText(1, "Po\xB3\xB9" "czono z serwerem na gracz");
  forma->ShowGameResult("Koniec gry: remis (czarne 40, bia\xB3" "e 40)");
  EXPECT_EQ(panel->text(), QStringLiteral("Koniec gry: remis (czarne 40, białe 40)"));
  EXPECT_TRUE(summary->isEnabled());
  // Shown again (the count of a restored game) it still covers the same text.
  forma->ShowGameResult("Koniec gry: remis (czarne 40, bia\xB3" "e 40)");
  forma->ShowGameResult({});
  EXPECT_EQ(panel->text(), QStringLiteral("Połączono z serwerem na gracz"));
  EXPECT_FALSE(summary->isEnabled());
  forma->ShowGameResult({});
  EXPECT_EQ(panel->text(), QStringLiteral("Połączono z serwerem na gracz"));
  // A newer text of the link replaces the result, and stays.
  forma->ShowGameResult("Koniec gry");
  forma->SetStatusText(1, "Roz\xB3\xB9" "czono z gracz");
  forma->ShowGameResult({});
  EXPECT_EQ(panel->text(), QStringLiteral("Rozłączono z gracz"));
}

TEST_F(TFormaTest, EditLineRefusesThe256thCharacter) {
  QLineEdit* edit = Control<QLineEdit>("Edit1");
  Type(edit, QString(254, QLatin1Char('a')));
  EXPECT_EQ(edit->text().size(), 254);
  Type(edit, QStringLiteral("ąb"));
  EXPECT_EQ(edit->text(), QString(254, QLatin1Char('a')) + QStringLiteral("ą"));
  Type(edit, QStringLiteral("c"));
  EXPECT_EQ(edit->text().size(), 255);
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_EQ(actions.chat.size(), 1u);
  EXPECT_EQ(actions.chat[0], std::string(254, 'a') + "\xB9");
}

TEST_F(TFormaTest, DisplaysShowWhatTheLogicWrites) {
  // Status panels, Windows-1250 in.
  forma->SetStatusText(1, "Po\xB3\xB9" "czono z serwerem na lis.example");
  forma->SetStatusText(0, "serwer nas\xB3uchuje");
  forma->SetStatusText(2, "nowhere");
  forma->SetStatusText(-1, "nowhere");
  EXPECT_EQ(Control<QLabel>("StatusPanel0")->text(), QStringLiteral("serwer nasłuchuje"));
  EXPECT_EQ(Control<QLabel>("StatusPanel1")->text(),
            QStringLiteral("Połączono z serwerem na lis.example"));
  // Their hover texts, Windows-1250 in; empty for none.
  forma->SetStatusToolTip(1, "Po\xB3\xB9" "czenie nie powiod\xB3o si\xEA: odmowa po\xB3\xB9" "czenia");
  forma->SetStatusToolTip(2, "nowhere");
  forma->SetStatusToolTip(-1, "nowhere");
  EXPECT_EQ(Control<QLabel>("StatusPanel1")->toolTip(),
            QStringLiteral("Połączenie nie powiodło się: odmowa połączenia"));
  EXPECT_TRUE(Control<QLabel>("StatusPanel0")->toolTip().isEmpty());
  forma->SetStatusToolTip(1, "");
  EXPECT_TRUE(Control<QLabel>("StatusPanel1")->toolTip().isEmpty());

  // Turn boxes.
  QCheckBox* czJa = Control<QCheckBox>("czJa");
  QCheckBox* czOn = Control<QCheckBox>("czOn");
  for (const auto& [mine, theirs] :
       std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {false, false}, {true, true}}) {
    forma->SetTurnBoxes(mine, theirs);
    EXPECT_EQ(czJa->isChecked(), mine);
    EXPECT_EQ(czOn->isChecked(), theirs);
  }

  // Colour bars; values other than 1 and 2 leave a bar as it was.
  struct Bars {
    std::uint8_t local, opponent;
    QColor ja, on;
  };
  const std::vector<Bars> bars = {
      {2, 1, Qt::white, Qt::black},
      {1, 2, Qt::black, Qt::white},
      {0, 3, Qt::black, Qt::white},
      {2, 0, Qt::white, Qt::white},
  };
  for (const Bars& row : bars) {
    SCOPED_TRACE(std::to_string(row.local) + "," + std::to_string(row.opponent));
    forma->SetColourBars(static_cast<Stone>(row.local), static_cast<Stone>(row.opponent));
    EXPECT_EQ(Control<ShapeBar>("szJa")->Colour(), row.ja);
    EXPECT_EQ(Control<ShapeBar>("szOn")->Colour(), row.on);
  }

  // Side panel.
  forma->ShowSidePanel(true);
  EXPECT_TRUE(Control("Paniel")->isVisible());
  forma->ShowSidePanel(false);
  EXPECT_FALSE(Control("Paniel")->isVisible());

  // Chat lines.
  QPlainTextEdit* memo = Control<QPlainTextEdit>("Memo");
  forma->AppendChatLine("Ja> cze\x9C\xE6");
  forma->AppendChatLine("Przeciwnik> \xBF\xF3\xB3w");
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("Ja> cześć\nPrzeciwnik> żółw"));
  forma->ClearChat();
  EXPECT_TRUE(memo->toPlainText().isEmpty());
  forma->AppendChatLine("Ja> a");
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("Ja> a"));

  // The IP label grows with its text and gives it back as it was set.
  QLabel* ip = Control<QLabel>("IP");
  const int narrow = ip->width();
  forma->SetIpCaption("IP 192.168.100.200");
  EXPECT_EQ(ip->text(), QStringLiteral("IP 192.168.100.200"));
  EXPECT_EQ(ip->size(), ip->sizeHint());
  EXPECT_GT(ip->width(), narrow);
  EXPECT_EQ(ip->pos(), QPoint(8, 56));
  EXPECT_EQ(forma->IpCaption(), "IP 192.168.100.200");
}

// The picture control's pixels: the renderer's picture at the centring
// offsets, the window's background around it. The window starts with room
// for 9 x 9 and grows for the larger boards until the whole picture fits.
TEST_F(TFormaTest, PictureIsDrawnCentredAtNaturalSize) {
  struct Row {
    int boardSize;
    QSize control;  // the picture control's size for it
    QPoint offset;  // of the picture in the control
  };
  const std::vector<Row> rows = {
      {9, {321, 271}, {60, 35}}, {13, {321, 280}, {20, 0}}, {19, {400, 400}, {0, 0}}};
  QWidget* image = Control("Image");
  QWidget* client = forma->centralWidget();
  const QRgb face = forma->palette().color(QPalette::Button).rgb();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.boardSize);
    renderer.DrawBoard(row.boardSize);
    renderer.DrawPoint(2, 2, Stone::Black, false);
    renderer.DrawPoint(3, 2, Stone::White, true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::WaitUntil([&] { return image->size() == row.control; }));
    const TForma::ImageGeometry g = forma->BoardImageGeometry();
    EXPECT_EQ(g.controlWidth, row.control.width());
    EXPECT_EQ(g.controlHeight, row.control.height());
    EXPECT_EQ(g.pictureWidth, 20 * (row.boardSize + 1));
    EXPECT_EQ(g.pictureHeight, 20 * (row.boardSize + 1));
    EXPECT_EQ(g.scale, 1);

    const QImage shown = client->grab(image->geometry()).toImage().convertToFormat(
        QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), row.control);
    const QImage picture = renderer.Picture().convertToFormat(QImage::Format_RGB32);
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        const QPoint p(x - row.offset.x(), y - row.offset.y());
        const QRgb expected = picture.rect().contains(p) ? picture.pixel(p) : face;
        if (shown.pixel(x, y) != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  // Drawing one point shows it in the control: the crossing of A9 turns
  // from a black grid pixel into the white stone's. (Back in the starting
  // size, where the 9 x 9 picture is not enlarged.)
  ResizeClient(TForma::kClientWidth, TForma::kClientHeight);
  ASSERT_TRUE(test::WaitUntil([&] { return image->size() == QSize(321, 271); }));
  renderer.DrawBoard(9);
  QCoreApplication::processEvents();
  const QPoint a9(60 + 20, 35 + 20);
  const QRgb before = client->grab(image->geometry()).toImage().pixel(a9);
  renderer.DrawPoint(0, 0, Stone::White, false);
  QCoreApplication::processEvents();
  const QRgb after = client->grab(image->geometry()).toImage().pixel(a9);
  EXPECT_NE(after, before);
  EXPECT_EQ(after, renderer.Picture().pixel(20, 20));

  // An empty picture leaves only the background.
  renderer.ClearBoardPicture();
  QCoreApplication::processEvents();
  EXPECT_EQ(forma->BoardImageGeometry().pictureWidth, 0);
  const QImage cleared = client->grab(image->geometry()).toImage().convertToFormat(
      QImage::Format_RGB32);
  int notFace = 0;
  for (int y = 0; y < cleared.height(); ++y)
    for (int x = 0; x < cleared.width(); ++x)
      if (cleared.pixel(x, y) != face) ++notFace;
  EXPECT_EQ(notFace, 0);
}

// Every pixel of the picture control: the picture, each pixel a scale x
// scale block, at offset, the window's background around it; the count of
// pixels that are not.
int PixelsNotShownAsPicture(const QImage& shown, const QImage& picture, QPoint offset, int scale,
                            QRgb face) {
  const QImage source = picture.convertToFormat(QImage::Format_RGB32);
  int wrong = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      const int dx = x - offset.x(), dy = y - offset.y();
      const bool inside = dx >= 0 && dy >= 0 && dx < source.width() * scale &&
                          dy < source.height() * scale;
      const QRgb expected = inside ? source.pixel(dx / scale, dy / scale) : face;
      if (shown.pixel(x, y) != expected) ++wrong;
    }
  }
  return wrong;
}

// A new board whose picture the control cannot hold makes the window large
// enough for all of it, labels and edge lines included, and keeps it on the
// screen; a window the user made larger, and later smaller boards, keep
// their size.
TEST_F(TFormaTest, WindowGrowsUntilTheWholePictureFitsAndNeverShrinks) {
  struct Row {
    QSize start;     // client size before the board
    QPoint at;       // the window's position before it
    int boardSize;
    QSize client;    // client size after it
  };
  const std::vector<Row> rows = {
      {{454, 381}, {275, 161}, 9, {454, 381}},  {{454, 381}, {275, 161}, 13, {454, 390}},
      {{454, 381}, {275, 161}, 19, {533, 510}}, {{700, 560}, {20, 10}, 19, {700, 560}},
      {{600, 400}, {20, 10}, 19, {600, 510}},   {{454, 600}, {20, 10}, 19, {533, 600}},
      // Near the screen's bottom right corner: moved back onto it.
      {{454, 381}, {700, 500}, 19, {533, 510}},
  };
  QWidget* image = Control("Image");
  QWidget* client = forma->centralWidget();
  const QRgb face = forma->palette().color(QPalette::Button).rgb();
  const QRect area = forma->screen()->availableGeometry();
  ASSERT_GE(area.width(), 533);
  ASSERT_GE(area.height(), 510 + forma->menuBar()->height());
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.boardSize) + " from " + std::to_string(row.start.width()) +
                 " x " + std::to_string(row.start.height()));
    renderer.ClearBoardPicture();
    ResizeClient(row.start.width(), row.start.height());
    forma->move(row.at);
    ASSERT_TRUE(test::WaitUntil([&] { return forma->ClientSize() == row.start; }));
    renderer.DrawBoard(row.boardSize);
    renderer.DrawPoint(0, 0, Stone::Black, false);
    renderer.DrawPoint(row.boardSize - 1, row.boardSize - 1, Stone::White, true);
    EXPECT_TRUE(test::WaitUntil([&] { return forma->ClientSize() == row.client; }))
        << forma->ClientSize().width() << " x " << forma->ClientSize().height();
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.contains(forma->frameGeometry()));

    // The whole picture inside the control, shown pixel for pixel.
    const TForma::ImageGeometry g = forma->BoardImageGeometry();
    const QPoint offset(Control<BoardImage>("Image")->PictureOffset());
    EXPECT_EQ(g.scale, 1);
    EXPECT_GE(offset.x(), 0);
    EXPECT_GE(offset.y(), 0);
    EXPECT_LE(offset.x() + g.pictureWidth, g.controlWidth);
    EXPECT_LE(offset.y() + g.pictureHeight, g.controlHeight);
    const QImage shown =
        client->grab(image->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(PixelsNotShownAsPicture(shown, renderer.Picture(), offset, 1, face), 0);

    // Smaller boards, and none, leave the window as it is.
    for (int smaller : {9, 0, 13}) {
      if (smaller > row.boardSize) continue;
      if (smaller == 0) renderer.ClearBoardPicture();
      else renderer.DrawBoard(smaller);
      QCoreApplication::processEvents();
      EXPECT_EQ(forma->ClientSize(), row.client) << "after " << smaller;
    }
  }
}

// When the control has room for twice the picture or more, each pixel is
// shown as a block of the largest whole factor that fits, and the mouse is
// mapped through it: a click or a hover anywhere in the block of a point's
// crossing names that point.
TEST_F(TFormaTest, ALargeControlEnlargesThePictureAndTheMouseFollowsIt) {
  struct Row {
    QSize clientSize;
    int boardSize;
    int scale;
  };
  const std::vector<Row> rows = {
      {{454, 381}, 9, 1},  {{533, 510}, 9, 2},  {{700, 560}, 9, 2}, {{733, 720}, 9, 3},
      {{700, 560}, 13, 1}, {{693, 670}, 13, 2}, {{533, 510}, 19, 1}, {{933, 910}, 19, 2},
  };
  BoardImage* image = Control<BoardImage>("Image");
  QWidget* client = forma->centralWidget();
  const QRgb face = forma->palette().color(QPalette::Button).rgb();
  for (const Row& row : rows) {
    const int n = row.boardSize;
    SCOPED_TRACE(std::to_string(n) + " in " + std::to_string(row.clientSize.width()) + " x " +
                 std::to_string(row.clientSize.height()));
    ResizeClient(row.clientSize.width(), row.clientSize.height());
    const QSize control = row.clientSize - QSize(133, 110);
    ASSERT_TRUE(test::WaitUntil([&] { return image->size() == control; }));
    renderer.DrawBoard(n);
    renderer.DrawPoint(2, 3, Stone::Black, true);
    renderer.ShadeCell(n - 1, n - 1, Stone::White);
    QCoreApplication::processEvents();
    ASSERT_EQ(image->size(), control) << "the window changed for a picture that fits";

    const TForma::ImageGeometry g = forma->BoardImageGeometry();
    EXPECT_EQ(g.scale, row.scale);
    EXPECT_EQ(image->Scale(), row.scale);
    EXPECT_EQ(g.pictureWidth, 20 * (n + 1));
    const int k = row.scale;
    const QPoint offset((control.width() - g.pictureWidth * k) / 2,
                        (control.height() - g.pictureHeight * k) / 2);
    EXPECT_EQ(image->PictureOffset(), offset);
    const QImage shown =
        client->grab(image->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), control);
    EXPECT_EQ(PixelsNotShownAsPicture(shown, renderer.Picture(), offset, k, face), 0);

    struct Aim {
      QPoint pixel;  // of the picture, before enlarging
      std::optional<Point> point;
    };
    const std::vector<Aim> aims = {
        {{20, 20}, Point{0, 0}},
        {{20 * n, 20 * n}, Point{n - 1, n - 1}},
        {{60 + 9, 80 - 9}, Point{2, 3}},
        {{30, 30}, Point{1, 1}},  // half way goes to the even multiple of 20
        {{9, 9}, std::nullopt},
        {{20 * n + 11, 20}, std::nullopt},
    };
    // Each aim a pixel away from the one before, so that every move is one.
    std::vector<QPoint> corners = {QPoint(0, 0)};
    if (k > 1) corners.insert(corners.end(), {QPoint(k - 1, k - 1), QPoint(k - 1, 0)});
    for (const Aim& aim : aims) {
      for (const QPoint corner : corners) {
        const QPoint at = offset + aim.pixel * k + corner;
        SCOPED_TRACE(std::to_string(at.x()) + "," + std::to_string(at.y()));
        actions.calls.clear();
        actions.hoverAsked.clear();
        Move(image, at);
        Press(image, Qt::LeftButton, at);
        EXPECT_EQ(actions.calls, std::vector<std::string>{"BoardClick " + PointText(aim.point)});
        ASSERT_FALSE(actions.hoverAsked.empty());
        EXPECT_EQ(PointText(actions.hoverAsked.back()), PointText(aim.point));
      }
    }
  }
}

// The chat area keeps the newest lines only: the oldest go first, so a peer
// that sends chat without end cannot make the window hold it all.
TEST_F(TFormaTest, ChatAreaKeepsTheNewestLines) {
  constexpr int kept = TForma::kChatLinesKept;
  static_assert(kept >= 100, "room for a conversation");
  QPlainTextEdit* memo = Control<QPlainTextEdit>("Memo");
  const auto line = [](int i) { return "Przeciwnik> " + std::to_string(i); };
  struct Row {
    int appended;
    int first;  // the oldest line still shown
  };
  const std::vector<Row> rows = {
      {1, 1}, {kept - 1, 1}, {kept, 1}, {kept + 1, 2}, {kept + 7, 8}, {3 * kept + 5, 2 * kept + 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.appended);
    // Emptied as at the end of a link; the limit outlives that.
    forma->ClearChat();
    for (int i = 1; i <= row.appended; ++i) forma->AppendChatLine(line(i));
    const QStringList shown = memo->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(shown.size(), std::min(row.appended, kept));
    EXPECT_EQ(memo->document()->blockCount(), shown.size());
    for (int i = 0; i < shown.size(); ++i)
      ASSERT_EQ(shown[i].toStdString(), line(row.first + i)) << "line " << i;
  }
}

// Counts the paint events of the widget it filters.
struct PaintCounter : QObject {
  int* count;
  explicit PaintCounter(int* c) : count(c) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++*count;
    return false;
  }
};

// A chat line is appended to the document and the view painted later, once
// for everything that came meanwhile, not once per line.
TEST_F(TFormaTest, ChatLinesArePaintedTogetherLater) {
  QPlainTextEdit* memo = Control<QPlainTextEdit>("Memo");
  for (int i = 0; i < TForma::kChatLinesKept; ++i) forma->AppendChatLine("Ja> " + std::to_string(i));
  QCoreApplication::processEvents();
  int paints = 0;
  PaintCounter counter(&paints);
  memo->viewport()->installEventFilter(&counter);
  for (int i = 0; i < 2000; ++i) forma->AppendChatLine("Przeciwnik> " + std::string(200, 'x'));
  EXPECT_EQ(paints, 0);
  QCoreApplication::processEvents();
  EXPECT_LE(paints, 2);
  memo->viewport()->removeEventFilter(&counter);
  // The newest line is in sight at the bottom.
  EXPECT_EQ(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
}

TEST_F(TFormaTest, RendererNotificationsRepaintThePictureControl) {
  renderer.DrawBoard(9);
  QCoreApplication::processEvents();
  QWidget* image = Control("Image");

  // The renderer asks for an immediate repaint while a capture is removed:
  // the control is painted before control returns to the event loop.
  int paints = 0;
  PaintCounter counter(&paints);
  image->installEventFilter(&counter);
  renderer.RepaintNow();
  EXPECT_EQ(paints, 1);
  paints = 0;
  renderer.DrawPoint(4, 4, Stone::White, false);
  EXPECT_EQ(paints, 0);  // scheduled, not painted yet
  QCoreApplication::processEvents();
  EXPECT_GE(paints, 1);
  image->removeEventFilter(&counter);

  // A window gone leaves the renderer without handlers (the sanitizer
  // catches a call into the freed window).
  forma.reset();
  renderer.DrawPoint(4, 4, Stone::Black, false);
  renderer.RepaintNow();
}

}  // namespace
}  // namespace tavik
