#pragma once
// The restore of a saved game as a player makes it: "Gra › Archiwum gier...",
// the file's line marked, "Przywróć zaznaczoną".

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <string>

#include "app/tavik_app.h"
#include "e2e_modal_driver.h"
#include "ui/tfarch.h"
#include "ui/tforma.h"

namespace tavik::e2e {

// True once the browser has closed with the file named name (as the
// browser's lines know it) chosen for the restore.
inline bool RestoreThroughTheBrowser(ModalDriver& driver, TavikApp& app, const std::string& name) {
  bool chosen = false;
  driver.Hold(&app.Window(), ModalKind::Other, [&] { return chosen; }, 60000);
  QTimer picker;
  QObject::connect(&picker, &QTimer::timeout, [&] {
    auto* browser = qobject_cast<TFArch*>(QApplication::activeModalWidget());
    if (browser == nullptr || chosen) return;
    for (int row = 0; row < browser->ListBox->count(); ++row) {
      QListWidgetItem* item = browser->ListBox->item(row);
      if (item->data(Qt::UserRole).toByteArray().toStdString() != name) continue;
      item->setSelected(true);
      if (!browser->BitBtn1->isEnabled()) return;
      chosen = true;
      browser->BitBtn1->click();
      return;
    }
  });
  picker.start(5);
  // The browser opens modal to the window and the command returns at once;
  // the choice comes as the event loop turns (or never, within a minute).
  app.Window().Archiwumgier1->trigger();
  const QDeadlineTimer deadline(60000);
  while (!chosen && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return chosen;
}

}  // namespace tavik::e2e
