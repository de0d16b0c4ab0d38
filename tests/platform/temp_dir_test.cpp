// The tests' temporary directory goes with everything in it, whatever a test
// did to the permissions inside and wherever it stopped.

#include "platform/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/unprivileged.h"

namespace tavik::test {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

void WriteFile(const std::string& path) { std::ofstream(path) << "x"; }

// Permissions that stop only an ordinary user: run as one.
TEST(TempDir, GoesWithDirectoriesThatATestLockedAndNeverGaveBack) {
  if (RunAsNobodyWhenRoot()) return;  // root empties and removes any directory
  TempDir outside;
  ASSERT_TRUE(outside.Ok());
  ASSERT_EQ(::mkdir(outside.File("cel").c_str(), 0700), 0);
  WriteFile(outside.File("cel/plik.tvk"));
  ASSERT_EQ(::chmod(outside.File("cel").c_str(), 0500), 0);
  std::string path;
  {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    path = dir.Path();
    // A directory no one may enter, one that may not be written, a file
    // without permissions, a directory locked inside a locked one, and the
    // top itself locked.
    ASSERT_EQ(::mkdir(dir.File("zamkniety").c_str(), 0700), 0);
    WriteFile(dir.File("zamkniety/plik.tvk"));
    ASSERT_EQ(::mkdir(dir.File("zamkniety/glebiej").c_str(), 0700), 0);
    WriteFile(dir.File("zamkniety/glebiej/plik.tvk"));
    ASSERT_EQ(::chmod(dir.File("zamkniety/glebiej").c_str(), 0), 0);
    ASSERT_EQ(::chmod(dir.File("zamkniety").c_str(), 0), 0);
    ASSERT_EQ(::mkdir(dir.File("tylko").c_str(), 0700), 0);
    WriteFile(dir.File("tylko/plik.tvk"));
    ASSERT_EQ(::chmod(dir.File("tylko").c_str(), 0500), 0);
    WriteFile(dir.File("bez.tvk"));
    ASSERT_EQ(::chmod(dir.File("bez.tvk").c_str(), 0), 0);
    // A link to a directory elsewhere: the link goes, what it points to is
    // neither changed nor emptied.
    ASSERT_EQ(::symlink(outside.File("cel").c_str(), dir.File("dowiazanie").c_str()), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0500), 0);
  }
  EXPECT_FALSE(Exists(path)) << path << " is still there";
  EXPECT_EQ(ModeOf(outside.File("cel")), 0500u) << "the link was followed";
  EXPECT_TRUE(Exists(outside.File("cel/plik.tvk"))) << "the link was followed";
}

}  // namespace
}  // namespace tavik::test
