// SPDX-License-Identifier: GPL-3.0-or-later
// The kept blocks' folder as a user meets it: one that cannot be written, one others may
// write, a full disk; and the rights of what is made.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "../settings/TempFolder.h"
#include "../settings/Unprivileged.h"
#include "../support/SmallDisk.h"
#include "backup/BlockArchive.h"

namespace {

namespace fs = std::filesystem;

const protocol::DisplayBlock kBlock{0x2A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};

unsigned Mode(const fs::path& path) {
  struct stat info{};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

}  // namespace

// A folder that cannot be written says why; the session then writes nothing.
TEST(BlockArchive, AFolderThatCannotBeWrittenSaysWhy) {
  settings_test::TempFolder temp;
  const fs::path folder = temp.Path();
  settings_test::HandOver(folder.string());
  const std::string blocks = (folder / "blocks").string();
  settings_test::RunUnprivileged([&] {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    backup::BlockArchive archive(blocks);
    EXPECT_NE(archive.Keep("S45i", kBlock), "");
  });
  EXPECT_NE(backup::BlockArchive("").Keep("S45i", kBlock), "");
}

// What is made is the user's alone: the folders 0700, the files 0600; a model's folder
// that others may write is refused, since anyone could plant a file there.
TEST(BlockArchive, FoldersAndFilesAreTheUsersAlone) {
  settings_test::TempFolder temp;
  const fs::path folder = temp.Path();
  const fs::path blocks = folder / "data" / "phone-contrast" / "blocks";
  backup::BlockArchive archive(blocks.string());
  ASSERT_EQ(archive.Keep("S45i", kBlock), "");
  EXPECT_EQ(Mode(folder / "data"), 0700u);
  EXPECT_EQ(Mode(blocks), 0700u);
  EXPECT_EQ(Mode(blocks / "S45i"), 0700u);
  EXPECT_EQ(Mode(archive.LastFile()), 0600u);

  fs::create_directory(blocks / "C55");
  ::chmod((blocks / "C55").c_str(), 0777);
  const std::string refused = archive.Keep("C55", kBlock);
  EXPECT_NE(refused.find("may be written by other users"), std::string::npos) << refused;
  EXPECT_TRUE(fs::is_empty(blocks / "C55"));
}

// A full disk is said, and leaves no file half written that a restore could take.
TEST(BlockArchive, AFullDiskKeepsNothingAndSaysSo) {
  testsupport::SmallDisk disk;
  if (!disk.Missing().empty()) GTEST_SKIP() << disk.Missing();
  backup::BlockArchive archive(disk.Path() + "/blocks");
  ASSERT_EQ(archive.Keep("S45i", kBlock), "");  // the folders and a first file fit
  disk.Fill();
  protocol::DisplayBlock changed = kBlock;
  changed[0] = 0x30;
  const std::string failure = archive.Keep("S45i", changed);
  EXPECT_NE(failure.find("No space left on device"), std::string::npos) << failure;
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(disk.Path() + "/blocks/S45i")) {
    ++files;
    EXPECT_GT(fs::file_size(entry.path()), 0u) << entry.path();
  }
  EXPECT_EQ(files, 1u);
}
