/*
 * Checks what stands under the settings file's names before QSettings may open them.
 * OpenPreferences checks once and falls back to a note with null settings; UsePreferences hands on
 * the same check as a callback, so a hazard that appears later can still stop a save. Preferences
 * keeps ownership, and AppSettings gets a raw pointer.
 */
#include "app/preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/tavik_app.h"
#include "platform/regular_file.h"

namespace tavik {

QString PreferencesPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Quillmar/Tavik.conf");
}

PreferencesHazard FindPreferencesHazard(const QString& path) {
  const QString folder = QFileInfo(path).path();
  const PathKind folderKind = KindOfPath(QFile::encodeName(folder).toStdString());
  // A missing folder passes, as on a first start; both names below are then missing too.
  if (folderKind != PathKind::Missing && folderKind != PathKind::Directory)
    return {folder, QStringLiteral("nie jest katalogiem")};
  // QSettings reads the file, and before it writes takes its lock with the
  // ".lock" name beside it and reads that too when it is already there.
  for (const QString& name : {path, path + QStringLiteral(".lock")}) {
    const PathKind kind = KindOfPath(QFile::encodeName(name).toStdString());
    if (kind != PathKind::Missing && kind != PathKind::Regular) return {name, QStringLiteral("nie jest zwykłym plikiem")};
  }
  return {};
}

Preferences OpenPreferences(const QString& path) {
  Preferences opened;
  const PreferencesHazard hazard = FindPreferencesHazard(path);
  if (hazard.path.isEmpty()) {
    opened.settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    return opened;
  }
  // Only the last part of the path: a FIFO at the lock's name gives "Ustawienia domyślne:
  // Tavik.conf.lock nie jest zwykłym plikiem".
  opened.note = QStringLiteral("Ustawienia domyślne: %1 %2").arg(QFileInfo(hazard.path).fileName(), hazard.what);
  opened.detail = QStringLiteral("Ustawienia nie zostały wczytane i nie będą zapisywane: %1 %2.")
                      .arg(QDir::toNativeSeparators(hazard.path), hazard.what);
  return opened;
}

void UsePreferences(const Preferences& opened, const QString& path, AppSettings& settings) {
  settings.preferences = opened.settings.get();
  // Captures path by copy, since the callback outlives this call.
  settings.preferencesMaySave = [path] { return FindPreferencesHazard(path).path.isEmpty(); };
  settings.preferencesNote = opened.note;
  settings.preferencesDetail = opened.detail;
}

}  // namespace tavik
