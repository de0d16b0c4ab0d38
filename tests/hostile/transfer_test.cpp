// A peer that starts a transfer and then sends far more positions than any
// game has, without waiting for the program's "." and without an end: the
// program takes them up to the longest history it accepts anywhere, then
// ends the link. Nothing of it stays the game, the archive file it wrote is
// no larger than a file the program would restore, and memory stays bounded.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "archive/header.h"
#include "hostile_peer.h"
#include "process_memory.h"
#include "ui/tfczek.h"

namespace tavik::test {
namespace {

TEST(HostileTransfer, PositionsStreamedPastTheLongestHistoryEndTheLink) {
  ProgramUnderAttack program;
  RawPeer peer;
  ASSERT_TRUE(program.Link(peer));
  const std::uint64_t before = ResidentBytes();

  // Twice the longest history, in one stream from a thread of its own: the
  // program's thread reads it as fast as it can, while the peer never reads
  // the "." answers.
  constexpr std::size_t kSent = 2 * kLargestHistory;
  std::atomic<std::size_t> sent{0};
  std::thread stream([&] {
    if (!peer.SendRecord("+09")) return;
    const PositionSnapshot empty{};
    std::string chunk;
    for (int i = 0; i < 1000; ++i) chunk.append(reinterpret_cast<const char*>(empty.data()), empty.size());
    while (sent < kSent && peer.SendText(chunk, 30000)) sent += 1000;
  });

  Program& logic = program.Logic();
  const bool ended = e2e::WaitUntil([&] { return e2e::IsIdle(program.App()); }, 120000);
  const std::uint64_t after = ResidentBytes();
  peer.Shutdown();
  stream.join();
  ASSERT_TRUE(ended) << "the link never ended; positions taken: " << logic.board.History.Size();

  // The link ended before the stream did, at the limit.
  EXPECT_LT(sent.load(), kSent);
  EXPECT_EQ(logic.board.BoardGrid.Size(), 0);
  EXPECT_FALSE(logic.network.InTransfer());
  EXPECT_FALSE(program.App().WaitDialog().isVisible());
  for (const std::string& file : e2e::ArchiveFilesIn(program.Directory()))
    EXPECT_LE(std::filesystem::file_size(file), kLargestArchiveBytes) << file;
  // The positions themselves are 10 MB; their vector, the socket's buffers and
  // the sanitizer's bookkeeping stay well under this.
  EXPECT_LT(after - std::min(after, before), 150u << 20) << "resident before " << before << ", after " << after;
}

}  // namespace
}  // namespace tavik::test
