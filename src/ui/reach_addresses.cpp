/*
 * Ranks the addresses a caller could use and turns them into the dialog's lines. ReachLines starts
 * with the router's forwarded address, adds each interface address that RankOf accepts and whose
 * text is not listed yet, then sorts by rank and, within a rank, by the order given. The Rank
 * enumerators are compared by position, so moving one changes what is offered first.
 * SystemAddresses gathers the real input; ReachLines works from its arguments alone.
 */
#include "ui/reach_addresses.h"

#include <QNetworkAddressEntry>
#include <QNetworkInterface>

#include <algorithm>

namespace tavik {
namespace {

// How good an address is for a friend to call, best first; None: never
// offered, Loopback: only when nothing else is.
enum class Rank { RouterPublic, GlobalIpv6, TemporaryIpv6, PublicIpv4, PrivateIpv4, LinkLocalIpv4, LocalIpv6, Loopback, None };

// IPv4 is tried first because toIPv4Address also accepts an IPv6 address that merely wraps one
// (::ffff:a.b.c.d); such an address is ranked by the IPv4 range inside it.
Rank RankOf(const LocalAddress& local) {
  bool isIpv4 = false;
  const quint32 v4 = local.address.toIPv4Address(&isIpv4);
  if (isIpv4) {
    const auto in = [v4](quint32 net, int bits) { return (v4 >> (32 - bits)) == (net >> (32 - bits)); };
    if (in(0x7F000000, 8)) return Rank::Loopback;
    if (in(0x00000000, 8) || in(0xE0000000, 4) || in(0xF0000000, 4)) return Rank::None;  // "this" network, multicast, reserved
    if (in(0xA9FE0000, 16)) return Rank::LinkLocalIpv4;
    // The home network's ranges, and the operator's shared one (a
    // carrier-grade NAT), which no friend outside reaches either.
    if (in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0x64400000, 10))
      return Rank::PrivateIpv4;
    return Rank::PublicIpv4;
  }
  // A null address is neither IPv4 nor IPv6 and leaves here, before its bytes are looked at.
  if (local.address.protocol() != QAbstractSocket::IPv6Protocol) return Rank::None;
  const Q_IPV6ADDR v6 = local.address.toIPv6Address();
  if (local.address.isLoopback()) return Rank::Loopback;
  // A /10 prefix ends inside the second byte, so the mask keeps its top two bits: fe80 to febf
  // match here, fec0 to feff on the next test.
  if (v6[0] == 0xFE && (v6[1] & 0xC0) == 0x80) return Rank::None;  // link-local: needs the caller's interface
  if (v6[0] == 0xFE && (v6[1] & 0xC0) == 0xC0) return Rank::None;  // site-local, given up long ago
  if ((v6[0] & 0xFE) == 0xFC) return Rank::LocalIpv6;              // unique local: the home network's
  // The global range 2000::/3 is a first byte of 0x20 to 0x3F: 2001:db8::5 begins with 0x20 and
  // passes.
  if ((v6[0] & 0xE0) == 0x20) return local.temporary ? Rank::TemporaryIpv6 : Rank::GlobalIpv6;
  return Rank::None;  // unspecified, multicast and the rest
}

// There is no default case, so a compiler that checks enum switches can point out a new Rank
// without a note.
QString NoteOf(Rank rank) {
  switch (rank) {
    case Rank::RouterPublic: return QStringLiteral("przez router, z internetu");
    case Rank::GlobalIpv6: return QStringLiteral("IPv6, z internetu");
    case Rank::TemporaryIpv6: return QStringLiteral("IPv6 tymczasowy, z internetu");
    case Rank::PublicIpv4: return QStringLiteral("IPv4, z internetu");
    case Rank::PrivateIpv4: return QStringLiteral("sieć lokalna");
    case Rank::LinkLocalIpv4: return QStringLiteral("sieć lokalna, bez serwera DHCP");
    case Rank::LocalIpv6: return QStringLiteral("sieć lokalna, IPv6");
    case Rank::Loopback: return QStringLiteral("tylko ten komputer");
    case Rank::None: break;
  }
  return {};
}

}  // namespace

QString AddressWithPort(const QHostAddress& address, std::uint16_t port) {
  bool isIpv4 = false;
  const quint32 v4 = address.toIPv4Address(&isIpv4);
  // Printed from the 32-bit value, so a wrapped IPv4 address also comes out in dotted form without
  // brackets.
  if (isIpv4) return QStringLiteral("%1:%2").arg(QHostAddress(v4).toString()).arg(port);
  // Without the scope: a friend's computer has interfaces of its own.
  QHostAddress bare(address);
  bare.setScopeId(QString());
  // The brackets keep the colon before the port apart from those of the address.
  return QStringLiteral("[%1]:%2").arg(bare.toString()).arg(port);
}

std::vector<ReachLine> ReachLines(const std::vector<LocalAddress>& addresses,
                                  const std::optional<RouterMapping>& router, std::uint16_t port) {
  struct Ranked {
    Rank rank;
    std::size_t order;  // the system's order among equals
    ReachLine line;
  };
  std::vector<Ranked> ranked;
  // The line carries the router's external port, which may differ from the one this computer
  // listens on. A mapping with port 0 or a null address gives no line.
  if (router && router->state == RouterMapping::State::Mapped && router->externalPort != 0) {
    const QHostAddress external(router->externalAddress);
    if (!external.isNull())
      ranked.push_back({Rank::RouterPublic, 0, {AddressWithPort(external, router->externalPort), NoteOf(Rank::RouterPublic)}});
  }
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const Rank rank = RankOf(addresses[i]);
    if (rank == Rank::None) continue;
    ReachLine line{AddressWithPort(addresses[i].address, port), NoteOf(rank)};
    // An address on two interfaces, or the router's own answer again, once.
    const bool seen = std::any_of(ranked.begin(), ranked.end(),
                                  [&](const Ranked& r) { return r.line.address == line.address; });
    // Sameness is judged on the text with its port, and the first entry wins. The router's line
    // was added before the loop, so its note survives when an interface has the same address and
    // port. Counting from i + 1 leaves 0 to the router.
    if (!seen) ranked.push_back({rank, i + 1, std::move(line)});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.order < b.order;
  });
  const bool onlyLoopback = std::all_of(ranked.begin(), ranked.end(), [](const Ranked& r) { return r.rank == Rank::Loopback; });
  std::vector<ReachLine> lines;
  for (Ranked& r : ranked) {
    if (r.rank == Rank::Loopback && !onlyLoopback) continue;
    lines.push_back(std::move(r.line));
  }
  return lines;
}

QString RouterNote(const std::optional<RouterMapping>& router) {
  if (!router) return {};
  if (router->state == RouterMapping::State::Off) return QStringLiteral("przekierowanie portu wyłączone");
  return router->text;
}

std::vector<LocalAddress> SystemAddresses() {
  std::vector<LocalAddress> found;
  const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
  for (const QNetworkInterface& interface : interfaces) {
    const auto flags = interface.flags();
    // An interface can be switched on and still have no connection, so both flags are required.
    // Loopback passes this test; ReachLines decides whether to show it.
    if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)) continue;
    for (const QNetworkAddressEntry& entry : interface.addressEntries())
      found.push_back({entry.ip(), entry.isTemporary()});
  }
  return found;
}

}  // namespace tavik
