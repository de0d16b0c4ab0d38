#pragma once
// A relay in front of a waiting program, standing for the cable between two
// copies: it passes the bytes of one link both ways, whole 256-byte records
// at a time, writes down each record it passed, and can cut the link (both
// sockets aborted, as a pulled cable) before a chosen record or a chosen
// number of its bytes. Listens on 127.0.0.1 on a port the system picks; the
// target's port may change between links.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavik::e2e {

class RecordRelay {
 public:
  // ToWaiting: from the caller to the waiting program.
  enum class Way { ToWaiting, ToCaller };
  struct Passed {
    Way way;
    QByteArray text;  // the record's text, its length byte taken off
  };
  // Told of each whole record before it goes on; a number n >= 0 passes the
  // record's first n bytes and then cuts the link, -1 passes it whole, -2
  // holds it and everything after it on that way back for good.
  using CutRule = std::function<int(Way, const QByteArray& text)>;

  RecordRelay() {
    listening_ = server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { Accept(); });
  }
  ~RecordRelay() { Drop(); }
  RecordRelay(const RecordRelay&) = delete;
  RecordRelay& operator=(const RecordRelay&) = delete;

  bool Ok() const { return listening_; }
  std::uint16_t Port() const { return server_.serverPort(); }
  void SetTarget(std::uint16_t port) { target_ = port; }
  void CutWhen(CutRule rule) { rule_ = std::move(rule); }
  // Cuts the link of now at once.
  void CutNow() { Cut(); }

  // Whether a link runs through the relay now.
  bool Carrying() const { return caller_ != nullptr; }
  // Links cut by the rule or by CutNow.
  int Cuts() const { return cuts_; }
  const std::vector<Passed>& Records() const { return passed_; }
  void ForgetRecords() { passed_.clear(); }
  // How many passed records' texts begin with prefix.
  int Count(const QByteArray& prefix, std::optional<Way> way = std::nullopt) const {
    int n = 0;
    for (const Passed& p : passed_)
      if (p.text.startsWith(prefix) && (!way || p.way == *way)) ++n;
    return n;
  }

 private:
  void Accept() {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
      if (caller_ != nullptr) {  // one link at a time
        s->abort();
        s->deleteLater();
        continue;
      }
      caller_.reset(s);
      s->setParent(nullptr);
      waiting_ = std::make_unique<QTcpSocket>();
      toWaiting_.clear();
      toCaller_.clear();
      heldBack_[0] = heldBack_[1] = false;
      QObject::connect(caller_.get(), &QTcpSocket::readyRead, &server_, [this] { Pump(); });
      QObject::connect(waiting_.get(), &QTcpSocket::readyRead, &server_, [this] { Pump(); });
      QObject::connect(waiting_.get(), &QTcpSocket::connected, &server_, [this] { Pump(); });
      QObject::connect(caller_.get(), &QTcpSocket::disconnected, &server_, [this] { Closed(); });
      QObject::connect(waiting_.get(), &QTcpSocket::disconnected, &server_, [this] { Closed(); });
      QObject::connect(waiting_.get(), &QTcpSocket::errorOccurred, &server_, [this] { Closed(); });
      waiting_->connectToHost(QHostAddress::LocalHost, target_);
    }
  }

  void Pump() {
    if (caller_ == nullptr || waiting_ == nullptr) return;
    toWaiting_ += caller_->readAll();
    toCaller_ += waiting_->readAll();
    if (waiting_->state() != QAbstractSocket::ConnectedState) return;
    Forward(Way::ToWaiting, toWaiting_, *waiting_);
    if (caller_ != nullptr) Forward(Way::ToCaller, toCaller_, *caller_);
  }

  void Forward(Way way, QByteArray& pending, QTcpSocket& to) {
    while (pending.size() >= 256 && !heldBack_[static_cast<int>(way)]) {
      const QByteArray record = pending.left(256);
      const QByteArray text = record.mid(1, static_cast<unsigned char>(record[0]));
      const int cutAt = rule_ ? rule_(way, text) : -1;
      if (cutAt == -2) {
        heldBack_[static_cast<int>(way)] = true;
        return;
      }
      if (cutAt >= 0) {
        to.write(record.left(cutAt));
        to.flush();
        Cut();
        return;
      }
      to.write(record);
      pending.remove(0, 256);
      passed_.push_back({way, text});
    }
  }

  // One side closed: what it sent before is passed on, then the other side
  // is closed too.
  void Closed() {
    if (caller_ == nullptr) return;
    Pump();
    if (caller_ == nullptr) return;
    End(false);
  }

  void Cut() {
    if (caller_ == nullptr) return;
    ++cuts_;
    End(true);
  }

  void Drop() {
    if (caller_ != nullptr) End(true);
  }

  // The sockets are let go before they are closed: closing one tells of it
  // at once.
  void End(bool abort) {
    std::unique_ptr<QTcpSocket> caller = std::move(caller_);
    std::unique_ptr<QTcpSocket> waiting = std::move(waiting_);
    QObject::disconnect(caller.get(), nullptr, &server_, nullptr);
    QObject::disconnect(waiting.get(), nullptr, &server_, nullptr);
    for (QTcpSocket* s : {caller.get(), waiting.get()}) {
      if (abort) {
        s->abort();
      } else {
        s->flush();
        s->disconnectFromHost();
      }
    }
    caller.release()->deleteLater();
    waiting.release()->deleteLater();
  }

  QTcpServer server_;
  bool listening_ = false;
  std::uint16_t target_ = 9;
  CutRule rule_;
  std::unique_ptr<QTcpSocket> caller_;
  std::unique_ptr<QTcpSocket> waiting_;
  QByteArray toWaiting_;
  QByteArray toCaller_;
  std::vector<Passed> passed_;
  int cuts_ = 0;
  bool heldBack_[2] = {false, false};
};

}  // namespace tavik::e2e
