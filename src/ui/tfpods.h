#pragma once
// TFPods, the game summary: the result line, each colour's territory, stones
// and area, and a pie of each area's share of the board. Created once at
// start and kept; each scoring overwrites every figure. It has no buttons;
// the window's close box closes it.

#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QWidget>

#include "match/ports.h"
#include "ui/pie_gauge.h"

namespace tavik {

// A filled rectangle with a one-pixel outline (the bars framing a column).
class SummaryBar : public QWidget {
  Q_OBJECT

 public:
  SummaryBar(const QColor& fill, const QColor& outline, QWidget* parent);
  QColor Fill() const { return fill_; }
  QColor Outline() const { return outline_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
  QColor outline_;
};

class TFPods : public QDialog, public SummaryDisplay {
  Q_OBJECT

 public:
  explicit TFPods(QWidget* parent = nullptr);

  void FillSummary(const GameScore& score) override;
  // Centred on the screen, modal to its owner, and returns at once; when it
  // is open already it is raised instead.
  void OpenSummary() override;

  QLabel* laWynik;
  SummaryBar* Shape1;  // black column, top
  SummaryBar* Shape2;  // white column, top
  SummaryBar* Shape3;  // black column, bottom
  SummaryBar* Shape4;  // white column, bottom
  QLabel* Label1;    // "Terytorium czarnego gracza:"
  QLabel* Label2;    // "Pionki czarnego gracza:"
  QLabel* Label3;    // "Obszar razem:" (black)
  QLabel* Label4;    // "Terytorium białego gracza:"
  QLabel* Label5;    // "Pionki białego gracza:"
  QLabel* Label6;    // "Obszar razem:" (white)
  QLabel* laA;       // black territory
  QLabel* laB;       // black stones
  QLabel* laC;       // white territory
  QLabel* laD;       // white stones
  QLabel* laRCza;    // black area
  QLabel* laRBia;    // white area
  PieGauge* gaCza;
  PieGauge* gaBia;

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace tavik
