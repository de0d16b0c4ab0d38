/*
 * Turns the arguments into a CommandLine in one left-to-right pass, without calling Qt. The
 * program's own options are tried first; what is left is looked up in a table of Qt's names, only
 * to learn how many arguments to step over. The first mistake ends the pass with a Fail result.
 * Help is just noted on the way and acted on after the loop, so a mistake that follows it still
 * wins.
 */
#include "app/command_line.h"

#include <cstddef>
#include <string_view>

namespace tavik {
namespace {

// Qt's standard options, as QGuiApplication and QApplication document them.
// next: the value is the following argument (-style fusion);
// equals: the value may follow an equals sign (-style=fusion).
struct QtOption {
  std::string_view name;
  bool next;
  bool equals;
};

constexpr QtOption kQtOptions[] = {
    {"platform", true, false},        {"platformpluginpath", true, false},
    {"platformtheme", true, false},   {"plugin", true, false},
    {"qwindowgeometry", true, false}, {"qwindowicon", true, false},
    {"qwindowtitle", true, false},    {"session", true, false},
    {"display", true, false},         {"geometry", true, false},
    {"style", true, true},            {"stylesheet", true, true},
    {"qmljsdebugger", false, true},   {"reverse", false, false},
    {"widgetcount", false, false},    {"nograb", false, false},
    {"dograb", false, false},         {"sync", false, false},
};

const char kSeeHelp[] = "Pomoc: tavik --help\n";

CommandLine Failure(const std::string& message) {
  // Starts from a fresh result, so a port read before the mistake is not carried along.
  CommandLine result;
  result.action = CommandLine::Action::Fail;
  result.text = "tavik: " + message + "\n" + kSeeHelp;
  return result;
}

std::string Quoted(std::string_view s) { return "„" + std::string(s) + "”"; }

// A port number: decimal digits only, 1 to 65535.
bool ParsePort(std::string_view text, std::uint16_t& port) {
  if (text.empty()) return false;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Tested after each digit, so value never grows past 655359 and cannot overflow: "99999999999"
    // stops at its fifth digit. Leading zeros pass, "00997" gives 997.
    if (value > 65535) return false;
  }
  if (value == 0) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

std::string PortError(std::string_view given, bool hasValue) {
  std::string message = "opcja --port wymaga liczby od 1 do 65535";
  // hasValue tells a missing value from an empty one: "--port=" still shows its empty quotes.
  if (hasValue) message += " (podano " + Quoted(given) + ")";
  return message;
}

// How a Qt option at args[i] is spelled; how many arguments it takes up, 0
// when it is none of Qt's, -1 when its value is missing.
int QtOptionLength(const std::vector<std::string>& args, std::size_t i) {
  const std::string_view arg = args[i];
  if (arg.size() < 2 || arg[0] != '-' || arg[1] == '-') return 0;
  const std::string_view body = arg.substr(1);
  for (const QtOption& option : kQtOptions) {
    if (body == option.name) {
      if (!option.next && !option.equals) return 1;
      if (!option.next) return -1;
      // The next argument counts as the value whatever it looks like: in "-style --help" both are
      // stepped over and no help is printed.
      return i + 1 < args.size() ? 2 : -1;
    }
    // The strict size test keeps the index of the equals sign in range; that sign must follow the
    // name at once, so "stylesheet=a" does not match "style".
    if (option.equals && body.size() > option.name.size() && body.substr(0, option.name.size()) == option.name &&
        body[option.name.size()] == '=') {
      return 1;
    }
  }
  return 0;
}

}  // namespace

std::string HelpText() {
  return "Użycie: tavik [opcje]\n"
         "Tavik: gra w go przez sieć dla dwóch graczy.\n"
         "\n"
         "Opcje:\n"
         "  -h, --help  Wyświetla tę pomoc.\n"
         "  --port N    Port gry obu stron na to uruchomienie, zamiast wybranego\n"
         "              w menu Połączenie › Port... (domyślnie 997).\n"
         "\n"
         "Przyjmuje też standardowe opcje Qt, na przykład -platform, -display, -style.\n";
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  bool help = false;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // After "--" every argument is refused, so "--" can only come last.
    if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-")
      return Failure("nieoczekiwany argument " + Quoted(arg));
    if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "-h" || arg == "--help") {
      help = true;
    } else if (arg == "--port") {
      if (i + 1 >= args.size()) return Failure(PortError({}, false));
      ++i;
      // args[i] is now the value, while arg still views "--port". When the option is repeated, the
      // last port wins.
      if (!ParsePort(args[i], result.port)) return Failure(PortError(args[i], true));
      result.portGiven = true;
    } else if (arg.substr(0, 7) == "--port=") {
      if (!ParsePort(arg.substr(7), result.port)) return Failure(PortError(arg.substr(7), true));
      result.portGiven = true;
    } else {
      const int length = QtOptionLength(args, i);
      if (length < 0) return Failure("opcja " + std::string(arg) + " wymaga wartości");
      if (length == 0) return Failure("nieznana opcja " + Quoted(arg));
      // The loop's own ++i covers one argument: "-style" at 3 with length 2 moves i to 4, and the
      // pass resumes at 5.
      i += static_cast<std::size_t>(length - 1);
    }
  }
  if (help) {
    result.action = CommandLine::Action::PrintHelp;
    result.text = HelpText();
  }
  return result;
}

}  // namespace tavik
