#include "platform/qt_chime.h"

#include <QSoundEffect>
#include <QUrl>

// The resource file is compiled into this static library; the initialiser
// keeps it in every program that links the library.
static void InitSoundResources() { Q_INIT_RESOURCE(sounds); }

namespace tavik {

QString QtChime::SourceUrl() { return QStringLiteral("qrc:/sounds/chime.wav"); }

QtChime::QtChime() = default;

QtChime::~QtChime() = default;

QSoundEffect& QtChime::Effect() {
  if (!effect_) {
    InitSoundResources();
    effect_ = std::make_unique<QSoundEffect>();
    effect_->setSource(QUrl(SourceUrl()));
    effect_->setVolume(0.6f);
  }
  return *effect_;
}

void QtChime::Play() {
  QSoundEffect& effect = Effect();
  // A chime still sounding is left to finish: a burst of actions (a flood of
  // chat) gives one chime, not a buzz.
  if (effect.isPlaying()) return;
  effect.play();
}

}  // namespace tavik
