// A sound server that takes the program's connection and never answers (a
// hung sound daemon, or one that an attacker on the same machine put in its
// place): the program goes on playing, refusing and chatting while its chime
// waits. A program of its own: the audio machinery is one per process, and
// this one stays stuck.

#include <gtest/gtest.h>

#include <QWidget>

#include <stdlib.h>

#include <string>

#include "hostile_peer.h"
#include "silent_sound_server.h"
#include "ui/tforma.h"

namespace tavik::test {
namespace {

TEST(HostileSound, AServerThatNeverAnswersHoldsNothingOfTheGame) {
  SilentSoundServer sound;
  ASSERT_TRUE(sound.Ok());
  ::setenv("PULSE_SERVER", sound.Address().c_str(), 1);
  {
    ProgramUnderAttack program;
    RawPeer opponent;
    ASSERT_TRUE(program.Link(opponent));
    TavikApp& app = program.App();
    // The player looks at another window, so the opponent's chat line
    // chimes; the chime reaches the sound server, which holds it.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(e2e::WaitUntil([&] { return other.isActiveWindow(); }));
    ASSERT_TRUE(opponent.SendRecord("&hej"));
    ASSERT_TRUE(e2e::WaitUntil([&] { return sound.Accepted() == 1; }, 30000)) << "the chime never asked";

    // Meanwhile a caller is refused as at any time,
    RawPeer caller;
    ASSERT_TRUE(caller.Connect(program.Port()));
    std::string heard;
    EXPECT_TRUE(e2e::WaitUntil([&] {
      heard += caller.Drain();
      return heard.find("denied\r\n") != std::string::npos;
    })) << heard;
    EXPECT_EQ(heard.rfind("US Pentagon Archive, Washington, NY\r\n", 0), 0u) << heard;
    // and while the chime still waits for the server: a window that had
    // waited for it would have been held until the sound service gave up.
    EXPECT_EQ(sound.StillWaiting(), 1) << "the refusal came only after the sound service had given up";
    // the opponent's move is shown and every further chat line too, each
    // chiming again without a second request piling up behind the first.
    ASSERT_TRUE(opponent.SendRecord("*EE"));
    EXPECT_TRUE(e2e::WaitUntil([&] { return StoneValue(app.Logic().game.Board().At(4, 4)) == 1; }));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(opponent.SendRecord("&" + std::to_string(i)));
    EXPECT_TRUE(e2e::WaitUntil([&] { return app.Window().Memo->toPlainText().endsWith(QStringLiteral("> 19")); }));
    EXPECT_EQ(sound.Accepted(), 1);
    EXPECT_TRUE(program.Driver().Answered().empty());
  }
  ::unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace tavik::test
