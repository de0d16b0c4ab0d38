#pragma once
// A fresh directory under /tmp for one test, removed with all it holds.

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace tavik::test {

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/tavik-test-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    if (path_.empty()) return;
    ::chmod(path_.c_str(), 0700);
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
