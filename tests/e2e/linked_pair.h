#pragma once
// Two whole copies of the program in one process, each with its own archive
// directory, linked the way two people would link them: the first chooses
// "Oczekuj na połączenie..." on a port the system picks, the second chooses
// "Połącz z..." and the modal driver types the host into the prompt.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostInfo>
#include <QString>
#include <QThread>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/tavik_app.h"
#include "e2e_modal_driver.h"
#include "temp_dir.h"
#include "ui/tforma.h"

namespace tavik::e2e {

// Turns the event loop until done() holds or timeoutMs pass; false on the
// time-out. spin: poll without resting between turns (for measurements);
// otherwise rest a millisecond between turns.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000, bool spin = false) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!spin) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QThread::msleep(1);
    }
  }
  return true;
}

// Lets whatever is queued or still on its way be delivered, so that
// something that should not happen gets its chance to show.
inline void Settle(int ms = 150) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(1);
  }
}

// The name the program shows for a peer at this address: what the system's
// reverse lookup says, or the address itself when it finds nothing.
inline QString PeerNameFor(const QString& address) {
  const QHostInfo info = QHostInfo::fromName(address);
  if (info.error() != QHostInfo::NoError || info.hostName().isEmpty()) return address;
  return info.hostName();
}

// The pixel of the board control under point (x, y): the picture is centred
// in the control, enlarged by the control's whole factor, and point (x, y)
// lies 20 (x + 1), 20 (y + 1) into it before enlarging.
inline QPoint PixelOf(const TForma& window, int x, int y) {
  return window.Image->PictureOffset() + QPoint(20 * (x + 1), 20 * (y + 1)) * window.Image->Scale();
}

// The archive files in a directory.
inline std::vector<std::string> ArchiveFilesIn(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(directory, ec))
    if (e.path().extension() == ".tvk") names.push_back(e.path().string());
  return names;
}

inline bool IsLinked(TavikApp& app) { return app.Logic().link.IsLinked(); }
inline bool IsIdle(TavikApp& app) { return app.Logic().link.State() == kIdleLink; }

class LinkedPair {
 public:
  explicit LinkedPair(ModalDriver& driver) : driver_(driver) {}
  ~LinkedPair() {
    client_.reset();
    server_.reset();
    // The components free their sockets later; let that happen before the
    // directories go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  LinkedPair(const LinkedPair&) = delete;
  LinkedPair& operator=(const LinkedPair&) = delete;

  // Builds both copies and links them; the second calls the first at host.
  // False when some step did not happen within its time. whenServerLinked
  // runs as soon as the waiting side counts itself linked, which is before
  // the greeting has reached the other side.
  // clientPortFor, when given, says where the client calls once the server's
  // port is known (a relay in front of it, say).
  bool Link(const QString& host = QStringLiteral("127.0.0.1"), bool spin = false,
            const std::function<void()>& whenServerLinked = {},
            const std::function<std::uint16_t(std::uint16_t)>& clientPortFor = {}) {
    if (!serverDir_.Ok() || !clientDir_.Ok()) return false;
    server_ = std::make_unique<TavikApp>(AppSettings{0, 997, serverDir_.Path()});
    server_->Window().show();
    server_->Window().Oczenapo->trigger();
    if (server_->ListeningPort() == 0) return false;
    const std::uint16_t port = clientPortFor ? clientPortFor(server_->ListeningPort()) : server_->ListeningPort();
    client_ = std::make_unique<TavikApp>(AppSettings{0, port, clientDir_.Path()});
    client_->Window().show();
    driver_.SetHost(host);
    // Returns once the prompt has been answered and the attempt started.
    client_->Window().Poczz->trigger();
    bool serverSeenLinked = false;
    return WaitUntil(
        [&] {
          if (!serverSeenLinked && IsLinked(*server_)) {
            serverSeenLinked = true;
            if (whenServerLinked) whenServerLinked();
          }
          return IsLinked(*server_) && IsLinked(*client_);
        },
        10000, spin);
  }

  TavikApp& Server() { return *server_; }
  TavikApp& Client() { return *client_; }
  // Ends one copy as closing its window would: the whole program goes.
  void DropServer() { server_.reset(); }
  void DropClient() { client_.reset(); }
  bool HasServer() const { return server_ != nullptr; }
  bool HasClient() const { return client_ != nullptr; }

  const std::string& ServerDirectory() const { return serverDir_.Path(); }
  const std::string& ClientDirectory() const { return clientDir_.Path(); }

 private:
  ModalDriver& driver_;
  test::TempDir serverDir_;
  test::TempDir clientDir_;
  std::unique_ptr<TavikApp> server_;
  std::unique_ptr<TavikApp> client_;
};

}  // namespace tavik::e2e
