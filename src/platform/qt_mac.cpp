/*
 * Copies key and message into Qt byte arrays, has Qt compute the keyed digest and copies that into
 * a MacDigest.
 */
#include "platform/qt_mac.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <algorithm>

namespace tavik {
namespace {

QByteArray Bytes(const std::vector<std::uint8_t>& v) {
  // With the size given, zero bytes in the data are kept.
  return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

}  // namespace

MacDigest QtMessageAuthenticator::HmacSha256(const std::vector<std::uint8_t>& key,
                                             const std::vector<std::uint8_t>& message) const {
  // Qt takes the message first, then the key: the reverse of this method.
  const QByteArray result = QMessageAuthenticationCode::hash(Bytes(message), Bytes(key), QCryptographicHash::Sha256);
  MacDigest digest{};
  // SHA-256 gives 32 bytes, always.
  std::copy_n(reinterpret_cast<const std::uint8_t*>(result.constData()),
              std::min<std::size_t>(digest.size(), static_cast<std::size_t>(result.size())), digest.begin());
  return digest;
}

}  // namespace tavik
