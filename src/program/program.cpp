#include "program/program.h"

#include <utility>

#include "archive/printable.h"
#include "text/cp1250.h"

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

void Program::N9x91Click(int tag) {
  // Only a proposal that the match would take can lose a game: on the
  // player's own turn, with a game under way that has not ended.
  if (link.IsLinked() && IsPlayableBoardSize(tag) && match.MyTurn() && !game.History().Empty() &&
      !match.GameEnded()) {
    const LinkWatch watch(link);
    if (!ports_.notices->AskOnLink(Cp1250("Nowa gra"), Cp1250("Przerwać bieżącą grę i zaproponować nową?"))) return;
    // The question ran a nested event loop: the link may have ended in it,
    // and then there is no game to replace.
    if (watch.Changed() || !match.MyTurn()) return;
  }
  match.N9x91Click(tag);
}

void Program::Pasuj1Click() { match.Pasuj1Click(); }

bool Program::Button1Click(const std::string& text) { return network.Button1Click(text); }

void Program::OczenapoClick() { network.OczenapoClick(); }

void Program::PoczzClick() { network.PoczzClick(); }

void Program::RozczClick() {
  // While only connecting there is no game to lose.
  if (link.IsLinked()) {
    const LinkWatch watch(link);
    if (!ports_.notices->AskOnLink(Cp1250("Rozłącz"), Cp1250("Rozłączyć się i zakończyć grę?"))) return;
    // The peer may have ended the link while the question was open: there
    // is nothing left to end, and a new attempt is not this one's to stop.
    if (watch.Changed()) return;
  }
  network.RozczClick();
}

bool Program::CloseRequested() {
  if (!link.IsLinked()) return true;
  // "Tak" closes whatever happened to the link while the question was open:
  // the player chose to leave, and a link that ended meanwhile leaves even
  // less to lose.
  return ports_.notices->Ask(Cp1250("Zamknij program"), Cp1250("Zamknąć program i zakończyć grę?"));
}

void Program::SummaryClick() { match.ShowSummaryAgain(); }

ItemState Program::ActionState(GameAction action) const {
  switch (action) {
    case GameAction::Resign: return extensions.ResignState();
    case GameAction::TakeBack: return extensions.TakeBackState();
  }
  return {};
}

void Program::ResignClick() {
  if (!extensions.ResignState().enabled) return;
  const LinkWatch watch(link);
  if (!ports_.notices->AskOnLink(Cp1250("Poddaj grę"), Cp1250("Poddać grę? Wygra przeciwnik."))) return;
  // The opponent may have moved, resigned or left while the question was
  // open; Resign looks again.
  if (watch.Changed()) return;
  extensions.Resign();
}

void Program::TakeBackClick() { extensions.AskTakeBack(); }

bool Program::TransferDialogCloseRequested() {
  if (resume.Agreeing()) {
    resume.DialogClosed();
    return true;
  }
  return transfer.DialogCloseRequested();
}

void Program::Archiwumgier1Click() {
  if (ports_.browser == nullptr) return;
  ports_.browser->SetRemoveQuestion([this](const std::string& file) { return MayRemove(file); });
  std::string name;
  if (ports_.browser->ShowBrowser([this] { return MayRestore(); }, name) != kRestoreChosen) return;
  RestoreGame(name);
}

bool Program::MayRestore() const { return link.IsLinked() && match.MyTurn(); }

bool Program::MayRemove(const std::string& file) {
  return ports_.notices->Ask(Cp1250("Usuń zaznaczoną"),
                             Cp1250("Usunąć zapisaną grę ") + EscapedCp1250(Cp1250(file)) + "?");
}

void Program::RestoreGame(const std::string& name) {
  if (!MayRestore() || network.InTransfer()) return;
  // The whole file is read and checked before anything changes: a broken one
  // leaves the running game, its history and its archive file as they were.
  RestoredGame restored;
  std::string error;
  if (!LoadSavedGame(*ports_.storage, name, restored, error)) {
    ports_.notices->ShowError(error);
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
