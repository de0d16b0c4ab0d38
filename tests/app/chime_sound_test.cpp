// The chime against a real sound server: a PulseAudio daemon of the test's
// own, with a null sink and a socket in a temporary directory, which this
// process is pointed at before anything of Qt Multimedia starts. The audio
// machinery is one per process, so this program holds nothing else.

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/qt_chime.h"
#include "temp_dir.h"
#include "wait_until.h"

extern char** environ;

namespace tavik {
namespace {

// A PulseAudio daemon that lives as long as this object, in its own
// directory: nothing of the user's own sound setup is read or touched.
class SoundServer {
 public:
  SoundServer() {
    if (!dir_.Ok()) return;
    program_ = QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).toStdString();
    if (program_.empty()) return;
    socket_ = dir_.File("native");
    ::mkdir(dir_.File("home").c_str(), 0700);
    ::mkdir(dir_.File("run").c_str(), 0700);
    std::vector<std::string> args = {program_,
                                     "-n",
                                     "--daemonize=no",
                                     "--exit-idle-time=-1",
                                     "--disable-shm=yes",
                                     "--use-pid-file=no",
                                     "--log-target=stderr",
                                     "--log-level=error",
                                     "-F",
                                     "/dev/null",
                                     "--load=module-null-sink",
                                     "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_};
    std::vector<std::string> env = {"HOME=" + dir_.File("home"), "XDG_RUNTIME_DIR=" + dir_.File("run"),
                                    "PATH=/usr/bin:/bin"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (::posix_spawn(&pid_, program_.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  }
  ~SoundServer() {
    if (pid_ <= 0) return;
    // A daemon that does not go on SIGTERM within five seconds is killed.
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 500 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) ::usleep(10000);
    if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  bool Installed() const { return !program_.empty(); }
  // Whether the daemon runs and takes connections on its socket.
  bool Up() const {
    struct stat st{};
    return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0 && ::stat(socket_.c_str(), &st) == 0 &&
           S_ISSOCK(st.st_mode);
  }
  std::string Address() const { return "unix:" + socket_; }

 private:
  test::TempDir dir_;
  std::string program_;
  std::string socket_;
  pid_t pid_ = -1;
};

// With a sound server the chime sounds, every time it is asked to, and goes
// with its thread when it is done.
TEST(ChimeWithSoundServer, SoundsEachTime) {
  SoundServer server;
  if (!server.Installed()) GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
  ASSERT_TRUE(test::WaitUntil([&] { return server.Up(); })) << "the sound server did not come up";
  ::setenv("PULSE_SERVER", server.Address().c_str(), 1);
  {
    QtChime chime;
    for (int i = 1; i <= 3; ++i) {
      chime.Play();
      ASSERT_TRUE(test::WaitUntil([&] { return chime.PlaysEnded() == i; })) << "play " << i;
      EXPECT_TRUE(chime.LastPlaySounded()) << "play " << i;
    }
  }
  ::unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace tavik
