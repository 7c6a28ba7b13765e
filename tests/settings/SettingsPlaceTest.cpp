// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings file lives, how a save finds a place, and the texts for it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsPlatform.h"

using settings_test::PutBytes;
using settings_test::TempFolder;

namespace {

// Pins down which settings file a program uses, how reading and saving move between the
// candidates, and the message shown when a save fails. The first tables are pure string work, with
// POSIX and Windows paths side by side whatever the platform. Later tests use real files in a
// TempFolder, because there the answer depends on what the folder lets the process do. A place
// carries three paths through these tests: the one in use, the one that fills it while it does not
// exist yet, and the one that takes a save the first refuses.
TEST(PortNameFromListTextTest, TakesTextBeforeFirstColon) {
  const struct {
    const char* listText;
    const char* portName;
  } cases[] = {
      {"COM3: Serial1", "COM3"},
      {"/dev/ttyUSB0: FT232R USB UART", "/dev/ttyUSB0"},
      {"COM12", "COM12"},
      {"", ""},
      {":COM4", ""},
      {"COM3:", "COM3"},
      {"a:b:c", "a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settings::PortNameFromListText(c.listText), c.portName) << c.listText;
  }
}

// Only a dot in the last path component starts an extension, with both slash and backslash ending
// a component. So "/opt/app.v2/phone-contrast" gains ".INI" at its end, while "/x/a.b.c" loses
// just ".c". A leading dot counts too: "/x/.hidden" becomes "/x/.INI", where std::filesystem would
// treat the whole name as the stem.
TEST(SettingsPathForExecutableTest, ReplacesTheFileNamesExtension) {
  const struct {
    const char* executable;
    const char* settings;
  } cases[] = {
      {"/usr/bin/phone-contrast", "/usr/bin/phone-contrast.INI"},
      {"C:\\Tools\\Contrast.exe", "C:\\Tools\\Contrast.INI"},
      {"/opt/app.v2/phone-contrast", "/opt/app.v2/phone-contrast.INI"},
      {"C:\\app.v2\\tool", "C:\\app.v2\\tool.INI"},
      {"/x/a.b.c", "/x/a.b.INI"},
      {"/x/name.", "/x/name.INI"},
      {"/x/.hidden", "/x/.INI"},
      {"tool.exe", "tool.INI"},
      {"phone-contrast", "phone-contrast.INI"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settings::SettingsPathForExecutable(c.executable), c.settings) << c.executable;
  }
}

// The choice is made from its four arguments alone, so made-up paths will do. Not installed and
// replaceable: the file beside, with the user's file as fallback. Not installed and not
// replaceable: the user's file, with the one beside as both seed and fallback. Installed: the file
// beside is only ever a seed, even when root could write it, so without a config folder the path
// is empty. Not installed and without a config folder, the file beside is all there is,
// replaceable or not.
TEST(ChooseSettingsPlaceTest, BesideTheExecutableOnlyWhenItCanBeReplaced) {
  const std::string beside = "/opt/pc/phone-contrast.INI";
  const std::string config = "/home/u/.config/phone-contrast";
  const std::string user = config + "/phone-contrast.INI";
  const struct {
    const char* name;
    std::string besidePath;
    bool replaceable;
    std::string configDir;
    settings::SettingsPlace expected;
    // Rows that stop after the expected place describe a program that is not installed; the
    // installed ones add a trailing true.
    bool installed = false;
  } cases[] = {
      {"program in a writable folder", beside, true, config, {beside, "", user}},
      {"installed, writable by root: never beside", beside, true, config, {user, beside, ""}, true},
      {"installed, read-only", beside, false, config, {user, beside, ""}, true},
      {"installed, no config folder: nothing written", beside, true, "", {"", beside, ""}, true},
      {"installed program", beside, false, config, {user, beside, beside}},
      {"config folder with separator", beside, false, config + "/", {user, beside, beside}},
      {"no config folder", beside, false, "", {beside, "", ""}},
      {"no config folder, writable", beside, true, "", {beside, "", ""}},
      {"Windows paths", "C:\\Program Files\\PC\\Tool.INI", false, "C:/Users/u/PC",
       {"C:/Users/u/PC/Tool.INI", "C:\\Program Files\\PC\\Tool.INI",
        "C:\\Program Files\\PC\\Tool.INI"}},
      {"Windows folder with backslashes", "C:\\PC\\Tool.INI", false, "C:\\Users\\u\\PC\\",
       {"C:\\Users\\u\\PC\\Tool.INI", "C:\\PC\\Tool.INI", "C:\\PC\\Tool.INI"}},
      {"root folder", beside, false, "/", {"/phone-contrast.INI", beside, beside}},
  };
  for (const auto& c : cases) {
    // The config folder may come with or without its final separator: config + "/" must give the
    // same user path as config, and "/" must give "/phone-contrast.INI" with a single slash.
    const settings::SettingsPlace got =
        settings::ChooseSettingsPlace(c.besidePath, c.replaceable, c.configDir, c.installed);
    EXPECT_EQ(got.path, c.expected.path) << c.name;
    EXPECT_EQ(got.seedFrom, c.expected.seedFrom) << c.name;
    EXPECT_EQ(got.fallback, c.expected.fallback) << c.name;
  }
}

// Two things make a program installed: its own folder is named exactly "bin", or it lies somewhere
// below a system folder. Whole components are compared, so "/usrx" is not under "/usr" and
// "binary" is not "bin", and "/opt" itself is not below "/opt". The Windows row "c:/program files
// (x86)/PC" matches in spite of its lower case and forward slashes.
TEST(IsInstalledProgramTest, ABinFolderOrASystemFolder) {
  const std::vector<std::string> posix = {"/usr", "/opt"};
  const std::vector<std::string> windows = {"C:\\Program Files", "C:\\Program Files (x86)"};
  const struct {
    const char* executable;
    const std::vector<std::string>& system;
    bool installed;
  } cases[] = {
      {"/usr/bin/phone-contrast", posix, true},
      {"/usr/local/bin/phone-contrast", posix, true},
      {"/usr/lib/phone-contrast/phone-contrast", posix, true},
      {"/opt/phone-contrast/phone-contrast", posix, true},
      {"/home/u/.local/bin/phone-contrast", posix, true},
      {"/tmp/stage/usr/bin/phone-contrast", posix, true},
      {"/home/u/src/build/src/phone-contrast", posix, false},
      {"/home/u/phone-contrast-1.0/phone-contrast", posix, false},
      {"/usrx/phone-contrast", posix, false},
      {"/opt", posix, false},
      {"/home/u/binary/phone-contrast", posix, false},
      {"phone-contrast", posix, false},
      {"C:\\Program Files\\Phone Contrast\\phone-contrast.exe", windows, true},
      {"c:/program files (x86)/PC/phone-contrast.exe", windows, true},
      {"C:\\Users\\u\\Downloads\\pc\\phone-contrast.exe", windows, false},
      {"C:\\Program Files Extra\\phone-contrast.exe", windows, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(settings::IsInstalledProgram(c.executable, c.system), c.installed) << c.executable;
}

// The program file is never created: the choice looks at the folder around it, not at the
// executable.
TEST(FindSettingsPlaceTest, LooksAtTheRealFolder) {
  TempFolder folder;
  const std::string config = folder.Path("config");
  EXPECT_EQ(settings::FindSettingsPlace(folder.Path("phone-contrast"), config).path,
            folder.Path("phone-contrast.INI"));
  // A folder that is a regular file cannot be written, by root neither.
  PutBytes(folder.Path("file"), "");
  const settings::SettingsPlace blocked =
      settings::FindSettingsPlace(folder.Path("file") + "/phone-contrast", config);
  EXPECT_EQ(blocked.path, (std::filesystem::path(config) / "phone-contrast.INI").string());
  // The seed is named although nothing can exist at that path; a seed that cannot be read must
  // then do no harm when settings are read or saved.
  EXPECT_EQ(blocked.seedFrom, folder.Path("file") + "/phone-contrast.INI");
  EXPECT_FALSE(std::filesystem::exists(config));  // choosing creates nothing
}

// A missing file counts as replaceable as long as its folder is there to write in. A folder
// standing at the path does not, since a file cannot be renamed over it.
TEST(CanReplaceFileTest, NeedsAWritableFolderAndFile) {
  TempFolder folder;
  PutBytes(folder.Path("file"), "x");
  std::filesystem::create_directory(folder.Path("folder.INI"));
  const struct {
    std::string path;
    bool replaceable;
  } cases[] = {
      {folder.Path("missing.INI"), true},
      {folder.Path("file"), true},
      {folder.Path("folder.INI"), false},
      {folder.Path("file") + "/x.INI", false},
      {folder.Path("absent") + "/x.INI", false},  // the replace would create it, not so here
  };
  for (const auto& c : cases) EXPECT_EQ(settings::CanReplaceFile(c.path), c.replaceable) << c.path;
}

// Reading and writing at a place, on real files. "blocked/..." lies under a regular file,
// where no process can write, root included.
class PlaceFiles : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so the obstacle is laid afresh in an empty
  // folder every time.
  PlaceFiles() { PutBytes(folder_.Path("blocked"), ""); }

  // Turns the short names used in the tables into real paths. An empty name has to stay empty, as
  // that means "no such place"; joined to the folder it would name the folder itself.
  std::string File(const std::string& name) const {
    if (name.empty()) return {};
    return name == "blocked" ? folder_.Path("blocked") + "/phone-contrast.INI" : folder_.Path(name);
  }
  settings::SettingsPlace Place(const char* path, const char* seed, const char* fallback) const {
    return {File(path), File(seed), File(fallback)};
  }
  // Keeps a missing file (nullopt) apart from an empty one (""), so a table can demand that a save
  // created nothing.
  std::optional<std::string> Bytes(const std::string& name) const {
    const settings::FileContents c = settings::ReadFileBytes(File(name));
    if (c.state == settings::FileContents::State::Missing) return std::nullopt;
    return c.bytes;
  }

  TempFolder folder_;
};

// Someone else's comment and section, plus one of our keys. The save must change COM9 to COM3
// where it stands, keep the rest byte for byte, and append the two sections that are missing.
const std::string kForeign = "; mine\r\n[Other]\r\nx=1\r\n[COM Port]\r\nCOMPortNumber=COM9\r\n";
const std::string kForeignSaved =
    "; mine\r\n[Other]\r\nx=1\r\n[COM Port]\r\nCOMPortNumber=COM3\r\n"
    "[Application]\r\nTop=1\r\nLeft=2\r\n[COMPort]\r\nAutodetect=0\r\n";
// What a save writes when it starts from nothing. [COM Port] comes last here, but ahead of the
// others in kForeignSaved, because there it was already in the file.
const std::string kOnlyOurs =
    "[Application]\r\nTop=1\r\nLeft=2\r\n[COMPort]\r\nAutodetect=0\r\n"
    "[COM Port]\r\nCOMPortNumber=COM3\r\n";

// Checks reading and saving together for one starting state per row. In the first, the user's file
// is missing, so COM9 is read from the file beside; the save then writes that file's text with our
// values into the user's file and leaves the one beside as it was. COM1 is the port read when no
// file supplies one.
TEST_F(PlaceFiles, UserFileStartsFromTheFileBeside) {
  const std::optional<std::string> none;
  const struct {
    const char* name;
    std::optional<std::string> beside, user;  // before
    const char *path, *seed, *fallback;
    std::string portRead;
    bool written;
    std::optional<std::string> besideAfter, userAfter;
  } cases[] = {
      {"user file filled from beside", kForeign, none, "user", "beside", "beside",
       "COM9", true, kForeign, kForeignSaved},
      {"user file there: beside ignored", kForeign, "[COM Port]\r\nCOMPortNumber=COM5\r\n",
       "user", "beside", "beside", "COM5", true, kForeign,
       "[COM Port]\r\nCOMPortNumber=COM3\r\n[Application]\r\nTop=1\r\nLeft=2\r\n"
       "[COMPort]\r\nAutodetect=0\r\n"},
      {"nothing beside", none, none, "user", "beside", "beside", "COM1", true, none, kOnlyOurs},
      {"beside written, no fallback needed", kForeign, none, "beside", "", "user", "COM9", true,
       kForeignSaved, none},
      {"beside refused: user filled from it", none, none, "blocked", "", "user", "COM1", true,
       none, kOnlyOurs},
      {"user refused: beside takes it", kForeign, none, "blocked", "beside", "beside", "COM9",
       true, kForeignSaved, none},
      {"neither", kForeign, none, "blocked", "beside", "blocked", "COM9", false, kForeign, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one folder, so what the last row saved must go first. Removing a file that is
    // not there is no error.
    for (const char* name : {"beside", "user"}) std::filesystem::remove(File(name));
    if (c.beside) PutBytes(File("beside"), *c.beside);
    if (c.user) PutBytes(File("user"), *c.user);
    const settings::SettingsPlace place = Place(c.path, c.seed, c.fallback);

    // Read before saving: the save puts COM3 in the file and would hide where the old value came
    // from.
    EXPECT_EQ(settings::ReadSettings(place).portName, c.portRead);
    // Success here means either place took the save; the bytes compared below tell which one did.
    EXPECT_EQ(settings::WriteSettings(place, settings::AppSettings{1, 2, false, "COM3"}) !=
                  settings::Saved::Nowhere,
              c.written);
    EXPECT_EQ(Bytes("beside"), c.besideAfter);
    EXPECT_EQ(Bytes("user"), c.userAfter);
  }
}

// A folder stands where the seed should be, so it exists but has no bytes to give. Reading falls
// back to the default port, and the save still goes to the first place, holding nothing but our
// own keys.
TEST_F(PlaceFiles, SeedThatCannotBeReadGivesAnEmptyStart) {
  std::filesystem::create_directory(File("beside"));
  const settings::SettingsPlace place = Place("user", "beside", "");
  EXPECT_EQ(settings::ReadSettings(place).portName, "COM1");
  ASSERT_EQ(settings::WriteSettings(place, settings::AppSettings{1, 2, false, "COM3"}),
            settings::Saved::InPlace);
  EXPECT_EQ(Bytes("user"), kOnlyOurs);
}

// A save that the file in use refused (another program held it) went to the fallback: the
// next start reads that copy while it is the newer one, and the file in use again once a
// later save has made it newer. Without it the old values came back unannounced.
TEST_F(PlaceFiles, StartReadsTheNewerOfTheFileInUseAndItsFallback) {
  using namespace std::chrono_literals;
  const settings::SettingsPlace place = Place("beside", "", "user");
  PutBytes(File("beside"), "[COM Port]\r\nCOMPortNumber=COM9\r\n");
  EXPECT_FALSE(settings::FallbackIsNewer(place)) << "no fallback file yet";
  PutBytes(File("user"), "[COM Port]\r\nCOMPortNumber=COM3\r\n");
  // The times are counted from one the file system itself gave, and set by hand below, since two
  // files written in quick succession can end up with the same time.
  const auto now = std::filesystem::last_write_time(File("beside"));
  const struct {
    const char* name;
    std::filesystem::file_time_type beside, user;
    bool fallbackNewer;
    const char* portRead;
  } cases[] = {
      {"the fallback newer", now - 1h, now, true, "COM3"},
      {"the file in use newer", now, now - 1h, false, "COM9"},
      {"the same time: the file in use", now, now, false, "COM9"},
  };
  // The bytes stay the same through all rows; just the times change, so the port read shows which
  // file was picked. Only a strictly newer fallback wins.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::last_write_time(File("beside"), c.beside);
    std::filesystem::last_write_time(File("user"), c.user);
    EXPECT_EQ(settings::FallbackIsNewer(place), c.fallbackNewer);
    EXPECT_EQ(settings::ReadSettings(place).portName, c.portRead);
  }
}

// The expected name is that of the test binary, so renaming the build target means changing it
// here. The stem leaves out an ".exe" ending.
TEST(ExecutablePathTest, IsThisTestProgram) {
  const std::filesystem::path exe = settings::ExecutablePath();
  EXPECT_TRUE(exe.is_absolute()) << exe;
  EXPECT_TRUE(std::filesystem::is_regular_file(exe)) << exe;
  EXPECT_EQ(exe.stem(), "settings_test");
}

// The message can be asked for with paths or with a whole place, and both forms must give the same
// text. In the last check the second path is seed and fallback at once, yet it is named once.
TEST(CannotWriteMessageTest, NamesEveryPlaceTried) {
  EXPECT_EQ(settings::CannotWriteMessage("/opt/pc/phone-contrast.INI"),
            "The settings file cannot be written: /opt/pc/phone-contrast.INI");
  EXPECT_EQ(settings::CannotWriteMessage(settings::SettingsPlace{"/opt/pc/phone-contrast.INI"}),
            "The settings file cannot be written: /opt/pc/phone-contrast.INI");
  const std::string both =
      "The settings file cannot be written: /u/.config/phone-contrast/phone-contrast.INI nor "
      "/opt/pc/phone-contrast.INI";
  EXPECT_EQ(settings::CannotWriteMessage("/u/.config/phone-contrast/phone-contrast.INI",
                                         "/opt/pc/phone-contrast.INI"),
            both);
  EXPECT_EQ(settings::CannotWriteMessage(settings::SettingsPlace{
                "/u/.config/phone-contrast/phone-contrast.INI", "/opt/pc/phone-contrast.INI",
                "/opt/pc/phone-contrast.INI"}),
            both);
}

}  // namespace
