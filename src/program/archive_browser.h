#pragma once
// The archive browser TFArch as the program's restore sees it.

#include <functional>
#include <string>

namespace tavik {

class ArchiveBrowser {
 public:
  virtual ~ArchiveBrowser() = default;
  // Shows the browser modally and returns its result: kRestoreChosen with
  // selectedFile set when the user chose a game to restore. mayRestore says
  // whether choosing is allowed now; the browser asks it when it opens and
  // again when the user chooses.
  virtual int ShowBrowser(const std::function<bool()>& mayRestore, std::string& selectedFile) = 0;
  // Asked with a line's file name before "Usuń zaznaczoną" deletes it; the
  // file goes only on true. Without one the browser deletes at once.
  virtual void SetRemoveQuestion(std::function<bool(const std::string& file)> /*mayRemove*/) {}
};

// The browser's result for "restore the selected game": the toolkit's retry.
constexpr int kRestoreChosen = 4;

}  // namespace tavik
