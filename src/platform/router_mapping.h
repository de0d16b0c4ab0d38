#pragma once
// What the home router was asked and answered about the game port: the
// address and port a caller from outside reaches this computer at, or why
// there is none. The router's part keeps the newest; the status bar's hover
// text and "Mój adres..." show it.

#include <QString>

#include <cstdint>

namespace tavik {

struct RouterMapping {
  enum class State {
    Off,       // not asked: turned off in the menu or by TAVIK_NO_ROUTER=1
    Idle,      // on, but neither waiting nor linked: nothing is mapped
    Asking,    // discovery or the request is under way
    Mapped,    // the router forwards externalPort to this computer
    Failed,    // no router answered, or it refused; text says which
  };
  State state = State::Off;
  QString externalAddress;       // the router's public address, "11.22.33.1"
  std::uint16_t externalPort = 0;
  QString text;                  // Polish: "przekierowano port 997 na routerze 11.22.33.1", or why not
};

}  // namespace tavik
