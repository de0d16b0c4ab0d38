#pragma once
// The archive browser TFArch as the program's restore sees it.

#include <functional>
#include <string>

namespace tavik {

class ArchiveBrowser {
 public:
  virtual ~ArchiveBrowser() = default;
  // The question before "Usuń zaznaczoną" deletes a line's file: asked with
  // its name, it answers through answered, once, when it closes; the file
  // goes only on true.
  using RemoveQuestion = std::function<void(const std::string& file, std::function<void(bool yes)> answered)>;

  // Opens the browser modal to the main window and returns at once; one
  // already open is only raised. mayRestore says whether choosing is
  // allowed now; the browser asks it when it opens and again when the user
  // chooses. restore runs with the file when the user has chosen a game to
  // restore and the browser has closed.
  virtual void Open(std::function<bool()> mayRestore, std::function<void(const std::string& file)> restore) = 0;
  // The question the next browser asks before a deletion. Without one it
  // deletes at once.
  virtual void SetRemoveQuestion(RemoveQuestion /*mayRemove*/) {}
};

// The browser's result for "restore the selected game": the toolkit's retry.
constexpr int kRestoreChosen = 4;

}  // namespace tavik
