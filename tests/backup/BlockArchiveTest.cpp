// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "backup/BlockArchive.h"

namespace {

namespace fs = std::filesystem;

// These ten bytes are also spelled out in the block lines of the expected texts below, and the
// digests there cover them, so a change here means new digests too. Tests that need a different
// block copy this one and alter one byte.
const protocol::DisplayBlock kBlock{0x2A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};

// 2026-12-17 02:55:01 UTC
std::chrono::system_clock::time_point FixedTime() {
  // Handed to the archive as its clock. With time standing still, every file name starts with
  // 20261217-025501, so a second block must meet a name already taken and the tests can predict
  // its suffix.
  return std::chrono::system_clock::time_point(std::chrono::seconds(1797476101));
}

// A folder of its own for each test, gone when the test ends. The random number in the name keeps
// test processes running side by side apart.
struct Folder {
  Folder() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("pc-blocks-" + std::to_string(rd()));
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    // Gives the owner back full rights on the top folder, as a folder without write permission
    // could not be emptied. The error code keeps both calls from throwing, which in a destructor
    // would end the whole test run.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
  }
  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(path))
      if (entry.is_regular_file()) files.push_back(entry.path());
    // Directory iteration has no promised order, so the list is sorted to be the same on every
    // run.
    std::sort(files.begin(), files.end());
    return files;
  }
  fs::path path;
};

// Binary mode keeps line ends as they are on disk, which matters because the text is compared byte
// for byte. A file that cannot be opened reads as an empty string.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file as this program keeps it: S45i, block 2A 11 ..., its digest over these lines.
const std::string kS45iLines =
    "phone-contrast display block\n"
    "model: S45i\n"
    "model-hex: 53343569\n"
    "read: 2026-12-17 02:55:01 UTC\n"
    "port: /dev/ttyUSB0\n"
    "block: 2A 11 22 33 44 55 66 77 88 99\n";
// The digest covers the six lines above with their newlines. Editing any of them calls for a new
// digest here.
const std::string kS45iFile =
    kS45iLines + "sha256: fb04abc78bcb558acd27363e96042b025cf8eb8a1ea33009c804c7457259e27d\n";

// Changes the first occurrence only. If the text to replace is absent, find returns npos and
// replace throws std::out_of_range, so a stale case fails instead of testing an unchanged file.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

}  // namespace

// The file a person reads and restore takes back: the model as the phone sent it (its raw
// bytes in hex, control characters escaped in the readable line), the time, the port, the
// ten bytes, and the SHA-256 of those lines.
TEST(BlockFile, AKeptBlockIsADocumentThatReadsBackExactly) {
  // The literal is split because \x1B5 would be read as one hex escape. The length 5 (S, 4,
  // escape, 5, NUL) is given because a plain C string would end before the NUL.
  const backup::KeptBlock kept{std::string("S4\x1B" "5\0", 5), "2026-12-17 02:55:01 UTC", "/dev/ttyUSB0", kBlock};
  const std::string text = backup::BlockFileText(kept);
  EXPECT_EQ(text,
            "phone-contrast display block\n"
            "model: S4\\x1B5\\x00\n"
            "model-hex: 53341B3500\n"
            "read: 2026-12-17 02:55:01 UTC\n"
            "port: /dev/ttyUSB0\n"
            "block: 2A 11 22 33 44 55 66 77 88 99\n"
            "sha256: f808d535a7aacd5ff05c3018907648c23977c6e6bea76d8c6e712280beb7110f\n");
  const auto back = backup::ReadBlockFile(text);
  ASSERT_TRUE(back.kept) << back.problem;
  EXPECT_TRUE(back.digestMatched);
  EXPECT_EQ(back.kept->model, kept.model);
  EXPECT_EQ(back.kept->block, kBlock);
  EXPECT_EQ(back.kept->time, kept.time);
  EXPECT_EQ(back.kept->port, kept.port);
}

// Only a file this program kept, unchanged, is proven; one an older version kept (no
// digest) reads, unproven; anything else is refused, naming the line.
TEST(BlockFile, OnlyAnUnchangedFileIsProvenAndAnythingElseNamesItsLine) {
  const std::string oldFormat =
      "phone-contrast display block\nmodel: S45i\nmodel-hex: 53343569\n"
      "read: 2026-12-17 02:55:01 UTC\nblock: 2A 11 22 33 44 55 66 77 88 99\n";
  // "read" means a block came back, "proven" that its digest matched; the older format has the
  // first without the second. In the CR LF case just the model and block lines get a CR, and the
  // digest made over LF lines must still match.
  const struct {
    const char* what;
    std::string text;
    bool read;
    bool proven;
    const char* problem;
  } cases[] = {
      {"as kept", kS45iFile, true, true, ""},
      {"with CR LF lines", Replaced(Replaced(kS45iFile, "i\n", "i\r\n"), "99\n", "99\r\n"), true, true, ""},
      {"kept by an older version", oldFormat, true, false, ""},
      {"its contrast edited", Replaced(kS45iFile, "block: 2A", "block: FF"), false, false,
       "line 7: the sha256 does not match the lines above it"},
      {"its model edited", Replaced(kS45iFile, "53343569", "43353500"), false, false, "line 7: the sha256"},
      {"a block line appended", kS45iFile + "block: 00 00 00 00 00 00 00 00 00 00\n", false, false,
       "line 8: a line after the sha256 line"},
      {"a second block line inside", Replaced(kS45iFile, "sha256", "block: 00 00 00 00 00 00 00 00 00 00\nsha256"),
       false, false, "line 7: a second 'block' line"},
      {"an older file with a second block line", oldFormat + "block: 00 00 00 00 00 00 00 00 00 00\n", false,
       false, "line 6: a second 'block' line"},
      {"an unknown line", Replaced(oldFormat, "read:", "note: hi\nread:"), false, false,
       "line 4: 'note: hi' is no line of a kept block"},
      {"a blank line", Replaced(oldFormat, "read:", "\nread:"), false, false, "line 4: '' is no line"},
      {"another file's first line", Replaced(oldFormat, "phone-contrast display block", "display block"), false,
       false, "line 1: not 'phone-contrast display block'"},
      {"nine bytes", Replaced(oldFormat, " 99\n", "\n"), false, false, "line 5: the block is not ten hex bytes"},
      {"eleven bytes", Replaced(oldFormat, " 99\n", " 99 00\n"), false, false, "line 5: the block is not ten"},
      {"a byte that is no hex", Replaced(oldFormat, " 99\n", " 9G\n"), false, false, "line 5: the block is not"},
      {"no model", Replaced(oldFormat, "model-hex: 53343569\n", ""), false, false, "no 'model-hex' line"},
      {"empty", "", false, false, "the file is empty"},
  };
  for (const auto& c : cases) {
    const auto reading = backup::ReadBlockFile(c.text);
    EXPECT_EQ(reading.kept.has_value(), c.read) << c.what << ": " << reading.problem;
    EXPECT_EQ(reading.digestMatched, c.proven) << c.what;
    // rfind at position 0 asks whether the message starts with the expected text, so a case may
    // give just the beginning. An empty expectation matches any message.
    EXPECT_EQ(reading.problem.rfind(c.problem, 0), 0u) << c.what << ": " << reading.problem;
    if (reading.kept) {
      EXPECT_EQ(reading.kept->block, kBlock) << c.what;
    }
  }
}

// Each replaced byte becomes one underscore: in "../x" the leading dot and the slash go while the
// second dot stays, so the name cannot climb out of the folder. An empty model still needs a
// folder, hence "unknown".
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
  backup::BlockArchive archive(folder.path.string(), FixedTime);
  // Must come before Keep, since the port line is part of the file compared below.
  archive.SetPort("/dev/ttyUSB0");
  EXPECT_EQ(archive.Keep("S45i", kBlock), "");
  EXPECT_EQ(Read(archive.LastFile()), kS45iFile);
  EXPECT_EQ(archive.Keep("S45i", kBlock), "");
  protocol::DisplayBlock changed = kBlock;
  changed[0] = 0x30;
  EXPECT_EQ(archive.Keep("S45i", changed), "");
  const auto files = folder.Files();
  ASSERT_EQ(files.size(), 2u);
  for (const auto& file : files) EXPECT_EQ(file.parent_path().filename(), "S45i");
  // The suffix -2 also shows that the repeated block took no name; otherwise the changed block
  // would be -3.
  EXPECT_EQ(fs::path(archive.LastFile()).filename(), "20261217-025501-2.block");
  const auto last = backup::ReadBlockFile(Read(archive.LastFile()));
  ASSERT_TRUE(last.kept);
  EXPECT_EQ(last.kept->block, changed);
}

// Runs that keep a block of the same model in the same second (two windows, a script of
// several tools) never take each other's file: each name is taken by creating it.
TEST(BlockArchive, RunsAtOnceEachKeepAFileOfTheirOwn) {
  Folder folder;
  constexpr int kRuns = 8;
  // Sized before the threads start, so each writes its own element and nothing is reallocated
  // under them.
  std::vector<std::string> results(kRuns), files(kRuns);
  {
    std::vector<std::thread> runs;
    for (int i = 0; i < kRuns; ++i)
      runs.emplace_back([&, i] {
        // Each thread has its own archive, so the runs share nothing but the folder, as separate
        // processes would.
        backup::BlockArchive archive(folder.path.string(), FixedTime);
        protocol::DisplayBlock block = kBlock;
        // Byte 1 carries the run's number, so the check at the end notices a file overwritten by
        // another run.
        block[1] = static_cast<protocol::Byte>(i);
        results[i] = archive.Keep("S45i", block);
        files[i] = archive.LastFile();
      });
    // Results may be read only after the join, and destroying a thread still joinable would end
    // the program.
    for (auto& run : runs) run.join();
  }
  for (const auto& result : results) EXPECT_EQ(result, "");
  EXPECT_EQ(std::set<std::string>(files.begin(), files.end()).size(), std::size_t{kRuns});
  ASSERT_EQ(folder.Files().size(), std::size_t{kRuns});
  for (int i = 0; i < kRuns; ++i) {
    const auto reading = backup::ReadBlockFile(Read(files[i]));
    ASSERT_TRUE(reading.kept) << files[i];
    EXPECT_EQ(reading.kept->block[1], i) << files[i];
  }
}

// A link planted in the kept blocks' folder is never followed: not at a file's name
// (dangling, or to another file), not in place of the model's folder.
TEST(BlockArchive, ALinkInTheFolderIsNeverFollowed) {
  Folder folder;
  const fs::path models = folder.path / "blocks";
  const fs::path outside = folder.path / "outside";
  fs::create_directories(models / "S45i");
  fs::create_directories(outside);
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // anything reads it.
  std::ofstream(outside / "file") << "someone's file";
  std::error_code ec;
  // The target's parent folder does not exist either, so this link dangles.
  fs::create_symlink(outside / "missing" / "new", models / "S45i" / "20261217-025501.block", ec);
  if (ec) GTEST_SKIP() << "this system makes no symbolic links here: " << ec.message();
  fs::create_symlink(outside / "file", models / "S45i" / "20261217-025501-2.block");
  fs::create_directory_symlink(outside, models / "C55");

  backup::BlockArchive archive(models.string(), FixedTime);
  EXPECT_EQ(archive.Keep("S45i", kBlock), "");
  // The plain name and -2 are held by the two links, so the first free name is -3.
  EXPECT_EQ(fs::path(archive.LastFile()).filename(), "20261217-025501-3.block");
  EXPECT_FALSE(fs::exists(outside / "missing"));
  EXPECT_EQ(Read(outside / "file"), "someone's file");
  EXPECT_TRUE(fs::is_symlink(models / "S45i" / "20261217-025501.block"));

  const std::string refused = archive.Keep("C55", kBlock);
  EXPECT_NE(refused.find("is a link or no folder"), std::string::npos) << refused;
  // Only "file" may be there; a block kept through the C55 link would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}
