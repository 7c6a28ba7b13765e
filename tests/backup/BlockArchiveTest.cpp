// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "backup/BlockArchive.h"
#include "settings/SettingsPlatform.h"

namespace {

namespace fs = std::filesystem;

// The ten bytes all differ, so a byte lost, doubled or moved on the way through a file shows when
// blocks are compared. The first one, 0x2A, is what a later test changes to get a second block.
const protocol::DisplayBlock kBlock{0x2A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};

// A new folder for one test, with a random number in its name so that test runs side by side don't
// meet in it. Declare it before the archive that writes into it, so that it is destroyed after
// that archive.
struct Folder {
  Folder() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("pc-blocks-" + std::to_string(rd()));
    fs::create_directories(path);
  }
  // Clean-up goes through the error_code overloads, because an exception leaving a destructor
  // would end the whole test program. The owner's rights are added first: a folder without them
  // could not be emptied.
  ~Folder() {
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
  }
  // The search goes into subfolders because the archive puts its files under a folder named after
  // the model. Directory iteration has no fixed order, hence the sort.
  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(path))
      if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }
  fs::path path;
};

// Opened in binary so that line ends reach the parser just as they are on disk.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// The file a person reads and restore takes back: the model as the phone sent it (its raw
// bytes in hex, control characters escaped in the readable line), the time, the ten bytes.
TEST(BlockArchive, AKeptBlockIsAFileThatReadsBackExactly) {
  // The literal is split because a hex escape takes in every hex digit after it: unsplit, the 5
  // would belong to \x1B. The length 5 keeps the closing zero byte, where a plain C string would
  // stop.
  const backup::KeptBlock kept{std::string("S4\x1B" "5\0", 5), "2026-12-17 02:55:01 UTC", kBlock};
  const std::string text = backup::BlockFileText(kept);
  EXPECT_EQ(text,
            "phone-contrast display block\n"
            "model: S4\\x1B5\\x00\n"
            "model-hex: 53341B3500\n"
            "read: 2026-12-17 02:55:01 UTC\n"
            "block: 2A 11 22 33 44 55 66 77 88 99\n");
  const auto back = backup::ParseBlockFile(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->model, kept.model);
  EXPECT_EQ(back->block, kBlock);
  EXPECT_EQ(back->time, kept.time);
}

// Only a whole, well-formed file gives a block that may be written into a phone.
TEST(BlockArchive, AnythingButAWholeFileIsRefused) {
  // The time here is just "t", so its form is not checked. The CRLF case below leaves out the
  // "model:" and "read:" lines and is still taken: the first line, model-hex and block are enough.
  const std::string good = backup::BlockFileText({"S45i", "t", kBlock});
  const struct {
    const char* what;
    std::string text;
    bool taken;
  } cases[] = {
      {"the file", good, true},
      {"with CRLF lines", "phone-contrast display block\r\nmodel-hex: 53343569\r\nblock: 2A 11 22 33 44 55 66 77 88 99\r\n", true},
      {"another file's first line", "display block\nmodel-hex: 53343569\nblock: 2A 11 22 33 44 55 66 77 88 99\n", false},
      {"nine bytes", "phone-contrast display block\nmodel-hex: 53343569\nblock: 2A 11 22 33 44 55 66 77 88\n", false},
      {"eleven bytes", "phone-contrast display block\nmodel-hex: 53343569\nblock: 2A 11 22 33 44 55 66 77 88 99 00\n", false},
      {"a byte that is no hex", "phone-contrast display block\nmodel-hex: 53343569\nblock: 2A 11 22 33 44 55 66 77 88 9G\n", false},
      {"no model", "phone-contrast display block\nblock: 2A 11 22 33 44 55 66 77 88 99\n", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(backup::ParseBlockFile(c.text).has_value(), c.taken) << c.what;
}

// Characters are replaced one for one. In "../x" the leading dot and the slash become underscores
// while the second dot stays, so the name can't climb to a parent folder. In the last case the
// space, the slash and the byte E9 give one underscore each.
TEST(BlockArchive, ModelsBecomeSafeFolderNames) {
  EXPECT_EQ(backup::ModelFolderName("S45i"), "S45i");
  EXPECT_EQ(backup::ModelFolderName(""), "unknown");
  EXPECT_EQ(backup::ModelFolderName("../x"), "_._x");
  EXPECT_EQ(backup::ModelFolderName("C5 5/\xE9"), "C5_5__");
}

// One file per block read, under the model's folder; the same block read again in a run
// (a "reset") adds none.
TEST(BlockArchive, EachNewBlockGetsAFileOfItsOwn) {
  Folder folder;
  backup::BlockArchive archive(folder.path.string());
  EXPECT_EQ(archive.Keep("S45i", kBlock), "");
  EXPECT_EQ(archive.Keep("S45i", kBlock), "");
  // One changed byte is enough to make a new block, so three calls of Keep leave two files.
  protocol::DisplayBlock changed = kBlock;
  changed[0] = 0x30;
  EXPECT_EQ(archive.Keep("S45i", changed), "");
  const auto files = folder.Files();
  ASSERT_EQ(files.size(), 2u);
  for (const auto& file : files) EXPECT_EQ(file.parent_path().filename(), "S45i");
  // LastFile must name the file of the third call, the one with 0x30 in front, not the first file.
  const auto last = backup::ParseBlockFile(Read(archive.LastFile()));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->block, changed);
}

