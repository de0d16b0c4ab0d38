// The command line as main reads it, before QApplication exists.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tavik {

// Names in failure messages, not numbers.
void PrintTo(CommandLine::Action action, std::ostream* os) {
  // GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in tavik beside
  // CommandLine; in the unnamed namespace below it would not be found. Each case returns, which
  // leaves the cast after the switch to values outside the three names.
  switch (action) {
    case CommandLine::Action::Run: *os << "Run"; return;
    case CommandLine::Action::PrintHelp: *os << "PrintHelp"; return;
    case CommandLine::Action::Fail: *os << "Fail"; return;
  }
  *os << static_cast<int>(action);
}

namespace {

using Action = CommandLine::Action;

// Brackets keep the bounds of each argument visible in a failure message: {"--port", ""} gives
// "[--port][]", while an empty command line gives an empty string.
std::string Join(const std::vector<std::string>& args) {
  std::string all;
  for (const std::string& a : args) all += "[" + a + "]";
  return all;
}

TEST(CommandLine, RunsWithThePortGivenOrTheDefault) {
  struct Case {
    std::vector<std::string> args;
    std::uint16_t port;
    bool given;  // --port was there, and wins over the port chosen in the menu
  };
  // The row "00997" shows why port and given are checked apart: the number equals the default 997,
  // yet given must be true. In the first row the same 997 comes with given false. A lone "--" ends
  // the options and leaves nothing after it to refuse.
  const std::vector<Case> cases = {
      {{}, 997, false},
      {{"--port", "5997"}, 5997, true},
      {{"--port=5997"}, 5997, true},
      {{"--port", "1"}, 1, true},
      {{"--port", "65535"}, 65535, true},
      {{"--port", "00997"}, 997, true},  // the default, but given
      {{"--port", "5", "--port=6"}, 6, true},  // the last one counts
      {{"--"}, 997, false},
      {{"-platform", "offscreen"}, 997, false},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    // The parser's text is streamed too, so a row that fails unexpectedly shows the message it
    // got. EXPECT rather than ASSERT lets the remaining rows run.
    EXPECT_EQ(line.action, Action::Run) << Join(c.args) << ": " << line.text;
    EXPECT_EQ(line.port, c.port) << Join(c.args);
    EXPECT_EQ(line.portGiven, c.given) << Join(c.args);
    EXPECT_EQ(line.text, "") << Join(c.args);
  }
}

// Qt's own options are left for QApplication, with their values, wherever
// they stand; ours around them are still read.
TEST(CommandLine, QtsOwnOptionsAreLeftForQt) {
  struct Case {
    std::vector<std::string> args;
    std::uint16_t port;
  };
  // Options that take a value must consume the next argument, or "offscreen" would be refused as
  // an unexpected argument. In the last row the title takes the first "--port", so the second one
  // reads 4; without that, "--port" itself would be read as the port number.
  const std::vector<Case> cases = {
      {{"-platform", "offscreen"}, 997},
      {{"-platform", "offscreen:fontengine=freetype", "--port", "5997"}, 5997},
      {{"--port", "5997", "-platform", "xcb", "-display", ":1"}, 5997},
      {{"-style", "fusion"}, 997},
      {{"-style=fusion", "-stylesheet=board.qss"}, 997},
      {{"-stylesheet", "board.qss"}, 997},
      {{"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"}, 997},
      {{"-qwindowgeometry", "640x480+0+0", "-qwindowtitle", "A", "-qwindowicon", "i.png"}, 997},
      {{"-platformpluginpath", "/p", "-platformtheme", "gtk3", "-plugin", "evdevtablet"}, 997},
      {{"-session", "s1", "-geometry", "640x480"}, 997},
      {{"-qmljsdebugger=port:3768"}, 997},
      // A value that looks like an option is still the value, as Qt reads it.
      {{"-qwindowtitle", "--port", "--port", "4"}, 4},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, Action::Run) << Join(c.args) << ": " << line.text;
    EXPECT_EQ(line.port, c.port) << Join(c.args);
  }
}

TEST(CommandLine, HelpWhereverItStands) {
  // The third and fourth rows put help after an option with a value, so that value has to be
  // consumed before help is seen.
  const std::vector<std::vector<std::string>> cases = {
      {"--help"},
      {"-h"},
      {"--port", "5997", "-h"},
      {"-platform", "offscreen", "--help"},
      {"--help", "--help"},
  };
  for (const std::vector<std::string>& args : cases) {
    const CommandLine line = ParseCommandLine(args);
    EXPECT_EQ(line.action, Action::PrintHelp) << Join(args) << ": " << line.text;
    EXPECT_EQ(line.text, HelpText()) << Join(args);
  }
}

TEST(CommandLine, TheHelpIsPolishAndNamesEveryOption) {
  const std::string help = HelpText();
  // rfind with position 0 can match only at the very start, so this is a prefix test; a usage line
  // further down gives npos and fails.
  EXPECT_EQ(help.rfind("Użycie: tavik [opcje]\n", 0), 0u) << help;
  // The two adjacent literals join into one entry, so the --port help must match across its line
  // break, indentation included.
  for (const char* line : {"  -h, --help  Wyświetla tę pomoc.\n",
                           "  --port N    Port gry obu stron na to uruchomienie, zamiast wybranego\n"
                           "              w menu Połączenie › Port... (domyślnie 997).\n"})
    EXPECT_NE(help.find(line), std::string::npos) << line << "\n" << help;
  for (const char* english : {"Usage", "Options", "Displays", "help on"})
    EXPECT_EQ(help.find(english), std::string::npos) << english << "\n" << help;
  // back() on an empty string is undefined, so this check has to stop the test first.
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(help.back(), '\n');
}

// Every mistake ends the program with its own message; a mistake anywhere
// wins over --help.
TEST(CommandLine, MistakesAreReportedInPolish) {
  const std::string see = "\nPomoc: tavik --help\n";
  // The common start of the port messages. Rows add the refused value in brackets when there was
  // one: "--port" alone has none, while "--port=" has an empty one and shows „”.
  const std::string port = "tavik: opcja --port wymaga liczby od 1 do 65535";
  struct Case {
    std::vector<std::string> args;
    std::string text;
  };
  // Port rows sit just outside the range, 0 and 65536, and the long run of nines must be refused
  // rather than wrapped into 16 bits. "-1" is taken as the port's value, not as an unknown option.
  // After "--" even "--port" is a plain argument, and only the first unexpected one is named, not
  // the "5" behind it.
  const std::vector<Case> cases = {
      {{"--port"}, port + see},
      {{"--port", "abc"}, port + " (podano „abc”)" + see},
      {{"--port", "0"}, port + " (podano „0”)" + see},
      {{"--port", "65536"}, port + " (podano „65536”)" + see},
      {{"--port", "99999999999999999999999"}, port + " (podano „99999999999999999999999”)" + see},
      {{"--port", "-1"}, port + " (podano „-1”)" + see},
      {{"--port", "+997"}, port + " (podano „+997”)" + see},
      {{"--port", " 997"}, port + " (podano „ 997”)" + see},
      {{"--port", "997x"}, port + " (podano „997x”)" + see},
      {{"--port", ""}, port + " (podano „”)" + see},
      {{"--port="}, port + " (podano „”)" + see},
      {{"--port=abc"}, port + " (podano „abc”)" + see},
      {{"--port", "abc", "--help"}, port + " (podano „abc”)" + see},
      {{"--bogus"}, "tavik: nieznana opcja „--bogus”" + see},
      {{"--help", "--bogus"}, "tavik: nieznana opcja „--bogus”" + see},
      {{"-x"}, "tavik: nieznana opcja „-x”" + see},
      {{"-help"}, "tavik: nieznana opcja „-help”" + see},
      {{"--ports", "5"}, "tavik: nieznana opcja „--ports”" + see},
      {{"--platform", "offscreen"}, "tavik: nieznana opcja „--platform”" + see},
      {{"-platformx", "offscreen"}, "tavik: nieznana opcja „-platformx”" + see},
      {{"-reverse=1"}, "tavik: nieznana opcja „-reverse=1”" + see},
      {{"-platform=offscreen"}, "tavik: nieznana opcja „-platform=offscreen”" + see},
      {{"-platform"}, "tavik: opcja -platform wymaga wartości" + see},
      {{"--port", "5", "-style"}, "tavik: opcja -style wymaga wartości" + see},
      {{"-qmljsdebugger"}, "tavik: opcja -qmljsdebugger wymaga wartości" + see},
      {{"gra.tvk"}, "tavik: nieoczekiwany argument „gra.tvk”" + see},
      {{"-"}, "tavik: nieoczekiwany argument „-”" + see},
      {{""}, "tavik: nieoczekiwany argument „”" + see},
      {{"--", "--port", "5"}, "tavik: nieoczekiwany argument „--port”" + see},
      {{"-platform", "offscreen", "5997"}, "tavik: nieoczekiwany argument „5997”" + see},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, Action::Fail) << Join(c.args);
    // The whole text is compared, so a change to any wording or to the closing help hint has to be
    // made here as well. The port is left unchecked, since these rows end in Fail.
    EXPECT_EQ(line.text, c.text) << Join(c.args);
  }
}

}  // namespace
}  // namespace tavik
