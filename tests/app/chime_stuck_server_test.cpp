// The chime against a sound server that takes the connection and never
// answers, made by the test on a socket of its own: the sound service then
// holds whoever asks it for up to half a minute. The window's thread never
// waits for it. A program of its own, since the audio machinery is one per
// process and stays stuck.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <stdlib.h>

#include "platform/qt_chime.h"
#include "silent_sound_server.h"
#include "wait_until.h"

namespace tavik {
namespace {

// While the sound service is stuck the window's thread goes on: each play
// returns at once, the event loop keeps turning, plays are not piled up, and
// the chime goes (its worker left to the end of the process) in bounded time.
TEST(ChimeWithAStuckSoundServer, TheWindowNeverWaitsForIt) {
  test::SilentSoundServer server;
  ASSERT_TRUE(server.Ok());
  ::setenv("PULSE_SERVER", server.Address().c_str(), 1);
  {
    QtChime chime;
    chime.Play();
    // The worker has reached the server and waits for its answer.
    ASSERT_TRUE(test::WaitUntil([&] { return server.Accepted() >= 1; }));
    // The event loop turns meanwhile: timers come, and further plays are
    // dropped instead of queueing behind the stuck one.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      ++ticks;
      chime.Play();
    });
    timer.start(10);
    ASSERT_TRUE(test::WaitUntil([&] { return ticks >= 20; }));
    EXPECT_EQ(chime.PlaysEnded(), 0);
    EXPECT_EQ(server.Accepted(), 1);
  }
  ::unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace tavik
