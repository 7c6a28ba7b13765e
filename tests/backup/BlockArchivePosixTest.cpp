// SPDX-License-Identifier: GPL-3.0-or-later
// The kept blocks' folder as an unprivileged user meets it: one that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "../settings/Unprivileged.h"
#include "backup/BlockArchive.h"

namespace {

namespace fs = std::filesystem;

const protocol::DisplayBlock kBlock{0x2A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};

}  // namespace

// A folder that cannot be written says why; the session then writes nothing.
TEST(BlockArchive, AFolderThatCannotBeWrittenSaysWhy) {
  std::random_device rd;
  const fs::path folder = fs::temp_directory_path() / ("pc-blocks-" + std::to_string(rd()));
  fs::create_directories(folder);
  settings_test::HandOver(folder.string());
  const std::string blocks = (folder / "blocks").string();
  settings_test::RunUnprivileged([&] {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    backup::BlockArchive archive(blocks);
    EXPECT_NE(archive.Keep("S45i", kBlock), "");
  });
  EXPECT_NE(backup::BlockArchive("").Keep("S45i", kBlock), "");
  std::error_code ec;
  fs::remove_all(folder, ec);
}
