#pragma once
// A peer written by hand in the test that speaks the common protocol only,
// as any program made from the description of the protocol does: it never
// announces, it greets when it waits, and it moves the game state across in
// the lock step of "." and 100-byte snapshots ended by "=". It keeps its own
// side of the game (its colour, the history and the passes at its end,
// counted the described way) and every byte the program sent it, so that a
// test can hold the program against both. It runs on the test's thread: each
// wait turns the event loop, in which the program under test runs too.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "announcement_check.h"
#include "linked_pair.h"
#include "rules/snapshot.h"
#include "wire/record.h"

namespace tavik::e2e {

// The passes that ended a history, as the description of the transfer's end
// tells a receiver to count them: from the entry before the last back, each
// entry equal to the last, up to the first that differs or entry 0; a
// history of one entry is one pass when that entry is all zero.
inline int DescribedPasses(const std::vector<PositionSnapshot>& history) {
  if (history.empty()) return 0;
  if (history.size() == 1) return history[0] == PositionSnapshot{} ? 1 : 0;
  int passes = 0;
  for (std::size_t i = history.size() - 1; i > 0; --i) {
    if (history[i - 1] != history.back()) break;
    ++passes;
  }
  return passes;
}

// One 256-byte record: the length, the text, zero filler.
inline QByteArray RecordOf(const std::string& text) {
  const MessageRecord r = BuildRecord(text);
  return QByteArray(reinterpret_cast<const char*>(r.data()), static_cast<qsizetype>(r.size()));
}

inline QByteArray SnapshotBytes(const PositionSnapshot& s) {
  return QByteArray(reinterpret_cast<const char*>(s.data()), static_cast<qsizetype>(s.size()));
}

// Bytes as hexadecimal pairs, a run of four or more equal bytes as "00x252":
// short enough to read a record or a snapshot in a test's output.
inline std::string HexRuns(const QByteArray& bytes) {
  std::string out;
  for (qsizetype i = 0; i < bytes.size();) {
    qsizetype j = i;
    while (j < bytes.size() && bytes[j] == bytes[i]) ++j;
    char pair[8];
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(bytes[i]));
    if (!out.empty()) out += ' ';
    if (j - i >= 4) {
      out += std::string(pair) + "x" + std::to_string(j - i);
      i = j;
    } else {
      out += pair;
      ++i;
    }
  }
  return out;
}

class DescribedPeer {
 public:
  // The waiting role: listens on 127.0.0.1 at a port the system picks, for
  // the program to call; the port, 0 when it cannot listen.
  std::uint16_t Listen() {
    if (!server_.listen(QHostAddress::LocalHost, 0)) return 0;
    return server_.serverPort();
  }
  // Takes the program's call and greets it: the link is up on both sides.
  bool AcceptAndGreet() {
    if (!WaitUntil([&] { return server_.hasPendingConnections(); })) return false;
    owned_.reset(server_.nextPendingConnection());
    socket_ = owned_.get();
    if (socket_ == nullptr) return false;
    Send(RecordOf(std::string(kGreetingText)));
    return true;
  }
  // The calling role: connects to the program and takes its greeting.
  bool Call(std::uint16_t port) {
    socket_ = &client_;
    client_.connectToHost(QHostAddress::LocalHost, port);
    return TakeRecord() == QByteArray(kGreetingText.data(), static_cast<qsizetype>(kGreetingText.size()));
  }
  // The program's one announcement, which this peer passes over as any
  // record of a kind it does not know; what is wrong with it, empty for
  // nothing.
  std::string TakeAnnouncementFault() {
    const QByteArray r = Take(kRecordBytes);
    return test::AnnouncementFault(reinterpret_cast<const std::uint8_t*>(r.constData()),
                                   static_cast<std::size_t>(r.size()));
  }

  // The text of the program's next record; empty when none comes.
  QByteArray TakeRecord() {
    const QByteArray r = Take(kRecordBytes);
    if (r.size() != static_cast<qsizetype>(kRecordBytes)) return {};
    return r.mid(1, static_cast<unsigned char>(r[0]));
  }
  void SendRecord(const std::string& text) { Send(RecordOf(text)); }

  // The program's transfer, whose start record "+" colour size this peer
  // has just read: the receiver's lock step, a "." for each snapshot and
  // one more, until "=". Afterwards this peer plays the other colour on the
  // history that came. False when the program stopped answering.
  bool ReceiveTransfer(int senderColour) {
    history.clear();
    for (;;) {
      Send(".");
      if (!WaitUntil([&] { return socket_->bytesAvailable() >= 1; })) return false;
      // A valid snapshot never begins with "=" (3D hexadecimal: a point
      // value of 3), so the first byte tells the units apart.
      if (socket_->peek(1) == "=") {
        Take(1);
        break;
      }
      const QByteArray s = Take(kSnapshotBytes);
      if (s.size() != static_cast<qsizetype>(kSnapshotBytes)) return false;
      PositionSnapshot p;
      std::copy(s.begin(), s.end(), p.begin());
      history.push_back(p);
    }
    Finish(1 - senderColour);
    return true;
  }
  // This peer restores a saved game on its turn: the start record, then
  // each snapshot for each "." of the program, and "=" for the last.
  bool SendTransfer(int colour, int size, const std::vector<PositionSnapshot>& saved) {
    SendRecord("+" + std::to_string(colour) + std::to_string(size));
    for (std::size_t i = 0; i <= saved.size(); ++i) {
      if (Take(1) != ".") return false;
      Send(i < saved.size() ? SnapshotBytes(saved[i]) : QByteArray("="));
    }
    history = saved;
    Finish(colour);
    return true;
  }

  // This peer's move or pass, sent and played on its own side.
  void Move(int x, int y) {
    SendRecord(std::string{'*', static_cast<char>('A' + x), static_cast<char>('A' + y)});
    ++turns;
    passes = 0;
  }
  // The program's pass arrived: one more on this side too.
  void CountPass() {
    ++turns;
    ++passes;
  }

  // Whether it is this peer's turn: black moves after an even number of
  // turns.
  bool MyTurn() const { return (turns + static_cast<std::size_t>(colour)) % 2 == 0; }
  bool Ended() const { return passes >= 2; }

  // Every byte the program sent since the last Forget, and every byte this
  // peer sent.
  const QByteArray& Seen() const { return seen_; }
  const QByteArray& Written() const { return written_; }
  // Both ways since the last Forget, unit by unit in the order they went:
  // "peer> 2E" for a "." of this peer, "program> 03 2B 30 39 00x252" for a
  // record of the program's.
  const std::vector<std::string>& Transcript() const { return transcript_; }
  void Forget() {
    seen_.clear();
    written_.clear();
    transcript_.clear();
  }
  // Nothing more is waiting from the program.
  qint64 Waiting() const { return socket_ == nullptr ? 0 : socket_->bytesAvailable(); }
  void Close() {
    if (socket_ != nullptr) socket_->abort();
  }

  // This peer's side of the game after a transfer.
  int colour = 0;
  std::vector<PositionSnapshot> history;
  std::size_t turns = 0;  // the history's entries and the turns since
  int passes = 0;

 private:
  void Finish(int ownColour) {
    colour = ownColour;
    turns = history.size();
    passes = DescribedPasses(history);
  }
  QByteArray Take(std::size_t n) {
    const auto count = static_cast<qint64>(n);
    if (socket_ == nullptr || !WaitUntil([&] { return socket_->bytesAvailable() >= count; }, 20000)) return {};
    const QByteArray got = socket_->read(count);
    seen_ += got;
    transcript_.push_back("program> " + HexRuns(got));
    return got;
  }
  void Send(const QByteArray& bytes) {
    written_ += bytes;
    transcript_.push_back("peer> " + HexRuns(bytes));
    socket_->write(bytes);
    socket_->flush();
  }

  QTcpServer server_;
  std::unique_ptr<QTcpSocket> owned_;
  QTcpSocket client_;
  QTcpSocket* socket_ = nullptr;
  QByteArray seen_;
  QByteArray written_;
  std::vector<std::string> transcript_;
};

}  // namespace tavik::e2e
