#pragma once
// A long saved game for restores between whole programs: a 19 x 19 history
// from random legal play, and the archive file that holds it.

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "archive/header.h"
#include "rules/board.h"
#include "rules/game.h"

namespace tavik::e2e {

inline std::vector<PositionSnapshot> RandomHistory(std::size_t positions, unsigned seed = 5) {
  Game game;
  game.NewGame(19);
  std::mt19937 rng(seed);
  std::uint8_t c = 1;
  while (game.History().Size() < positions) {
    const int x = static_cast<int>(rng() % 19), y = static_cast<int>(rng() % 19);
    if (StoneValue(game.Board().At(x, y)) != 0 || game.CheckMove({x, y}, static_cast<Stone>(c)) != MoveVerdict::Legal) continue;
    game.Play({x, y}, static_cast<Stone>(c));
    c = static_cast<std::uint8_t>(3 - c);
  }
  return game.History().Positions();
}

// The bytes of an archive file of a game on a size x size board: its
// header, then each position.
inline std::string SavedGameBytes(const std::vector<PositionSnapshot>& history, std::uint8_t colour,
                                  std::uint8_t size = 19) {
  ArchiveHeader header;
  header.StartedAt = 46000.5;
  header.OpponentAddress = "127.0.0.1";
  header.LocalColour = colour;
  header.BoardSize = size;
  const HeaderBytes h = EncodeHeader(header);
  std::string bytes(h.begin(), h.end());
  for (const PositionSnapshot& s : history) bytes.append(s.begin(), s.end());
  return bytes;
}

inline bool WriteSavedGame(const std::string& path, const std::vector<PositionSnapshot>& history,
                           std::uint8_t colour) {
  std::ofstream out(path, std::ios::binary);
  out << SavedGameBytes(history, colour);
  return static_cast<bool>(out);
}

}  // namespace tavik::e2e
