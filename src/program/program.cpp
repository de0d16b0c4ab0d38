#include "program/program.h"

#include <utility>

#include "archive/printable.h"
#include "text/cp1250.h"
#include "wire/messages.h"

namespace tavik {

Program::Program(ProgramPorts ports)
    : recorder(*ports.storage, *ports.clock, *ports.random, *ports.notices,
               [this] {
                 return HeaderFields{game.LocalColour(), static_cast<std::uint8_t>(game.Size()),
                                     link.OpponentAddress};
               }),
      match(game, {ports.matchDisplays, ports.summary, ports.notices, &network, &link, ports.picture, ports.animation,
                    &recorderPort, ports.opponent}),
      link(match, {ports.window, ports.picture, &recorderPort}),
      network(link, match, {ports.server, ports.clients, ports.timer, ports.prompt, ports.window, ports.notices,
                             ports.opponent, ports.steady}),
      transfer(game, match, network, {ports.transferDialog, ports.notices, &recorderPort}),
      extensions(game, match, link, network, transfer, {ports.notices, ports.announcementTimer,
                                                   ports.authenticator != nullptr ? kOwnFeatures
                                                                                  : kFeaturesWithoutResume,
                                                   ports.authenticator}),
      resume(game, match, link, network, extensions, recorder,
             {ports.storage, ports.notices, ports.transferDialog, ports.dates, ports.authenticator,
              [this](const std::string& file) { RestoreGame(file); }}),
      ports_(ports) {}

void Program::BoardClick(std::optional<Point> point) { match.BoardClick(point); }

std::string Program::HoverText(std::optional<Point> p) const {
  if (!link.IsLinked()) return {};
  const Board& board = game.Board();
  const int n = board.Size();
  if (!p || !board.OnBoard(*p)) return {};
  static const std::string kPrefixes[3] = {Cp1250("puste przecięcie na "), Cp1250("czarny kamień na "),
                                           Cp1250("biały kamień na ")};
  const Stone v = board.At(*p);
  const std::string& prefix = v == Stone::Black ? kPrefixes[1] : v == Stone::White ? kPrefixes[2] : kPrefixes[0];
  return prefix + PointName(p->x, p->y, n);
}

void Program::ProposeNewGame(int tag) {
  // Only a proposal that the match would take can lose a game: on the
  // player's own turn, with a game under way that has not ended.
  if (link.IsLinked() && IsPlayableBoardSize(tag) && match.MyTurn() && !game.History().Empty() &&
      !match.GameEnded()) {
    if (Asking()) return;
    AskPending(NewGameAsked{tag, link.LinkChanges()}, Cp1250("Nowa gra"),
               Cp1250("Przerwać bieżącą grę i zaproponować nową?"), true);
    return;
  }
  match.ProposeNewGame(tag);
}

void Program::Pass() { match.Pass(); }

bool Program::SendChat(const std::string& text) { return network.SendChat(text); }

void Program::ToggleWaiting() { network.ToggleWaiting(); }

void Program::ConnectToHost() { network.ConnectToHost(); }

void Program::Disconnect() {
  // While only connecting there is no game to lose.
  if (link.IsLinked()) {
    if (Asking()) return;
    AskPending(DisconnectAsked{link.LinkChanges()}, Cp1250("Rozłącz"), Cp1250("Rozłączyć się i zakończyć grę?"),
               true);
    return;
  }
  network.Disconnect();
}

WindowActions::CloseAnswer Program::CloseRequested() {
  // A second close while the question is open waits for its answer.
  if (std::holds_alternative<CloseAsked>(pending_)) return CloseAnswer::Asked;
  if (!link.IsLinked()) return CloseAnswer::CloseNow;
  if (Asking()) return CloseAnswer::Asked;
  askingClose_ = true;
  closeNow_ = false;
  AskPending(CloseAsked{}, Cp1250("Zamknij program"), Cp1250("Zamknąć program i zakończyć grę?"), false);
  askingClose_ = false;
  return std::exchange(closeNow_, false) ? CloseAnswer::CloseNow : CloseAnswer::Asked;
}

void Program::AskPending(PendingQuestion pending, const std::string& caption, const std::string& text,
                         bool aboutLink) {
  pending_ = std::move(pending);
  auto closed = [this](bool yes) { QuestionClosed(yes); };
  if (aboutLink) {
    ports_.notices->AskOnLink(caption, text, closed);
  } else {
    ports_.notices->Ask(caption, text, closed);
  }
}

void Program::QuestionClosed(bool yes) {
  PendingQuestion was = std::exchange(pending_, std::monostate{});
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [&](const NewGameAsked& q) {
                   // The link may have ended while the question was open,
                   // and then there is no game to replace; nor is there
                   // when the turn has gone.
                   if (yes && link.LinkChanges() == q.link && match.MyTurn()) match.ProposeNewGame(q.size);
                 },
                 [&](const DisconnectAsked& q) {
                   // The peer may have ended the link while the question
                   // was open: there is nothing left to end, and a new
                   // attempt is not this one's to stop.
                   if (yes && link.LinkChanges() == q.link) network.Disconnect();
                 },
                 [&](const ResignAsked& q) {
                   // The opponent may have moved or resigned meanwhile;
                   // Resign looks again.
                   if (yes && link.LinkChanges() == q.link) extensions.Resign();
                 },
                 [&](const CloseAsked&) {
                   // "Tak" closes whatever happened to the link while the
                   // question was open: the player chose to leave, and a
                   // link that ended meanwhile leaves even less to lose.
                   if (!yes) return;
                   if (askingClose_) {
                     closeNow_ = true;
                   } else {
                     ports_.window->CloseWindow();
                   }
                 },
                 [&](const RemoveAsked& q) {
                   if (q.answered) q.answered(yes);
                 },
             },
             was);
}

void Program::ShowSummary() { match.ShowSummaryAgain(); }

ItemState Program::ActionState(GameAction action) const {
  switch (action) {
    case GameAction::Resign: return extensions.ResignState();
    case GameAction::TakeBack: return extensions.TakeBackState();
  }
  return {};
}

void Program::Resign() {
  if (!extensions.ResignState().enabled || Asking()) return;
  AskPending(ResignAsked{link.LinkChanges()}, Cp1250("Poddaj grę"), Cp1250("Poddać grę? Wygra przeciwnik."), true);
}

void Program::AskTakeBack() { extensions.AskTakeBack(); }

bool Program::TransferDialogCloseRequested() {
  if (resume.Agreeing()) {
    resume.DialogClosed();
    return true;
  }
  return transfer.DialogCloseRequested();
}

void Program::BrowseArchive() {
  if (ports_.browser == nullptr) return;
  ports_.browser->SetRemoveQuestion([this](const std::string& file, std::function<void(bool)> answered) {
    AskRemove(file, std::move(answered));
  });
  ports_.browser->Open([this] { return MayRestore(); }, [this](const std::string& file) { RestoreGame(file); });
}

bool Program::MayRestore() const { return link.IsLinked() && match.MyTurn(); }

void Program::AskRemove(const std::string& file, std::function<void(bool yes)> answered) {
  // The browser holds the window: no other question of the program is open.
  if (Asking()) {
    if (answered) answered(false);
    return;
  }
  AskPending(RemoveAsked{file, std::move(answered)}, Cp1250("Usuń zaznaczoną"),
             Cp1250("Usunąć zapisaną grę ") + EscapedCp1250(Cp1250(file)) + "?", false);
}

void Program::RestoreGame(const std::string& name) {
  if (!MayRestore() || network.InTransfer()) return;
  // The whole file is read and checked before anything changes: a broken one
  // leaves the running game, its history and its archive file as they were.
  RestoredGame restored;
  std::string error;
  if (!LoadSavedGame(*ports_.storage, name, restored, error)) {
    ports_.notices->ShowError(error, {});
    return;
  }
  // The continued game is appended to the restored file, after its last
  // record; its header stays as it was written.
  recorder.CloseArchive();
  recorder.AdoptArchive(std::move(restored.file), name, restored.game.history.size());
  // The restoring side plays the colour it had in the saved game, whatever
  // its role in this link (a colour the file's checks have let through).
  match.BeginAdopting(restored.game.header.BoardSize,
                      LocalColourOf(restored.game.header).value_or(Colour::Black));
  match.AdoptPositions(std::move(restored.game.history));
  transfer.StartSending();
}

}  // namespace tavik
