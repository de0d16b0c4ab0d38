#include "app/qt_translations.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTranslator>

#include <vector>

#include "platform/regular_file.h"

namespace tavik {

namespace {

// Qt's translation files are a few hundred KiB; anything far larger is not one.
constexpr std::size_t kLargestTranslationBytes = 16 * 1024 * 1024;

// A translator over bytes of its own: QTranslator reads from them for as long
// as it lives and does not copy them.
class HeldTranslator : public QTranslator {
 public:
  using QTranslator::QTranslator;
  std::vector<char> bytes;
};

}  // namespace

QTranslator* InstallQtTranslations(QCoreApplication& app, const QString& directory) {
  auto* translator = new HeldTranslator(&app);
  // Read here, not by QTranslator::load(name, directory), which opens the file
  // by name and would wait on a FIFO put there.
  const QString path = directory + QStringLiteral("/qtbase_pl.qm");
  if (!ReadRegularFile(QFile::encodeName(path).toStdString(), kLargestTranslationBytes, translator->bytes) ||
      !translator->load(reinterpret_cast<const uchar*>(translator->bytes.data()),
                        static_cast<int>(translator->bytes.size()), directory) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

}  // namespace tavik
