// tavik-archive: the saved games of the archive from a terminal. "list" prints
// the archive browser's lines, and after them the files the browser would
// delete, deleting nothing; "clean" deletes those files by the browser's
// rules; "sgf" turns a saved game into an SGF record, "check" tells whether a
// file is whole and valid, and how its game ended. Everything it prints is
// UTF-8 and Polish, the system's reasons too; the files themselves keep their
// Windows-1250 texts.
// Addresses, file names and paths are printed with their control characters
// escaped, so that no file can drive the terminal or split a line.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "archive/header.h"
#include "archive/listing.h"
#include "archive/printable.h"
#include "archive/restore.h"
#include "archive/sgf.h"
#include "platform/file_size_signal.h"
#include "platform/polish_errno.h"
#include "platform/posix_archive_directory.h"
#include "platform/posix_archive_storage.h"
#include "platform/qt_date_text.h"
#include "rules/snapshot.h"
#include "text/cp1250.h"

namespace tavik {
namespace {

constexpr int kOk = 0;
constexpr int kInvalidFile = 1;
constexpr int kUsageOrSystem = 2;

constexpr const char* kProgram = "tavik-archive";

constexpr const char* kHelp =
    "Użycie:\n"
    "  tavik-archive list [KATALOG]\n"
    "  tavik-archive clean [KATALOG]\n"
    "  tavik-archive sgf PLIK.tvk [-o WYJŚCIE.sgf]\n"
    "  tavik-archive check PLIK.tvk\n"
    "  tavik-archive --help\n"
    "\n"
    "Polecenia:\n"
    "  list   wypisuje zapisane gry z KATALOGU (domyślnie bieżącego) tymi samymi\n"
    "         wierszami co okno „Archiwum gier”, w tym samym porządku, a po nich,\n"
    "         jako „brak pozycji”, pliki *.tvk krótsze niż 132 bajty (gry zakończone\n"
    "         przed pierwszym kamieniem lub pasem), które to okno usuwa przy\n"
    "         wyświetlaniu listy. Niczego nie usuwa. Pliku gry w toku nie widać.\n"
    "  clean  usuwa z KATALOGU (domyślnie bieżącego) te same pliki, które usuwa\n"
    "         okno „Archiwum gier”: pliki *.tvk krótsze niż 132 bajty, i wypisuje\n"
    "         każdy usunięty plik. Dowiązań symbolicznych, innych plików ani pliku\n"
    "         gry w toku nie rusza.\n"
    "  sgf    zapisuje grę jako SGF (FF[4], UTF-8) na standardowe wyjście albo,\n"
    "         z -o, do podanego pliku. Plik uszkodzony odrzuca, podając przyczynę.\n"
    "  check  sprawdza, czy plik jest kompletny i poprawny.\n"
    "\n"
    "Kod wyjścia: 0 gdy się udało (plik poprawny), 1 gdy plik archiwum jest\n"
    "niepoprawny, 2 przy błędnym wywołaniu albo pliku lub katalogu, którego\n"
    "nie da się odczytać, zapisać lub usunąć.\n";

int UsageError(const std::string& what) {
  std::cerr << kProgram << ": " << what << "\nSpróbuj „" << kProgram << " --help”.\n";
  return kUsageOrSystem;
}

int SystemError(const std::string& what) {
  std::cerr << kProgram << ": " << what << "\n";
  return kUsageOrSystem;
}

// A path as it is printed.
std::string Shown(const std::string& path) { return EscapedUtf8(path); }

// Writes text to a new or emptied file; false with the system's reason in
// Polish.
bool WriteFile(const std::string& path, const std::string& text, std::string& reason) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    reason = PolishSystemReason(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      reason = PolishSystemReason(put < 0 ? errno : ENOSPC);
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  if (::close(fd) != 0) {
    reason = PolishSystemReason(errno);
    return false;
  }
  return true;
}

// Reads and checks a saved game. kOk, kInvalidFile with the reason in UTF-8,
// or kUsageOrSystem when the file cannot be read (already reported).
int LoadGame(const std::string& path, SavedGame& game, std::string& invalidReason) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  if (!ReadArchiveShared(path, bytes, reason, PolishSystemReason))
    return SystemError("nie można odczytać pliku " + Shown(path) + ": " + reason);
  if (!ParseSavedGame(bytes, game, reason)) {
    invalidReason = Utf8FromCp1250(reason);
    return kInvalidFile;
  }
  return kOk;
}

// A count with its noun in the Polish form for it: "1 pozycja", "3 pozycje",
// "12 pozycji".
std::string Counted(std::uint64_t n, const char* one, const char* few, const char* many) {
  const std::uint64_t tens = n % 100, units = n % 10;
  const char* word = n == 1 ? one : (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) ? few : many;
  return std::to_string(n) + " " + word;
}

std::string Positions(std::size_t n) { return Counted(n, "pozycja", "pozycje", "pozycji"); }
std::string ByteCount(std::uint64_t n) { return Counted(n, "bajt", "bajty", "bajtów"); }

// The directory list and clean work in: the one argument, or the working
// directory. False, reported, when it is not a directory that can be read;
// the directory's own listing would only find it empty.
bool DirectoryArgument(const std::vector<std::string>& args, const char* command, std::string& dir, int& exit) {
  if (args.size() > 1) {
    exit = UsageError(std::string(command) + " przyjmuje najwyżej jeden katalog");
    return false;
  }
  dir = args.empty() ? "." : args.front();
  std::error_code ec;
  const std::filesystem::directory_iterator probe(dir, ec);
  if (ec) {
    exit = SystemError("nie można odczytać katalogu " + Shown(dir) + ": " + PolishSystemReason(ec.value()));
    return false;
  }
  return true;
}

int Flushed() {
  std::cout.flush();
  return std::cout ? kOk : SystemError("nie można pisać na standardowe wyjście");
}

// The browser's lines, then the files it would delete, marked: a listing
// that hid them would disagree with the directory without saying so, and so
// the user sees what clean removes before it does.
int List(const std::vector<std::string>& args) {
  std::string dir;
  int exit = kOk;
  if (!DirectoryArgument(args, "list", dir, exit)) return exit;
  PosixArchiveDirectory directory(dir);
  const QtDateTextFormatter dates;
  std::vector<ShortArchive> shortFiles;
  for (const ArchiveEntry& entry : ListArchiveKeeping(directory, dates, shortFiles))
    std::cout << Utf8FromCp1250(entry.line) << "\n";
  for (const ShortArchive& file : shortFiles)
    std::cout << "brak pozycji, " << ByteCount(file.size) << " (" << Shown(file.fileName) << ")\n";
  return Flushed();
}

// Deletes what the browser deletes, by its rules, naming each file.
int Clean(const std::vector<std::string>& args) {
  std::string dir;
  int exit = kOk;
  if (!DirectoryArgument(args, "clean", dir, exit)) return exit;
  PosixArchiveDirectory directory(dir);
  const ShortArchiveRemoval removal = RemoveShortArchives(directory);
  for (const ShortArchive& file : removal.removed)
    std::cout << "usunięto " << Shown(file.fileName) << " (" << ByteCount(file.size) << ")\n";
  std::cout << "usunięto " << Counted(removal.removed.size(), "plik", "pliki", "plików") << " bez pozycji\n";
  for (const ShortArchive& file : removal.notRemoved)
    SystemError("nie można usunąć pliku " + Shown(file.fileName) + ": " + PolishSystemReason(file.error));
  const int written = Flushed();
  return removal.notRemoved.empty() ? written : kUsageOrSystem;
}

int Sgf(const std::vector<std::string>& args) {
  std::string input, output;
  bool toFile = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o") {
      if (toFile) return UsageError("-o podano dwa razy");
      if (i + 1 >= args.size()) return UsageError("po -o brak nazwy pliku");
      output = args[++i];
      toFile = true;
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return UsageError("nieznana opcja „" + Shown(args[i]) + "”");
    } else if (input.empty()) {
      input = args[i];
    } else {
      return UsageError("sgf przyjmuje jeden plik");
    }
  }
  if (input.empty()) return UsageError("sgf: brak pliku archiwum");
  if (toFile && output.empty()) return UsageError("po -o brak nazwy pliku");

  SavedGame game;
  std::string reason;
  const int loaded = LoadGame(input, game, reason);
  if (loaded == kInvalidFile) {
    std::cerr << kProgram << ": " << Shown(input) << ": niepoprawny plik archiwum: " << reason << "\n";
    return kInvalidFile;
  }
  if (loaded != kOk) return loaded;

  const std::string sgf = ExportSgf(game);
  if (!toFile) {
    std::cout.write(sgf.data(), static_cast<std::streamsize>(sgf.size()));
    std::cout.flush();
    return std::cout ? kOk : SystemError("nie można pisać na standardowe wyjście");
  }
  std::string reasonNotWritten;
  if (!WriteFile(output, sgf, reasonNotWritten))
    return SystemError("nie można zapisać pliku " + Shown(output) + ": " + reasonNotWritten);
  return kOk;
}

int Check(const std::vector<std::string>& args) {
  if (args.empty()) return UsageError("check: brak pliku archiwum");
  if (args.size() > 1) return UsageError("check przyjmuje jeden plik");
  const std::string& path = args.front();
  if (path.size() > 1 && path[0] == '-') return UsageError("nieznana opcja „" + Shown(path) + "”");

  SavedGame game;
  std::string reason;
  const int loaded = LoadGame(path, game, reason);
  if (loaded == kInvalidFile) {
    std::cout << Shown(path) << ": niepoprawny: " << reason << "\n";
    return kInvalidFile;
  }
  if (loaded != kOk) return loaded;

  const int n = game.header.BoardSize;
  const QtDateTextFormatter dates;
  // A recorded resignation is the game's end whatever its last positions.
  const std::string result = ResultText(game.header);
  const std::string ending = !result.empty()                   ? ", " + Utf8FromCp1250(result)
                             : PassesAtEnd(game.history) >= 2 ? ", zakończona dwoma pasami"
                                                              : ", niezakończona";
  std::cout << Shown(path) << ": poprawny, " << Positions(game.history.size()) << ", plansza " << n << " × " << n
            << ", zapisany grając " << (LocalColourOf(game.header) == Colour::Black ? "czarnymi" : "białymi") << " przeciwko "
            << Utf8FromCp1250(EscapedCp1250(game.header.OpponentAddress)) << ", gra rozpoczęta "
            << Utf8FromCp1250(DateText(game.header.StartedAt, dates)) << ending << "\n";
  return kOk;
}

int Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    if (a == "-h" || a == "--help") {
      std::cout << kHelp;
      return kOk;
    }
  }
  if (args.empty()) {
    std::cerr << kHelp;
    return kUsageOrSystem;
  }
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "list") return List(args);
  if (command == "clean") return Clean(args);
  if (command == "sgf") return Sgf(args);
  if (command == "check") return Check(args);
  return UsageError("nieznane polecenie „" + Shown(command) + "”");
}

}  // namespace
}  // namespace tavik

int main(int argc, char** argv) {
  // A write past the file size limit fails with EFBIG and is reported,
  // rather than ending the tool halfway through its output.
  tavik::IgnoreFileSizeSignal();
  return tavik::Run(argc, argv);
}
