#include "platform/qt_chime.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QFile>
#include <QMediaDevices>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <utility>
#include <vector>

// The resource file is compiled into this static library; the initialiser
// keeps it in every program that links the library.
static void InitSoundResources() { Q_INIT_RESOURCE(sounds); }

namespace tavik {
namespace {

std::uint32_t LittleEndian(const QByteArray& data, qsizetype at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[at + i]);
  return v;
}

}  // namespace

std::optional<PcmSound> PcmFromWav(const QByteArray& wav) {
  if (wav.size() < 12 || wav.left(4) != "RIFF" || wav.mid(8, 4) != "WAVE") return std::nullopt;
  std::optional<PcmSound> sound;
  bool haveFormat = false;
  PcmSound pcm;
  qsizetype at = 12;
  // Chunks follow one another: a four-letter id, a 32-bit length, the body
  // and a pad byte when the length is odd. Unknown chunks are passed over.
  while (at + 8 <= wav.size()) {
    const QByteArray id = wav.mid(at, 4);
    const std::uint32_t length = LittleEndian(wav, at + 4, 4);
    const qsizetype body = at + 8;
    if (length > static_cast<std::uint32_t>(wav.size() - body)) return std::nullopt;
    if (id == "fmt ") {
      if (length < 16) return std::nullopt;
      const std::uint32_t encoding = LittleEndian(wav, body, 2);
      pcm.channels = static_cast<int>(LittleEndian(wav, body + 2, 2));
      pcm.sampleRate = static_cast<int>(LittleEndian(wav, body + 4, 4));
      pcm.bitsPerSample = static_cast<int>(LittleEndian(wav, body + 14, 2));
      if (encoding != 1 || pcm.channels < 1 || pcm.channels > 2 || pcm.sampleRate < 8000 ||
          pcm.sampleRate > 192000 || (pcm.bitsPerSample != 8 && pcm.bitsPerSample != 16))
        return std::nullopt;
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) return std::nullopt;
      const qsizetype frame = pcm.channels * pcm.bitsPerSample / 8;
      if (length == 0 || length % frame != 0) return std::nullopt;
      pcm.samples = wav.mid(body, length);
      sound = std::move(pcm);
      return sound;
    }
    at = body + length + (length % 2);
  }
  return std::nullopt;
}

// The worker's half of the chime: it lives on the chime's thread, and so
// does everything of Qt Multimedia that it makes.
class ChimePlayer : public QObject {
 public:
  // After the sound's own length, this much more before a play counts as
  // done even when the sink never says it has drained (the sound server's
  // drain can fail without a word).
  static constexpr int kEndMarginMs = 250;

  ChimePlayer(PcmSound sound, std::shared_ptr<QtChime::Shared> state)
      : sound_(std::move(sound)), state_(std::move(state)) {
    format_.setSampleRate(sound_.sampleRate);
    format_.setChannelCount(sound_.channels);
    format_.setSampleFormat(sound_.bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    buffer_.setData(sound_.samples);
    endTimer_.setSingleShot(true);
    connect(&endTimer_, &QTimer::timeout, this, [this] { Finish(SinkHealthy()); });
  }

  ~ChimePlayer() override {
    if (sink_) {
      sink_->disconnect(this);
      sink_->stop();
    }
  }

  void Play() {
    if (!sink_) {
      const QAudioDevice device = QMediaDevices::defaultAudioOutput();
      if (device.isNull() || !device.isFormatSupported(format_)) {
        End(false);
        return;
      }
      sink_ = new QAudioSink(device, format_, this);
      sink_->setVolume(0.6);
      connect(sink_, &QAudioSink::stateChanged, this, &ChimePlayer::StateChanged);
    }
    buffer_.close();
    buffer_.open(QIODevice::ReadOnly);
    playing_ = true;
    sink_->start(&buffer_);
    if (!SinkHealthy()) {
      Finish(false);
      return;
    }
    const qint64 bytesPerSecond = qint64{sound_.sampleRate} * sound_.channels * sound_.bitsPerSample / 8;
    endTimer_.start(static_cast<int>(sound_.samples.size() * 1000 / bytesPerSecond) + kEndMarginMs);
  }

 private:
  bool SinkHealthy() const {
    return sink_->error() == QAudio::NoError || sink_->error() == QAudio::UnderrunError;
  }

  void StateChanged(QAudio::State state) {
    // Idle: every sample has gone to the device. Stopped: the device went
    // away, or the sink gave up.
    if (state == QAudio::IdleState) Finish(true);
    else if (state == QAudio::StoppedState) Finish(SinkHealthy());
  }

  void Finish(bool sounded) {
    if (!playing_) return;
    playing_ = false;
    endTimer_.stop();
    sink_->stop();
    End(sounded);
  }

  void End(bool sounded) {
    state_->sounded.store(sounded);
    ++state_->ended;
    state_->busy.store(false);
  }

  const PcmSound sound_;
  const std::shared_ptr<QtChime::Shared> state_;
  QAudioFormat format_;
  // Children, so that they move to the worker with the player.
  QBuffer buffer_{this};
  QTimer endTimer_{this};
  QAudioSink* sink_ = nullptr;
  bool playing_ = false;
};

QByteArray QtChime::EmbeddedWav() {
  InitSoundResources();
  QFile wav(QStringLiteral(":/sounds/chime.wav"));
  if (!wav.open(QIODevice::ReadOnly)) return {};
  return wav.readAll();
}

QtChime::QtChime() : state_(std::make_shared<Shared>()), sound_(PcmFromWav(EmbeddedWav())) {}

QtChime::~QtChime() {
  if (!thread_) return;
  thread_->quit();
  if (thread_->wait(QDeadlineTimer(kShutdownWaitMs))) return;
  // The worker is still inside the sound service, which has not answered for
  // all this time. A running thread cannot be freed: it is kept, with the
  // player and the state it shares, among the threads the process had to
  // leave to its end. The list itself is never freed either, so no running
  // thread is destroyed as the process ends.
  static auto* const left = new std::vector<std::unique_ptr<QThread>>;
  left->push_back(std::move(thread_));
}

void QtChime::Play() {
  if (!sound_ || state_->busy.exchange(true)) return;
  if (!thread_) {
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("chime"));
    player_ = new ChimePlayer(*sound_, state_);
    player_->moveToThread(thread_.get());
    // The player and its sink go with the thread, on the thread.
    QObject::connect(thread_.get(), &QThread::finished, player_, &QObject::deleteLater);
    thread_->start();
  }
  QMetaObject::invokeMethod(player_, [p = player_] { p->Play(); }, Qt::QueuedConnection);
}

}  // namespace tavik
