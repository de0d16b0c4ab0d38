// The window's side of the opponent's actions: the desktop's attention and
// the chime only while the main window is not active, the chime only with
// "Gra › Dźwięk" ticked, that choice kept in the settings, and the real
// effect made from the embedded WAV.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "app/opponent_attention.h"
#include "app/tavik_app.h"
#include "platform/qt_chime.h"
#include "platform/router_port.h"
#include "temp_dir.h"
#include "ui/board_renderer.h"
#include "ui/tforma.h"
#include "wait_until.h"
#include "wire/codec.h"

namespace tavik {
namespace {

struct RecordingOutputs : AttentionOutputs {
  void Alert(QWidget& window) override { alerted.push_back(&window); }
  void Play() override { ++plays; }
  std::vector<QWidget*> alerted;
  int plays = 0;
};

TEST(OpponentAttention, AlertsAndPlaysOnlyWhileTheWindowIsNotActive) {
  struct Case {
    bool windowActive;
    bool soundTicked;
    int alerts;
    int plays;
  };
  const std::vector<Case> cases = {
      {false, true, 1, 1}, {false, false, 1, 0}, {true, true, 0, 0}, {true, false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "active " << c.windowActive << ", sound " << c.soundTicked);
    BoardRenderer renderer;
    TForma forma(renderer);
    QWidget other;  // the window the player looks at instead
    forma.show();
    other.show();
    QWidget& active = c.windowActive ? static_cast<QWidget&>(forma) : other;
    active.activateWindow();
    ASSERT_TRUE(test::WaitUntil([&] { return active.isActiveWindow(); }));
    ASSERT_EQ(forma.isActiveWindow(), c.windowActive);
    forma.Dzwiek->setChecked(c.soundTicked);

    RecordingOutputs outputs;
    OpponentAttention attention(forma, *forma.Dzwiek, outputs);
    attention.OpponentActed();
    EXPECT_EQ(static_cast<int>(outputs.alerted.size()), c.alerts);
    EXPECT_EQ(outputs.plays, c.plays);
    for (QWidget* w : outputs.alerted) EXPECT_EQ(w, &forma);
  }
}

// A window that was never shown is not active either: the first action after
// start-up, before the window has come up, is noticed too.
TEST(OpponentAttention, AWindowNotYetShownIsNotActive) {
  BoardRenderer renderer;
  TForma forma(renderer);
  RecordingOutputs outputs;
  OpponentAttention attention(forma, *forma.Dzwiek, outputs);
  attention.OpponentActed();
  attention.OpponentActed();
  EXPECT_EQ(outputs.alerted.size(), 2u);
  EXPECT_EQ(outputs.plays, 2);
}

// "Dźwięk" is saved when it changes and read back by the next start, in the
// program's own settings (here under a test-only path, never the user's).
TEST(SoundChoice, IsSavedAndReadBack) {
  test::TempDir dir;
  QStandardPaths::setTestModeEnabled(true);
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.Path()));
  const QString file = [&] {
    QSettings settings(QStringLiteral("Quillmar"), QStringLiteral("Tavik"));
    return settings.fileName();
  }();
  ASSERT_TRUE(file.startsWith(QString::fromStdString(dir.Path()) + QLatin1Char('/'))) << file.toStdString();

  struct Step {
    bool expectedAtStart;  // as read from what the run before saved
    int toggles;           // times the player chooses the item
    bool saved;            // what the file holds afterwards
  };
  // Nothing saved yet: ticked. Turned off, the next start reads it off;
  // turned on twice over, still off; turned on once, on again.
  const std::vector<Step> steps = {{true, 1, false}, {false, 2, false}, {false, 1, true}, {true, 0, true}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& step = steps[i];
    QSettings settings(QStringLiteral("Quillmar"), QStringLiteral("Tavik"));
    BoardRenderer renderer;
    TForma forma(renderer);
    RememberSoundChoice(*forma.Dzwiek, settings);
    EXPECT_EQ(forma.Dzwiek->isChecked(), step.expectedAtStart);
    for (int t = 0; t < step.toggles; ++t) forma.Dzwiek->trigger();
    EXPECT_EQ(forma.Dzwiek->isChecked(), step.saved);
    // Written to the file at once, not only when the settings go.
    QSettings reader(file, QSettings::NativeFormat);
    if (step.toggles > 0 || i > 0) {
      ASSERT_TRUE(reader.contains(QLatin1String(kSoundSettingKey)));
      EXPECT_EQ(reader.value(QLatin1String(kSoundSettingKey)).toBool(), step.saved);
    } else {
      EXPECT_FALSE(reader.contains(QLatin1String(kSoundSettingKey)));
    }
  }
}

// The whole program hands the window's attention to the logic, and reads
// "Dźwięk" from the settings it is given.
TEST(OpponentAttention, TheProgramTellsTheWindowOfTheOpponentsChatAndNewGame) {
  test::TempDir dir;
  QSettings preferences(QString::fromStdString(dir.File("tavik.conf")), QSettings::IniFormat);
  preferences.setValue(QLatin1String(kSoundSettingKey), false);
  RecordingOutputs outputs;
  TavikApp app(AppSettings{0, 997, dir.Path(), &preferences, &outputs});
  EXPECT_FALSE(app.Window().Dzwiek->isChecked());
  app.Logic().network.DispatchRecord(ParseRecord("&hej"));
  ASSERT_EQ(outputs.alerted.size(), 1u);
  EXPECT_EQ(outputs.alerted[0], &app.Window());
  EXPECT_EQ(outputs.plays, 0);
  app.Window().Dzwiek->trigger();
  EXPECT_TRUE(preferences.value(QLatin1String(kSoundSettingKey)).toBool());
  app.Logic().match.OpponentNewGame(9);
  EXPECT_EQ(outputs.alerted.size(), 2u);
  EXPECT_EQ(outputs.plays, 1);
}

// "Przekierowanie portu na routerze" is read from the settings and saved
// there; the server panel's hover text says what the router's part does,
// here off, since every test runs with TAVIK_NO_ROUTER=1.
TEST(RouterChoice, IsReadAndSavedAndTheServerPanelSaysWhy) {
  test::TempDir dir;
  QSettings preferences(QString::fromStdString(dir.File("tavik.conf")), QSettings::IniFormat);
  preferences.setValue(QLatin1String(kRouterSettingKey), false);
  RecordingOutputs outputs;
  TavikApp app(AppSettings{0, 997, dir.Path(), &preferences, &outputs});
  QAction& item = *app.Window().Przekierowanie;
  EXPECT_FALSE(item.isChecked());
  item.trigger();
  EXPECT_TRUE(preferences.value(QLatin1String(kRouterSettingKey)).toBool());
  app.Logic().ToggleWaiting();
  EXPECT_EQ(app.Router().Mapping().state, RouterMapping::State::Off);
  EXPECT_FALSE(app.Router().WorkerStarted());
  EXPECT_EQ(app.Window().StatusPanel[0]->toolTip(),
            QStringLiteral("przekierowanie portu na routerze wyłączone (TAVIK_NO_ROUTER=1)"));
  item.trigger();
  EXPECT_FALSE(preferences.value(QLatin1String(kRouterSettingKey)).toBool());
}

// The little-endian number of n bytes at data + at.
unsigned LittleEndian(const QByteArray& data, int at, int n) {
  unsigned v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[at + i]);
  return v;
}

TEST(Chime, TheEmbeddedWavIsShortMonoPcm) {
  const QByteArray data = QtChime::EmbeddedWav();
  ASSERT_GE(data.size(), 44);
  EXPECT_EQ(data.left(4), QByteArray("RIFF"));
  EXPECT_EQ(data.mid(8, 8), QByteArray("WAVEfmt "));
  EXPECT_EQ(LittleEndian(data, 20, 2), 1u);       // PCM
  EXPECT_EQ(LittleEndian(data, 22, 2), 1u);       // mono
  EXPECT_EQ(LittleEndian(data, 24, 4), 44100u);   // samples per second
  EXPECT_EQ(LittleEndian(data, 34, 2), 16u);      // bits per sample
  EXPECT_EQ(data.mid(36, 4), QByteArray("data"));
  const unsigned bytes = LittleEndian(data, 40, 4);
  EXPECT_EQ(bytes, static_cast<unsigned>(data.size() - 44));
  EXPECT_EQ(bytes / 2, 44100u * 15 / 100);  // 0.15 s
  // It starts and ends in silence, so it never clicks.
  EXPECT_EQ(LittleEndian(data, 44, 2), 0u);
  EXPECT_EQ(LittleEndian(data, data.size() - 2, 2), 0u);

  // What the chime plays is exactly its samples.
  const std::optional<PcmSound> pcm = PcmFromWav(data);
  ASSERT_TRUE(pcm.has_value());
  EXPECT_EQ(pcm->sampleRate, 44100);
  EXPECT_EQ(pcm->channels, 1);
  EXPECT_EQ(pcm->bitsPerSample, 16);
  EXPECT_EQ(pcm->samples, data.mid(44));
}

// A WAV file made of the given chunks, each an id and a body.
QByteArray Wav(const std::vector<std::pair<QByteArray, QByteArray>>& chunks) {
  QByteArray body("WAVE");
  auto number = [](std::uint32_t v, int n) {
    QByteArray b;
    for (int i = 0; i < n; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xff));
    return b;
  };
  for (const auto& [id, bytes] : chunks) {
    body += id + number(static_cast<std::uint32_t>(bytes.size()), 4) + bytes;
    if (bytes.size() % 2 == 1) body += '\0';
  }
  return "RIFF" + number(static_cast<std::uint32_t>(body.size()), 4) + body;
}

QByteArray Format(int encoding, int channels, int rate, int bits) {
  QByteArray f;
  auto put = [&f](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f.append(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  put(static_cast<std::uint32_t>(encoding), 2);
  put(static_cast<std::uint32_t>(channels), 2);
  put(static_cast<std::uint32_t>(rate), 4);
  put(static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
  put(static_cast<std::uint32_t>(channels * bits / 8), 2);
  put(static_cast<std::uint32_t>(bits), 2);
  return f;
}

// The reader takes PCM in its common forms, passes over chunks it does not
// know (padded to an even length), and refuses anything it could misread.
TEST(Chime, TheWavReaderTakesPcmAndRefusesTheRest) {
  const QByteArray mono16 = Format(1, 1, 44100, 16);
  const QByteArray four(4, '\x11');
  struct Case {
    const char* what;
    QByteArray wav;
    int samples;  // bytes of samples read; -1 for a refusal
  };
  const std::vector<Case> cases = {
      {"mono, 16 bits", Wav({{"fmt ", mono16}, {"data", four}}), 4},
      {"stereo, 8 bits", Wav({{"fmt ", Format(1, 2, 8000, 8)}, {"data", four}}), 4},
      {"an odd chunk before", Wav({{"LIST", QByteArray(3, 'x')}, {"fmt ", mono16}, {"data", four}}), 4},
      {"not RIFF", "RIFX" + Wav({{"fmt ", mono16}, {"data", four}}).mid(4), -1},
      {"not WAVE", Wav({{"fmt ", mono16}, {"data", four}}).replace(8, 4, "AVI "), -1},
      {"too short", QByteArray("RIFF"), -1},
      {"no format", Wav({{"data", four}}), -1},
      {"no data", Wav({{"fmt ", mono16}}), -1},
      {"a short format", Wav({{"fmt ", mono16.left(14)}, {"data", four}}), -1},
      {"floating point", Wav({{"fmt ", Format(3, 1, 44100, 32)}, {"data", four}}), -1},
      {"24 bits", Wav({{"fmt ", Format(1, 1, 44100, 24)}, {"data", QByteArray(6, '\0')}}), -1},
      {"six channels", Wav({{"fmt ", Format(1, 6, 44100, 16)}, {"data", QByteArray(12, '\0')}}), -1},
      {"a rate of 0", Wav({{"fmt ", Format(1, 1, 0, 16)}, {"data", four}}), -1},
      {"half a frame", Wav({{"fmt ", mono16}, {"data", QByteArray(3, '\0')}}), -1},
      {"no samples", Wav({{"fmt ", mono16}, {"data", QByteArray()}}), -1},
      {"data longer than the file", Wav({{"fmt ", mono16}, {"data", four}}).chopped(2), -1},
      {"a chunk of 4 GiB", Wav({{"fmt ", mono16}}) + QByteArray("data\xff\xff\xff\xff", 8), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<PcmSound> pcm = PcmFromWav(c.wav);
    EXPECT_EQ(pcm ? static_cast<int>(pcm->samples.size()) : -1, c.samples);
  }
}

// A play is a request to the chime's own thread: the window's thread never
// waits for the sound service. With a device the chime sounds; without one
// (as on a machine with no sound server) it ends in silence. Either way the
// request ends, and the chime plays again afterwards.
TEST(Chime, EachPlayEndsAndTheNextOneIsTaken) {
  QtChime chime;
  EXPECT_EQ(chime.PlaysEnded(), 0);
  for (int i = 1; i <= 3; ++i) {
    chime.Play();
    ASSERT_TRUE(test::WaitUntil([&] { return chime.PlaysEnded() == i; })) << "play " << i;
  }
  EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);
}

// A chime that goes while its request is under way, or before the worker
// has even begun it, takes its thread, its player and its sink with it: the
// leak checker of the sanitizer build sees nothing left at the end.
TEST(Chime, AChimeGoneWhilePlayingLeavesNothingBehind) {
  for (int i = 0; i < 20; ++i) {
    QtChime chime;
    chime.Play();
    if (i % 2 == 1) test::WaitUntil([&] { return chime.PlaysEnded() == 1; }, 1000);
  }
  QtChime unused;  // never played: no thread at all
}

}  // namespace
}  // namespace tavik
