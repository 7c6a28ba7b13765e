// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing the four values in a real file, and the file operations beneath.
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "AppSettingsCompare.h"
#include "CaseName.h"
#include "TempFolder.h"
#include "settings/SettingsPlatform.h"
#include "settings/SettingsStore.h"

using namespace std::string_literals;
using settings::AppSettings;
using settings::FileContents;
using settings_test::CaseName;
using settings_test::GetBytes;
using settings_test::PutBytes;
using settings_test::TempFolder;

namespace {

// Checks how four settings are read from a profile file and saved back into it. Most tests put
// bytes into a file in a temporary folder, read or save through the settings functions, and
// compare both the values and the exact bytes left. A save replaces the file once per key, in the
// order Top, Left, Autodetect, COMPortNumber, and stops at the first failure; an in-memory store
// that fails on request shows each stopping point. The last tests call the platform's read and
// replace functions directly.
const AppSettings kDefaults{};

// Arguments follow the order top, left, autodetect, port. The first two are both int, so swapping
// them compiles without a word.
AppSettings Make(int top, int left, bool autodetect, std::string port) {
  AppSettings s;
  s.top = top;
  s.left = left;
  s.autodetect = autodetect;
  s.portName = std::move(port);
  return s;
}

class SettingsFileTest : public testing::Test {
 protected:
  // Has to stay above path_: members are initialized in the order of declaration, and path_ is
  // built from this folder.
  TempFolder folder_;
  const std::string path_ = folder_.Path("phone-contrast.INI");
};

TEST_F(SettingsFileTest, MissingFileGivesDefaults) {
  EXPECT_EQ(settings::ReadSettings(path_), kDefaults);
  // Reading must not create the file as a side effect.
  EXPECT_TRUE(folder_.Names().empty());
}

// A value counts as a whole or not at all: "12abc" gives the default 100, not 12. Any integer but
// 0 turns Autodetect on, so 5 and -1 do, while "yes" falls back to the default. An empty entry
// differs by type: "Left=" is no integer and gives 100, but "COMPortNumber=" is a valid empty
// name. COMPort and COM Port are two sections, and a key in the wrong one is ignored.
TEST_F(SettingsFileTest, ReadsValuesAndDefaultsForUnreadableOnes) {
  const struct {
    const char* file;
    AppSettings expected;
  } cases[] = {
      {"[COMPort]\r\nAutodetect=0\r\n", Make(100, 100, false, "COM1")},
      {"[COMPort]\r\nAutodetect=5\r\n", Make(100, 100, true, "COM1")},
      {"[COMPort]\r\nAutodetect=-1\r\n", Make(100, 100, true, "COM1")},
      {"[COMPort]\r\nAutodetect=yes\r\n", Make(100, 100, true, "COM1")},
      {"[Application]\r\nTop=abc\r\nLeft=12abc\r\n", Make(100, 100, true, "COM1")},
      {"[Application]\r\nTop=0x20\r\nLeft=-40\r\n", Make(32, -40, true, "COM1")},
      {"[Application]\r\nTop= 7 \r\nLeft=\r\n", Make(7, 100, true, "COM1")},
      {"[COM Port]\r\nCOMPortNumber=\r\n", Make(100, 100, true, "")},
      {"[COM Port]\r\nCOMPortNumber= COM7 \r\n", Make(100, 100, true, "COM7")},
      {"[comport]\r\nAUTODETECT=0\r\n", Make(100, 100, false, "COM1")},
      {"[COM Port]\r\nAutodetect=0\r\n[COMPort]\r\nCOMPortNumber=COM5\r\n",
       Make(100, 100, true, "COM1")},
      {"[Application]\nTop=-3\nLeft=4\n[COMPort]\nAutodetect=0\n[COM Port]\n"
       "COMPortNumber=/dev/ttyUSB0\n",
       Make(-3, 4, false, "/dev/ttyUSB0")},
  };
  for (const auto& c : cases) {
    PutBytes(path_, c.file);
    EXPECT_EQ(settings::ReadSettings(path_), c.expected) << c.file;
  }
}

TEST_F(SettingsFileTest, FileWrittenFromNothing) {
  ASSERT_TRUE(settings::WriteSettings(path_, kDefaults));
  // The sections appear in the order in which the keys are saved, because each missing section is
  // added at the end.
  EXPECT_EQ(GetBytes(path_),
            "[Application]\r\nTop=100\r\nLeft=100\r\n[COMPort]\r\nAutodetect=1\r\n"
            "[COM Port]\r\nCOMPortNumber=COM1\r\n");
  // The file is the sole name in the folder, so no temporary file stayed behind.
  EXPECT_EQ(folder_.Names(), std::set<std::string>{"phone-contrast.INI"});
}

// From the second round on, the save meets the file of the round before and has to change entries
// that exist. The empty port name must come back empty, not as the default COM1.
TEST_F(SettingsFileTest, WrittenValuesReadBack) {
  const AppSettings values[] = {Make(-5, 2000, false, "/dev/ttyUSB0"), Make(0, 0, true, ""),
                                Make(INT_MIN, INT_MAX, false, "COM128")};
  for (const AppSettings& v : values) {
    ASSERT_TRUE(settings::WriteSettings(path_, v));
    EXPECT_EQ(settings::ReadSettings(path_), v);
  }
}

// Files as people and other programs leave them: after reading what can be read, a save
// changes the four entries and nothing else, byte for byte.
struct BadInputCase {
  const char* name;
  std::string before;
  // What reading gives before the save, with defaults for whatever the bytes do not supply.
  AppSettings read;
  std::string after;  // after saving kSaved
};

// All four values differ from the defaults, so an entry that was not saved, or cannot be found
// again, shows up when the file is read back.
const AppSettings kSaved = Make(1, 2, false, "COM3");
// This string and the next must be defined before kBadInput, whose rows are built from them when
// the program starts.
const std::string kLong(100000, 'x');
// Digits alone, yet far too large for an int, so Top falls back to its default.
const std::string kHuge(100000, '9');

// The results follow from the profile rules. With duplicate sections, Left=7 stands in the second
// [application]; the first one counts, so Left reads as 100 and the save adds Left=2 to the first.
// Among the garbage lines, "[COMPort" has no closing bracket and opens no section, so Left=2 goes
// below it and a real [COMPort] is added at the end.
const BadInputCase kBadInput[] = {
    {"foreign sections and keys",
     "; comment\r\n[Other]\r\nTop=5\r\n[Application]\r\nWidth=300\r\nTop=9\r\n\r\n"
     "[COMPort]\r\nBaud=57600\r\nAutodetect=1\r\n[COM Port]\r\nCOMPortNumber=COM9\r\n"
     "[Tail]\r\nx=y\r\n",
     Make(9, 100, true, "COM9"),
     "; comment\r\n[Other]\r\nTop=5\r\n[Application]\r\nWidth=300\r\nTop=1\r\nLeft=2\r\n\r\n"
     "[COMPort]\r\nBaud=57600\r\nAutodetect=0\r\n[COM Port]\r\nCOMPortNumber=COM3\r\n"
     "[Tail]\r\nx=y\r\n"},
    {"garbage lines",
     "\x01\x02garbage\r\n[Application]\r\n=\r\n==\r\nTop\r\nTop=abc\r\n]]][[\r\n[COMPort\r\n",
     kDefaults,
     // "Top" without "=" is the key, without a value: the save gives it one.
     "\x01\x02garbage\r\n[Application]\r\n=\r\n==\r\nTop=1\r\nTop=abc\r\n]]][[\r\n[COMPort\r\n"
     "Left=2\r\n[COMPort]\r\nAutodetect=0\r\n[COM Port]\r\nCOMPortNumber=COM3\r\n"},
    {"binary bytes with NUL",
     "\0\xFF\xFE\r\n[Application]\r\n\0=\0\r\nLeft=4\0\r\n[COMPort]\r\nAutodetect=0\r\n"s,
     Make(100, 4, false, "COM1"),  // a NUL ends the value
     "\0\xFF\xFE\r\n[Application]\r\n\0=\0\r\nLeft=2\r\nTop=1\r\n[COMPort]\r\nAutodetect=0\r\n"
     "[COM Port]\r\nCOMPortNumber=COM3\r\n"s},
    {"very long lines",
     kLong + "\r\n[Application]\r\nTop=" + kHuge + "\r\nNote=" + kLong + "\r\n",
     kDefaults,
     kLong + "\r\n[Application]\r\nTop=1\r\nNote=" + kLong +
         "\r\nLeft=2\r\n[COMPort]\r\nAutodetect=0\r\n[COM Port]\r\nCOMPortNumber=COM3\r\n"},
    {"no final line end",
     "[COM Port]\r\nCOMPortNumber=COM9",
     Make(100, 100, true, "COM9"),
     "[COM Port]\r\nCOMPortNumber=COM3\r\n[Application]\r\nTop=1\r\nLeft=2\r\n"
     "[COMPort]\r\nAutodetect=0\r\n"},
    {"duplicate sections and keys",
     "[Application]\r\nTop=5\r\nTop=6\r\n[application]\r\nLeft=7\r\n",
     Make(5, 100, true, "COM1"),
     "[Application]\r\nTop=1\r\nTop=6\r\nLeft=2\r\n[application]\r\nLeft=7\r\n"
     "[COMPort]\r\nAutodetect=0\r\n[COM Port]\r\nCOMPortNumber=COM3\r\n"},
    {"LF lines stay LF",
     "# edited on Linux\n[Application]\nTop=8\nLeft=9\n\n[COM Port]\nCOMPortNumber=COM2\n",
     Make(8, 9, true, "COM2"),
     "# edited on Linux\n[Application]\nTop=1\nLeft=2\n\n[COM Port]\nCOMPortNumber=COM3\n"
     "[COMPort]\nAutodetect=0\n"},
};

// Has the same members as SettingsFileTest, in the same necessary order, but on the base class
// that TEST_P requires.
class BadInputTest : public testing::TestWithParam<BadInputCase> {
 protected:
  TempFolder folder_;
  const std::string path_ = folder_.Path("phone-contrast.INI");
};

TEST_P(BadInputTest, ReadsWhatItCanAndSaveKeepsForeignBytes) {
  const BadInputCase& c = GetParam();
  PutBytes(path_, c.before);
  // Must come before the save, which overwrites the values this checks.
  EXPECT_EQ(settings::ReadSettings(path_), c.read);
  ASSERT_TRUE(settings::WriteSettings(path_, kSaved));
  const std::string after = GetBytes(path_);
  // A plain comparison in EXPECT_TRUE prints just the bytes found, escaped. EXPECT_EQ would print
  // both texts, and one row is longer than 300000 characters.
  EXPECT_TRUE(after == c.after) << "got:\n" << testing::PrintToString(after);
  // Shows that the save changed the same entries that reading picks, also where keys or sections
  // occur twice.
  EXPECT_EQ(settings::ReadSettings(path_), kSaved);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputTest, testing::ValuesIn(kBadInput),
                         [](const auto& info) { return CaseName(info.param.name); });

// Places no process can write to, root included: nothing is written, nothing left behind.
TEST_F(SettingsFileTest, UnwritablePlaceFailsAtFirstKey) {
  // Used as if it were a folder in the first path below, which no file system allows.
  PutBytes(folder_.Path("plain-file"), "keep");
  std::filesystem::create_directory(folder_.Path("a-folder.INI"));
  PutBytes(folder_.Path("a-folder.INI") + "/inside", "x");
  // Taken once the setup is complete, so that a name added later can only come from the failed
  // saves.
  const std::set<std::string> before = folder_.Names();

  for (const std::string& path :
       {folder_.Path("plain-file") + "/phone-contrast.INI", folder_.Path("a-folder.INI")}) {
    EXPECT_FALSE(settings::WriteSettings(path, kSaved)) << path;
    // Failure to read is not reported to the caller; it yields the defaults, as for a missing
    // file.
    EXPECT_EQ(settings::ReadSettings(path), kDefaults) << path;
  }
  EXPECT_EQ(folder_.Names(), before);
  EXPECT_EQ(GetBytes(folder_.Path("plain-file")), "keep");
  EXPECT_EQ(GetBytes(folder_.Path("a-folder.INI") + "/inside"), "x");
}

// A store in memory whose nth replace fails (0: none fails), or whose file cannot be read.
struct FaultyStore {
  std::optional<std::string> file;  // nothing: missing
  // Counts from 1. As replaces is raised before it is compared, 0 never matches.
  int failAtReplace = 0;
  bool unreadable = false;
  // Counts attempts, the failing one included.
  int replaces = 0;

  // Both functions hold a pointer to this object, so it must outlive the store and stay where it
  // is. Stores from several calls share one file and one counter.
  settings::SettingsStore Store() {
    return {
        [this](const std::string&) {
          FileContents c;
          // Tested first, so an unreadable store hides whatever file holds.
          if (unreadable) {
            c.state = FileContents::State::Unreadable;
          } else if (file) {
            c.state = FileContents::State::Read;
            c.bytes = *file;
          }
          return c;
        },
        [this](const std::string&, const std::string& bytes) {
          // Returns before file is assigned: a failed replace leaves the old contents, as the real
          // one must.
          if (++replaces == failAtReplace) return false;
          file = bytes;
          return true;
        },
    };
  }
};

// Failing at the nth replace leaves the n-1 keys saved before it. With 3, Top and Left are in the
// file and Autodetect is not; with 1, there is still no file.
TEST(WriteSettingsFailureTest, StopsAtTheKeyThatFails) {
  const struct {
    int failAt;
    std::optional<std::string> left;
  } cases[] = {
      {1, std::nullopt},
      {2, "[Application]\r\nTop=1\r\n"},
      {3, "[Application]\r\nTop=1\r\nLeft=2\r\n"},
      {4, "[Application]\r\nTop=1\r\nLeft=2\r\n[COMPort]\r\nAutodetect=0\r\n"},
  };
  for (const auto& c : cases) {
    FaultyStore fs;
    fs.failAtReplace = c.failAt;
    EXPECT_FALSE(settings::WriteSettings("p.INI", kSaved, fs.Store())) << c.failAt;
    // Neither a retry nor an attempt at the later keys follows the failure.
    EXPECT_EQ(fs.replaces, c.failAt);
    EXPECT_EQ(fs.file, c.left) << c.failAt;
  }
}

// A save builds on the bytes it has read. Treating an unreadable file as an empty one would
// replace the user's other entries with nothing, so no replace may even be tried.
TEST(WriteSettingsFailureTest, FileThatCannotBeReadIsNotReplaced) {
  FaultyStore fs;
  fs.unreadable = true;
  EXPECT_FALSE(settings::WriteSettings("p.INI", kSaved, fs.Store()));
  EXPECT_EQ(fs.replaces, 0);
  EXPECT_EQ(settings::ReadSettings("p.INI", fs.Store()), kDefaults);
}

// The OS side, which each platform implements: the same promises everywhere.
TEST_F(SettingsFileTest, ReadFileBytesTellsMissingFromUnreadable) {
  // The NUL and the CRLF check that bytes arrive unchanged, without text conversion or an early
  // end.
  PutBytes(folder_.Path("f"), "a\0b\r\n"s);
  std::filesystem::create_directory(folder_.Path("d"));
  // The difference matters to a save, which may create a missing file but must leave an unreadable
  // one alone. A path that leads through a plain file counts as missing, since nothing can exist
  // there; a folder exists but has no bytes to give.
  const struct {
    std::string path;
    FileContents::State state;
    std::string bytes;
  } cases[] = {
      {folder_.Path("f"), FileContents::State::Read, "a\0b\r\n"s},
      {folder_.Path("none"), FileContents::State::Missing, ""},
      {folder_.Path("none") + "/f", FileContents::State::Missing, ""},
      {folder_.Path("f") + "/f", FileContents::State::Missing, ""},
      {folder_.Path("d"), FileContents::State::Unreadable, ""},
  };
  for (const auto& c : cases) {
    const FileContents got = settings::ReadFileBytes(c.path);
    EXPECT_EQ(got.state, c.state) << c.path;
    EXPECT_EQ(got.bytes, c.bytes) << c.path;
  }
}

TEST_F(SettingsFileTest, ReplaceFileAtomicallyReplacesWholeFile) {
  const std::string path = folder_.Path("f.INI");
  // Much longer than the new contents, so writing over the old file without cutting it would leave
  // a tail of 'o'.
  PutBytes(path, std::string(5000, 'o'));
  ASSERT_TRUE(settings::ReplaceFileAtomically(path, "new\0\r\n"s));
  EXPECT_EQ(GetBytes(path), "new\0\r\n"s);
  EXPECT_EQ(folder_.Names(), std::set<std::string>{"f.INI"});
}

// Two levels are missing, a and a/b, so creating just the last folder would not be enough.
TEST_F(SettingsFileTest, ReplaceFileAtomicallyCreatesMissingFolders) {
  const std::string path = folder_.Path("a") + "/b/f.INI";
  ASSERT_TRUE(settings::ReplaceFileAtomically(path, "x"));
  EXPECT_EQ(GetBytes(path), "x");
}

TEST_F(SettingsFileTest, FailedReplaceLeavesNoTempFile) {
  // The rename over a folder fails only after the temp file was written.
  std::filesystem::create_directory(folder_.Path("d.INI"));
  PutBytes(folder_.Path("d.INI") + "/inside", "x");
  std::string reason;
  // The third argument is optional, as the calls above show; when given, it must hold some text
  // after a failure.
  EXPECT_FALSE(settings::ReplaceFileAtomically(folder_.Path("d.INI"), "new", &reason));
  EXPECT_FALSE(reason.empty());
  // The folder is still there, and the temporary file written before the rename has been removed.
  EXPECT_EQ(folder_.Names(), std::set<std::string>{"d.INI"});
}

}  // namespace
