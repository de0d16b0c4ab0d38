#include "app/game_port.h"

#include "ui/tfport.h"

namespace tavik {

std::optional<std::uint16_t> StoredGamePort(const QVariant& stored) {
  if (!stored.isValid() || stored.isNull()) return std::nullopt;
  // An integer, or its text as QSettings reads it back from the file; a
  // fraction, a sign, spaces or a list are not a port.
  const int type = stored.typeId();
  if (type != QMetaType::Int && type != QMetaType::UInt && type != QMetaType::LongLong &&
      type != QMetaType::ULongLong && type != QMetaType::QString && type != QMetaType::QByteArray)
    return std::nullopt;
  return PortFromText(stored.toString());
}

GamePort ChooseGamePort(std::optional<std::uint16_t> commandLine, const QVariant& stored,
                        std::uint16_t byDefault) {
  if (commandLine) return {*commandLine, PortSource::CommandLine};
  if (const std::optional<std::uint16_t> port = StoredGamePort(stored)) return {*port, PortSource::Setting};
  return {byDefault, PortSource::Default};
}

}  // namespace tavik
