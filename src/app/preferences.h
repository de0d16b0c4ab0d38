#pragma once
// The file of the user's choices ("Gra › Dźwięk"),
// ~/.config/Quillmar/Tavik.conf ($XDG_CONFIG_HOME/Quillmar/Tavik.conf), and
// the only file of settings read: QSettings opens it, and its lock beside it,
// by name and blocking, so a FIFO there would stop the start (or the first
// save) until someone writes into it. Both names are looked at first
// (lstat; a symbolic link counts as its target), and the file is used only
// while each holds a regular file or nothing; otherwise the program goes on
// with the defaults, remembers nothing and says so in the status bar.
//
// What is left: between the look and QSettings's own open someone could put
// a FIFO in the file's place. Each save looks again right before writing, so
// that window is a few instructions wide and needs someone racing the
// program on purpose in the user's own folder.

#include <QSettings>
#include <QString>

#include <memory>

namespace tavik {

struct Preferences {
  std::unique_ptr<QSettings> settings;  // null: the defaults, nothing remembered
  QString note;                         // the status bar's short note when null
  QString detail;                       // the note's tool tip: the whole path and what follows
};

// Where the choices are kept: Qt's user configuration folder, then
// Quillmar/Tavik.conf, the vendor of the window's title and of the package.
QString PreferencesPath();

// What stands in the way of opening the file at path by name: its folder, the
// file or its lock, when one of them is not what it should be (a folder, a
// regular file, or nothing). An empty path: nothing does.
struct PreferencesHazard {
  QString path;  // the name that may not be opened
  QString what;  // why, in Polish: "nie jest zwykłym plikiem", "nie jest katalogiem"
};
PreferencesHazard FindPreferencesHazard(const QString& path);

// The choices at path, or the defaults with the note when PreferencesHazard
// finds anything there.
Preferences OpenPreferences(const QString& path);

struct AppSettings;

// Hands what OpenPreferences made of path to the program's settings: the
// QSettings (which must outlive the program), a look at path again before each
// save, and the note.
void UsePreferences(const Preferences& opened, const QString& path, AppSettings& settings);

}  // namespace tavik
