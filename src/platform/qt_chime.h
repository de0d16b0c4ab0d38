#pragma once
// The chime that tells the player of the opponent's action: the short WAV
// embedded from resources/sounds.qrc, played through Qt Multimedia.

#include <QString>

#include <memory>

class QSoundEffect;

namespace tavik {

class QtChime {
 public:
  // Where the sound is embedded.
  static QString SourceUrl();

  QtChime();
  ~QtChime();
  QtChime(const QtChime&) = delete;
  QtChime& operator=(const QtChime&) = delete;

  // Plays the chime, unless it is still sounding. Without a sound device the effect only
  // reports an error status: nothing is shown and nothing else happens.
  void Play();
  // The effect, made on first use: a program that never plays starts no
  // audio machinery.
  QSoundEffect& Effect();

 private:
  std::unique_ptr<QSoundEffect> effect_;
};

}  // namespace tavik
