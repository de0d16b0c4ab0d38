#pragma once
// A fresh directory under /tmp for one test, removed with all it holds: also
// what a test made unreadable or unwritable there and stopped before giving
// back (a failed assertion returns early).

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace tavik::test {

namespace temp_dir_detail {

// Gives the owner back every permission on path and each directory below it,
// so that all of them can be read and emptied; never through a symbolic
// link, so nothing outside is changed.
inline void MakeRemovable(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if ((st.st_mode & S_IRWXU) != S_IRWXU && ::chmod(path.c_str(), S_IRWXU) != 0) return;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    MakeRemovable(path + "/" + entry->d_name);
  }
  ::closedir(dir);
}

}  // namespace temp_dir_detail

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/tavik-test-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    if (path_.empty()) return;
    temp_dir_detail::MakeRemovable(path_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool Ok() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace tavik::test
