// For now a plain window showing the empty 19 x 19 board picture.

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include "ui/board_renderer.h"

namespace {

class BoardView : public QWidget {
 public:
  explicit BoardView(const tavik::BoardRenderer& renderer) : renderer_(renderer) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const QImage& picture = renderer_.Picture();
    if (picture.isNull()) return;
    // Centred at natural size; offsets truncate toward zero as the mouse
    // mapping expects.
    QPainter painter(this);
    painter.drawImage(QPoint((width() - picture.width()) / 2, (height() - picture.height()) / 2),
                      picture);
  }

 private:
  const tavik::BoardRenderer& renderer_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tavik"));

  tavik::BoardRenderer renderer;
  BoardView view(renderer);
  renderer.SetChangedHandler([&view] { view.update(); });
  renderer.SetRepaintNowHandler([&view] { view.repaint(); });
  renderer.DrawBoard(19);

  view.setWindowTitle(QStringLiteral("Tavik"));
  view.resize(440, 440);
  view.show();
  return app.exec();
}
