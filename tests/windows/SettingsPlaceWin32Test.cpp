// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file's place on Windows: folder names outside the ANSI code page, the
// read-only attribute, and the user's folder when the file beside cannot be replaced. Paths are UTF-8 in the program; every check here looks at the
// disk through the wide API, so a name mangled on the way would show.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "WineHost.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsPlatform.h"

using windows_test::Utf8;
using windows_test::Wide;

namespace {

// "Prüfung Ωμέγα 測試" — Latin-1, Greek and CJK: no single code page holds all three.
constexpr const char* kFolderName = "Pr\xC3\xBC" "fung \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xE6\xB8\xAC\xE8\xA9\xA6";
// The modes in which a copy of this program runs: RunCopy passes one as the only argument, and
// main compares it.
constexpr const char* kSaveBesideMe = "--save-beside-me";
constexpr const char* kSaveAtMyPlace = "--save-at-my-place";

// False for a folder of that name as well as for a missing path.
bool FileExists(const std::string& utf8Path) {
  const DWORD attributes = GetFileAttributesW(Wide(utf8Path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A fresh folder with the non-ASCII name inside the temp folder, removed afterwards.
class UnicodeFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps runs at the same time apart. CreateDirectoryW fails if the folder
    // exists, so a test never starts among old files.
    dir_ = Utf8(temp) + kFolderName + " " + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(Wide(dir_).c_str(), nullptr)) << GetLastError();
  }
  void TearDown() override { RemoveTree(Wide(dir_)); }

  std::string Path(const std::string& name) const { return dir_ + "\\" + name; }

  // Works from the inside out, because RemoveDirectoryW removes only an empty folder.
  static void RemoveTree(const std::wstring& dir) {
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = entry.cFileName;
        // Following these two would mean entering the same folder again without end, or climbing
        // into the temp folder and deleting there.
        if (name == L"." || name == L"..") continue;
        const std::wstring path = dir + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(path);
        } else {
          // DeleteFileW refuses a read-only file, and several tests leave one behind.
          SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileW(path.c_str());
        }
      } while (FindNextFileW(find, &entry));
      // The search must be closed before the folder is removed, as its open handle would keep the
      // folder in place.
      FindClose(find);
    }
    RemoveDirectoryW(dir.c_str());
  }

  // The names in the folder, as the OS spells them.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW((Wide(dir_) + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = entry.cFileName;
      if (name != L"." && name != L"..") names.push_back(Utf8(name));
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
  }

  std::string dir_;
};

// Runs a copy of this program, placed in the folder, so that it saves its settings as the
// mode says (see main); returns its exit code and what it printed.
DWORD RunCopy(const std::string& exePath, const char* mode, std::string& output) {
  // The child can write to the pipe only if it inherits the handle, so both ends are made
  // inheritable and the read end is then taken out again.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return 1000;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  // The quotes are needed because the folder's name has blanks in it. CreateProcessW may write
  // into the command line, so it gets a buffer of its own and not a constant.
  std::wstring commandLine = L"\"" + Wide(exePath) + L"\" " + Wide(mode);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  // While this process holds a write end too, the pipe never reports its end, and the read loop
  // below would hang after the child has gone.
  CloseHandle(writeEnd);
  // 1000 and 1001 stand for a pipe or a process that could not be made, apart from the 0 and 1
  // that main returns in these modes.
  DWORD code = 1001;
  if (started) {
    char chunk[512];
    DWORD read = 0;
    // Reads to the end before waiting for the process: a child that fills the pipe blocks until
    // someone reads, so waiting first could leave both stuck.
    while (ReadFile(readEnd, chunk, sizeof chunk, &read, nullptr) && read > 0)
      output.append(chunk, read);
    // If the minute runs out, the code read next is STILL_ACTIVE (259), which fails the callers'
    // check for 0.
    WaitForSingleObject(process.hProcess, 60000);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  return code;
}

// Top, left, autodetect and port name. The copy started by RunCopy is the same program, so it
// writes these very values and the test knows what to read back.
const settings::AppSettings kSaved{12, -34, false, "COM7"};

}  // namespace

TEST_F(UnicodeFolder, SettingsAreWrittenAndReadUnderTheRealName) {
  const std::string path = Path("phone-contrast.INI");
  ASSERT_TRUE(settings::WriteSettings(path, kSaved));
  EXPECT_TRUE(FileExists(path));
  EXPECT_EQ(Names(), std::vector<std::string>{"phone-contrast.INI"}) << "no temp file left";
  const settings::AppSettings read = settings::ReadSettings(path);
  EXPECT_EQ(read.top, 12);
  EXPECT_EQ(read.left, -34);
  EXPECT_FALSE(read.autodetect);
  EXPECT_EQ(read.portName, "COM7");
}

TEST_F(UnicodeFolder, FolderChecksAndMissingFoldersFollowTheRealName) {
  EXPECT_TRUE(settings::IsDirectoryWritable(dir_));
  EXPECT_FALSE(settings::IsDirectoryWritable(Path("absent")));
  // A save into a folder not there yet creates it, with its parents.
  const std::string nested = Path(std::string(kFolderName) + "\\deeper\\phone-contrast.INI");
  // Two levels are missing here, the inner folder and "deeper" in it.
  ASSERT_TRUE(settings::ReplaceFileAtomically(nested, "[Application]\r\nTop=1\r\n"));
  const settings::FileContents back = settings::ReadFileBytes(nested);
  EXPECT_EQ(back.state, settings::FileContents::State::Read);
  EXPECT_EQ(back.bytes, "[Application]\r\nTop=1\r\n");
}

TEST_F(UnicodeFolder, ReadOnlyFileIsNotReplaced) {
  const std::string path = Path("phone-contrast.INI");
  ASSERT_TRUE(settings::ReplaceFileAtomically(path, "old"));
  ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
  std::string reason;
  // A refused replace must give a reason, keep the old bytes and leave no temporary file beside
  // them.
  EXPECT_FALSE(settings::ReplaceFileAtomically(path, "new", &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(settings::ReadFileBytes(path).bytes, "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"phone-contrast.INI"});
}

TEST_F(UnicodeFolder, ProgramInTheFolderSavesBesideItself) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The copy is this test program under another name. The settings file is expected beside it,
  // with the same base name and the ending .INI.
  const std::string copy = Path("phone-contrast.exe");
  ASSERT_TRUE(CopyFileW(self, Wide(copy).c_str(), FALSE)) << GetLastError();

  std::string output;
  EXPECT_EQ(RunCopy(copy, kSaveBesideMe, output), 0u) << output;
  const std::string expected = Path("phone-contrast.INI");
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  EXPECT_EQ(output, expected);
  ASSERT_TRUE(FileExists(expected)) << output;
  EXPECT_EQ(settings::ReadSettings(expected).portName, "COM7");
}

TEST_F(UnicodeFolder, ReplaceableOnlyWhereAReplaceCanGo) {
  const std::string readOnly = Path("read-only.INI");
  ASSERT_TRUE(settings::ReplaceFileAtomically(readOnly, "x"));
  ASSERT_TRUE(SetFileAttributesW(Wide(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(settings::ReplaceFileAtomically(Path("plain.INI"), "x"));
  ASSERT_TRUE(CreateDirectoryW(Wide(Path("folder.INI")).c_str(), nullptr));
  // A missing file is replaceable if its folder exists. In a missing folder the answer is no,
  // although ReplaceFileAtomically itself would create that folder.
  const struct {
    std::string path;
    bool replaceable;
  } cases[] = {
      {Path("missing.INI"), true},
      {Path("plain.INI"), true},
      {readOnly, false},
      {Path("folder.INI"), false},
      {Path("absent") + "\\x.INI", false},
  };
  for (const auto& c : cases) EXPECT_EQ(settings::CanReplaceFile(c.path), c.replaceable) << c.path;
}

// A settings file beside the program that may not be replaced: the program keeps its
// settings in %APPDATA%\phone-contrast, started from that file.
TEST_F(UnicodeFolder, ProgramWhoseFileBesideIsReadOnlySavesInAppData) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::string copy = Path("phone-contrast.exe");
  ASSERT_TRUE(CopyFileW(self, Wide(copy).c_str(), FALSE)) << GetLastError();
  const std::string beside = Path("phone-contrast.INI");
  ASSERT_TRUE(settings::ReplaceFileAtomically(beside, "; mine\r\n"));
  ASSERT_TRUE(SetFileAttributesW(Wide(beside).c_str(), FILE_ATTRIBUTE_READONLY));

  // This folder is not created here, so the save has to make it and the phone-contrast folder
  // inside.
  const std::string appData = Path("roaming");
  const std::string oldAppData = windows_test::Environment("APPDATA");
  // The child gets a copy of this process's environment, so the variable is changed here for the
  // time of the run and set back before any check can end the test.
  SetEnvironmentVariableW(L"APPDATA", Wide(appData).c_str());
  std::string output;
  const DWORD code = RunCopy(copy, kSaveAtMyPlace, output);
  SetEnvironmentVariableW(L"APPDATA", Wide(oldAppData).c_str());

  EXPECT_EQ(code, 0u) << output;
  const std::string expected = appData + "\\phone-contrast\\phone-contrast.INI";
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  EXPECT_EQ(output, expected);
  const settings::FileContents saved = settings::ReadFileBytes(expected);
  // A result of 0 from rfind with position 0 means the text starts with the comment line, so the
  // new file was begun from the one beside the program.
  EXPECT_EQ(saved.bytes.rfind("; mine\r\n", 0), 0u) << saved.bytes;
  EXPECT_EQ(settings::ReadSettings(expected).portName, "COM7");
  // The read-only file itself stays as it was.
  EXPECT_EQ(settings::ReadFileBytes(beside).bytes, "; mine\r\n");
}

// The two modes are handled before GoogleTest starts, so a copy runs no tests and prints nothing
// but the path. The callers compare that output with the path they expect, and the exit code tells
// whether the save worked.
int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == kSaveBesideMe) {
    const std::string path = settings::SettingsPathForExecutable(settings::ExecutablePath());
    std::printf("%s\n", path.c_str());
    return settings::WriteSettings(path, kSaved) ? 0 : 1;
  }
  if (argc == 2 && std::string(argv[1]) == kSaveAtMyPlace) {
    const settings::SettingsPlace place =
        settings::FindSettingsPlace(settings::ExecutablePath(), settings::UserConfigFolder());
    std::printf("%s\n", place.path.c_str());
    // Any place but Nowhere counts as saved. Whether it was the right one shows in the path
    // printed above and in the file the test reads.
    return settings::WriteSettings(place, kSaved) != settings::Saved::Nowhere ? 0 : 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
