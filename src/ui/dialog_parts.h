#pragma once
// What the dialogs share: opening centred on the screen, and the buttons that
// carry a glyph beside their caption.

#include <QIcon>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

namespace tavik {

// Moves the window so that its frame is centred on the screen it is on (the
// primary screen before it has one). Called once the window is shown, when
// its frame is known.
void CentreOnScreen(QWidget* window);

// A button glyph from the resources: a strip of two 18 x 18 pictures side by
// side, the normal one on the left and its greyed twin (for the disabled
// button) on the right. Empty when there is no such file.
QIcon LoadButtonGlyph(const QString& fileName);

// A push button named name, with its caption, its glyph and its place; with
// the focus it takes Enter itself.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QString& glyph,
                        const QRect& geometry);

}  // namespace tavik
