#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "archive/recorder.h"
#include "fake_net.h"
#include "fake_ports.h"
#include "fake_window.h"
#include "logic_side.h"
#include "net/transfer.h"
#include "platform/file_size_signal.h"
#include "platform/posix_archive_storage.h"
#include "platform/system_clock.h"
#include "program/program.h"
#include "temp_dir.h"
#include "text/cp1250.h"
#include "wire/record.h"

extern char** environ;

namespace tavik::test {
namespace {

// The logic of one side with real archive files in a directory and the link
// faked: the waiting side, linked to a peer.
struct RecordingSide {
  explicit RecordingSide(const std::string& directory) : storage(directory) {
    forward.to = &net;
    net.ToggleWaiting();
    server.open[1] = &peer;
    net.OnCallerAccepted(peer);
  }
  FakePorts rules;
  FakeWindow window;
  FakeServer server;
  FakeClients clients;
  FakeTimer timer;
  FakePrompt prompt;
  FakeDialog dialog;
  ForwardSender forward;
  PosixArchiveStorage storage;
  SystemClock clock;
  SeededRandom random;
  Recorder recorder{storage, clock, random, rules,
                    [this] { return HeaderFields{match.LocalColour(), static_cast<std::uint8_t>(game.Size()), link.OpponentAddress}; }};
  RecorderPort recorderPort{recorder};
  Game game;
  Match match{game, {&window, &window, &rules, &forward, &link, &rules, &rules, &recorderPort}};
  Link link{match, {&window, &rules, &recorderPort}};
  Network net{link, match, {&server, &clients, &timer, &prompt, &window, &rules}};
  Transfer transfer{game, match, net, {&dialog, &rules, &recorderPort}};
  FakeConnection peer{1, "10.0.0.2", "peer"};

  void Receive(const std::string& text) {
    peer.Arrive(RecordBytes(text));
    net.OnCallerData(peer);
  }
};

std::vector<char> OnlyArchiveFile(const std::string& directory) {
  std::vector<char> bytes;
  int found = 0;
  for (const auto& e : std::filesystem::directory_iterator(directory)) {
    if (e.path().extension() != ".tvk") continue;
    ++found;
    std::ifstream in(e.path(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(found, 1);
  return bytes;
}

// Black's moves from the peer and white's answers, eight turns without
// captures, as record texts and points.
const char* const kPeerMoves[] = {"*AA", "*CA", "*EA", "*GA"};

TEST(Faults, DiskFullWhileRecordingKeepsEveryWholeRecord) {
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  // A file may grow to the header and three records and half a fourth: the
  // fourth record hits the limit in the middle.
  const rlim_t limit = 32 + 3 * 100 + 50;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The program's own setting, from the default a fresh process starts with.
    signal(SIGXFSZ, SIG_DFL);
    if (!IgnoreFileSizeSignal()) _exit(4);
    rlimit r{limit, limit};
    setrlimit(RLIMIT_FSIZE, &r);
    RecordingSide side(dir.Path());
    int y = 8;
    for (const char* move : kPeerMoves) {
      side.Receive(move);
      side.match.BoardClick(Point{y % 2, y});  // white in column A or B
      --y;
    }
    // The write error is shown once; the game went on through all eight turns.
    // It says the file is too large, as the system puts it.
    const auto& errors = side.rules.errors;
    if (errors.size() != 1 || errors[0].find(Cp1250("Błąd zapisu")) != 0) _exit(1);
    if (errors[0].find(Cp1250(std::strerror(EFBIG))) == std::string::npos) _exit(3);
    if (side.game.History().Size() != 8) _exit(2);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::vector<char> bytes = OnlyArchiveFile(dir.Path());
  EXPECT_EQ(bytes.size(), 32u + 3 * 100u);  // every whole record, nothing of the fourth
}

// The signal mask of ignored signals of a running process, from
// /proc/<pid>/status; false when it cannot be read (the process is gone).
bool IgnoredSignals(pid_t pid, unsigned long long& mask) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("SigIgn:")) continue;
    std::istringstream hex(line.substr(7));
    return static_cast<bool>(hex >> std::hex >> mask);
  }
  return false;
}

// The real program, started from a process where SIGXFSZ has its default
// action, ignores it once it runs: a write past the file size limit then
// fails with EFBIG instead of killing it in the middle of a record.
TEST(Faults, TheProgramIgnoresTheFileSizeSignal) {
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) env.emplace_back(*e);
  }
  env.emplace_back("QT_QPA_PLATFORM=offscreen");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = TAVIK_PROGRAM;
  char* argv[] = {program.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, dir.File("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, dir.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ASSERT_EQ(spawned, 0) << std::strerror(spawned);

  const unsigned long long bit = 1ull << (SIGXFSZ - 1);
  unsigned long long mask = 0;
  bool ignored = false, gone = false;
  QDeadlineTimer deadline(60000);
  while (!ignored && !gone && !deadline.hasExpired()) {
    if (!IgnoredSignals(pid, mask)) gone = true;
    ignored = (mask & bit) != 0;
    int status = 0;
    if (!ignored && waitpid(pid, &status, WNOHANG) == pid) gone = true;
    if (!ignored && !gone) QThread::msleep(5);
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream err(dir.File("stderr"));
  const std::string said(std::istreambuf_iterator<char>(err), {});
  EXPECT_FALSE(gone) << "the program ended before it was seen running: " << said;
  EXPECT_TRUE(ignored) << "SigIgn " << std::hex << mask << "\n" << said;
}

TEST(Faults, KilledInTheMiddleOfAGameLeavesOnlyWholeRecords) {
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    RecordingSide side(dir.Path());
    // Fifty turns, one byte to the parent after each, then the program idles
    // until it is killed somewhere after the fortieth.
    for (int i = 0; i < 50; ++i) {
      if (i % 2 == 0) {
        side.Receive(std::string{'*', static_cast<char>('A' + (i / 2) % 9), static_cast<char>('A' + (i / 2) / 9 * 2)});
      } else {
        side.match.BoardClick(Point{(i / 2) % 9, 1 + (i / 2) / 9 * 2});
      }
      const char tick = 1;
      if (write(pipeFds[1], &tick, 1) != 1) _exit(3);
    }
    for (;;) pause();
  }
  close(pipeFds[1]);
  char ticks[40];
  std::size_t got = 0;
  while (got < sizeof ticks) {
    const ssize_t n = read(pipeFds[0], ticks + got, sizeof ticks - got);
    ASSERT_GT(n, 0);
    got += static_cast<std::size_t>(n);
  }
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  close(pipeFds[0]);
  const std::vector<char> bytes = OnlyArchiveFile(dir.Path());
  EXPECT_GE(bytes.size(), 32u + 40u * 100u);
  EXPECT_EQ((bytes.size() - 32) % 100, 0u) << bytes.size();
  EXPECT_LE(bytes.size(), 32u + 50u * 100u);
  // Every record is a whole position of the game.
  for (std::size_t at = 32; at + 100 <= bytes.size(); at += 100) {
    PositionSnapshot s;
    std::copy_n(bytes.begin() + static_cast<long>(at), 100, s.begin());
    EXPECT_TRUE(IsValidSnapshot(s, 9)) << at;
  }
}

TEST(Faults, PeerSilentInTheMiddleOfARecordCanStillBeLeft) {
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  RecordingSide side(dir.Path());
  const MessageRecord r = BuildRecord("*EE");
  side.peer.Arrive(std::string(reinterpret_cast<const char*>(r.data()), 120));
  side.net.OnCallerData(side.peer);
  EXPECT_EQ(StoneValue(side.game.Board().At(4, 4)), 0);  // the half record waits
  // The user still chats and leaves.
  EXPECT_TRUE(side.net.SendChat("halo?"));
  side.net.Disconnect();
  EXPECT_EQ(side.peer.closes, 1);
  side.net.OnCallerClosed(side.peer);
  EXPECT_EQ(side.link.State(), kIdleLink);
  // The game never got a position: its file went with the link.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(Faults, PeerSilentInTheMiddleOfATransferCanStillBeLeft) {
  struct Case {
    const char* what;
    bool sender;
  };
  for (const Case& c : {Case{"sender waits for the next request", true}, Case{"receiver waits for a snapshot", false}}) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    RecordingSide side(dir.Path());
    if (c.sender) {
      side.match.BeginAdopting(side.game.Size(), side.match.LocalColour());
      side.match.AdoptPositions(std::vector<PositionSnapshot>(3, PositionSnapshot{}));
      side.transfer.StartSending();
    } else {
      side.Receive("+09");
      side.peer.Arrive(std::string(60, '\0'));  // part of the first snapshot, then silence
      side.net.OnCallerData(side.peer);
    }
    ASSERT_TRUE(side.net.InTransfer()) << c.what;
    ASSERT_TRUE(side.dialog.visible) << c.what;
    // Closing the wait dialog ends the link, as "Rozłącz" would.
    EXPECT_TRUE(side.transfer.DialogCloseRequested()) << c.what;
    EXPECT_EQ(side.peer.closes, 1) << c.what;
    side.net.OnCallerClosed(side.peer);
    EXPECT_EQ(side.link.State(), kIdleLink) << c.what;
    EXPECT_FALSE(side.net.InTransfer()) << c.what;
  }
}

}  // namespace
}  // namespace tavik::test
