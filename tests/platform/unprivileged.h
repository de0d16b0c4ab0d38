#pragma once
// Runs one test case as the ordinary user nobody when the suite runs as root,
// so that what an ordinary user meets (a directory it may not write, a port it
// may not bind) is tested on a machine where the tests run as root.
//
// The case starts again in a fresh copy of the test binary: a child process
// drops to nobody (groups, group and user, checked afterwards), then executes
// the binary with a filter for this one case. Only async-signal-safe calls run
// between fork and exec, so the parent's threads (Qt's among them) do not
// matter. The parent reads everything the child prints and fails, with that
// output, unless the one case passed.
//
//   TEST(Suite, Case) {
//     if (test::RunAsNobodyWhenRoot()) return;
//     ... the case as an ordinary user runs it ...
//   }

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace tavik::test {

// Set in the environment of the child run; a child that finds itself root
// anyway stops rather than start yet another child.
inline constexpr char kUnprivilegedChildVariable[] = "TAVIK_TEST_UNPRIVILEGED_CHILD";

namespace unprivileged_detail {

// write(2) of a whole text; for the child between fork and exec.
inline void Say(const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Says "tavik-test: <what>: errno <n>" and ends the child with code.
[[noreturn]] inline void Fail(const char* what, const char* path, int error, int code) {
  char digits[16];
  int at = sizeof digits;
  digits[--at] = '\0';
  unsigned value = error < 0 ? 0u : static_cast<unsigned>(error);
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && at > 0);
  Say("tavik-test: ");
  Say(what);
  if (path != nullptr) {
    Say(" ");
    Say(path);
  }
  Say(": errno ");
  Say(digits + at);
  Say("\n");
  ::_exit(code);
}

inline std::string ExecutablePath() {
  // Read here, as root: once the child has changed its user, /proc/self/exe
  // is no longer readable to it.
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

}  // namespace unprivileged_detail

// When running as root: runs the current test case again as nobody, records
// its outcome (a failure with the child's output, or a skip when the child
// skipped) and returns true; the caller then returns at once. When not root,
// returns false and the caller goes on with the case itself.
inline bool RunAsNobodyWhenRoot() {
  using namespace unprivileged_detail;
  if (::geteuid() != 0) return false;
  if (std::getenv(kUnprivilegedChildVariable) != nullptr) {
    ADD_FAILURE() << "still root in the child that should run as nobody";
    return true;
  }

  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(info->test_suite_name()) + "." + info->name();

  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) {
    ADD_FAILURE() << "cannot run " << name << " as an ordinary user: this system has no user nobody";
    return true;
  }
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  if (uid == 0) {
    ADD_FAILURE() << "the user nobody is root here";
    return true;
  }

  const std::string exe = ExecutablePath();
  if (exe.empty() || exe[0] != '/') {
    ADD_FAILURE() << "cannot find this test binary through /proc/self/exe";
    return true;
  }
  // Every directory on the way to the binary, and the binary: nobody must be
  // able to pass through each, which a checkout made by root in a private
  // folder does not allow.
  std::vector<std::string> steps;
  for (std::size_t at = exe.find('/', 1); at != std::string::npos; at = exe.find('/', at + 1))
    steps.push_back(exe.substr(0, at));
  steps.push_back(exe);

  // Everything the child needs is made before the fork.
  const std::string filter = "--gtest_filter=" + name;
  const std::string marker = std::string(kUnprivilegedChildVariable) + "=1";
  std::vector<char*> argv = {const_cast<char*>(exe.c_str()), const_cast<char*>(filter.c_str()),
                             const_cast<char*>("--gtest_color=no"), nullptr};
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    // The child's report would overwrite the parent's.
    if (std::strncmp(*e, "GTEST_OUTPUT=", 13) == 0) continue;
    if (std::strncmp(*e, kUnprivilegedChildVariable, std::strlen(kUnprivilegedChildVariable)) == 0) continue;
    envp.push_back(*e);
  }
  envp.push_back(const_cast<char*>(marker.c_str()));
  envp.push_back(nullptr);

  int out[2];
  if (::pipe(out) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return true;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    ::close(out[0]);
    ::close(out[1]);
    return true;
  }
  if (child == 0) {
    ::close(out[0]);
    if (::dup2(out[1], STDOUT_FILENO) < 0 || ::dup2(out[1], STDERR_FILENO) < 0) ::_exit(120);
    ::close(out[1]);
    if (::setgroups(0, nullptr) != 0) Fail("setgroups", nullptr, errno, 121);
    if (::setgid(gid) != 0) Fail("setgid to the group of nobody", nullptr, errno, 122);
    if (::setuid(uid) != 0) Fail("setuid to nobody", nullptr, errno, 123);
    if (::getuid() != uid || ::geteuid() != uid || ::getgid() != gid || ::getegid() != gid)
      Fail("the user or group did not change", nullptr, 0, 124);
    if (::setuid(0) == 0) Fail("root could be taken back after dropping it", nullptr, 0, 125);
    for (const std::string& step : steps) {
      if (::access(step.c_str(), X_OK) != 0)
        Fail("nobody cannot reach the test binary (let others search the folders of the build, chmod o+x):"
             " no search or execute permission on",
             step.c_str(), errno, 126);
    }
    // A working directory nobody may not enter would be one more thing the
    // case never meant to test.
    if (::chdir("/") != 0) Fail("chdir", "/", errno, 127);
    ::execve(exe.c_str(), argv.data(), envp.data());
    Fail("execve", exe.c_str(), errno, 128);
  }
  ::close(out[1]);
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }

  const std::string said = "\n--- the run as nobody (uid " + std::to_string(uid) + ") said:\n" + output;
  if (!WIFEXITED(status)) {
    ADD_FAILURE() << name << " as nobody ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << said;
    return true;
  }
  const bool passed = output.find("[  PASSED  ] 1 test.") != std::string::npos;
  const bool skipped = output.find("[  SKIPPED ] 1 test,") != std::string::npos;
  if (WEXITSTATUS(status) == 0 && skipped) {
    [&] { GTEST_SKIP() << "skipped when run as nobody" << said; }();
    return true;
  }
  if (WEXITSTATUS(status) != 0 || !passed) {
    ADD_FAILURE() << name << " as nobody: exit status " << WEXITSTATUS(status) << (passed ? "" : ", did not pass")
                  << said;
  }
  return true;
}

}  // namespace tavik::test
