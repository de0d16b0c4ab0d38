/*
 * Passes an opponent's action on to the desktop as an alert and perhaps a chime, and ties the
 * sound item's tick to the settings.
 */
#include "app/opponent_attention.h"

#include <QAction>
#include <QApplication>
#include <QSettings>
#include <QWidget>

#include "platform/qt_chime.h"

namespace tavik {

DesktopAttention::DesktopAttention() : chime_(std::make_unique<QtChime>()) {}

// Here because deleting chime_ needs QtChime complete, and the header only declares it.
DesktopAttention::~DesktopAttention() = default;

void DesktopAttention::Alert(QWidget& window) { QApplication::alert(&window); }

void DesktopAttention::Play() { chime_->Play(); }

void OpponentAttention::OpponentActed() {
  if (window_.isActiveWindow()) return;
  outputs_.Alert(window_);
  if (sound_.isChecked()) outputs_.Play();
}

void RememberSoundChoice(QAction& item, QSettings& settings, std::function<bool()> maySave) {
  // Before the connection below, so restoring the tick writes nothing back.
  item.setChecked(settings.value(QLatin1String(kSoundSettingKey), true).toBool());
  QObject::connect(&item, &QAction::toggled, &item, [&settings, maySave = std::move(maySave)](bool on) {
    // Nothing set either: QSettings writes what it holds when it goes.
    if (maySave && !maySave()) return;
    settings.setValue(QLatin1String(kSoundSettingKey), on);
    settings.sync();
  });
}

}  // namespace tavik
