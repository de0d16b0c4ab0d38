#pragma once
// Restoring a saved game: the chosen archive file is opened exclusively and
// read and checked whole before anything of the running game changes. A file
// that fails is let go again and never becomes the current archive; one that
// passes is handed over, still held, to be appended to from its end.

#include <memory>
#include <string>
#include <vector>

#include "archive/header.h"
#include "archive/ports.h"
#include "rules/snapshot.h"

namespace tavik {

struct SavedGame {
  ArchiveHeader header;
  std::vector<PositionSnapshot> history;
};

// Checks the whole content of an archive file: a header, at least one whole
// position record and nothing after the last, colour 0 or 1, board size 9,
// 13 or 19, and every position one of that board. False with the reason
// (Windows-1250) otherwise.
bool ParseSavedGame(const std::vector<std::uint8_t>& bytes, SavedGame& game, std::string& reason);

// A saved game ready to be continued: its file, held exclusively.
struct RestoredGame {
  std::unique_ptr<ArchiveFile> file;
  SavedGame game;
};

// Opens the file of that name exclusively and reads and checks it. False with
// the text to show (Windows-1250, naming the file and the reason), and then
// nothing stays open.
bool LoadSavedGame(ArchiveStorage& storage, const std::string& name, RestoredGame& restored,
                   std::string& error);

}  // namespace tavik
