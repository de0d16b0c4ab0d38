#pragma once
// The program's command line, read before anything needs a display, so that
// `tavik --help` and a mistyped option answer on a machine without one.
//
// Our own options: -h / --help, and --port N (also --port=N), the game port of
// both roles for this run, 1 to 65535. Qt's standard options (-platform offscreen,
// -display :1, -style fusion, -reverse, ...) are accepted and left in the
// arguments for QApplication, which takes them out itself. Anything else is a
// mistake and is reported.

#include <cstdint>
#include <string>
#include <vector>

namespace tavik {

constexpr std::uint16_t kDefaultGamePort = 997;

struct CommandLine {
  enum class Action {
    Run,        // start the program on port
    PrintHelp,  // print text on standard output and end with 0
    Fail,       // print text on standard error and end with 2
  };
  Action action = Action::Run;
  std::uint16_t port = kDefaultGamePort;
  // Whether --port was given: then it wins over the port chosen in
  // "Połączenie › Port..." for this run.
  bool portGiven = false;
  std::string text;  // UTF-8, ends with a newline; empty for Run
};

// args are the arguments after the program's name. The whole line is checked:
// a mistake anywhere is reported, even beside --help.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The help, as --help prints it.
std::string HelpText();

}  // namespace tavik
