/*
 * Pins the exact Polish sentences that ConnectFailureReason and ListenFailureReason build from a
 * failure, its port and, for connecting, the host. Expected texts are written in UTF-8 and go
 * through Cp1250 first, so the comparison is between bytes in that code page. Two tables cover the
 * kinds of failure, and a separate test varies the host and port.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/failure_text.h"
#include "text/cp1250.h"

namespace tavik {
namespace {

TEST(FailureText, EveryConnectFailureHasItsPolishReason) {
  struct Case {
    ConnectFailure failure;
    std::string host;
    std::string systemText;
    const char* reason;  // UTF-8
  };
  // The system's English text in the first three rows must not show up in the reason. Other alone
  // passes it on, and an empty text there gives fixed words instead.
  const std::vector<Case> cases = {
      {ConnectFailure::Refused, "10.0.0.5", "Connection refused",
       "odmowa połączenia (port 997 na 10.0.0.5 jest zamknięty)"},
      {ConnectFailure::HostNotFound, "nieistnieje.invalid", "Host not found",
       "nie znaleziono komputera o nazwie „nieistnieje.invalid”"},
      {ConnectFailure::Unreachable, "10.0.0.5", "Network unreachable",
       "komputer 10.0.0.5 nie odpowiada albo sieć jest nieosiągalna"},
      {ConnectFailure::EmptyHost, "", "", "nie podano nazwy ani adresu komputera"},
      {ConnectFailure::Cancelled, "lis.example", "", "łączenie przerwano poleceniem „Rozłącz”"},
      {ConnectFailure::ClosedBeforeGreeting, "lis.example", "",
       "serwer na lis.example zamknął połączenie przed powitaniem (gra już z kimś innym albo nie przyjmuje "
       "połączeń)"},
      // Anything else is told in the system's (Qt's translated) words.
      {ConnectFailure::Other, "lis.example", Cp1250("Błąd zasobów gniazda"), "Błąd zasobów gniazda"},
      {ConnectFailure::Other, "lis.example", "", "nieznany błąd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(ConnectFailureReason({c.failure, 997, c.systemText}, c.host), Cp1250(c.reason));
  }
}

// The tables use 997 throughout, so a port fixed in the wording would pass there; 5997 and 65535
// catch it. The host goes in already converted and must not be converted a second time.
TEST(FailureText, TheHostAndPortAreTheAttemptsOwn) {
  // A host typed with Polish letters stays the user's bytes.
  EXPECT_EQ(ConnectFailureReason({ConnectFailure::Refused, 5997, {}}, Cp1250("łódź.example")),
            Cp1250("odmowa połączenia (port 5997 na łódź.example jest zamknięty)"));
  // 65535 is the top of the 16-bit range; held in a signed 16-bit number it would print as -1.
  EXPECT_EQ(ListenFailureReason({ListenFailure::AddressInUse, 65535, {}}),
            Cp1250("port 65535 jest już zajęty przez inny program"));
}

TEST(FailureText, EveryListenFailureHasItsPolishReason) {
  struct Case {
    ListenFailure failure;
    std::string systemText;
    const char* reason;  // UTF-8
  };
  const std::vector<Case> cases = {
      {ListenFailure::AddressInUse, "The bound address is already in use",
       "port 997 jest już zajęty przez inny program"},
      {ListenFailure::AccessDenied, "The address is protected", "brak uprawnień do portu 997"},
      {ListenFailure::Other, Cp1250("Adres jest niedostępny"), "Adres jest niedostępny"},
      {ListenFailure::Other, "", "nieznany błąd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(ListenFailureReason({c.failure, 997, c.systemText}), Cp1250(c.reason));
  }
}

}  // namespace
}  // namespace tavik
