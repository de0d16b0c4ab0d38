#pragma once
// One whole copy of the program: the windows, the platform components and the
// logic, wired together. main makes one; end-to-end tests make two in one
// process and link them over 127.0.0.1.

#include <QObject>

class QSettings;

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/ports.h"
#include "platform/router_mapping.h"
#include "ui/tfadres.h"
#include "program/program.h"

namespace tavik {

class BoardRenderer;
class TForma;
class TFPods;
class TFCzek;
class TFInfo;
class TFPort;
class QtNotices;
class SystemClock;
class SeededRandom;
class PosixArchiveStorage;
class QtAnimationTimer;
class QtServerComponent;
class QtClientFactory;
class QtRefusalTimer;
class QtWaitTimer;
class QtDateTextFormatter;
class QtMessageAuthenticator;
class AttentionOutputs;
class OpponentAttention;
class RouterPort;

// The key of "Połączenie › Przekierowanie portu na routerze" in the
// settings: true or false, true when missing.
inline constexpr char kRouterSettingKey[] = "router/enabled";

struct AppSettings {
  // The ports of both roles, unless the preferences hold the port chosen in
  // "Połączenie › Port..." and portFromCommandLine is false: then that one.
  std::uint16_t serverPort = 997;      // where the waiting role listens (0: the system picks)
  std::uint16_t clientPort = 997;      // where the connecting role calls
  std::string archiveDirectory = ".";  // where the archive files live
  // Where "Gra › Dźwięk" is remembered; none: ticked, and not remembered.
  QSettings* preferences = nullptr;
  // What the opponent's actions do on the desktop; none: the real alert and
  // chime.
  AttentionOutputs* attentionOutputs = nullptr;
  // Asked before each write to the preferences; none: always written.
  std::function<bool()> preferencesMaySave = {};
  // Why the preferences are the defaults (preferences.h), for the status
  // bar, until the first text of a link takes its place; the tool tip says
  // it in full.
  QString preferencesNote = {};
  QString preferencesDetail = {};
  // The ports above were given by --port, which wins over the chosen port
  // for this run; "Port..." then only shows them.
  bool portFromCommandLine = false;
  // The clock by which refused callers are answered at most ten a second;
  // none: the system's steady clock.
  const SteadyClock* steadyClock = nullptr;
};

class TavikApp {
 public:
  explicit TavikApp(const AppSettings& settings);
  ~TavikApp();

  TForma& Window() { return *window_; }
  TFPods& Summary() { return *summary_; }
  TFCzek& WaitDialog() { return *transfer_; }
  Program& Logic() { return *program_; }
  QtNotices& Notices() { return *notices_; }
  // The router's part: Mapping() is the newest answer about the game port,
  // and its signal `changed` tells of each new one.
  RouterPort& Router() { return *router_; }
  // The port the server listens on once started (the system's choice when 0
  // was asked for).
  std::uint16_t ListeningPort() const;
  // The game port in use now: where the next attempt calls and the next
  // listen listens.
  std::uint16_t ChosenPort() const;
  // The port "Mój adres..." names: the one listened on, else the one the
  // waiting role would listen on.
  std::uint16_t AddressPort() const;

  // The router's newest answer about the game port; "Mój adres..." shows
  // it, and an open one is refreshed.
  void ShowRouterMapping(const RouterMapping& mapping);
  // The invite code callers must know (empty: off), remembered in the
  // settings as network/inviteCode.
  void SetInviteCode(const QString& code);
  QString InviteCode() const;
  // "Mój adres..." while it is open; null otherwise.
  TFAdres* AddressDialog() const { return addressDialog_; }

 private:
  class Relay;

  // "Połączenie › Port...": the dialog, then (PortChosen) the new port
  // remembered and used by both roles at once.
  void ChoosePort();
  void PortChosen(std::optional<std::uint16_t> port);
  // "Połączenie › Mój adres..." and "Informacje › O programie".
  void ShowAddresses(TFAdres::Sources sources);
  void ShowAbout();
  // Tells the router whether a mapping is wanted, and of which port: while
  // waiting for a caller or linked to one that came that way.
  void UpdateRouterWish();

  std::unique_ptr<BoardRenderer> renderer_;
  std::unique_ptr<TForma> window_;
  std::unique_ptr<TFPods> summary_;
  std::unique_ptr<TFCzek> transfer_;
  std::unique_ptr<QtNotices> notices_;
  std::unique_ptr<SystemClock> clock_;
  std::unique_ptr<SeededRandom> random_;
  std::unique_ptr<PosixArchiveStorage> storage_;
  std::unique_ptr<QtAnimationTimer> animation_;  // the capture drawn a stone at a time
  std::unique_ptr<Relay> relay_;
  std::unique_ptr<QtServerComponent> server_;
  std::unique_ptr<QtClientFactory> clients_;
  std::unique_ptr<QtRefusalTimer> timer_;
  std::unique_ptr<QtWaitTimer> announcementTimer_;
  std::unique_ptr<QtDateTextFormatter> dates_;
  std::unique_ptr<QtMessageAuthenticator> authenticator_;
  std::unique_ptr<HostPrompt> prompt_;
  std::unique_ptr<AttentionOutputs> desktopAttention_;  // when the settings name no outputs
  std::unique_ptr<OpponentAttention> attention_;
  std::unique_ptr<Program> program_;
  std::uint16_t serverPort_;  // where the waiting role listens, or would
  bool portFromCommandLine_ = false;
  QSettings* preferences_ = nullptr;
  std::function<bool()> preferencesMaySave_;
  RouterMapping routerMapping_;  // the router's newest answer, as "Mój adres..." shows it
  TFAdres* addressDialog_ = nullptr;
  // The menu commands' dialogs, each children of the window and freed
  // before it.
  std::unique_ptr<TFPort> portDialog_;
  std::unique_ptr<TFAdres> addressOpen_;
  std::unique_ptr<TFInfo> about_;
  // Goes first: its destructor removes the mapping while the rest stands.
  std::unique_ptr<RouterPort> router_;
};

}  // namespace tavik
