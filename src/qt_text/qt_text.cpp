/*
 * Converts whole strings by explicit length in both directions, so a zero byte inside a text is
 * carried across instead of ending it.
 */
#include "qt_text/qt_text.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

namespace tavik {

QString QStringFromCp1250(const std::string& bytes) {
  QStringDecoder decoder("windows-1250");
  return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string Cp1250FromQString(const QString& text) {
  QStringEncoder encoder("windows-1250");
  const QByteArray bytes = encoder.encode(text);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace tavik
