#include "ui/tfpods.h"

#include <QFontMetrics>
#include <QPainter>
#include <QShowEvent>

#include "qt_text/qt_text.h"
#include "ui/dialog_parts.h"
#include "ui/fonts.h"

namespace tavik {

namespace {

constexpr int kClientWidth = 407;
constexpr int kClientHeight = 297;

// The two columns, black on the left and white on the right.
constexpr int kBlackX = 16;
constexpr int kWhiteX = 216;
constexpr int kColumnWidth = 177;
constexpr int kBarHeight = 17;
constexpr int kTopBarY = 40;
constexpr int kBottomBarY = 256;
// Rows of caption labels; the figures end at the column's x + 160.
constexpr int kRowY[3] = {72, 96, 136};
constexpr int kFigureRight = 160;
constexpr int kFigureWidth = 48;
constexpr int kGaugeX = 112;  // within the column
constexpr int kGaugeY = 176;
constexpr int kGaugeSize = 57;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// The gap kept between a caption and the widest figure on its row.
constexpr int kCaptionGap = 4;

// A caption at (x, y), as wide as its text. The stand-in fonts run a little
// wider than the designed one: a caption that would reach into the room of a
// three-digit figure is set a few percent tighter.
QLabel* MakeCaption(QWidget* parent, const char* name, const QString& text, int x, int y) {
  QLabel* label = MakeLabel(parent, name, text);
  const int figure = QFontMetrics(UiFont(13, true)).horizontalAdvance(QStringLiteral("361"));
  const int room = kFigureRight - figure - kCaptionGap;
  QFont font = label->font();
  for (int spacing = 99; spacing >= 85 && QFontMetrics(font).horizontalAdvance(text) > room;
       --spacing) {
    font.setLetterSpacing(QFont::PercentageSpacing, spacing);
  }
  label->setFont(font);
  label->adjustSize();
  label->move(x, y);
  return label;
}

// A bold figure on the row at y, right-aligned so that it ends at right.
QLabel* MakeFigure(QWidget* parent, const char* name, int right, int y) {
  QLabel* label = MakeLabel(parent, name, QStringLiteral("0"));
  label->setFont(UiFont(13, true));
  label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  // The taller figure sits two pixels higher, on the caption's baseline.
  label->setGeometry(right - kFigureWidth, y - 2, kFigureWidth, 17);
  return label;
}

PieGauge* MakeGauge(QWidget* parent, const char* name, int x) {
  auto* gauge = new PieGauge(parent);
  gauge->setObjectName(QString::fromLatin1(name));
  gauge->setGeometry(x + kGaugeX, kGaugeY, kGaugeSize, kGaugeSize);
  return gauge;
}

SummaryBar* MakeBar(QWidget* parent, const char* name, bool black, int x, int y) {
  auto* bar = black ? new SummaryBar(Qt::black, Qt::gray, parent)
                    : new SummaryBar(Qt::white, Qt::black, parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setGeometry(x, y, kColumnWidth, kBarHeight);
  return bar;
}

}  // namespace

SummaryBar::SummaryBar(const QColor& fill, const QColor& outline, QWidget* parent)
    : QWidget(parent), fill_(fill), outline_(outline) {}

void SummaryBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(outline_);
  painter.setBrush(fill_);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

TFPods::TFPods(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FPods"));
  setWindowTitle(QStringLiteral("Podsumowanie gry"));
  setFont(UiFont(11));
  setFixedSize(kClientWidth, kClientHeight);

  laWynik = MakeLabel(this, "laWynik", QStringLiteral("Niestety przegrałeś!"));
  laWynik->setFont(UiFont(16));
  laWynik->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  laWynik->setGeometry(kBlackX, 8, kWhiteX + kColumnWidth - kBlackX, 25);

  Shape1 = MakeBar(this, "Shape1", true, kBlackX, kTopBarY);
  Shape2 = MakeBar(this, "Shape2", false, kWhiteX, kTopBarY);
  Shape3 = MakeBar(this, "Shape3", true, kBlackX, kBottomBarY);
  Shape4 = MakeBar(this, "Shape4", false, kWhiteX, kBottomBarY);

  Label1 = MakeCaption(this, "Label1", QStringLiteral("Terytorium czarnego gracza:"), kBlackX,
                       kRowY[0]);
  Label2 = MakeCaption(this, "Label2", QStringLiteral("Pionki czarnego gracza:"), kBlackX,
                       kRowY[1]);
  Label3 = MakeCaption(this, "Label3", QStringLiteral("Obszar razem:"), kBlackX, kRowY[2]);
  Label4 = MakeCaption(this, "Label4", QStringLiteral("Terytorium białego gracza:"), kWhiteX,
                       kRowY[0]);
  Label5 = MakeCaption(this, "Label5", QStringLiteral("Pionki białego gracza:"), kWhiteX,
                       kRowY[1]);
  Label6 = MakeCaption(this, "Label6", QStringLiteral("Obszar razem:"), kWhiteX, kRowY[2]);

  laA = MakeFigure(this, "laA", kBlackX + kFigureRight, kRowY[0]);
  laB = MakeFigure(this, "laB", kBlackX + kFigureRight, kRowY[1]);
  laRCza = MakeFigure(this, "laRCza", kBlackX + kFigureRight, kRowY[2]);
  laC = MakeFigure(this, "laC", kWhiteX + kFigureRight, kRowY[0]);
  laD = MakeFigure(this, "laD", kWhiteX + kFigureRight, kRowY[1]);
  laRBia = MakeFigure(this, "laRBia", kWhiteX + kFigureRight, kRowY[2]);

  gaCza = MakeGauge(this, "gaCza", kBlackX);
  gaBia = MakeGauge(this, "gaBia", kWhiteX);
}

void TFPods::FillSummary(const GameScore& score) {
  laA->setText(QString::number(score.BlackTerritory));
  laB->setText(QString::number(score.BlackStones));
  laC->setText(QString::number(score.WhiteTerritory));
  laD->setText(QString::number(score.WhiteStones));
  gaCza->SetMaxValue(score.MaxValue);
  gaCza->SetProgress(score.BlackArea);
  laRCza->setText(QString::number(score.BlackArea));
  gaBia->SetMaxValue(score.MaxValue);
  gaBia->SetProgress(score.WhiteArea);
  laRBia->setText(QString::number(score.WhiteArea));
  laWynik->setText(QStringFromCp1250(score.ResultText));
}

void TFPods::OpenSummary() {
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  open();
}

void TFPods::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Here the window exists and its frame is known, so the frame is centred.
  if (!event->spontaneous()) CentreOnScreen(this);
}

}  // namespace tavik
