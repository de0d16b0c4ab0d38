// A chat flood: the peer sends 100,000 chat lines, each as long as a record
// allows, and then its move. The chat area keeps only the newest lines, so the
// flood costs little memory, and the move after it is applied.

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdio>
#include <string>

#include "process_memory.h"
#include "ui/tforma.h"
#include "window_peer.h"

namespace tavik::test {
namespace {

// A third of the benchmark's flood, to keep the suite short: the text alone
// of this many lines is already past the bound below.
constexpr int kLines = 100000;
constexpr std::uint64_t kMiB = 1024 * 1024;
// What the flood may add to the process: the kept lines with their layout,
// the socket's buffers and what the sanitizer holds back (a few MiB). Held
// whole, the flood's text alone would be 50 MiB.
constexpr std::uint64_t kGrowthBound = 48 * kMiB;

// Chat line i: its number, then filler up to the record's 255 characters.
std::string ChatText(int i) {
  char number[16];
  std::snprintf(number, sizeof number, "%06d ", i);
  std::string text = std::string("&") + number;
  text.resize(255, 'w');
  return text;
}

TEST(HostileWindow, AChatFloodKeepsTheNewestLinesAndTheMoveAfterItIsApplied) {
  ProgramUnderAttack program;
  RawPeer peer;
  ASSERT_TRUE(program.Link(peer));
  Program& logic = program.Logic();
  QPlainTextEdit* memo = program.App().Window().Memo;
  e2e::Settle();
  const std::uint64_t before = ResidentBytes();
  ASSERT_GT(before, 0u);

  PeerScript script(peer, [&] {
    for (int i = 0; i < kLines; ++i)
      if (!peer.SendRecord(ChatText(i))) return false;
    return peer.SendRecord("*EE");
  });
  ASSERT_TRUE(e2e::WaitUntil([&] { return StoneValue(logic.game.Board().At(4, 4)) == 1; }, 900000));
  ASSERT_TRUE(script.Join());
  EXPECT_TRUE(logic.match.MyTurn());
  e2e::Settle();
  const std::uint64_t after = ResidentBytes();

  const std::uint64_t growth = after > before ? after - before : 0;
  std::printf("resident before %.1f MiB, after %.1f MiB\n", static_cast<double>(before) / kMiB,
              static_cast<double>(after) / kMiB);
  EXPECT_LT(growth, kGrowthBound);

  // The newest lines, oldest first.
  const int kept = TForma::kChatLinesKept;
  QTextDocument* chat = memo->document();
  EXPECT_EQ(chat->blockCount(), kept);
  const auto shown = [](int i) { return QStringLiteral("Przeciwnik> ") + QString::fromLatin1(ChatText(i).substr(1)); };
  EXPECT_EQ(chat->firstBlock().text(), shown(kLines - kept));
  EXPECT_EQ(chat->lastBlock().text(), shown(kLines - 1));
}

}  // namespace
}  // namespace tavik::test
