#include "ui/fonts.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace tavik {

namespace {

// The first of the wanted family and the stand-ins that is installed.
QString InstalledFamily(const QString& wanted) {
  const QStringList installed = QFontDatabase::families();
  for (const QString& family :
       {wanted, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}) {
    if (installed.contains(family)) return family;
  }
  return wanted;  // let Qt's own matching pick something
}

QFont MakeFont(const QString& family, int pixelSize, bool bold) {
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

}  // namespace

QFont UiFont(int pixelSize, bool bold) {
  static const QString family = InstalledFamily(QStringLiteral("MS Sans Serif"));
  return MakeFont(family, pixelSize, bold);
}

QFont SmallUiFont(int pixelSize, bool bold) {
  static const QString family = InstalledFamily(QStringLiteral("Small Fonts"));
  return MakeFont(family, pixelSize, bold);
}

}  // namespace tavik
