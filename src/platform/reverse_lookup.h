#pragma once
// The names of peers' addresses, and the addresses of a host name that the
// player typed, asked of the system's resolver on threads that this object
// owns, so that the window goes on while a name server takes its time, and
// no lookup outlives the object.
//
// The resolver cannot be interrupted: a lookup that has begun runs until the
// system answers. So every thread here is joined when the object goes (a
// thread that the system's resolver used frees its resolver state only as it
// exits, and a thread left running at the end of the process takes that
// state with it), waiting a bounded time for a name server that does not
// answer. Answers come through the event loop of the object's own thread;
// one whose lookup was cancelled never comes.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tavik {

class ReverseLookup : public QObject {
 public:
  // Lookups at once; more wait their turn. A peer that the system cannot
  // name makes its lookup wait for the name server's time-out, so a few
  // threads keep a stream of callers from queueing behind one another.
  static constexpr int kThreads = 4;
  // How long the destructor waits for lookups that have begun.
  static constexpr int kShutdownWaitMs = 2000;
  // Names of addresses asked for and not yet answered by the system, those
  // waiting for a thread and those on one (a cancelled lookup that a thread
  // has begun counts until the system answers it). A lookup asked for
  // beyond them is answered empty at once, and the peer is shown by its
  // address: a flood of callers cannot queue lookups without end.
  static constexpr int kMaxNamesInFlight = 16;

  using Ticket = std::uint64_t;
  // The name for the address; empty when the system knows none.
  using Answer = std::function<void(const QString& name)>;
  // The addresses of a host name, in the resolver's order; empty when the
  // system knows none.
  using AddressesAnswer = std::function<void(const QList<QHostAddress>& addresses)>;
  // How a name is found for an address; the system's resolver (NameOf)
  // unless a test gives another. Runs on the lookup's threads.
  using NameSource = std::function<QString(const QString& address)>;

  explicit ReverseLookup(QObject* parent = nullptr);
  explicit ReverseLookup(NameSource names, QObject* parent = nullptr);
  ~ReverseLookup() override;
  ReverseLookup(const ReverseLookup&) = delete;
  ReverseLookup& operator=(const ReverseLookup&) = delete;

  // Starts the lookup of a numeric IPv4 or IPv6 address. The answer runs
  // later from the event loop, never from inside this call; an address that
  // is not numeric is answered empty.
  Ticket Start(const QString& address, Answer answer);
  // Starts the lookup of the addresses of a host name; answered as Start's.
  // Never dropped: one is asked for each connection attempt.
  Ticket StartAddresses(const QString& host, AddressesAnswer answer);
  // The answer of that lookup never runs; nothing happens for a ticket that
  // has been answered or cancelled already.
  void Cancel(Ticket ticket);

  // Lookups asked for and not yet answered or cancelled.
  int Pending() const { return static_cast<int>(answers_.size()); }
  // Threads started so far (they stay, idle, until the object goes).
  int Threads() const { return static_cast<int>(threads_.size()); }
  // Names of addresses the system has still to answer (kMaxNamesInFlight).
  int NamesInFlight() const;

  // The name the system's resolver gives a numeric address, looked up now on
  // the calling thread; empty when it knows none.
  static QString NameOf(const QString& address);
  // The addresses the system's resolver gives a host name, looked up now on
  // the calling thread, each once, in its order; empty when it knows none.
  static QList<QHostAddress> AddressesOf(const QString& host);

 private:
  struct Job {
    Ticket ticket;
    QString text;  // the address, or the host name of an addresses lookup
    bool addresses = false;
  };
  struct Result {
    QString name;
    QList<QHostAddress> addresses;
  };
  struct Asked {
    Answer name;
    AddressesAnswer addresses;
  };
  // What the threads share with the window's thread.
  struct Shared {
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable exited;
    std::deque<Job> jobs;
    bool stopping = false;
    int idle = 0;
    int running = 0;  // threads that have not left their loop yet
    int namesInFlight = 0;
    NameSource names;
  };

  // A thread's loop. It reaches the owner only while the owner has not
  // begun to stop, so a thread left running after the owner has gone
  // touches nothing of it.
  static void Work(const std::shared_ptr<Shared>& shared, ReverseLookup* owner);
  Ticket Queue(Job job, Asked asked);
  void Answered(Ticket ticket, const Result& result);

  const std::shared_ptr<Shared> shared_;
  std::vector<std::thread> threads_;
  std::map<Ticket, Asked> answers_;
  Ticket last_ = 0;
};

}  // namespace tavik
