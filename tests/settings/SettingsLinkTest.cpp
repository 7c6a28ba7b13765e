// SPDX-License-Identifier: GPL-3.0-or-later
// A settings file that is a symbolic link: the file it leads to is replaced, in that
// file's folder, and every link stays the link it was.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsPlatform.h"

using settings_test::GetBytes;
using settings_test::PutBytes;
using settings_test::TempFolder;

namespace {

const settings::AppSettings kSaved{1, 2, false, "COM3"};
const std::string kOld = "; mine\r\n[COM Port]\r\nCOMPortNumber=COM9\r\n";
const std::string kNew =
    "; mine\r\n[COM Port]\r\nCOMPortNumber=COM3\r\n[Application]\r\nTop=1\r\nLeft=2\r\n"
    "[COMPort]\r\nAutodetect=0\r\n";

struct Link {
  std::string at;      // in the temp folder
  std::string target;  // as written into the link
};

// Every entry under the folder with what it is: "f name", "l name -> target", "d name".
std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> tree;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = e.path().lexically_relative(root).string();
    if (e.is_symlink()) {
      tree.insert("l " + name + " -> " + std::filesystem::read_symlink(e.path()).string());
    } else if (e.is_directory()) {
      tree.insert("d " + name);
    } else {
      tree.insert("f " + name);
    }
  }
  return tree;
}

TEST(SettingsLinkTest, TheFileALinkLeadsToIsReplacedAndTheLinksStay) {
  const struct {
    const char* name;
    std::vector<std::string> folders;
    std::vector<Link> links;
    std::string saveAt;
    std::string file;  // the regular file the links lead to
    bool fileThere;
  } cases[] = {
      {"one relative link", {"app", "data"}, {{"app/pc.INI", "../data/pc.INI"}},
       "app/pc.INI", "data/pc.INI", true},
      {"chain of relative links", {"app", "links", "data"},
       {{"app/pc.INI", "../links/one"}, {"links/one", "two"}, {"links/two", "../data/real.INI"}},
       "app/pc.INI", "data/real.INI", true},
      {"absolute then relative", {"app", "links", "data"},
       {{"app/pc.INI", "@/links/one"}, {"links/one", "../data/real.INI"}},
       "app/pc.INI", "data/real.INI", true},
      // The link's folder is reached through a folder link: its ".." is the real folder's
      // parent, as the kernel takes it, not the one the path spells.
      {"relative target behind a folder link", {"deep/er/app", "deep/er/data"},
       {{"app", "deep/er/app"}, {"deep/er/app/pc.INI", "../data/pc.INI"}},
       "app/pc.INI", "deep/er/data/pc.INI", true},
      {"link to a file not there yet", {"app", "data"}, {{"app/pc.INI", "../data/pc.INI"}},
       "app/pc.INI", "data/pc.INI", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    for (const std::string& f : c.folders) std::filesystem::create_directories(folder.Path(f));
    for (const Link& link : c.links) {
      const std::string target =
          link.target.front() == '@' ? folder.Path() + link.target.substr(1) : link.target;
      ASSERT_EQ(::symlink(target.c_str(), folder.Path(link.at).c_str()), 0) << link.at;
    }
    if (c.fileThere) {
      PutBytes(folder.Path(c.file), kOld);
      ASSERT_EQ(::chmod(folder.Path(c.file).c_str(), 0640), 0);
    }
    const std::set<std::string> before = Tree(folder.Path());

    EXPECT_TRUE(settings::CanReplaceFile(folder.Path(c.saveAt)));
    ASSERT_TRUE(settings::WriteSettings(folder.Path(c.saveAt), kSaved));

    std::set<std::string> expected = before;
    expected.insert("f " + c.file);
    EXPECT_EQ(Tree(folder.Path()), expected) << "links kept, no temp file left";
    EXPECT_EQ(GetBytes(folder.Path(c.file)),
              c.fileThere ? kNew
                          : "[Application]\r\nTop=1\r\nLeft=2\r\n[COMPort]\r\nAutodetect=0\r\n"
                            "[COM Port]\r\nCOMPortNumber=COM3\r\n");
    if (c.fileThere) {
      struct stat st {};
      ASSERT_EQ(::stat(folder.Path(c.file).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file keeps its rights";
    }
    EXPECT_EQ(settings::ReadSettings(folder.Path(c.saveAt)).portName, "COM3");
  }
}

TEST(SettingsLinkTest, LinkLoopIsNeitherFollowedForeverNorReplaced) {
  TempFolder folder;
  ASSERT_EQ(::symlink("b.INI", folder.Path("a.INI").c_str()), 0);
  ASSERT_EQ(::symlink("a.INI", folder.Path("b.INI").c_str()), 0);
  const std::set<std::string> before = Tree(folder.Path());
  EXPECT_FALSE(settings::CanReplaceFile(folder.Path("a.INI")));
  std::string reason;
  EXPECT_FALSE(settings::ReplaceFileAtomically(folder.Path("a.INI"), "x", &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(settings::WriteSettings(folder.Path("a.INI"), kSaved));
  EXPECT_EQ(Tree(folder.Path()), before);
}

}  // namespace
