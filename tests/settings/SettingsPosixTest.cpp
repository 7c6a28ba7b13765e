// SPDX-License-Identifier: GPL-3.0-or-later
// Access rights and special files on POSIX.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TempFolder.h"
#include "Unprivileged.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsPlatform.h"

using settings_test::GetBytes;
using settings_test::HandOver;
using settings_test::PutBytes;
using settings_test::RunUnprivileged;
using settings_test::TempFolder;

namespace {

// Checks that a save respects the rights and the kind of file it meets: it refuses read-only
// folders, read-only files and FIFOs, and keeps or derives the mode of what it writes. Tests of
// denied access first give the folder to the unprivileged user, then do their work in a forked
// child. After a refusal they also look at the folder's names or the file's bytes, so a leftover
// temporary file would show.
const std::string kFile = "phone-contrast.INI";

settings::AppSettings Saved() {
  settings::AppSettings s;
  s.top = 1;
  s.left = 2;
  s.autodetect = false;
  s.portName = "COM3";
  return s;
}

// Masks off the file type bits that st_mode also carries, so the result compares directly with a
// value such as 0640.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class SettingsPosixTest : public testing::Test {
 protected:
  TempFolder folder_;
  const std::string path_ = folder_.Path(kFile);
};

// Read-only rights are checked by a child without root's rights: root ignores them.
TEST_F(SettingsPosixTest, ReadOnlyFolderFailsAtFirstKey) {
  // Must precede the child, which has no right to take over a folder owned by root.
  HandOver(folder_.Path());
  RunUnprivileged([&] {
    for (const bool fileThere : {false, true}) {
      if (fileThere) PutBytes(path_, "[Other]\r\nx=1\r\n");
      ASSERT_EQ(::chmod(folder_.Path().c_str(), 0555), 0);
      EXPECT_FALSE(settings::CanReplaceFile(path_));
      EXPECT_FALSE(settings::WriteSettings(path_, Saved()));
      // Opened again so that the next pass can create its file.
      ASSERT_EQ(::chmod(folder_.Path().c_str(), 0755), 0);
      if (fileThere) {
        EXPECT_EQ(folder_.Names(), std::set<std::string>{kFile});
        EXPECT_EQ(GetBytes(path_), "[Other]\r\nx=1\r\n");
      } else {
        EXPECT_TRUE(folder_.Names().empty());
      }
    }
  });
}

TEST_F(SettingsPosixTest, ReadOnlyFileIsNotReplaced) {
  HandOver(folder_.Path());
  RunUnprivileged([&] {
    PutBytes(path_, "[Other]\r\nx=1\r\n");
    ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
    EXPECT_FALSE(settings::CanReplaceFile(path_));
    EXPECT_FALSE(settings::WriteSettings(path_, Saved()));
    EXPECT_EQ(GetBytes(path_), "[Other]\r\nx=1\r\n");
    EXPECT_EQ(folder_.Names(), std::set<std::string>{kFile});
  });
}

TEST_F(SettingsPosixTest, FileKeepsItsRights) {
  PutBytes(path_, "");
  ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
  ASSERT_TRUE(settings::WriteSettings(path_, Saved()));
  EXPECT_EQ(ModeOf(path_), 0640u);
}

TEST_F(SettingsPosixTest, NewFileTakesRightsFromUmask) {
  // The umask belongs to the whole process, so it is put back before any ASSERT can leave the
  // test. 0666 without the bits of 027 is 0640.
  const mode_t old = ::umask(027);
  const bool written = settings::WriteSettings(path_, Saved());
  ::umask(old);
  ASSERT_TRUE(written);
  EXPECT_EQ(ModeOf(path_), 0640u);
}

TEST_F(SettingsPosixTest, FifoIsNeitherWaitedForNorReplaced) {
  // A plain blocking open for reading would wait here for a writer that never comes, and hang the
  // test.
  ASSERT_EQ(::mkfifo(path_.c_str(), 0644), 0);
  EXPECT_EQ(settings::ReadSettings(path_).top, 100);  // returns at once, defaults
  EXPECT_FALSE(settings::WriteSettings(path_, Saved()));
  struct stat st {};
  ASSERT_EQ(::lstat(path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
