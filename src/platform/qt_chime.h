#pragma once
// The chime that tells the player of the opponent's action: the short WAV
// embedded from resources/sounds.qrc, played from memory through Qt
// Multimedia's audio sink.
//
// Everything that touches the sound service runs on one worker thread that
// the chime owns: finding the output device and opening a stream talk to the
// sound server, and a server that never answers would otherwise hold the
// window's thread. The window's thread only posts a request and returns.
// The worker is started by the first play (a program that never plays starts
// no audio machinery) and ended by the chime's destructor, which waits for it
// a bounded time.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class QThread;

namespace tavik {

// Uncompressed samples and their format, as a WAV file holds them.
struct PcmSound {
  int sampleRate = 0;
  int channels = 0;
  int bitsPerSample = 0;
  QByteArray samples;
};

// The PCM sound of a RIFF WAVE file: its "fmt " chunk (PCM, 1 or 2
// channels, 8 or 16 bits, 8,000 to 192,000 samples a second) and its "data"
// chunk. Nothing for anything else: a truncated chunk, another encoding, a
// data chunk that does not hold whole frames.
std::optional<PcmSound> PcmFromWav(const QByteArray& wav);

class ChimePlayer;

class QtChime {
 public:
  // How long the destructor waits for a worker that is still inside the
  // sound service before it leaves it to the end of the process.
  static constexpr int kShutdownWaitMs = 2000;

  // The embedded WAV file's bytes.
  static QByteArray EmbeddedWav();

  QtChime();
  ~QtChime();
  QtChime(const QtChime&) = delete;
  QtChime& operator=(const QtChime&) = delete;

  // Asks the worker to play the chime and returns at once. A request while
  // the previous one is not done (still sounding, or the sound service not
  // answering yet) is dropped: a burst of actions gives one chime, and a
  // stuck service never piles requests up. Without a sound device a request
  // ends at once in silence.
  void Play();

  // The requests that the worker has finished with, whether they sounded or
  // found no device; for tests and benchmarks.
  int PlaysEnded() const { return state_->ended.load(); }
  // Whether the last finished request reached a sound device.
  bool LastPlaySounded() const { return state_->sounded.load(); }

  // What the window's thread and the worker share.
  struct Shared {
    std::atomic<bool> busy{false};
    std::atomic<int> ended{0};
    std::atomic<bool> sounded{false};
  };

 private:
  std::shared_ptr<Shared> state_;
  std::optional<PcmSound> sound_;
  std::unique_ptr<QThread> thread_;
  ChimePlayer* player_ = nullptr;  // lives on thread_, deleted there when it ends
};

}  // namespace tavik
