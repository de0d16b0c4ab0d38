/*
 * Installs Qt's Polish texts in the application; a translator that fails to load or install is
 * deleted at once.
 */
#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QTranslator>

namespace tavik {

QTranslator* InstallQtTranslations(QCoreApplication& app, const QString& directory) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_pl"), directory) || !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

}  // namespace tavik
