#pragma once
// The game port of both roles: --port on the command line for this run, else
// the port chosen in "Połączenie › Port..." and kept in the preferences under
// "network/port", else the default.

#include <QVariant>

#include <cstdint>
#include <optional>

namespace tavik {

// The key of the chosen port in the preferences file.
inline constexpr char kPortSettingKey[] = "network/port";

// Where the port in use comes from.
enum class PortSource { CommandLine, Setting, Default };

struct GamePort {
  std::uint16_t port = 0;
  PortSource source = PortSource::Default;
};

// The port kept in the preferences: a whole number from 1 to 65535, written
// in decimal digits only (the file is text and may be edited by hand); none
// for anything else or for no value.
std::optional<std::uint16_t> StoredGamePort(const QVariant& stored);

// commandLine: the port of --port, when it was given. stored: the
// preferences' value under kPortSettingKey (an invalid QVariant when there is
// none). byDefault: the port when neither gives one.
GamePort ChooseGamePort(std::optional<std::uint16_t> commandLine, const QVariant& stored,
                        std::uint16_t byDefault);

}  // namespace tavik
