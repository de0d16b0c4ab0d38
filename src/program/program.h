#pragma once
// The program's logic root: exactly one instance of the game, the match,
// the link, the network and the archive recorder, wired to the ports that the
// platform and the windows provide. main creates one; tests create as many as
// they need (two in one process can link over 127.0.0.1).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "archive/ports.h"
#include "archive/recorder.h"
#include "archive/restore.h"
#include "match/match.h"
#include "match/ports.h"
#include "net/link.h"
#include "net/network.h"
#include "net/ports.h"
#include "net/extensions.h"
#include "net/transfer.h"
#include "net/window_displays.h"
#include "notices/notices.h"
#include "program/archive_browser.h"
#include "program/resume.h"
#include "program/window_actions.h"
#include "rules/game.h"

namespace tavik {

struct ProgramPorts {
  BoardPicture* picture;
  AnimationTimer* animation;
  Notices* notices;
  MatchDisplays* matchDisplays;
  SummaryDisplay* summary;
  WindowDisplays* window;
  ArchiveStorage* storage;
  Clock* clock;
  RandomSource* random;
  ServerComponent* server;
  ClientFactory* clients;
  RefusalTimer* timer;
  HostPrompt* prompt;
  TransferDialog* transferDialog;
  // The archive browser TFArch; without one "Archiwum gier..." does nothing.
  ArchiveBrowser* browser = nullptr;
  // Told of each applied action of the opponent (match and network); none
  // for null.
  OpponentSignal* opponent = nullptr;
  // The wait for the peer's announcement; without one a peer that never
  // announces is never offered the resume of a broken game.
  WaitTimer* announcementTimer = nullptr;
  // The system's date formats for the resume question; none for numbers.
  const DateTextFormatter* dates = nullptr;
  // The keyed hash that proves a held game's link; without one the program
  // does not speak resume with another copy, and a broken game is offered
  // to its player alone, as to a peer that speaks only the common protocol.
  const MessageAuthenticator* authenticator = nullptr;
  // The clock of the refusals answered each second; none: the system's
  // steady clock.
  const SteadyClock* steady = nullptr;
};

// The recorder as the match and the link record through it.
class RecorderPort : public GameRecorder {
 public:
  explicit RecorderPort(Recorder& recorder) : recorder_(recorder) {}
  void StartArchive() override { recorder_.StartArchive(); }
  void StartReceivedArchive() override { recorder_.StartReceivedArchive(); }
  void ReceivedArchiveFinished() override { recorder_.ReceivedArchiveFinished(); }
  void RecordSnapshot(const PositionSnapshot& s) override { recorder_.RecordSnapshot(s); }
  void RecordResignation(Colour resignedColour) override { recorder_.RecordResignation(resignedColour); }
  void CutBack(std::size_t positions) override { recorder_.CutBack(positions); }
  void CloseArchive() override { recorder_.CloseArchive(); }

 private:
  Recorder& recorder_;
};

class Program : public WindowActions {
 public:
  explicit Program(ProgramPorts ports);

  // WindowActions: the main window's handlers.
  void BoardClick(std::optional<Point> point) override;
  std::string HoverText(std::optional<Point> point) const override;
  void ProposeNewGame(int tag) override;
  void Pass() override;
  bool SendChat(const std::string& text) override;
  void ToggleWaiting() override;
  void ConnectToHost() override;
  void Disconnect() override;
  void BrowseArchive() override;
  void ShowSummary() override;
  void Resign() override;
  void AskTakeBack() override;
  ItemState ActionState(GameAction action) const override;
  CloseAnswer CloseRequested() override;
  // The wait dialog's close box: whether it may close.
  bool TransferDialogCloseRequested();

  Recorder recorder;
  RecorderPort recorderPort{recorder};
  Game game;
  Match match;
  Link link;
  Network network;
  Transfer transfer;
  Extensions extensions;
  Resume resume;

 private:
  // Restoring is for the player whose turn it is in a link.
  bool MayRestore() const;
  // Asks before the browser deletes the saved game of that file; answered
  // gets the answer when the question closes.
  void AskRemove(const std::string& file, std::function<void(bool yes)> answered);
  // Loads the saved game of that file and sends it to the opponent, on the
  // player's turn in a link (the archive browser's choice, and the broken
  // game that a peer without resume is offered); a file that fails its
  // checks is reported and changes nothing.
  void RestoreGame(const std::string& name);

  // The questions the program asks, each with what follows its "Tak". A
  // question about the link's game names the link it was asked on (its
  // count of changes): on another one, or none, nothing follows.
  struct NewGameAsked {
    int size;
    std::uint64_t link;
  };
  struct DisconnectAsked {
    std::uint64_t link;
  };
  struct ResignAsked {
    std::uint64_t link;
  };
  struct CloseAsked {};
  struct RemoveAsked {
    std::string file;
    std::function<void(bool yes)> answered;
  };
  using PendingQuestion =
      std::variant<std::monostate, NewGameAsked, DisconnectAsked, ResignAsked, CloseAsked, RemoveAsked>;
  // Opens the question of pending, which is now the one open.
  void AskPending(PendingQuestion pending, const std::string& caption, const std::string& text, bool aboutLink);
  // The open question has closed: the step after "Tak", where it still
  // applies.
  void QuestionClosed(bool yes);
  bool Asking() const { return !std::holds_alternative<std::monostate>(pending_); }

  ProgramPorts ports_;
  // The question open now, one at a time (each is modal to the window).
  PendingQuestion pending_;
  // CloseRequested is asking: an answer given before the question returns
  // closes the window through CloseRequested's own answer.
  bool askingClose_ = false;
  bool closeNow_ = false;
};

}  // namespace tavik
