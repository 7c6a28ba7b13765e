// SPDX-License-Identifier: GPL-3.0-or-later
// The settings place on real folders that the user cannot write: an installed program,
// read-only folders, links out of them. Run by a child without root's rights.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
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

const settings::AppSettings kSaved{1, 2, false, "COM3"};
const std::string kBeside = "; mine\r\n[COM Port]\r\nCOMPortNumber=COM9\r\n";
const std::string kSavedOverBeside =
    "; mine\r\n[COM Port]\r\nCOMPortNumber=COM3\r\n[Application]\r\nTop=1\r\nLeft=2\r\n"
    "[COMPort]\r\nAutodetect=0\r\n";

// app/ holds the program (a portable copy: no bin folder), home/ the user's folders; the child makes the rest.
class Unwritable : public testing::Test {
 protected:
  void SetUp() override { HandOver(folder_.Path()); }

  std::string Program() const { return folder_.Path("app") + "/phone-contrast"; }
  std::string Beside() const { return folder_.Path("app") + "/phone-contrast.INI"; }
  std::string Config() const { return folder_.Path("home") + "/.config/phone-contrast"; }
  std::string UserFile() const { return Config() + "/phone-contrast.INI"; }

  static void MakeFolder(const std::string& path, mode_t mode) {
    std::filesystem::create_directories(path);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }

  TempFolder folder_;
};

TEST_F(Unwritable, ReadOnlyProgramFolderKeepsItsSettingsInTheUsersFolder) {
  RunUnprivileged([&] {
    MakeFolder(folder_.Path("app"), 0755);
    PutBytes(Beside(), kBeside);
    ASSERT_EQ(::chmod(folder_.Path("app").c_str(), 0555), 0);

    const settings::SettingsPlace place = settings::FindSettingsPlace(Program(), Config());
    EXPECT_EQ(place.path, UserFile());
    EXPECT_EQ(settings::ReadSettings(place).portName, "COM9") << "read from the file beside";
    ASSERT_NE(settings::WriteSettings(place, kSaved), settings::Saved::Nowhere);
    EXPECT_EQ(GetBytes(UserFile()), kSavedOverBeside);
    EXPECT_EQ(GetBytes(Beside()), kBeside);

    // From now on the user's file is the one: the file beside no longer fills it.
    const settings::SettingsPlace again = settings::FindSettingsPlace(Program(), Config());
    EXPECT_EQ(again.path, UserFile());
    EXPECT_EQ(settings::ReadSettings(again).portName, "COM3");
  });
}

TEST_F(Unwritable, ReadOnlyFileBesideCountsAsUnwritable) {
  RunUnprivileged([&] {
    MakeFolder(folder_.Path("app"), 0755);
    PutBytes(Beside(), kBeside);
    ASSERT_EQ(::chmod(Beside().c_str(), 0444), 0);
    const settings::SettingsPlace place = settings::FindSettingsPlace(Program(), Config());
    EXPECT_EQ(place.path, UserFile());
    ASSERT_NE(settings::WriteSettings(place, kSaved), settings::Saved::Nowhere);
    EXPECT_EQ(GetBytes(UserFile()), kSavedOverBeside);
  });
}

TEST_F(Unwritable, NeitherPlaceTakesTheSaveAndTheMessageNamesBoth) {
  RunUnprivileged([&] {
    MakeFolder(folder_.Path("app"), 0755);
    PutBytes(Beside(), kBeside);
    ASSERT_EQ(::chmod(folder_.Path("app").c_str(), 0555), 0);
    MakeFolder(folder_.Path("home"), 0555);  // .config cannot be made

    const settings::SettingsPlace place = settings::FindSettingsPlace(Program(), Config());
    EXPECT_EQ(settings::WriteSettings(place, kSaved), settings::Saved::Nowhere);
    EXPECT_EQ(settings::CannotWriteMessage(place),
              "The settings file cannot be written: " + UserFile() + " nor " + Beside());
    EXPECT_EQ(GetBytes(Beside()), kBeside);
    EXPECT_FALSE(std::filesystem::exists(Config()));
  });
}

TEST_F(Unwritable, ALinkBesideCountsByTheFolderItLeadsTo) {
  RunUnprivileged([&] {
    // app/ is read-only, but its settings file leads to a folder the user may write.
    MakeFolder(folder_.Path("data"), 0755);
    PutBytes(folder_.Path("data") + "/pc.INI", kBeside);
    MakeFolder(folder_.Path("app"), 0755);
    ASSERT_EQ(::symlink("../data/pc.INI", Beside().c_str()), 0);
    ASSERT_EQ(::chmod(folder_.Path("app").c_str(), 0555), 0);

    const settings::SettingsPlace place = settings::FindSettingsPlace(Program(), Config());
    EXPECT_EQ(place.path, Beside());
    ASSERT_NE(settings::WriteSettings(place, kSaved), settings::Saved::Nowhere);
    EXPECT_EQ(GetBytes(folder_.Path("data") + "/pc.INI"), kSavedOverBeside);
    EXPECT_TRUE(std::filesystem::is_symlink(Beside()));
    EXPECT_FALSE(std::filesystem::exists(Config()));

    // The other way round: a writable folder, a link into a read-only one.
    ASSERT_EQ(::chmod(folder_.Path("app").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder_.Path("data").c_str(), 0555), 0);
    EXPECT_EQ(settings::FindSettingsPlace(Program(), Config()).path, UserFile());
  });
}

}  // namespace
