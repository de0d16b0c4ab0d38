/*
 * Places dialogs by their outer frame and builds buttons at fixed positions, with MakeButton
 * taking its icon from LoadButtonGlyph, which cuts it from an image resource.
 */
#include "ui/dialog_parts.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include "ui/board_renderer.h"

namespace tavik {

void CentreOnScreen(QWidget* window) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  // For a window, move() sets the frame's corner, not the client area's, so no title bar
  // correction is needed.
  window->move(frame.topLeft());
}

QIcon LoadButtonGlyph(const QString& fileName) {
  const QImage strip = LoadResourceImage(fileName);
  QIcon icon;
  if (strip.isNull()) return icon;
  // A strip 36 pixels wide gives w = 18: columns 0-17 normal, 18-35 disabled.
  const int w = strip.width() / 2;
  icon.addPixmap(QPixmap::fromImage(strip.copy(0, 0, w, strip.height())), QIcon::Normal);
  icon.addPixmap(QPixmap::fromImage(strip.copy(w, 0, w, strip.height())), QIcon::Disabled);
  return icon;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QString& glyph,
                        const QRect& geometry) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  // A missing image gives an empty icon, leaving just the caption.
  button->setIcon(LoadButtonGlyph(glyph));
  button->setIconSize(QSize(18, 18));
  button->setGeometry(geometry);
  button->setAutoDefault(true);
  return button;
}

}  // namespace tavik
