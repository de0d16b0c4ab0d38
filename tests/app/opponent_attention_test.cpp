// The window's side of the opponent's actions: the desktop's attention and
// the chime only while the main window is not active, the chime only with
// "Gra › Dźwięk" ticked, that choice kept in the settings, and the real
// effect made from the embedded WAV.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include <cstring>
#include <vector>

#include "app/opponent_attention.h"
#include "app/tavik_app.h"
#include "platform/qt_chime.h"
#include "temp_dir.h"
#include "ui/board_renderer.h"
#include "ui/tforma.h"
#include "wait_until.h"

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
  app.Logic().network.DispatchRecord("&hej");
  ASSERT_EQ(outputs.alerted.size(), 1u);
  EXPECT_EQ(outputs.alerted[0], &app.Window());
  EXPECT_EQ(outputs.plays, 0);
  app.Window().Dzwiek->trigger();
  EXPECT_TRUE(preferences.value(QLatin1String(kSoundSettingKey)).toBool());
  app.Logic().match.OpponentNewGame(9);
  EXPECT_EQ(outputs.alerted.size(), 2u);
  EXPECT_EQ(outputs.plays, 1);
}

// The little-endian number of n bytes at data + at.
unsigned LittleEndian(const QByteArray& data, int at, int n) {
  unsigned v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[at + i]);
  return v;
}

TEST(Chime, TheEmbeddedWavIsShortMonoPcm) {
  QtChime chime;
  chime.Effect();  // the resource is registered with the effect
  QFile wav(QStringLiteral(":/sounds/chime.wav"));
  ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
  const QByteArray data = wav.readAll();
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
}

// The real effect plays the embedded WAV. On a machine without a sound
// device it may end in an error status: playing is then harmless.
TEST(Chime, TheEffectLoadsTheEmbeddedWav) {
  QtChime chime;
  QSoundEffect& effect = chime.Effect();
  EXPECT_EQ(effect.source(), QUrl(QStringLiteral("qrc:/sounds/chime.wav")));
  EXPECT_EQ(&chime.Effect(), &effect);  // made once
  ASSERT_TRUE(test::WaitUntil([&] {
    return effect.status() == QSoundEffect::Ready || effect.status() == QSoundEffect::Error;
  }));
  EXPECT_EQ(effect.status(), QSoundEffect::Ready);
  // Played twice in a row, the second waits for nothing; with or without a
  // device the effect keeps its sound, and nothing opens.
  chime.Play();
  chime.Play();
  EXPECT_EQ(effect.status(), QSoundEffect::Ready);
  EXPECT_EQ(effect.source(), QUrl(QStringLiteral("qrc:/sounds/chime.wav")));
  EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);
}

}  // namespace
}  // namespace tavik
