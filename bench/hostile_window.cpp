// What a hostile peer can do to the window's thread, one whole program
// against a peer of plain blocking sockets on a thread of its own:
//
// - a capture of 360 stones: the peer sends a 19 x 19 board full of the
//   program's stones but one point (as a restored game, not timed) and plays
//   there. Timed: how long the handler of that move holds the thread, and,
//   with the move coming over the socket, the longest gap between two ticks
//   of a 10 ms QTimer while its stones go;
// - chat: the cost of one chat line when the chat area is full (a thousand
//   lines appended, then painted);
// - a chat flood: 300,000 chat lines of 255 characters, then a move. Timed:
//   from the moment the peer has sent the last chat line to the move being
//   applied; the resident memory after the flood is reported;
// - chat while a box is open: the peer passes, the program's player leaves
//   the pass notice open, and the peer writes chat lines one at a time.
//   Timed: from the peer's write of a line to its line in the chat area.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "hostile_peer.h"
#include "platform/qt_notices.h"
#include "process_memory.h"
#include "runs.h"
#include "socket_pair.h"
#include "ui/board_renderer.h"
#include "ui/tforma.h"
#include "window_peer.h"
#include "wire/codec.h"

namespace tavik::test {
namespace {

constexpr int kSize = 19;
constexpr double kMiB = 1024.0 * 1024.0;

std::int64_t NowNs() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// The peer, black, restores a game whose last position is the program's
// white stones on every point but (0, 0); black is to move.
bool SendWholeBoardOfWhite(RawPeer& peer) {
  return RestoreGameByPeer(peer, 0, kSize, {PositionSnapshot{}, FullBoardBut00(kSize, 2)});
}

bool WhiteBoardArrived(Program& logic) {
  return !logic.network.InTransfer() && logic.game.History().Size() == 2 &&
         logic.game.Board().Size() == kSize && !logic.match.MyTurn();
}

// The handler of the capturing move, called as the record loop calls it:
// the time it holds the window's thread.
void BM_WholeBoardCaptureHoldsTheThread(benchmark::State& state) {
  std::vector<double> ms;
  for (auto _ : state) {
    // A program of its own each time: after the capture it is the program's
    // turn, when the peer may start no transfer.
    ProgramUnderAttack program;
    RawPeer peer;
    if (!program.Link(peer)) {
      state.SkipWithError("no link");
      break;
    }
    Program& logic = program.Logic();
    bool sent = false;
    {
      PeerScript script(peer, [&] { return SendWholeBoardOfWhite(peer); });
      const bool arrived = e2e::WaitUntil([&] { return script.Done() && WhiteBoardArrived(logic); }, 30000);
      sent = script.Join() && arrived;
    }
    if (!sent) {
      state.SkipWithError("the position did not arrive");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    logic.network.DispatchRecord(ParseRecord("*AA"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (logic.game.History().Size() != 3) {
      state.SkipWithError("the move was not played");
      break;
    }
    state.SetIterationTime(seconds);
    ms.push_back(seconds * 1e3);
  }
  if (!ms.empty()) state.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
  state.SetLabel("360 stones taken, the thread held");
}
BENCHMARK(BM_WholeBoardCaptureHoldsTheThread)
    ->UseManualTime()
    ->Iterations(bench::Runs(10))
    ->Unit(benchmark::kMillisecond);

// The same move from the socket, with a 10 ms timer running: the longest
// time between two of its ticks from the move's sending until its stones
// have all gone from the picture (600 ms after it was played).
void BM_TimerGapDuringWholeBoardCapture(benchmark::State& state) {
  std::vector<std::int64_t> ticks;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, [&] { ticks.push_back(NowNs()); });
  timer.start(10);
  std::vector<double> gaps;
  for (auto _ : state) {
    // A program of its own each time, as above.
    ProgramUnderAttack program;
    RawPeer peer;
    if (!program.Link(peer)) {
      state.SkipWithError("no link");
      break;
    }
    Program& logic = program.Logic();
    std::atomic<std::int64_t> sentAt{0};
    bool played = false;
    {
      PeerScript script(peer, [&] {
        if (!SendWholeBoardOfWhite(peer)) return false;
        // The move waits until the position has become the board.
        while (sentAt == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return peer.SendRecord("*AA");
      });
      bool ready = e2e::WaitUntil([&] { return WhiteBoardArrived(logic); }, 30000, true);
      ticks.clear();
      sentAt = NowNs();
      played = ready && e2e::WaitUntil([&] { return logic.game.History().Size() == 3; }, 30000, true);
      // The stones go for up to half a second after the move: the ticks
      // are watched until then, and one more.
      const std::int64_t drawnBy = NowNs() + 600'000'000;
      played = played && e2e::WaitUntil([&] { return !ticks.empty() && ticks.back() > drawnBy; }, 30000, true);
      played = script.Join() && played;
    }
    if (!played) {
      state.SkipWithError("the move was not played");
      break;
    }
    std::int64_t longest = ticks.empty() ? 0 : ticks.front() - sentAt;
    for (std::size_t i = 1; i < ticks.size(); ++i) longest = std::max(longest, ticks[i] - ticks[i - 1]);
    const double seconds = static_cast<double>(longest) / 1e9;
    state.SetIterationTime(seconds);
    gaps.push_back(seconds * 1e3);
  }
  if (!gaps.empty()) state.counters["max_gap_ms"] = *std::max_element(gaps.begin(), gaps.end());
  state.SetLabel("longest gap of a 10 ms timer, 360 stones taken");
}
BENCHMARK(BM_TimerGapDuringWholeBoardCapture)
    ->UseManualTime()
    ->Iterations(bench::Runs(10))
    ->Unit(benchmark::kMillisecond);

// A chat line when the chat area already holds all it keeps: a thousand
// lines of 255 characters appended, then the window painted once.
void BM_ChatLineWhenFull(benchmark::State& state) {
  BoardRenderer renderer;
  TForma window(renderer);
  window.show();
  const std::string line = "Przeciwnik> " + std::string(254, 'w');
  for (int i = 0; i < TForma::kChatLinesKept; ++i) window.AppendChatLine(line);
  QCoreApplication::processEvents();
  constexpr int kBatch = 1000;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) window.AppendChatLine(line);
    QCoreApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  // Seconds per line: the lines over the time, inverted.
  state.counters["per_line"] = benchmark::Counter(static_cast<double>(state.iterations() * kBatch),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel("1,000 lines appended to a full chat area, then painted");
}
BENCHMARK(BM_ChatLineWhenFull)->Unit(benchmark::kMillisecond);

// 300,000 chat lines, then a move: the time from the last line's sending to
// the move on the board, and the memory the flood leaves.
void BM_ChatFloodThenMove(benchmark::State& state) {
  // 3,000 when the test run only checks that the benchmark runs: still more
  // than the chat area keeps.
  const int kLines = bench::Amount(300000, 3 * TForma::kChatLinesKept);
  for (auto _ : state) {
    ProgramUnderAttack program;
    RawPeer peer;
    if (!program.Link(peer)) {
      state.SkipWithError("no link");
      return;
    }
    Program& logic = program.Logic();
    e2e::Settle();
    const double before = static_cast<double>(ResidentBytes()) / kMiB;
    std::atomic<std::int64_t> lastChatSent{0};
    const std::int64_t start = NowNs();
    PeerScript script(peer, [&] {
      std::string text = "&";
      text.resize(255, 'w');
      for (int i = 0; i < kLines; ++i) {
        text.replace(1, 6, std::to_string(100000 + i));
        if (!peer.SendRecord(text)) return false;
      }
      lastChatSent = NowNs();
      return peer.SendRecord("*EE");
    });
    const bool applied = e2e::WaitUntil([&] { return StoneValue(logic.game.Board().At(4, 4)) == 1; }, 900000, true);
    const std::int64_t end = NowNs();
    if (!script.Join() || !applied) {
      state.SkipWithError("the move after the flood was not applied");
      return;
    }
    e2e::Settle();
    const double after = static_cast<double>(ResidentBytes()) / kMiB;
    state.SetIterationTime(static_cast<double>(end - lastChatSent) / 1e9);
    state.counters["flood_s"] = static_cast<double>(end - start) / 1e9;
    state.counters["rss_before_mib"] = before;
    state.counters["rss_after_mib"] = after;
    state.counters["memo_lines"] = program.App().Window().Memo->document()->blockCount();
  }
  state.SetLabel("last chat line sent to the move applied");
}
BENCHMARK(BM_ChatFloodThenMove)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The peer passes and the notice stays open; then it writes 20 chat lines,
// each once the one before is shown: the delay from a line's write to its
// line in the chat area, the notice open all the while.
void BM_ChatWhileABoxIsOpen(benchmark::State& state) {
  constexpr int kLines = 20;
  std::vector<double> delays;
  for (auto _ : state) {
    ProgramUnderAttack program;
    RawPeer peer;
    if (!program.Link(peer)) {
      state.SkipWithError("no link");
      return;
    }
    Program& logic = program.Logic();
    TavikApp& app = program.App();
    bool released = false;
    program.Driver().Hold(&app.Window(), e2e::ModalKind::MessageBox, [&] { return released; }, 600000);
    if (!peer.SendRecord("*") || !e2e::WaitUntil([&] { return app.Notices().OpenBox() != nullptr; }, 30000)) {
      state.SkipWithError("the pass notice did not open");
      return;
    }
    // Each line is stamped as it appears, from the chat area's own signal.
    std::atomic<int> shown{-1};
    std::vector<std::int64_t> sentAt(kLines, 0), shownAt(kLines, 0);
    QPlainTextEdit* memo = app.Window().Memo;
    const QMetaObject::Connection watch = QObject::connect(memo, &QPlainTextEdit::textChanged, [&] {
      const int next = shown + 1;
      if (next >= kLines) return;
      if (!memo->toPlainText().endsWith(QStringLiteral("Przeciwnik> linia %1").arg(next))) return;
      shownAt[static_cast<std::size_t>(next)] = NowNs();
      shown = next;
    });
    PeerScript script(peer, [&] {
      for (int i = 0; i < kLines; ++i) {
        sentAt[static_cast<std::size_t>(i)] = NowNs();
        if (!peer.SendRecord("&linia " + std::to_string(i))) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (shown < i) {
          if (std::chrono::steady_clock::now() > deadline) return false;
          std::this_thread::yield();
        }
      }
      return true;
    });
    const bool all = e2e::WaitUntil([&] { return shown == kLines - 1; }, 60000, true);
    QObject::disconnect(watch);
    const bool stillOpen = app.Notices().OpenBox() != nullptr && logic.game.History().Passes() == 0;
    released = true;
    if (!script.Join() || !all || !stillOpen) {
      state.SkipWithError("the lines were not shown while the notice was open");
      return;
    }
    double longest = 0;
    for (int i = 0; i < kLines; ++i) {
      const double ms = static_cast<double>(shownAt[static_cast<std::size_t>(i)] - sentAt[static_cast<std::size_t>(i)]) / 1e6;
      delays.push_back(ms);
      longest = std::max(longest, ms);
    }
    state.SetIterationTime(longest / 1e3);
  }
  if (!delays.empty()) {
    state.counters["max_ms"] = *std::max_element(delays.begin(), delays.end());
    std::sort(delays.begin(), delays.end());
    state.counters["median_ms"] = delays[delays.size() / 2];
  }
  state.SetLabel("chat line written to shown, the pass notice open");
}
BENCHMARK(BM_ChatWhileABoxIsOpen)->UseManualTime()->Iterations(bench::Runs(5))->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavik::test

int main(int argc, char** argv) { return tavik::e2e::RunBenchmarksInQtApplication(argc, argv); }
