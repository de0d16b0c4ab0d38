/*
 * Drives the dialogs, the pie gauge, the copy animation and the message boxes as live Qt widgets
 * and checks their layout, texts, closing rules and reported results. Showing a modal window holds
 * the test in an event loop until the window closes, so a test first arms a WhenModal and then
 * opens the window, often through RunSummary, RunPrompt or RunAboutBox; the armed action inspects
 * and closes it from inside that loop. What the action sees is copied into locals, PromptRun or
 * BoxSeen, and the expectations on it run once the loop has ended. The transfer dialog is not
 * modal, so its tests call it directly through CzekFixture. Expected texts are UTF-8 read through
 * U(), while scores, host names and notices carry Cp1250 text.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "box_waits.h"
#include "platform/qt_notices.h"
#include "wait_until.h"
#include "rules/scoring.h"
#include "text/cp1250.h"
#include "ui/dialog_parts.h"
#include "ui/pie_gauge.h"
#include "ui/tfczek.h"
#include "ui/tfinfo.h"
#include "ui/tfpodaj.h"
#include "ui/tfpods.h"

namespace tavik {
namespace {

// Compared for exact equality with painted pixels, so a blended edge pixel does not count as
// maroon.
const QColor kMaroon(128, 0, 0);

// Polish letters in the literals take two bytes each in UTF-8, so a Latin-1 conversion would
// garble them.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Opens the summary as the match does and goes on with the window until it
// has closed.
void RunSummary(TFPods& pods) {
  // Nothing in this helper closes the window. The caller must have a WhenModal armed beforehand,
  // or the wait has nothing to end it.
  pods.OpenSummary();
  EXPECT_TRUE(test::WaitUntil([&] { return !pods.isVisible(); }));
}

// Opens the about box as the program does and goes on with the window until
// the box has closed; the box is freed as its owner goes.
void RunAboutBox() {
  // Declared before the box, so the flag the callback writes to outlives the box that holds the
  // callback.
  bool closed = false;
  const std::unique_ptr<TFInfo> box = TFInfo::Open(nullptr, [&] { closed = true; });
  EXPECT_TRUE(test::WaitUntil([&] { return closed; }));
}

// Runs act on the modal window as soon as the loop of exec() has shown it.
// The timer only fires inside an event loop, so a dialog that never opens
// leaves act uncalled (and the test checks that it ran).
class WhenModal {
 public:
  // The zero interval makes the timer fire on each pass of the event loop, so this polls until a
  // modal window is up. The lambda holds this, so the object must stay in place and in scope for
  // as long as the dialog runs; the connection dies with timer_.
  explicit WhenModal(std::function<void(QWidget*)> act) : act_(std::move(act)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      // A window may already count as modal before it is on screen. Returning here leaves the
      // timer running, and the next pass looks again.
      if (modal == nullptr || !modal->isVisible()) return;
      // Stopped before act runs, because act may process events itself. A timer still running
      // would then call act a second time from inside the first call.
      timer_.stop();
      ran_ = true;
      act_(modal);
    });
    timer_.start();
  }
  bool Ran() const { return ran_; }

 private:
  // Declared before timer_, so the timer is destroyed first and cannot fire into a dead function.
  std::function<void(QWidget*)> act_;
  QTimer timer_;
  bool ran_ = false;
};

// Looks a control up by object name at any depth below parent, which makes those names part of
// what the tests fix. A miss records a failure but does not end the test, and the null pointer
// goes back to the caller.
template <typename T>
T* Child(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// The window's frame centred on the area, to the pixel that odd sizes leave.
bool CentredOn(const QWidget& w, const QRect& area) {
  // QRect::center() rounds down to whole pixels. A frame 407 wide on an area 1920 wide would
  // ideally start at 756.5: starting at 756 puts its centre on 959 and starting at 757 on 960,
  // while the area's centre is 959. Both pass.
  const QPoint d = w.frameGeometry().center() - area.center();
  return std::abs(d.x()) <= 1 && std::abs(d.y()) <= 1;
}

// Measures against the available area, which leaves out task bars and docks. A window without a
// screen counts as not centred.
bool CentredOnScreen(const QWidget& w) {
  return w.screen() != nullptr && CentredOn(w, w.screen()->availableGeometry());
}

// Qt::Tool shares its bits with Qt::Dialog and Qt::Popup, so a plain bit test would also match an
// ordinary dialog. The type bits are masked out and compared whole.
bool IsToolWindow(const QWidget& w) { return (w.windowFlags() & Qt::WindowType_Mask) == Qt::Tool; }

// ------------------------------------------------------------- pie gauge

TEST(PieGauge, PercentIsTheWholeShareWithTheFractionDropped) {
  struct Case {
    int max, progress, percent;
  };
  // The fraction is cut and not rounded: 84 of 169 is 49.7 and shows 49, and 360 of 361 is 99.7
  // and shows 99, so 100% stays reserved for the full share.
  const std::vector<Case> cases = {
      {81, 40, 49},     // 49.4
      {81, 81, 100},    //
      {81, 0, 0},       //
      {0, 0, 0},        // no division by zero
      {81, 1, 1},       // 1.2
      {169, 84, 49},    // 49.7
      {169, 1, 0},      // 0.59
      {169, 169, 100},  //
      {361, 180, 49},   // 49.86
      {361, 4, 1},      // 1.1
      {361, 361, 100},  //
      {361, 360, 99},   // 99.7
  };
  for (const Case& c : cases) {
    PieGauge gauge;
    // The maximum goes in first, because SetProgress cuts its value to the maximum in force at
    // that moment.
    gauge.SetMaxValue(c.max);
    gauge.SetProgress(c.progress);
    EXPECT_EQ(gauge.MaxValue(), c.max);
    EXPECT_EQ(gauge.Progress(), c.progress);
    EXPECT_EQ(gauge.PercentShown(), c.percent) << c.progress << " of " << c.max;
    EXPECT_EQ(gauge.Text(), QString::number(c.percent) + QLatin1Char('%'))
        << c.progress << " of " << c.max;
  }
}

// Values are clamped at both ends instead of being refused: 100 of 81 becomes 81 and -5 becomes 0.
TEST(PieGauge, ProgressStaysWithinTheMaximum) {
  PieGauge gauge;
  gauge.SetMaxValue(81);
  gauge.SetProgress(100);
  EXPECT_EQ(gauge.Progress(), 81);
  gauge.SetProgress(-5);
  EXPECT_EQ(gauge.Progress(), 0);
  // Lowering the maximum must also pull down a progress set earlier. 300 is valid under 361, then
  // SetMaxValue(81) leaves 81 of 81, which reads as 100%.
  gauge.SetMaxValue(361);
  gauge.SetProgress(300);
  gauge.SetMaxValue(81);
  EXPECT_EQ(gauge.Progress(), 81);
  EXPECT_EQ(gauge.Text(), QStringLiteral("100%"));
}

// Pixels of the disc's inside, away from its outline and from the text in
// the middle, sorted by the half of the disc they lie in.
struct DiscSample {
  // A pixel that is neither pure maroon nor pure white goes to other, which would expose blending
  // or a stray colour inside the disc.
  int maroonLeft = 0, maroonRight = 0, whiteLeft = 0, whiteRight = 0, other = 0;
};

// Paints a gauge off screen and counts the colours in those parts of the disc where the colour is
// unambiguous.
DiscSample SampleDisc(int max, int progress) {
  PieGauge gauge;
  // 57 x 57 is the size the gauges have in the summary window. Its centre lies at 28.5, and the
  // loops below rely on one image pixel per widget pixel.
  gauge.setGeometry(0, 0, 57, 57);
  gauge.SetMaxValue(max);
  gauge.SetProgress(progress);
  // grab() renders the widget without showing it. The conversion to RGB32 makes the pixels opaque,
  // so they can be compared with == against opaque colours.
  const QImage img = gauge.grab().toImage().convertToFormat(QImage::Format_RGB32);
  DiscSample s;
  const double c = 28.5;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      // Measured from the pixel's centre, hence the added 0.5. Pixel 28 gives 28 + 0.5 - 28.5 = 0
      // and lies exactly on the axis.
      const double dx = x + 0.5 - c, dy = y + 0.5 - c;
      // The widget reaches 28.5 pixels from its centre, so a limit of 24 leaves a ring of about 4
      // pixels for the outline and its smoothing.
      if (dx * dx + dy * dy > 24.0 * 24.0) continue;       // near the outline
      if (std::abs(dx) < 16 && std::abs(dy) < 9) continue;  // the text
      // The tested shares 0, 50 and 100 percent have their edges on the vertical axis. Skipping
      // the columns and rows next to the axes keeps blended edge pixels out of the counts.
      if (std::abs(dx) < 2 || std::abs(dy) < 2) continue;   // the sector's edges
      const QColor px = img.pixelColor(x, y);
      const bool left = dx < 0;
      if (px == kMaroon) {
        ++(left ? s.maroonLeft : s.maroonRight);
      } else if (px == QColor(Qt::white)) {
        ++(left ? s.whiteLeft : s.whiteRight);
      } else {
        ++s.other;
      }
    }
  }
  return s;
}

TEST(PieGauge, PaintsTheShareInMaroonClockwiseFromTheTop) {
  // Half: the right half of the disc is maroon, the left half white.
  const DiscSample half = SampleDisc(100, 50);
  // Roughly 1100 pixels pass the filters of SampleDisc, some 550 on each side. The bounds of 300
  // for one side and 600 for both leave room for small differences in drawing but still fail on a
  // disc that is mostly unpainted.
  EXPECT_GT(half.maroonRight, 300);
  EXPECT_EQ(half.whiteRight, 0);
  EXPECT_GT(half.whiteLeft, 300);
  EXPECT_EQ(half.maroonLeft, 0);
  EXPECT_EQ(half.other, 0);

  // Nothing: no maroon inside the disc.
  const DiscSample none = SampleDisc(81, 0);
  EXPECT_EQ(none.maroonLeft + none.maroonRight, 0);
  EXPECT_GT(none.whiteLeft + none.whiteRight, 600);

  // An empty board's summary divides nothing by nothing and paints nothing.
  const DiscSample empty = SampleDisc(0, 0);
  EXPECT_EQ(empty.maroonLeft + empty.maroonRight, 0);

  // All: no white inside the disc.
  const DiscSample all = SampleDisc(361, 361);
  EXPECT_EQ(all.whiteLeft + all.whiteRight, 0);
  EXPECT_GT(all.maroonLeft + all.maroonRight, 600);
}

// ------------------------------------------------------- summary TFPods

TEST(TFPods, ShowsTheDesignedControlsAndTexts) {
  TFPods pods;
  EXPECT_EQ(pods.windowTitle(), QStringLiteral("Podsumowanie gry"));
  EXPECT_TRUE(IsToolWindow(pods));
  EXPECT_EQ(pods.size(), QSize(407, 297));
  EXPECT_EQ(pods.minimumSize(), pods.maximumSize());  // not resizable
  EXPECT_EQ(pods.font().pixelSize(), 11);
  // The window has no button at all, so leaving it rests on Escape and the close box, which later
  // tests cover.
  EXPECT_TRUE(pods.findChildren<QAbstractButton*>().isEmpty());

  struct Text {
    const char* name;
    const char* text;
  };
  // These are the texts before any FillSummary call. The lost-game message and the zeros are
  // starting values and not the result of a game.
  const std::vector<Text> texts = {
      {"laWynik", "Niestety przegrałeś!"},
      {"Label1", "Terytorium czarnego gracza:"},
      {"Label2", "Pionki czarnego gracza:"},
      {"Label3", "Obszar razem:"},
      {"Label4", "Terytorium białego gracza:"},
      {"Label5", "Pionki białego gracza:"},
      {"Label6", "Obszar razem:"},
      {"laA", "0"},
      {"laB", "0"},
      {"laC", "0"},
      {"laD", "0"},
      {"laRCza", "0"},
      {"laRBia", "0"},
  };
  for (const Text& t : texts) {
    // Child has already recorded a missing label. The guard lets the loop go on and check the
    // remaining ones.
    if (QLabel* label = Child<QLabel>(&pods, t.name)) {
      EXPECT_EQ(label->text(), U(t.text)) << t.name;
    }
  }

  const QLabel* wynik = Child<QLabel>(&pods, "laWynik");
  EXPECT_EQ(wynik->font().pixelSize(), 16);
  EXPECT_TRUE(wynik->alignment() & Qt::AlignHCenter);
  for (const char* name : {"laA", "laB", "laC", "laD", "laRCza", "laRBia"}) {
    const QLabel* figure = Child<QLabel>(&pods, name);
    EXPECT_EQ(figure->font().pixelSize(), 13) << name;
    EXPECT_TRUE(figure->font().bold()) << name;
    EXPECT_TRUE(figure->alignment() & Qt::AlignRight) << name;
  }

  struct Bar {
    const char* name;
    QColor fill;
  };
  for (const Bar& b : std::vector<Bar>{{"Shape1", Qt::black},
                                       {"Shape2", Qt::white},
                                       {"Shape3", Qt::black},
                                       {"Shape4", Qt::white}}) {
    // The pointer is const while QWidget::grab() is not, which is why the painting check below
    // casts the const away.
    const SummaryBar* bar = Child<SummaryBar>(&pods, b.name);
    EXPECT_EQ(bar->Fill(), b.fill) << b.name;
    // The middle of the bar is painted in its fill.
    const QImage img = const_cast<SummaryBar*>(bar)->grab().toImage();
    EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() / 2), b.fill) << b.name;
  }
  EXPECT_EQ(Child<SummaryBar>(&pods, "Shape1")->Outline(), QColor(Qt::gray));
}

TEST(TFPods, PlacesTheControlsOfTheDesign) {
  TFPods pods;
  struct Place {
    const char* name;
    QRect rect;
  };
  // The white player's column is the black player's shifted right by 200: bars at 16 and 216,
  // gauges at 128 and 328, with equal sizes and rows.
  const std::vector<Place> places = {
      {"laWynik", {16, 8, 377, 25}},    {"Shape1", {16, 40, 177, 17}},
      {"Shape2", {216, 40, 177, 17}},   {"Shape3", {16, 256, 177, 17}},
      {"Shape4", {216, 256, 177, 17}},  {"gaCza", {128, 176, 57, 57}},
      {"gaBia", {328, 176, 57, 57}},
  };
  for (const Place& p : places) {
    if (QWidget* w = Child<QWidget>(&pods, p.name)) {
      EXPECT_EQ(w->geometry(), p.rect) << p.name;
    }
  }

  // Captions at the column's left edge on their rows, each figure ending at
  // the column's x + 160 on the row of its caption, clear of the caption.
  struct Row {
    const char* caption;
    const char* figure;
    int x, y;
  };
  const std::vector<Row> rows = {
      {"Label1", "laA", 16, 72},   {"Label2", "laB", 16, 96},    {"Label3", "laRCza", 16, 136},
      {"Label4", "laC", 216, 72},  {"Label5", "laD", 216, 96},   {"Label6", "laRBia", 216, 136},
  };
  for (const Row& r : rows) {
    QLabel* caption = Child<QLabel>(&pods, r.caption);
    QLabel* figure = Child<QLabel>(&pods, r.figure);
    // Skips a row with a missing label, which Child has already reported, so that the others are
    // still measured.
    if (caption == nullptr || figure == nullptr) continue;
    EXPECT_EQ(caption->pos(), QPoint(r.x, r.y)) << r.caption;
    // QRect::right() is the last pixel inside the rectangle, one less than x plus width, hence the
    // + 1. The figures must end at 176 in the left column and at 376 in the right one.
    EXPECT_EQ(figure->geometry().right() + 1, r.x + 160) << r.figure;
    // The figures use a 13 pixel font beside captions of 11 pixels, so their tops may differ by up
    // to two pixels and still share a row.
    EXPECT_NEAR(figure->y(), r.y, 2) << r.figure;
    // "361", the widest figure, stays a few pixels clear of the caption.
    const int textWidth = figure->fontMetrics().horizontalAdvance(QStringLiteral("361"));
    // The text widths are measured in the fonts in use instead of the label rectangles, because
    // labels may overlap without their texts touching.
    EXPECT_LE(caption->x() + caption->fontMetrics().horizontalAdvance(caption->text()) + 2,
              r.x + 160 - textWidth)
        << r.caption;
  }
}

TEST(TFPods, FillSummaryWritesEveryFigure) {
  TFPods pods;
  // The calls go through the SummaryDisplay interface, while the results are read from the widgets
  // of the same object.
  SummaryDisplay& display = pods;

  // A 9 x 9 game first, so that the 19 x 19 one after it shows that each
  // gauge takes its maximum before its progress.
  struct Fill {
    GameScore score;
    const char* result;
  };
  // Builds a score whose areas are the sums of territory and stones, so a case cannot contradict
  // itself. The result text is stored as Cp1250 and the UTF-8 original is kept beside it, which
  // makes the later comparison cover the conversion as well.
  const auto make = [](int bt, int bs, int wt, int ws, int max, const char* result) {
    GameScore s;
    s.BlackTerritory = static_cast<std::uint16_t>(bt);
    s.BlackStones = static_cast<std::uint16_t>(bs);
    s.WhiteTerritory = static_cast<std::uint16_t>(wt);
    s.WhiteStones = static_cast<std::uint16_t>(ws);
    s.BlackArea = static_cast<std::uint16_t>(bt + bs);
    s.WhiteArea = static_cast<std::uint16_t>(wt + ws);
    s.MaxValue = max;
    s.ResultText = Cp1250(result);
    return Fill{s, result};
  };
  // The second fill has a black area of 120 + 95 = 215. Were the progress set while the maximum
  // was still 81 from the first fill, it would be cut to 81 and the gauge would show 22% instead
  // of 59%. The third fill goes back down to 169, and the last one shows that zeros replace older
  // figures.
  const std::vector<Fill> fills = {
      make(21, 19, 18, 22, 81, "Remis!"),
      make(120, 95, 70, 76, 361, "Wygrałeś!"),
      make(3, 5, 80, 70, 169, "Niestety przegrałeś!"),
      make(0, 0, 0, 0, 81, "Remis!"),
  };
  for (const Fill& f : fills) {
    const GameScore& s = f.score;
    display.FillSummary(s);
    EXPECT_EQ(pods.laA->text(), QString::number(s.BlackTerritory));
    EXPECT_EQ(pods.laB->text(), QString::number(s.BlackStones));
    EXPECT_EQ(pods.laC->text(), QString::number(s.WhiteTerritory));
    EXPECT_EQ(pods.laD->text(), QString::number(s.WhiteStones));
    EXPECT_EQ(pods.laRCza->text(), QString::number(s.BlackArea));
    EXPECT_EQ(pods.laRBia->text(), QString::number(s.WhiteArea));
    EXPECT_EQ(pods.gaCza->MaxValue(), s.MaxValue);
    EXPECT_EQ(pods.gaCza->Progress(), s.BlackArea);
    EXPECT_EQ(pods.gaBia->MaxValue(), s.MaxValue);
    EXPECT_EQ(pods.gaBia->Progress(), s.WhiteArea);
    // Integer division gives the same dropped fraction as the gauge: 100 * 215 / 361 is 59.6 and
    // becomes 59. The 16-bit areas are widened to int before the multiplication, so it does not
    // overflow.
    EXPECT_EQ(pods.gaCza->PercentShown(), 100 * s.BlackArea / s.MaxValue);
    EXPECT_EQ(pods.gaBia->PercentShown(), 100 * s.WhiteArea / s.MaxValue);
    EXPECT_EQ(pods.laWynik->text(), U(f.result));
  }
}

TEST(TFPods, TheSummaryOpensModalUntilTheCloseBox) {
  TFPods pods;
  // The second pass opens the same object again, which shows that closing leaves it reusable. The
  // closer is built anew each time because a WhenModal acts once and then stops its timer.
  for (int showing = 0; showing < 2; ++showing) {
    bool wasModal = false, centred = false;
    WhenModal closer([&](QWidget* w) {
      // All three facts are recorded while the window is up, since neither its modality nor its
      // place on screen could be checked after closing.
      wasModal = w == &pods;
      centred = CentredOnScreen(*w);
      w->close();
    });
    RunSummary(pods);
    EXPECT_TRUE(closer.Ran());
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(centred);
  }
  EXPECT_FALSE(pods.isVisible());
  // Closing keeps the dialog and its figures for the next showing.
  EXPECT_EQ(pods.laWynik->text(), U("Niestety przegrałeś!"));
}

// The summary and the about box close with Escape and with the close box,
// wherever the focus is in them.
TEST(Dialogs, EscapeAndTheCloseBoxCloseTheSummaryAndTheAboutBox) {
  struct Way {
    const char* name;
    std::function<void(QWidget*)> act;
  };
  // A real key press arrives at the widget with the focus and travels up from there, so Escape is
  // sent to that widget. The window itself is the fallback when nothing has the focus.
  const std::vector<Way> ways = {
      {"Escape", [](QWidget* w) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w,
                                                  Qt::Key_Escape); }},
      {"the close box", [](QWidget* w) { w->close(); }},
  };
  // One summary serves both ways of closing it, while RunAboutBox makes a fresh about box for
  // each.
  TFPods pods;
  struct Dialog {
    const char* name;
    std::function<void()> show;
  };
  const std::vector<Dialog> dialogs = {
      {"the summary", [&] { RunSummary(pods); }},
      {"the about box", [] { RunAboutBox(); }},
  };
  for (const Dialog& dialog : dialogs) {
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(dialog.name) + ", " + way.name);
      bool stayed = false;
      WhenModal driver([&](QWidget* w) {
        way.act(w);
        // Lets a close that was merely queued take effect before visibility is read. The window
        // still exists at this point, because its owner is waiting further up the stack.
        QApplication::processEvents();
        stayed = w->isVisible();
        // Closes a window that ignored the action, so the wait in show() can end. The failure is
        // not lost, because stayed keeps it for the check below.
        if (stayed) w->close();
      });
      dialog.show();
      EXPECT_TRUE(driver.Ran());
      EXPECT_FALSE(stayed);
    }
  }
}

// ------------------------------------------------------ host prompt TFPodaj

TEST(TFPodaj, ShowsTheDesignedControls) {
  TFPodaj prompt;
  EXPECT_EQ(prompt.windowTitle(), U("Podaj docelowy adres IP lub nazwę hosta"));
  EXPECT_TRUE(IsToolWindow(prompt));
  EXPECT_EQ(prompt.size(), QSize(241, 91));
  EXPECT_EQ(prompt.font().pixelSize(), 11);
  EXPECT_EQ(prompt.Edit1->geometry(), QRect(32, 16, 177, 21));
  EXPECT_EQ(prompt.BitBtn1->geometry(), QRect(32, 48, 73, 25));
  EXPECT_EQ(prompt.BitBtn2->geometry(), QRect(136, 48, 73, 25));
  EXPECT_TRUE(prompt.Edit1->text().isEmpty());
  EXPECT_EQ(prompt.BitBtn1->text(), U("Połącz"));
  EXPECT_EQ(prompt.BitBtn2->text(), U("Anuluj"));
  EXPECT_TRUE(prompt.BitBtn1->isDefault());
  EXPECT_EQ(prompt.Edit1->maxLength(), 32767);  // Qt's own: no limit of ours

  // Each glyph with a greyed twin that differs from it.
  for (QPushButton* button : {prompt.BitBtn1, prompt.BitBtn2}) {
    // A missing icon ends the test here. Its two pixmaps would both be empty, and the comparisons
    // after it would say nothing about the greying.
    const QIcon icon = button->icon();
    ASSERT_FALSE(icon.isNull()) << button->objectName().toStdString();
    const QImage normal = icon.pixmap(QSize(18, 18), QIcon::Normal).toImage();
    const QImage grey = icon.pixmap(QSize(18, 18), QIcon::Disabled).toImage();
    EXPECT_EQ(normal.size(), QSize(18, 18));
    EXPECT_NE(normal, grey);
  }

  // Tab order: the edit, "Połącz", "Anuluj".
  EXPECT_EQ(prompt.Edit1->nextInFocusChain(), prompt.BitBtn1);
  EXPECT_EQ(prompt.BitBtn1->nextInFocusChain(), prompt.BitBtn2);
}

TEST(TFPodaj, GlyphsAreGreenTickAndRedCross) {
  // Adds up red, green and blue over the whole glyph, so one inequality can tell which colour
  // dominates without fixing the exact shade.
  const auto dominant = [](const QString& file) {
    const QImage img = LoadButtonGlyph(file).pixmap(QSize(18, 18)).toImage().convertToFormat(
        QImage::Format_ARGB32);
    long r = 0, g = 0, b = 0;
    for (int y = 0; y < img.height(); ++y) {
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        // Smoothed edge pixels are partly transparent and would blur the sums.
        if (c.alpha() < 255) continue;
        r += c.red();
        g += c.green();
        b += c.blue();
      }
    }
    return std::vector<long>{r, g, b};
  };
  const std::vector<long> tick = dominant(QStringLiteral("glyph_tick.png"));
  // Green must outweigh red and blue together by more than four to one. A glyph that failed to
  // load gives three zeros, and 0 > 1 fails as well.
  EXPECT_GT(tick[1], 4 * (tick[0] + tick[2]) + 1);
  const std::vector<long> cross = dominant(QStringLiteral("glyph_cross.png"));
  EXPECT_GT(cross[0], 4 * (cross[1] + cross[2]) + 1);
  const std::vector<long> arrows = dominant(QStringLiteral("glyph_arrows.png"));
  EXPECT_GT(arrows[1], 4 * (arrows[0] + arrows[2]) + 1);
  // An unknown file name gives a null icon that the caller can test for.
  EXPECT_TRUE(LoadButtonGlyph(QStringLiteral("no_such_glyph.png")).isNull());
}

// One user action on the open prompt.
using PromptAction = std::function<void(TFPodaj&)>;

// What one run of the prompt showed at its opening and what it reported at its end, copied out
// because the prompt is gone when RunPrompt returns.
struct PromptRun {
  bool opened = false;
  bool confirmed = false;
  // A marker that no case expects from a confirmation. If it is still there afterwards, the
  // callback delivered no host, which an empty string could not tell apart from a confirmed empty
  // edit.
  std::string host = "untouched";
  bool focusInEditAtOpening = false;
  bool editEmptyAtOpening = false;
  bool centred = false;
};

// Arms the driver, opens the prompt through TFPodaj::Open and waits for the callback. The driver
// notes the opening state before it runs act, since act changes both the text and the focus.
PromptRun RunPrompt(const PromptAction& act) {
  PromptRun run;
  WhenModal driver([&](QWidget* w) {
    auto* prompt = qobject_cast<TFPodaj*>(w);
    // Some other modal window is closed unexamined, and opened stays false for the caller to
    // notice.
    if (prompt == nullptr) {
      w->close();
      return;
    }
    run.opened = true;
    // Asks the prompt for its own focus widget instead of asking the application, so the answer
    // does not depend on whether the window system made the window active.
    run.focusInEditAtOpening = prompt->focusWidget() == prompt->Edit1;
    run.editEmptyAtOpening = prompt->Edit1->text().isEmpty();
    run.centred = CentredOnScreen(*prompt);
    act(*prompt);
    // Whatever the action did, the prompt must not stay open.
    if (prompt->isVisible()) prompt->done(QDialog::Rejected);
  });
  // The callback writes to closed and run by reference. Both are declared before the prompt and so
  // outlive it.
  bool closed = false;
  const std::unique_ptr<TFPodaj> prompt = TFPodaj::Open(nullptr, [&](std::optional<std::string> host) {
    // The optional separates two outcomes: no value means the prompt was cancelled, and an empty
    // string means it was confirmed with nothing typed.
    run.confirmed = host.has_value();
    if (host) run.host = *host;
    closed = true;
  });
  EXPECT_TRUE(test::WaitUntil([&] { return closed; }));
  return run;
}

TEST(TFPodaj, OnlyPolaczConfirms) {
  struct Case {
    const char* name;
    PromptAction act;
    bool confirmed;
    std::string host;  // after a confirmation
  };
  // Confirming with an empty edit counts as a confirmation too and reports an empty host. In the
  // cancelling cases the host member is not used.
  const std::vector<Case> cases = {
      {"Enter in the edit",
       [](TFPodaj& p) {
         QTest::keyClicks(p.Edit1, QStringLiteral("192.168.0.7"));
         QTest::keyClick(p.Edit1, Qt::Key_Return);
       },
       true, "192.168.0.7"},
      {"Enter in an empty edit", [](TFPodaj& p) { QTest::keyClick(p.Edit1, Qt::Key_Return); },
       true, ""},
      {"keypad Enter", 
       [](TFPodaj& p) {
         QTest::keyClicks(p.Edit1, QStringLiteral("go.example"));
         // Qt gives the keypad's Enter a key code of its own, so it needs a case apart from
         // Return.
         QTest::keyClick(p.Edit1, Qt::Key_Enter, Qt::KeypadModifier);
       },
       true, "go.example"},
      {"click on Połącz, Polish name",
       [](TFPodaj& p) {
         // The edit holds Unicode, but the host is reported as Cp1250 with one byte per letter, so
         // this case would show a wrong conversion.
         p.Edit1->setText(U("żółw.pl"));
         QTest::mouseClick(p.BitBtn1, Qt::LeftButton);
       },
       true, Cp1250("żółw.pl")},
      {"click on Anuluj",
       [](TFPodaj& p) {
         QTest::keyClicks(p.Edit1, QStringLiteral("host"));
         QTest::mouseClick(p.BitBtn2, Qt::LeftButton);
       },
       false, ""},
      {"Enter on Anuluj",
       [](TFPodaj& p) {
         QTest::keyClicks(p.Edit1, QStringLiteral("host"));
         // With the focus moved here, Return must act on Anuluj although Połącz is the default
         // button.
         p.BitBtn2->setFocus();
         QTest::keyClick(p.BitBtn2, Qt::Key_Return);
       },
       false, ""},
      {"close box",
       [](TFPodaj& p) {
         QTest::keyClicks(p.Edit1, QStringLiteral("host"));
         p.close();
       },
       false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PromptRun run = RunPrompt(c.act);
    EXPECT_TRUE(run.opened);
    EXPECT_TRUE(run.focusInEditAtOpening);
    EXPECT_TRUE(run.editEmptyAtOpening);
    EXPECT_TRUE(run.centred);
    EXPECT_EQ(run.confirmed, c.confirmed);
    // After a cancel the marker must still be there, which shows that the typed "host" did not
    // leak out.
    EXPECT_EQ(run.host, c.confirmed ? c.host : std::string("untouched"));
  }
}

// Uses exec() directly, where RunPrompt goes through Open, and so checks the dialog's result code
// and not the callback.
TEST(TFPodaj, AnulujAndTheCloseBoxGiveResultsOtherThanOk) {
  for (const bool byCloseBox : {false, true}) {
    TFPodaj prompt;
    int result = -1;
    WhenModal driver([&](QWidget*) {
      if (byCloseBox) {
        prompt.close();
      } else {
        prompt.BitBtn2->click();
      }
    });
    // Blocks until the driver, armed above, ends the prompt from inside this loop.
    result = prompt.exec();
    EXPECT_NE(result, QDialog::Accepted) << byCloseBox;
  }
}

TEST(TFPodaj, EscapeDoesNothing) {
  bool visibleAfterEscape = false;
  QString textAfterEscape;
  const PromptRun run = RunPrompt([&](TFPodaj& p) {
    QTest::keyClicks(p.Edit1, QStringLiteral("10.0.0.1"));
    // Escape is sent both to the edit and to the dialog itself, so that neither route may close
    // the prompt or clear the text.
    QTest::keyClick(p.Edit1, Qt::Key_Escape);
    QTest::keyClick(&p, Qt::Key_Escape);
    QApplication::processEvents();
    visibleAfterEscape = p.isVisible();
    textAfterEscape = p.Edit1->text();
    // Ends the prompt the regular way, which also proves that Escape did not leave it in a state
    // where it no longer confirms.
    QTest::keyClick(p.Edit1, Qt::Key_Return);
  });
  EXPECT_TRUE(visibleAfterEscape);
  EXPECT_EQ(textAfterEscape, QStringLiteral("10.0.0.1"));
  // Still confirmable afterwards, with the text typed before Escape.
  EXPECT_TRUE(run.confirmed);
  EXPECT_EQ(run.host, "10.0.0.1");
}

TEST(TFPodaj, TabMovesThroughEditPolaczAnuluj) {
  std::vector<QString> focus;
  RunPrompt([&](TFPodaj& p) {
    for (int k = 0; k < 3; ++k) {
      // The focus is read before each Tab, so the first entry is where the prompt opens and the
      // third Tab leads on from Anuluj unrecorded.
      QWidget* f = p.focusWidget();
      focus.push_back(f ? f->objectName() : QString());
      QTest::keyClick(f ? f : &p, Qt::Key_Tab);
    }
    // Closes the prompt with a mouse click, which works wherever the last Tab has put the focus.
    QTest::mouseClick(p.BitBtn2, Qt::LeftButton);
  });
  EXPECT_EQ(focus, (std::vector<QString>{QStringLiteral("Edit1"), QStringLiteral("BitBtn1"),
                                         QStringLiteral("BitBtn2")}));
}

TEST(TFPodaj, EveryOpeningStartsEmpty) {
  // Confirmed and not cancelled, since an accepted host is the likeliest text to be carried over
  // into the next opening.
  PromptRun first = RunPrompt([](TFPodaj& p) {
    QTest::keyClicks(p.Edit1, QStringLiteral("remembered?"));
    QTest::keyClick(p.Edit1, Qt::Key_Return);
  });
  EXPECT_TRUE(first.confirmed);
  PromptRun second = RunPrompt([](TFPodaj& p) { p.BitBtn2->click(); });
  EXPECT_TRUE(second.opened);
  EXPECT_TRUE(second.editEmptyAtOpening);
}

// ------------------------------------------------------- about box TFInfo

QStringList Lines(const QTextDocument* doc) {
  QStringList lines;
  // Each text block gives one string, so blank lines count while lines wrapped on screen do not.
  // An empty document still has one block and yields one empty string.
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) lines << b.text();
  return lines;
}

TEST(TFInfo, ShowsTheDesignedControls) {
  TFInfo info;
  EXPECT_EQ(info.windowTitle(), QStringLiteral("Informacje"));
  EXPECT_TRUE(IsToolWindow(info));
  EXPECT_EQ(info.size(), QSize(328, 199));
  EXPECT_EQ(info.font().pixelSize(), 11);

  struct Place {
    QWidget* w;
    QRect rect;
  };
  // Geometry is relative to the parent, so Memo1 at 0, 0 fills Panel1 completely. The status bar
  // ends at 180 + 19 = 199, the height of the window.
  for (const Place& p : std::vector<Place>{{info.Image1, {14, 12, 155, 65}},
                                           {info.Panel1, {178, 16, 129, 65}},
                                           {info.Memo1, {0, 0, 129, 65}},
                                           {info.Memo2, {16, 92, 297, 73}},
                                           {info.StatusBar1, {0, 180, 328, 19}}}) {
    EXPECT_EQ(p.w->geometry(), p.rect) << p.w->objectName().toStdString();
  }
  EXPECT_EQ(info.Memo1->parentWidget(), info.Panel1);
  EXPECT_EQ(info.Panel1->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(info.Memo1->frameShape(), QFrame::NoFrame);

  // The logo: 155 x 65 on white, under the hand pointer.
  ASSERT_FALSE(info.Image1->pixmap().isNull());
  const QImage logo = info.Image1->pixmap().toImage();
  EXPECT_EQ(logo.size(), QSize(155, 65));
  EXPECT_EQ(logo.pixelColor(0, 0), QColor(Qt::white));
  EXPECT_EQ(info.Image1->cursor().shape(), Qt::PointingHandCursor);

  // Memo1: product, blank line, notice, address; centred, read-only.
  EXPECT_EQ(Lines(info.Memo1->document()),
            (QStringList{QStringLiteral("Tavik v1.2"), QString(), U(kMakerNotice),
                         QString::fromLatin1(kMakerAddress)}));
  // Alignment belongs to each text block and not to the document as a whole, so one uncentred line
  // would slip past a check of the first.
  for (QTextBlock b = info.Memo1->document()->begin(); b.isValid(); b = b.next()) {
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  }
  EXPECT_TRUE(info.Memo1->isReadOnly());
  // The memo's background must match the panel around it, so that the text seems to stand on the
  // panel itself.
  EXPECT_EQ(info.Memo1->palette().color(QPalette::Base),
            info.Panel1->palette().color(QPalette::Window));

  // Memo2: the credit names Qt and its address, and the counting rules.
  EXPECT_TRUE(info.Memo2->isReadOnly());
  EXPECT_EQ(info.Memo2->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(info.Memo2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  const QString credit = info.Memo2->toPlainText();
  // Counts paragraphs, so the wrapping set above does not change the number.
  EXPECT_EQ(Lines(info.Memo2->document()).size(), 5);
  EXPECT_TRUE(credit.contains(QStringLiteral("biblioteki Qt")));
  EXPECT_TRUE(credit.contains(QStringLiteral("https://www.qt.io")));
  EXPECT_TRUE(credit.contains(U("chińska zasada liczenia punktów")));
  EXPECT_TRUE(credit.endsWith(QStringLiteral("oraz zasada super ko.")));
  EXPECT_FALSE(credit.contains(QStringLiteral("Fundamentals")));

  // The status bar repeats the notice.
  const QLabel* panel = info.StatusBar1->findChild<QLabel*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->text(), U(kMakerNotice));
}

TEST(TFInfo, EveryOpeningNamesTheProgramFirst) {
  // Two openings, so that a text built up or used up by the first would show in the second.
  for (int opening = 0; opening < 2; ++opening) {
    QStringList memo;
    bool isInfo = false, centred = false;
    WhenModal driver([&](QWidget* w) {
      if (auto* info = qobject_cast<TFInfo*>(w)) {
        isInfo = true;
        centred = CentredOnScreen(*info);
        // Copied while the box is open, because RunAboutBox frees the box before it returns.
        memo = Lines(info->Memo1->document());
      }
      w->close();
    });
    RunAboutBox();
    EXPECT_TRUE(driver.Ran());
    EXPECT_TRUE(isInfo);
    EXPECT_TRUE(centred);
    ASSERT_FALSE(memo.isEmpty());
    EXPECT_EQ(memo.front(), QStringLiteral("Tavik v1.2")) << opening;
    // Its owner frees the box once closed: no about box is left behind.
    const QWidgetList windows = QApplication::topLevelWidgets();
    // A box that was merely hidden would still be listed among the top-level widgets and fail
    // here.
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(),
                             [](QWidget* w) { return qobject_cast<TFInfo*>(w) != nullptr; }));
  }
}

TEST(TFInfo, ALeftClickOnTheLogoOpensTheMakersPageAndKeepsTheBox) {
  std::vector<QUrl> opened;
  // The handler passed in receives the address on a click, so the test can count and compare the
  // openings.
  TFInfo info(nullptr, [&](const QUrl& url) { opened.push_back(url); });
  // Shown without exec(), so the test itself goes on and sends the clicks.
  info.show();

  struct Click {
    Qt::MouseButton button;
    QWidget* target;
    size_t openedAfter;
  };
  // The last member is the running total after the click and not the number of openings it caused:
  // 1, 1, 1, then 2.
  const std::vector<Click> clicks = {
      {Qt::LeftButton, info.Image1, 1},
      {Qt::RightButton, info.Image1, 1},  // only the left button clicks
      {Qt::LeftButton, info.Memo2, 1},    // elsewhere: nothing
      {Qt::LeftButton, info.Image1, 2},
  };
  for (const Click& c : clicks) {
    QTest::mouseClick(c.target, c.button, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(opened.size(), c.openedAfter);
    EXPECT_TRUE(info.isVisible());
  }
  for (const QUrl& url : opened) EXPECT_EQ(url, QUrl(QString::fromLatin1(kMakerAddress)));
}

// ------------------------------------------------- transfer dialog TFCzek

struct CzekFixture {
  // Gives the dialog a shown main window to lock and to centre on.
  CzekFixture() : czek(&owner) {
    owner.setGeometry(100, 100, 600, 400);
    owner.show();
  }
  // Must stay ahead of czek: members are built in this order and destroyed in reverse, so the
  // dialog gets a finished owner and is gone before that owner is.
  QWidget owner;
  TFCzek czek;
};

TEST(TFCzek, ShowsTheDesignedControls) {
  CzekFixture f;
  TFCzek& czek = f.czek;
  EXPECT_EQ(czek.windowTitle(), U("Przesyłanie stanu gry"));
  EXPECT_TRUE(IsToolWindow(czek));
  EXPECT_EQ(czek.size(), QSize(287, 103));
  EXPECT_EQ(czek.font().pixelSize(), 11);
  EXPECT_FALSE(czek.isVisible());  // created hidden
  EXPECT_EQ(czek.Label1->pos(), QPoint(8, 8));
  EXPECT_EQ(czek.Animate1->geometry(), QRect(8, 32, 272, 60));
  EXPECT_FALSE(czek.Animate1->IsActive());
}

TEST(TFCzek, ShownItLocksTheMainWindowAndAnimates) {
  CzekFixture f;
  f.czek.ShowInProgress();
  EXPECT_TRUE(f.czek.isVisible());
  // The lock comes from disabling the owner and not from modality. The dialog must stay enabled
  // all the same, or its close box and keys could not be used.
  EXPECT_FALSE(f.czek.isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(f.owner.isEnabled());
  EXPECT_TRUE(f.czek.isEnabled());
  EXPECT_TRUE(f.czek.Animate1->IsActive());
  EXPECT_EQ(f.czek.Label1->text(), U("Trwa przesyłanie stanu gry..."));
  EXPECT_TRUE(CentredOn(f.czek, f.owner.frameGeometry()));

  f.czek.ShowFinished();
  EXPECT_EQ(f.czek.Label1->text(), U("Przesyłanie zakończone"));
  EXPECT_FALSE(f.czek.Animate1->IsActive());
  EXPECT_TRUE(f.czek.isVisible());
  // Finishing the transfer stops the animation but does not free the main window. That happens
  // when the dialog is hidden.
  EXPECT_FALSE(f.owner.isEnabled());

  f.czek.hide();
  EXPECT_TRUE(f.owner.isEnabled());
  EXPECT_FALSE(f.czek.Animate1->IsActive());

  // A second transfer shows the in-progress text again.
  f.czek.ShowInProgress();
  EXPECT_EQ(f.czek.Label1->text(), U("Trwa przesyłanie stanu gry..."));
  EXPECT_TRUE(f.czek.Animate1->IsActive());
  EXPECT_FALSE(f.owner.isEnabled());
  f.czek.hide();
  EXPECT_TRUE(f.owner.isEnabled());
}

TEST(TFCzek, TheCloseBoxAsksTheHook) {
  struct Case {
    const char* name;
    bool hookSet;
    bool allows;
  };
  // With a hook set, its answer decides. Without one the dialog closes freely.
  for (const Case& c : std::vector<Case>{{"transfer running", true, false},
                                         {"transfer finished", true, true},
                                         {"no hook", false, true}}) {
    SCOPED_TRACE(c.name);
    CzekFixture f;
    int asked = 0;
    if (c.hookSet) {
      f.czek.closeRequested = [&] {
        ++asked;
        return c.allows;
      };
    }
    f.czek.ShowInProgress();
    // QWidget::close() returns whether the close was accepted, so the hook's refusal can be read
    // from it directly.
    EXPECT_EQ(f.czek.close(), c.allows);
    EXPECT_EQ(asked, c.hookSet ? 1 : 0);
    // A refused close must change nothing: the dialog stays up, the owner stays locked and the
    // animation runs on. An accepted one reverses all three.
    EXPECT_EQ(f.czek.isVisible(), !c.allows);
    EXPECT_EQ(f.owner.isEnabled(), c.allows);
    EXPECT_EQ(f.czek.Animate1->IsActive(), !c.allows);
  }
}

TEST(TFCzek, EscapeDoesNotHideIt) {
  CzekFixture f;
  // Stands for a running transfer, whose hook refuses to let the dialog go.
  f.czek.closeRequested = [] { return false; };
  f.czek.ShowInProgress();
  QTest::keyClick(&f.czek, Qt::Key_Escape);
  EXPECT_TRUE(f.czek.isVisible());
  EXPECT_FALSE(f.owner.isEnabled());
}

TEST(TFCzek, TheFinishedDialogClosesByItself) {
  CzekFixture f;
  int asked = 0;
  f.czek.closeRequested = [&] {
    ++asked;
    return true;  // the transfer has ended
  };
  f.czek.ShowInProgress();
  EXPECT_FALSE(f.czek.ClosingSoon());
  f.czek.ShowFinished();
  // ShowFinished arms the delayed closing, and ClosingSoon() reports it until the dialog has gone.
  EXPECT_TRUE(f.czek.ClosingSoon());
  // The delayed closing needs a running event loop, which the wait provides. If it does not come,
  // the test stops here, because the checks below describe a closed dialog.
  ASSERT_TRUE(test::WaitUntil([&] { return !f.czek.isVisible(); }));
  EXPECT_EQ(asked, 1);  // it closes the way its close box does
  EXPECT_TRUE(f.owner.isEnabled());
  EXPECT_FALSE(f.czek.ClosingSoon());
}

TEST(TFCzek, ANewTransferKeepsItOpen) {
  CzekFixture f;
  // The hook would agree to a close, so what keeps the dialog open is that the new transfer calls
  // off the pending one.
  f.czek.closeRequested = [] { return true; };
  f.czek.ShowInProgress();
  f.czek.ShowFinished();
  f.czek.ShowInProgress();
  EXPECT_FALSE(f.czek.ClosingSoon());
  EXPECT_EQ(f.czek.Label1->text(), U("Trwa przesyłanie stanu gry..."));
  EXPECT_TRUE(f.czek.isVisible());
}

TEST(TFCzek, EnterAndEscapeCloseItOnlyOnceFinished) {
  struct Case {
    const char* name;
    Qt::Key key;
    bool finished;
    bool closes;
  };
  for (const Case& c : std::vector<Case>{{"Escape while running", Qt::Key_Escape, false, false},
                                         {"Enter while running", Qt::Key_Return, false, false},
                                         {"Escape once finished", Qt::Key_Escape, true, true},
                                         {"Enter once finished", Qt::Key_Return, true, true},
                                         {"keypad Enter once finished", Qt::Key_Enter, true, true}}) {
    SCOPED_TRACE(c.name);
    CzekFixture f;
    bool running = true;
    f.czek.closeRequested = [&] { return !running; };
    f.czek.ShowInProgress();
    if (c.finished) {
      // Set before ShowFinished, so the hook already agrees when the key press asks it.
      running = false;
      f.czek.ShowFinished();
    }
    QTest::keyClick(&f.czek, c.key);
    // Read right after the key without waiting, so a finished dialog closing by itself later is
    // not mistaken for the effect of the key.
    EXPECT_EQ(f.czek.isVisible(), !c.closes);
    EXPECT_EQ(f.owner.isEnabled(), c.closes);
  }
}

TEST(FileCopyAnimation, LoopsThroughFramesZeroToTwenty) {
  FileCopyAnimation anim;
  // The size of Animate1 in the transfer dialog.
  anim.resize(272, 60);
  anim.Start();
  EXPECT_EQ(anim.Frame(), 0);
  std::vector<QImage> pictures;
  pictures.push_back(anim.grab().toImage());
  for (int k = 1; k <= FileCopyAnimation::kLastFrame; ++k) {
    // Steps by hand with no event loop in between, so the frame numbers do not depend on timing.
    anim.Advance();
    EXPECT_EQ(anim.Frame(), k);
    if (k == 10) pictures.push_back(anim.grab().toImage());
  }
  // One step beyond the last frame, 20, wraps round to 0.
  anim.Advance();
  EXPECT_EQ(anim.Frame(), 0);
  pictures.push_back(anim.grab().toImage());
  // The sheet moves between frames and comes back to where it started.
  EXPECT_NE(pictures[0], pictures[1]);
  // The three pictures show frame 0, frame 10 and frame 0 again after the wrap.
  EXPECT_EQ(pictures[0], pictures[2]);
  // Starting again plays from the first frame; stopping keeps the frame.
  anim.Advance();
  anim.Advance();
  anim.Stop();
  // Two steps after the wrap to 0, so stopping must have kept 2. Start then goes back to 0 instead
  // of resuming.
  EXPECT_EQ(anim.Frame(), 2);
  EXPECT_FALSE(anim.IsActive());
  anim.Start();
  EXPECT_EQ(anim.Frame(), 0);
  EXPECT_TRUE(anim.IsActive());
}

// ------------------------------------------------------------ message boxes

struct BoxSeen {
  // Filled in while the box is open, because the checks run after it has been dismissed.
  bool seen = false;
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  QWidget* parent = nullptr;
  bool openBoxWasIt = false;
};

TEST(QtNotices, EachKindOpensItsOwnBox) {
  struct Case {
    const char* name;
    std::function<void(QtNotices&)> call;
    const char* caption;
    QMessageBox::Icon icon;
    const char* text;
  };
  // The texts go in as Cp1250 and are expected back as Unicode. Errors and information are given a
  // text alone, so their captions come from QtNotices itself.
  const std::vector<Case> cases = {
      {"notice", [](QtNotices& n) { test::ShowNoticeAndWait(n, Cp1250("Ko!"), Cp1250("Ruch niedozwolony: ko!")); },
       "Ko!", QMessageBox::Warning, "Ruch niedozwolony: ko!"},
      {"notice with Polish letters",
       [](QtNotices& n) { test::ShowNoticeAndWait(n, Cp1250("Przeciwnik pasuje"), Cp1250("Zażółć gęślą jaźń")); },
       "Przeciwnik pasuje", QMessageBox::Warning, "Zażółć gęślą jaźń"},
      {"error", [](QtNotices& n) { test::ShowErrorAndWait(n, Cp1250("Błąd wewnętrzny HistLenEkualZiro")); },
       "Error", QMessageBox::Critical, "Błąd wewnętrzny HistLenEkualZiro"},
      {"information",
       [](QtNotices& n) { test::ShowInformationAndWait(n, Cp1250("Nie jesteś połączony z przeciwnikiem.")); },
       "Information", QMessageBox::Information, "Nie jesteś połączony z przeciwnikiem."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget owner;
    QtNotices notices(&owner);
    BoxSeen seen;
    WhenModal closer([&](QWidget* w) {
      // A modal window of another kind leaves seen false and is closed below, so the waiting call
      // can still return.
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box != nullptr) {
        seen.seen = true;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
        seen.parent = box->parentWidget();
        // OpenBox() is compared while the box is up, and after the call it must be null again.
        seen.openBoxWasIt = notices.OpenBox() == box;
        if (!box->buttons().isEmpty()) {
          // Dismisses the box by its own button, as a user would. The window is closed directly
          // when there is no button to press.
          box->buttons().front()->click();
          return;
        }
      }
      w->close();
    });
    c.call(notices);
    EXPECT_TRUE(seen.seen);
    EXPECT_EQ(seen.caption, U(c.caption));
    EXPECT_EQ(seen.text, U(c.text));
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(seen.parent, &owner);
    EXPECT_TRUE(seen.openBoxWasIt);
    EXPECT_EQ(notices.OpenBox(), nullptr);
  }
}

TEST(QtNotices, TheOwnerCanBeSetLater) {
  QtNotices notices;
  EXPECT_EQ(notices.Owner(), nullptr);
  // Held by a pointer so that it can be destroyed in the middle of the test.
  auto owner = std::make_unique<QWidget>();
  notices.SetOwner(owner.get());
  QWidget* parent = nullptr;
  // Takes the parent while the box is open, since the box shows which owner was used for it.
  WhenModal closer([&](QWidget* w) {
    parent = w->parentWidget();
    w->close();
  });
  test::ShowInformationAndWait(notices, "x");
  EXPECT_EQ(parent, owner.get());
  // A destroyed owner is forgotten rather than left dangling.
  owner.reset();
  EXPECT_EQ(notices.Owner(), nullptr);
}

}  // namespace
}  // namespace tavik
