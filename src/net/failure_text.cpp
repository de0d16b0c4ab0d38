/*
 * Words the reason for a failed connection or a failed listen, in Windows-1250. Each known cause
 * has its own sentence, and the rest fall through to the system's text. Only the literals are
 * converted: host and systemText are joined as they come, so they must already be in that code
 * page.
 */
#include "net/failure_text.h"

#include "text/cp1250.h"

namespace tavik {
namespace {

// The system's own words when they are all there is.
std::string SystemReason(const std::string& systemText) {
  return systemText.empty() ? Cp1250("nieznany błąd") : systemText;
}

}  // namespace

std::string ConnectFailureReason(const ConnectError& error, const std::string& host) {
  // With no default, a value without a case also leaves the switch and gets the system's text.
  switch (error.failure) {
    case ConnectFailure::Refused:
      return Cp1250("odmowa połączenia (port ") + std::to_string(error.port) + Cp1250(" na ") + host +
             Cp1250(" jest zamknięty)");
    case ConnectFailure::HostNotFound:
      return Cp1250("nie znaleziono komputera o nazwie „") + host + Cp1250("”");
    case ConnectFailure::Unreachable:
      return Cp1250("komputer ") + host + Cp1250(" nie odpowiada albo sieć jest nieosiągalna");
    case ConnectFailure::EmptyHost:
      return Cp1250("nie podano nazwy ani adresu komputera");
    case ConnectFailure::Cancelled:
      return Cp1250("łączenie przerwano poleceniem „Rozłącz”");
    case ConnectFailure::ClosedBeforeGreeting:
      // Both explanations are offered because the failure value does not tell them apart.
      return Cp1250("serwer na ") + host +
             Cp1250(" zamknął połączenie przed powitaniem (gra już z kimś innym albo nie przyjmuje połączeń)");
    case ConnectFailure::Other:
      break;
  }
  return SystemReason(error.systemText);
}

// Works like ConnectFailureReason but without a host, as the port is local: AccessDenied on port
// 80 gives "brak uprawnień do portu 80".
std::string ListenFailureReason(const ListenError& error) {
  switch (error.failure) {
    case ListenFailure::AddressInUse:
      return Cp1250("port ") + std::to_string(error.port) + Cp1250(" jest już zajęty przez inny program");
    case ListenFailure::AccessDenied:
      return Cp1250("brak uprawnień do portu ") + std::to_string(error.port);
    case ListenFailure::Other:
      break;
  }
  return SystemReason(error.systemText);
}

}  // namespace tavik
