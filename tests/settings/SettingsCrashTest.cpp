// SPDX-License-Identifier: GPL-3.0-or-later
// A save killed at any moment leaves the file whole: the old one or the new one, never a
// part. A child process saves over and over and is killed by SIGKILL at random moments.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <random>
#include <string>

#include "TempFolder.h"
#include "settings/IniFile.h"
#include "settings/SettingsFile.h"

using settings_test::GetBytes;
using settings_test::PutBytes;
using settings_test::TempFolder;

namespace {

// Holds all four keys already, so every save changes values in place and the expected
// bytes follow from the values read back.
const std::string kFixture =
    "; kept as it is\r\n[Application]\r\nTop=0\r\nWidth=300\r\nLeft=0\r\n\r\n"
    "[COMPort]\r\nAutodetect=0\r\n[COM Port]\r\nCOMPortNumber=COM1\r\n[Other]\r\nz=" +
    std::string(4000, 'z') + "\r\n";

std::string Expected(const settings::AppSettings& v) {
  std::string text = kFixture;
  text = settings::ini::SetValue(text, "Application", "Top", std::to_string(v.top));
  text = settings::ini::SetValue(text, "Application", "Left", std::to_string(v.left));
  text = settings::ini::SetValue(text, "COMPort", "Autodetect", v.autodetect ? "1" : "0");
  return settings::ini::SetValue(text, "COM Port", "COMPortNumber", v.portName);
}

// Saves with new values each time and reports each finished save on the pipe. Ends when
// the parent stops listening (SIGPIPE), or after many saves if it never does.
[[noreturn]] void SaveForever(const std::string& path, int round, int progressFd) {
  for (int i = 1; i < 100000; ++i) {
    settings::AppSettings v;
    v.top = round * 100000 + i;
    v.left = -i;
    v.autodetect = i % 2 == 1;
    v.portName = "COM" + std::to_string(i % 128 + 1);
    settings::WriteSettings(path, v);
    if (::write(progressFd, "s", 1) != 1) break;
  }
  ::_exit(0);
}

TEST(SettingsCrashTest, KilledSaveLeavesTheFileWhole) {
  TempFolder folder;
  const std::string path = folder.Path("phone-contrast.INI");
  PutBytes(path, kFixture);

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);

  // Bounded in count and, generously, in time, so a slow disk only means fewer rounds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int rounds = 0;
  int savesSeen = 0;
  for (; rounds < 60 && std::chrono::steady_clock::now() < deadline; ++rounds) {
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(progress[0]);
      SaveForever(path, rounds, progress[1]);
    }
    ::close(progress[1]);
    // Let 0 to 3 saves finish, then kill wherever the next one is.
    const int wait = static_cast<int>(rng() % 4);
    char c;
    for (int i = 0; i < wait && ::read(progress[0], &c, 1) == 1; ++i) ++savesSeen;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(progress[0]);

    const std::string bytes = GetBytes(path);
    const settings::AppSettings read = settings::ReadSettings(path);
    ASSERT_TRUE(bytes == Expected(read))
        << "round " << rounds << ": " << testing::PrintToString(bytes);
  }
  EXPECT_GT(savesSeen, 0);

  // A kill between creating the temp file and renaming it leaves the temp file; count
  // them to see how often that happens.
  const auto names = folder.Names();
  std::cout << rounds << " rounds, " << savesSeen << " saves seen, "
            << names.size() - 1 << " temp files left by kills\n";
}

}  // namespace
