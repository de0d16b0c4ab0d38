#pragma once
// The reasons, in Polish, why a connection attempt failed and why the server
// could not listen: the text after "Połączenie nie powiodło się: " in the
// status panel's hover text, and after "Nie można rozpocząć nasłuchiwania: "
// in the error box. Windows-1250 bytes.

#include <string>

#include "net/ports.h"

namespace tavik {

// host: as the user typed it, Windows-1250 bytes.
std::string ConnectFailureReason(const ConnectError& error, const std::string& host);

std::string ListenFailureReason(const ListenError& error);

}  // namespace tavik
