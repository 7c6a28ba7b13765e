// Where the settings file lives and the texts derived for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempFolder.h"
#include "settings/SettingsFile.h"

using settings_test::PutBytes;
using settings_test::TempFolder;

namespace {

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

TEST(ChooseSettingsPlaceTest, BesideTheExecutableUnlessItCannotBe) {
  const std::string beside = "/opt/pc/phone-contrast.INI";
  const std::string config = "/home/u/.config/phone-contrast";
  const struct {
    const char* name;
    std::string besidePath;
    bool fileExists;
    bool folderWritable;
    std::string fallbackDir;
    std::string expected;
  } cases[] = {
      {"writable folder", beside, false, true, config, beside},
      {"file already there", beside, true, false, config, beside},
      {"installed program", beside, false, false, config, config + "/phone-contrast.INI"},
      {"fallback with separator", beside, false, false, config + "/",
       config + "/phone-contrast.INI"},
      {"no fallback", beside, false, false, "", beside},
      {"Windows paths", "C:\\Program Files\\PC\\Tool.INI", false, false, "C:/Users/u/PC",
       "C:/Users/u/PC/Tool.INI"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settings::ChooseSettingsPlace(c.besidePath, c.fileExists, c.folderWritable,
                                            c.fallbackDir),
              c.expected)
        << c.name;
  }
}

TEST(ChooseSettingsPathTest, LooksAtTheRealFolder) {
  TempFolder folder;
  const std::string config = folder.Path("config");
  EXPECT_EQ(settings::ChooseSettingsPath(folder.Path("phone-contrast"), config),
            folder.Path("phone-contrast.INI"));
  // A folder that is a regular file cannot be written, by root neither.
  PutBytes(folder.Path("file"), "");
  EXPECT_EQ(settings::ChooseSettingsPath(folder.Path("file") + "/phone-contrast", config),
            config + "/phone-contrast.INI");
  EXPECT_FALSE(std::filesystem::exists(config));  // choosing creates nothing
}

TEST(ExecutablePathTest, IsThisTestProgram) {
  const std::filesystem::path exe = settings::ExecutablePath();
  EXPECT_TRUE(exe.is_absolute()) << exe;
  EXPECT_TRUE(std::filesystem::is_regular_file(exe)) << exe;
  EXPECT_EQ(exe.stem(), "settings_test");
}

TEST(CannotWriteMessageTest, NamesThePath) {
  EXPECT_EQ(settings::CannotWriteMessage("/opt/pc/phone-contrast.INI"),
            "The settings file cannot be written: /opt/pc/phone-contrast.INI");
}

}  // namespace
