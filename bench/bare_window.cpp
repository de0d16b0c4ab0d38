// The yardstick of waiting_bench: a Qt program that shows an empty main
// window and does nothing else.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("bare window"));
  window.resize(640, 480);
  window.show();
  return app.exec();
}
