// How often the real program wakes up while it only waits for a caller,
// against a bare Qt window beside it.
//
// Both run on a private Xvfb display: the tavik binary, whose window is
// given the keyboard and "Połączenie › Oczekuj na połączenie..." (Ctrl+O)
// through xdotool, and bare_window, an empty QMainWindow. Once the program
// listens and its caret has had its while of blinking after that key (it
// rests kBlinkingMs after the last input; the count starts a second later),
// the voluntary context switches of every thread of both processes are
// counted over the same span: each one is a wake-up after sleeping. The
// wake-ups while the caret still blinks are reported beside them.
//
// The span is 60 s; TAVIK_BENCH_SECONDS=N counts N seconds instead, and
// without it a --benchmark_min_time below one second (as a quick pass that
// runs every benchmark once gives) counts 2 s.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ui/caret_rest.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double g_seconds = 60;

// ---------------------------------------------------------------- processes

// A child process, ended (SIGTERM, then SIGKILL) when the object goes.
class Child {
 public:
  Child() = default;
  ~Child() { Stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Starts argv[0] (looked up in PATH) in dir, its output into log; keepFd
  // stays open in the child. False when it cannot be started.
  bool Start(const std::vector<std::string>& argv, const std::string& dir, const std::string& log,
             int keepFd = -1) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int in = ::open("/dev/null", O_RDONLY);
      if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
      }
      if (in >= 0) ::dup2(in, 0);
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keepFd) ::close(fd);
      }
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    return true;
  }

  pid_t Pid() const { return pid_; }

  bool Alive() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }

  void Stop() {
    if (!Alive()) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100 && Alive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (Alive()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Runs a command to its end, for at most timeoutMs; its standard output, and
// whether it exited with 0.
bool RunCommand(const std::vector<std::string>& argv, int timeoutMs, std::string* output = nullptr) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return false;
  }
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 2);
    }
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string text;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool timedOut = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{pipeFds[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (output != nullptr) *output = text;
  return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// ---------------------------------------------------------------- /proc

struct Usage {
  std::uint64_t wakeups = 0;  // voluntary context switches of all threads
  std::uint64_t cpuNs = 0;    // time on a processor of all threads
};

Usage UsageOf(pid_t pid) {
  Usage usage;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (dir == nullptr) return usage;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = tasks + "/" + entry->d_name;
    std::ifstream status(task + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) usage.wakeups += std::stoull(line.substr(24));
    }
    std::ifstream schedstat(task + "/schedstat");
    std::uint64_t ns = 0;
    if (schedstat >> ns) usage.cpuNs += ns;
  }
  ::closedir(dir);
  return usage;
}

// Whether some socket listens on the TCP port (IPv4 or IPv6).
bool Listening(std::uint16_t port) {
  char hex[8];
  std::snprintf(hex, sizeof hex, ":%04X", port);
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream lines(table);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      if (state == "0A" && local.size() >= 5 && local.compare(local.size() - 5, 5, hex) == 0) return true;
    }
  }
  return false;
}

// A port nobody uses now, as the system picks it.
std::uint16_t FreePort() {
  const int s = ::socket(AF_INET6, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  socklen_t length = sizeof address;
  std::uint16_t port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin6_port);
  ::close(s);
  return port;
}

template <typename Done>
bool WaitFor(Done done, int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// ---------------------------------------------------------------- the scene

// A private directory, with the display and both programs; everything ends
// with it.
class Scene {
 public:
  Scene() = default;
  // The processes stop first; the directory goes after them.
  ~Scene() {
    program_.Stop();
    bare_.Stop();
    xvfb_.Stop();
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Everything up to the program waiting for a caller; empty, or why not.
  std::string SetUp() {
    if (dir_.empty()) return "no temporary directory";
    for (const char* tool : {"Xvfb", "xdotool"}) {
      if (!OnPath(tool)) return std::string(tool) + " is not installed (scripts/setup installs it)";
    }
    const std::string runtime = dir_ + "/runtime";
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("HOME", dir_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("XAUTHORITY");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");

    if (std::string why = StartDisplay(); !why.empty()) return why;

    port_ = FreePort();
    if (port_ == 0) return "no free port";
    if (!program_.Start({TAVIK_PROGRAM, "--port", std::to_string(port_)}, dir_, dir_ + "/tavik.log"))
      return "tavik does not start";
    if (!bare_.Start({TAVIK_BARE_WINDOW}, dir_, dir_ + "/bare.log")) return "bare_window does not start";
    std::string window;
    if (!WindowOf(program_, &window)) return "no window of tavik" + LogTail("tavik.log");
    std::string bareWindow;
    if (!WindowOf(bare_, &bareWindow)) return "no window of bare_window" + LogTail("bare.log");

    // The user's choice: the keyboard to the program's window, Ctrl+O.
    if (!RunCommand({"xdotool", "windowfocus", "--sync", window}, 15000)) return "xdotool windowfocus failed";
    if (!RunCommand({"xdotool", "key", "--clearmodifiers", "ctrl+o"}, 15000)) return "xdotool key failed";
    if (!WaitFor([&] { return Listening(port_); }, 15000))
      return "tavik does not listen on port " + std::to_string(port_) + LogTail("tavik.log");
    // The key has been handled: its caret's blinking runs from about now.
    listening_ = Clock::now();
    return {};
  }

  Child& Program() { return program_; }
  Child& Bare() { return bare_; }
  Clock::time_point ListeningSince() const { return listening_; }
  std::string LogTail(const std::string& name) const {
    std::ifstream log(dir_ + "/" + name);
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    if (text.size() > 600) text = text.substr(text.size() - 600);
    return text.empty() ? std::string() : ": " + text;
  }

 private:
  // -noreset: an X server resets when its last client leaves, closing a
  // client that connects at that moment.
  std::string StartDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const bool started = xvfb_.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                                      "-nolisten", "tcp", "-noreset"},
                                     dir_, dir_ + "/xvfb.log", fds[1]);
    ::close(fds[1]);
    std::string number;
    if (started) {
      const auto deadline = Clock::now() + std::chrono::seconds(30);
      while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char c[16];
        const ssize_t n = ::read(fds[0], c, sizeof c);
        if (n <= 0) break;
        number.append(c, static_cast<std::size_t>(n));
      }
    }
    ::close(fds[0]);
    number.erase(std::remove_if(number.begin(), number.end(), [](char c) { return c < '0' || c > '9'; }),
                 number.end());
    if (number.empty()) return "Xvfb did not start" + LogTail("xvfb.log");
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    // The server tells its number once it listens; the programs are started
    // only once a client got an answer from it.
    const bool answers = WaitFor([] { return std::system("timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1") == 0; },
                                 10000);
    if (!answers) return "Xvfb on display :" + number + " answers no client" + LogTail("xvfb.log");
    return {};
  }

  // The first visible window of the process, as xdotool names it.
  static bool WindowOf(Child& child, std::string* window) {
    std::string out;
    const bool found = WaitFor(
        [&] {
          return !child.Alive() ||
                 (RunCommand({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(child.Pid()),
                              "--name", "."},
                             5000, &out) &&
                  !out.empty());
        },
        30000);
    if (!found || !child.Alive()) return false;
    *window = out.substr(0, out.find('\n'));
    return true;
  }

  tavik::test::TempDir temp_;
  const std::string dir_ = temp_.Ok() ? temp_.Path() : std::string();
  std::uint16_t port_ = 0;
  Child xvfb_;
  Child program_;
  Child bare_;
  Clock::time_point listening_;
};

void BM_WaitingForACallerAgainstABareWindow(benchmark::State& state) {
  for (auto _ : state) {
    Scene scene;
    if (const std::string why = scene.SetUp(); !why.empty()) {
      state.SkipWithError(why.c_str());
      return;
    }
    const pid_t program = scene.Program().Pid();
    const pid_t bare = scene.Bare().Pid();
    // What the program does while its caret still blinks after the key.
    const Usage keyed = UsageOf(program);
    std::this_thread::sleep_until(scene.ListeningSince() +
                                  std::chrono::milliseconds(tavik::CaretRest::kBlinkingMs + 1000));
    const Usage programStart = UsageOf(program);
    const Usage bareStart = UsageOf(bare);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(g_seconds));
    const Usage programEnd = UsageOf(program);
    const Usage bareEnd = UsageOf(bare);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!scene.Program().Alive() || !scene.Bare().Alive()) {
      state.SkipWithError(("a program ended while it was counted" + scene.LogTail("tavik.log")).c_str());
      return;
    }
    const double programWakeups = double(programEnd.wakeups - programStart.wakeups);
    const double bareWakeups = double(bareEnd.wakeups - bareStart.wakeups);
    state.counters["seconds"] = seconds;
    state.counters["tavik_wakeups"] = programWakeups;
    state.counters["bare_wakeups"] = bareWakeups;
    state.counters["tavik_per_min"] = programWakeups * 60 / seconds;
    state.counters["bare_per_min"] = bareWakeups * 60 / seconds;
    // Against at least one wake-up: a bare window may not wake at all.
    state.counters["ratio"] = programWakeups / std::max(bareWakeups, 1.0);
    state.counters["tavik_cpu_ms"] = double(programEnd.cpuNs - programStart.cpuNs) / 1e6;
    state.counters["bare_cpu_ms"] = double(bareEnd.cpuNs - bareStart.cpuNs) / 1e6;
    state.counters["settling_wakeups"] = double(programStart.wakeups - keyed.wakeups);
  }
}
BENCHMARK(BM_WaitingForACallerAgainstABareWindow)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The span to count: TAVIK_BENCH_SECONDS, else 2 s for a quick pass that
// asks for a --benchmark_min_time below a second, else 60 s.
double SecondsToCount(int argc, char** argv) {
  if (const char* env = std::getenv("TAVIK_BENCH_SECONDS"); env != nullptr && *env != '\0') {
    const double s = std::atof(env);
    if (s > 0) return s;
  }
  constexpr std::string_view kMinTime = "--benchmark_min_time=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, kMinTime.size()) != kMinTime) continue;
    const std::string value(arg.substr(kMinTime.size()));
    // "5x" asks for iterations, not time: a quick pass too.
    if (!value.empty() && value.back() == 'x') return 2;
    if (std::atof(value.c_str()) < 1) return 2;
  }
  return 60;
}

}  // namespace

int main(int argc, char** argv) {
  g_seconds = SecondsToCount(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
