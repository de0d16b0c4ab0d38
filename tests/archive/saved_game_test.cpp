// A saved game read from the bytes of its file: the longest history the
// program takes is the bound, whichever way the bytes came.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "archive/header.h"
#include "archive/restore.h"
#include "text/cp1250.h"

namespace tavik {
namespace {

std::vector<std::uint8_t> FileOf(std::size_t positions) {
  ArchiveHeader header;
  header.BoardSize = 9;
  const HeaderBytes h = EncodeHeader(header);
  std::vector<std::uint8_t> bytes(kHeaderBytes + positions * kSnapshotBytes, 0);  // empty boards
  std::copy(h.begin(), h.end(), bytes.begin());
  return bytes;
}

TEST(SavedGame, TheLongestHistoryIsTakenAndOneMoreIsRefused) {
  struct Case {
    std::size_t positions;
    bool taken;
  };
  for (const Case c : {Case{1, true}, Case{kLargestHistory, true}, Case{kLargestHistory + 1, false}}) {
    const std::vector<std::uint8_t> bytes = FileOf(c.positions);
    EXPECT_EQ(bytes.size() <= kLargestArchiveBytes, c.taken) << c.positions;
    SavedGame game;
    std::string reason;
    EXPECT_EQ(ParseSavedGame(bytes, game, reason), c.taken) << c.positions;
    if (c.taken) {
      EXPECT_EQ(game.history.size(), c.positions);
    } else {
      EXPECT_EQ(reason, Cp1250("plik zawiera więcej niż 100000 pozycji"));
      EXPECT_TRUE(game.history.empty());
    }
  }
}

}  // namespace
}  // namespace tavik
