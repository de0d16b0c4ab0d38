#pragma once
// The addresses a friend can call this computer at, best first, as
// "Mój adres..." lists them: the router's public address when the router
// forwards the game port, then global IPv6 addresses, then the computer's
// IPv4 addresses (public ones, then those of the home network), then IPv6
// addresses of the home network (ULA). Link-local IPv6 addresses need the
// caller's own interface name and are never offered; loopback is offered
// only on a machine that has nothing else, where a second copy of the
// program on the same computer is all that can call.

#include <QHostAddress>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/router_mapping.h"

namespace tavik {

// One address of one of the computer's network interfaces.
struct LocalAddress {
  QHostAddress address;
  // An IPv6 privacy address, which the system replaces every few hours: a
  // friend is better given the stable one, so it comes after those.
  bool temporary = false;
};

// One line of the list: what goes on the clipboard and what it is.
struct ReachLine {
  QString address;  // "11.22.33.1:997", "[2001:db8::5]:997"
  QString note;     // Polish: "przez router", "IPv6", "sieć lokalna", ...
};

// The lines for these interface addresses, the router's answer (none when
// nobody asked the router) and the port this computer listens on.
std::vector<ReachLine> ReachLines(const std::vector<LocalAddress>& addresses,
                                  const std::optional<RouterMapping>& router, std::uint16_t port);

// The address with its port, IPv6 in brackets and in its short form.
QString AddressWithPort(const QHostAddress& address, std::uint16_t port);

// What the dialog says of the router: its text when the router was asked,
// "przekierowanie portu wyłączone" when it is turned off, nothing when no
// answer was given at all.
QString RouterNote(const std::optional<RouterMapping>& router);

// The addresses of the interfaces that are up, from the system.
std::vector<LocalAddress> SystemAddresses();

}  // namespace tavik
