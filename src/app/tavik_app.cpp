#include "app/tavik_app.h"

#include "app/game_port.h"
#include "app/opponent_attention.h"

#include <QAction>
#include <QSettings>

#include "platform/posix_archive_directory.h"
#include "platform/posix_archive_storage.h"
#include "platform/qt_date_text.h"
#include "platform/qt_mac.h"
#include "platform/qt_network.h"
#include "platform/qt_notices.h"
#include "platform/router_port.h"
#include "platform/system_clock.h"
#include "platform/qt_animation_timer.h"
#include "ui/board_renderer.h"
#include "ui/tfadres.h"
#include "ui/tfarch.h"
#include "ui/tfczek.h"
#include "ui/tfinfo.h"
#include "ui/tforma.h"
#include "ui/tfpodaj.h"
#include "ui/tfport.h"
#include "ui/tfpods.h"

#include <QSettings>

namespace tavik {

// The server component reports to the network logic, which is created after
// it; this hands its events on.
class TavikApp::Relay : public ServerEvents {
 public:
  ServerEvents* to = nullptr;
  void OnCallerAccepted(Connection& c) override { to->OnCallerAccepted(c); }
  void OnCallerClosed(Connection& c) override { to->OnCallerClosed(c); }
  void OnCallerData(Connection& c) override { to->OnCallerData(c); }
  void OnCallerNameKnown(Connection& c) override { to->OnCallerNameKnown(c); }
};

namespace {

class DialogHostPrompt : public HostPrompt {
 public:
  explicit DialogHostPrompt(QWidget* owner) : owner_(owner) {}
  // A prompt still open goes without answering: what it would have started
  // goes with the program.
  ~DialogHostPrompt() override {
    if (open_) open_->disconnect();
  }
  DialogHostPrompt(const DialogHostPrompt&) = delete;
  DialogHostPrompt& operator=(const DialogHostPrompt&) = delete;

  // The prompt that closed last is freed here, never from its own signal.
  void Open(std::function<void(std::optional<std::string>)> answered) override {
    open_.reset();
    open_ = TFPodaj::Open(owner_, std::move(answered));
  }

 private:
  QWidget* owner_;
  std::unique_ptr<TFPodaj> open_;
};

// TFArch as the restore's browser, over the archive directory. A child of the
// main window, which outlives the logic that uses it and frees it. The
// browser opens modal to the window and runs no loop of its own; one already
// open is only raised, and one that has closed is freed when the next one
// opens (never from its own signal).
class DialogArchiveBrowser : public QObject, public ArchiveBrowser {
 public:
  DialogArchiveBrowser(QWidget* owner, const std::string& directory)
      : QObject(owner), owner_(owner), directory_(directory) {}
  // A browser still open goes with it, telling no one: the logic it would
  // tell may be gone already.
  ~DialogArchiveBrowser() override {
    if (open_ != nullptr) open_->disconnect();
  }
  void Open(std::function<bool()> mayRestore, std::function<void(const std::string& file)> restore) override {
    if (open_ != nullptr && open_->isVisible()) {
      open_->raise();
      open_->activateWindow();
      return;
    }
    open_.reset();
    open_ = TFArch::Open(owner_, directory_, dates_, std::move(mayRestore), std::move(restore), mayRemove_);
  }
  void SetRemoveQuestion(RemoveQuestion mayRemove) override { mayRemove_ = std::move(mayRemove); }

 private:
  QWidget* owner_;
  PosixArchiveDirectory directory_;
  QtDateTextFormatter dates_;
  RemoveQuestion mayRemove_;
  std::unique_ptr<TFArch> open_;
};

}  // namespace

TavikApp::TavikApp(const AppSettings& settings)
    : renderer_(std::make_unique<BoardRenderer>()),
      window_(std::make_unique<TForma>(*renderer_)),
      summary_(std::make_unique<TFPods>(window_.get())),
      transfer_(std::make_unique<TFCzek>(window_.get())),
      notices_(std::make_unique<QtNotices>(window_.get())),
      clock_(std::make_unique<SystemClock>()),
      random_(std::make_unique<SeededRandom>()),
      storage_(std::make_unique<PosixArchiveStorage>(settings.archiveDirectory)),
      animation_(std::make_unique<QtAnimationTimer>(window_.get())),
      relay_(std::make_unique<Relay>()),
      server_(std::make_unique<QtServerComponent>(settings.serverPort, *relay_)),
      clients_(std::make_unique<QtClientFactory>(settings.clientPort)),
      timer_(std::make_unique<QtRefusalTimer>()),
      announcementTimer_(std::make_unique<QtWaitTimer>()),
      dates_(std::make_unique<QtDateTextFormatter>()),
      authenticator_(std::make_unique<QtMessageAuthenticator>()),
      prompt_(std::make_unique<DialogHostPrompt>(window_.get())),
      serverPort_(settings.serverPort),
      preferences_(settings.preferences),
      preferencesMaySave_(settings.preferencesMaySave) {
  if (settings.preferences != nullptr)
    RememberSoundChoice(*window_->Dzwiek, *settings.preferences, settings.preferencesMaySave);
  // The game port: --port for this run, else the one chosen in "Port...",
  // else the settings' own. Neither component has listened or called yet.
  preferences_ = settings.preferences;
  preferencesMaySave_ = settings.preferencesMaySave;
  portFromCommandLine_ = settings.portFromCommandLine;
  const GamePort chosen = ChooseGamePort(
      settings.portFromCommandLine ? std::optional<std::uint16_t>(settings.clientPort) : std::nullopt,
      preferences_ != nullptr ? preferences_->value(QLatin1String(kPortSettingKey)) : QVariant(), settings.clientPort);
  if (chosen.source == PortSource::Setting) {
    server_->SetPort(chosen.port);
    clients_->SetPort(chosen.port);
  }
  QObject::connect(window_->Port, &QAction::triggered, window_.get(), [this] { ChoosePort(); });
  if (!settings.preferencesNote.isEmpty()) {
    window_->StatusPanel[1]->setText(settings.preferencesNote);
    window_->StatusPanel[1]->setToolTip(settings.preferencesDetail);
  }
  AttentionOutputs* outputs = settings.attentionOutputs;
  if (outputs == nullptr) {
    desktopAttention_ = std::make_unique<DesktopAttention>();
    outputs = desktopAttention_.get();
  }
  attention_ = std::make_unique<OpponentAttention>(*window_, *window_->Dzwiek, *outputs);
  program_ = std::make_unique<Program>(ProgramPorts{
      renderer_.get(), animation_.get(), notices_.get(), window_.get(), summary_.get(), window_.get(),
      storage_.get(), clock_.get(), random_.get(), server_.get(), clients_.get(), timer_.get(),
      prompt_.get(), transfer_.get(), new DialogArchiveBrowser(window_.get(), settings.archiveDirectory),
      attention_.get(), announcementTimer_.get(), dates_.get(), authenticator_.get(), settings.steadyClock});
  relay_->to = &program_->network;
  timer_->SetTick([this] { program_->network.OnRefusalTick(); });
  announcementTimer_->SetTick([this] { program_->extensions.AnnouncementWaitOver(); });
  window_->SetActions(program_.get());
  window_->SetAboutHandler([this] { ShowAbout(); });
  if (preferences_ != nullptr)
    program_->extensions.SetInviteCode(preferences_->value(QStringLiteral("network/inviteCode")).toString().toStdString());
  window_->SetAddressHandler([this] {
    TFAdres::Sources sources;
    sources.router = [this] { return std::optional<RouterMapping>(routerMapping_); };
    sources.port = [this] { return AddressPort(); };
    sources.inviteCode = [this] { return InviteCode(); };
    sources.setInviteCode = [this](const QString& code) { SetInviteCode(code); };
    ShowAddresses(std::move(sources));
  });
  transfer_->closeRequested = [this] { return program_->TransferDialogCloseRequested(); };

  // The router forwards the game port while this side waits for a caller
  // or is linked to one that came that way; what it answered is the server
  // panel's hover text.
  router_ = std::make_unique<RouterPort>(RouterPort::FromEnvironment());
  QLabel* serverPanel = window_->StatusPanel[0];
  serverPanel->setToolTip(router_->Mapping().text);
  QObject::connect(router_.get(), &RouterPort::changed, serverPanel, [this, serverPanel](const RouterMapping& m) {
    serverPanel->setToolTip(m.text);
    ShowRouterMapping(m);
  });
  routerMapping_ = router_->Mapping();
  QAction& routerItem = *window_->Przekierowanie;
  if (settings.preferences != nullptr)
    routerItem.setChecked(settings.preferences->value(QLatin1String(kRouterSettingKey), true).toBool());
  router_->SetEnabled(routerItem.isChecked());
  QObject::connect(&routerItem, &QAction::toggled, router_.get(),
                   [this, preferences = settings.preferences, maySave = settings.preferencesMaySave](bool on) {
                     router_->SetEnabled(on);
                     if (preferences == nullptr || (maySave && !maySave())) return;
                     preferences->setValue(QLatin1String(kRouterSettingKey), on);
                     preferences->sync();
                   });
  program_->link.SetStateWatcher([this] { UpdateRouterWish(); });
}

void TavikApp::UpdateRouterWish() {
  const Link& link = program_->link;
  router_->SetWanted(link.ServerAccepting() || link.State().role == LinkRole::Waiting,
                     server_->ServerPort());
}

TavikApp::~TavikApp() {
  // A dialog still open goes first, telling no one: what it would have
  // changed goes with the program.
  for (QDialog* dialog : {static_cast<QDialog*>(portDialog_.get()), static_cast<QDialog*>(addressOpen_.get()),
                          static_cast<QDialog*>(about_.get())}) {
    if (dialog != nullptr) dialog->disconnect();
  }
  portDialog_.reset();
  addressOpen_.reset();
  addressDialog_ = nullptr;
  about_.reset();
  // The window forwards to the logic: cut that before the logic goes.
  window_->SetActions(nullptr);
  program_->link.SetStateWatcher(nullptr);
  transfer_->closeRequested = nullptr;
  relay_->to = nullptr;
}

std::uint16_t TavikApp::ListeningPort() const { return server_->ServerPort(); }

std::uint16_t TavikApp::ChosenPort() const { return clients_->Port(); }

// The dialogs of the menu commands are modal to the main window and run no
// loop of their own; one already open is only raised, and one that has
// closed is freed when the next one opens (never from its own signal).
namespace {
bool Raised(QDialog* dialog) {
  if (dialog == nullptr || !dialog->isVisible()) return false;
  dialog->raise();
  dialog->activateWindow();
  return true;
}
}  // namespace

void TavikApp::ChoosePort() {
  if (Raised(portDialog_.get())) return;
  portDialog_ = TFPort::Open(window_.get(), clients_->Port(), portFromCommandLine_,
                             [this](std::optional<std::uint16_t> port) { PortChosen(port); });
}

void TavikApp::ShowAddresses(TFAdres::Sources sources) {
  if (Raised(addressOpen_.get())) return;
  addressOpen_.reset();
  addressOpen_ = TFAdres::Open(window_.get(), std::move(sources), [this] { addressDialog_ = nullptr; });
  addressDialog_ = addressOpen_.get();
}

void TavikApp::ShowAbout() {
  if (Raised(about_.get())) return;
  about_ = TFInfo::Open(window_.get());
}

void TavikApp::PortChosen(std::optional<std::uint16_t> port) {
  if (!port) return;
  // Remembered even when it is the port in use already: from now on it is
  // the player's choice, not the default.
  if (preferences_ != nullptr && (!preferencesMaySave_ || preferencesMaySave_())) {
    preferences_->setValue(QLatin1String(kPortSettingKey), static_cast<int>(*port));
    preferences_->sync();
  }
  clients_->SetPort(*port);
  server_->SetPort(*port);
  serverPort_ = *port;
  // A listener already there stays as it is.
  if (server_->Active() && server_->ServerPort() == *port) return;
  program_->network.ServerPortChanged();
  // A listener moved to the new port keeps the link's state as it was, so
  // the router is told of the port here.
  UpdateRouterWish();
}

std::uint16_t TavikApp::AddressPort() const {
  const std::uint16_t listening = server_->ServerPort();
  return listening != 0 ? listening : serverPort_;
}

void TavikApp::ShowRouterMapping(const RouterMapping& mapping) {
  routerMapping_ = mapping;
  if (addressDialog_ != nullptr) addressDialog_->Refresh();
}

void TavikApp::SetInviteCode(const QString& code) {
  program_->extensions.SetInviteCode(code.toStdString());
  if (preferences_ == nullptr || (preferencesMaySave_ && !preferencesMaySave_())) return;
  const QString kept = InviteCode();
  if (kept.isEmpty()) {
    preferences_->remove(QStringLiteral("network/inviteCode"));
  } else {
    preferences_->setValue(QStringLiteral("network/inviteCode"), kept);
  }
  preferences_->sync();
}

QString TavikApp::InviteCode() const { return QString::fromStdString(program_->extensions.InviteCode()); }

}  // namespace tavik
