// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file's reading and writing against the Windows profile calls: every file
// of a corpus (hand-picked and generated) is read through GetPrivateProfileStringA and
// through the module, and after each of the module's writes every key is read back
// through GetPrivateProfileStringA. Any difference is a fault of the module.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "settings/IniFile.h"

using namespace std::string_literals;

namespace {

// The default the profile call gives for a missing key; no file of the corpus holds it.
constexpr const char* kAbsent = "\x01(absent)";

// Sections and keys looked up in every file: the program's own names, names in other
// letter cases, and names the corpus spells with brackets.
const char* const kSections[] = {"S", "s", "COMPort", "Position", "T", "S]x"};
const char* const kKeys[] = {"k", "K", "Top", "Autodetect", "COMPortNumber", "x", "[k"};

class ProfileFolder {
 public:
  ProfileFolder() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder_ = std::string(temp) + "pc-profile-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder_.c_str(), nullptr);
  }
  ~ProfileFolder() {
    for (const std::string& file : files_) DeleteFileA(file.c_str());
    RemoveDirectoryA(folder_.c_str());
  }

  // A new file each time: the profile calls cache what they read.
  std::string Write(const std::string& bytes) {
    const std::string path = folder_ + "\\f" + std::to_string(files_.size()) + ".ini";
    files_.push_back(path);
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return path;
  }

 private:
  std::string folder_;
  std::vector<std::string> files_;
};

std::string ProfileValue(const std::string& path, const char* section, const char* key) {
  std::vector<char> buffer(70000);
  const DWORD length = GetPrivateProfileStringA(section, key, kAbsent, buffer.data(),
                                                static_cast<DWORD>(buffer.size()), path.c_str());
  return std::string(buffer.data(), length);
}

// What GetPrivateProfileStringA gives for the module's value. The module keeps bytes as
// they are (its text is UTF-8); the A call converts a file that starts with a UTF-8 mark
// from UTF-8 and hands the value over in the ANSI code page, "?" for a letter it lacks.
std::string ModuleValue(const std::string& text, const char* section, const char* key) {
  const auto value = settings::ini::FindValue(text, section, key);
  if (!value) return kAbsent;
  if (text.rfind("\xEF\xBB\xBF", 0) != 0) return *value;
  const int length = static_cast<int>(value->size());
  std::wstring wide(value->size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, value->data(), length, wide.data(), length)));
  std::string ansi(wide.size() * 2, '\0');
  ansi.resize(static_cast<std::size_t>(WideCharToMultiByte(
      CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(),
      static_cast<int>(ansi.size()), nullptr, nullptr)));
  return ansi;
}

std::string Visible(const std::string& bytes) {
  std::string text;
  static const char* const kDigits = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      text += c;
    } else {
      text += "\\x";
      text += kDigits[b >> 4];
      text += kDigits[b & 15];
    }
  }
  return text;
}

// Every lookup of the file through both readers; the differences as lines.
std::vector<std::string> Differences(ProfileFolder& folder, const std::string& text) {
  const std::string path = folder.Write(text);
  std::vector<std::string> found;
  for (const char* section : kSections)
    for (const char* key : kKeys) {
      const std::string windows = ProfileValue(path, section, key);
      const std::string module = ModuleValue(text, section, key);
      if (windows != module)
        found.push_back("[" + std::string(section) + "] " + key + ": Windows \"" +
                        Visible(windows) + "\", module \"" + Visible(module) + "\"");
    }
  return found;
}

const std::vector<std::string> kHandPicked = {
    "",
    "[COMPort]\r\nAutodetect=1\r\nCOMPortNumber=COM3\r\n[Position]\r\nTop=5\r\nLeft=6\r\n",
    "[Position]\r\nTop=\"5\"\r\n[COMPort]\r\nCOMPortNumber=\"COM3\"\r\n",
    "[Position]\nTop='5'\nLeft=\"6'\n",
    "[S]\nk=\"\"\nx=\"\n",
    "[S]\nk=\" v \"\nx=\"\"q\"\"\n",
    "[S]\rk=v\rx=w\r",
    "[S]\n\rk=v\r\n\r\nx=w",
    "\xEF\xBB\xBF[S]\r\nk=v\r\n",
    "\xEF\xBB\xBF[COMPort]\nAutodetect=0\n",
    "[S]\n\xEF\xBB\xBFk=v\n",
    "  [S]  \n \t k  =  v w \t\n",
    "[ S ]\nk=v\n[S]\nk=w\n",
    "[S]x]\nk=v\n",
    "[S]\nk\nk=v\n",
    "[S]\n k \nk=v\n",
    "[S]\nk=\nK=v\n",
    "[S]\n;k=c\nk=v\n",
    "[S]\n[k=v\nk=w\n",
    "[S]\n[broken\nk=v\n",
    "[S]\na=1\n[s]\nk=2\n",
    "[S]\nk=1\nK=2\n",
    "k=v\n[S]\nx=1\n",
    "[S]\nk=v\x1A\x1A",
    "[S]\nx=a=b\n",
    "[s]\nK=v\n[T]\nk=t\n",
    "[S]\nk=J\xC3\xBCrgen\n; \xD0\x96 \xE4\xB8\xAD\n",
    "[S]\nk=" + std::string(5000, 'y') + "\n",
    std::string(3000, ';') + "\n[S]\nk=v\n",
    "[S]\nk=v \0x\n"s,
    "[S]\nk\0junk=v\n"s,
    "\0\xFF\r\n[S]\r\nk=1\r\n"s,
};

// A random file from the pieces real files are made of, each line with one of the four
// line ends, sometimes behind a byte-order mark.
std::string Generated(std::mt19937& random) {
  static const char* const kLines[] = {
      "[S]", "[s]", " [S] ", "[ S ]", "[S", "[S]x]", "[COMPort]", "[Position]", "[T]", "[]",
      "k=v", " K = v ", "k", "k=", "k=\"5\"", "k='a'", "k=\"a'", "k=\"\"", "k=\"", "k=' x '",
      "Top=\"5\"", "Top=12", "Top = -3 ", "Autodetect=0", "COMPortNumber='COM7'", "x=1=2",
      ";k=c", "=v", "[k=v", "k = v\x1A", "", " ", "\t", "; comment \xC3\xA4", "x",
      "COMPortNumber=COM3: \xD0\x9F\xD0\xBE\xD1\x80\xD1\x82",
  };
  static const char* const kEnds[] = {"\r\n", "\n", "\r", "\r\n", "\n"};
  std::string text = random() % 6 == 0 ? "\xEF\xBB\xBF" : "";
  const int lines = static_cast<int>(random() % 12);
  for (int i = 0; i < lines; ++i) {
    text += kLines[random() % std::size(kLines)];
    text += i + 1 == lines && random() % 4 == 0 ? "" : kEnds[random() % std::size(kEnds)];
  }
  return text;
}

std::vector<std::string> Corpus() {
  std::vector<std::string> corpus = kHandPicked;
  std::mt19937 random(20261216);
  for (int i = 0; i < 300; ++i) corpus.push_back(Generated(random));
  return corpus;
}

}  // namespace

TEST(ProfileRead, ModuleReadsEveryFileAsTheProfileCalls) {
  ProfileFolder folder;
  for (const std::string& text : Corpus()) {
    const auto found = Differences(folder, text);
    EXPECT_TRUE(found.empty()) << "file \"" << Visible(text) << "\":\n  " << [&] {
      std::string lines;
      for (const auto& line : found) lines += line + "\n  ";
      return lines;
    }();
  }
}

TEST(ProfileRead, ProfileCallsReadBackEveryWriteOfTheModule) {
  const struct {
    const char* section;
    const char* key;
    std::string value;
  } writes[] = {
      {"S", "k", "9"},          {"Position", "Top", "-5"}, {"COMPort", "COMPortNumber", "COM12"},
      {"S", "k", "\"q\""},      {"T", "x", " v "},         {"S", "K", "'"},
      {"S", "k", ""},           {"New", "k", "a=b"},       {"s", "x", "J\xC3\xBCrgen"},
  };
  ProfileFolder folder;
  std::vector<std::string> corpus = Corpus();
  corpus.resize(kHandPicked.size() + 80);  // a write's checks cost fifty lookups
  for (const std::string& before : corpus) {
    for (const auto& write : writes) {
      const std::string after = settings::ini::SetValue(before, write.section, write.key, write.value);
      const std::string path = folder.Write(after);
      EXPECT_EQ(settings::ini::FindValue(after, write.section, write.key), write.value);
      EXPECT_EQ(ProfileValue(path, write.section, write.key),
                ModuleValue(after, write.section, write.key))
          << "after [" << write.section << "] " << write.key << " in \"" << Visible(before)
          << "\": \"" << Visible(after) << "\"";
      for (const char* section : kSections)
        for (const char* key : kKeys)
          EXPECT_EQ(ProfileValue(path, section, key), ModuleValue(after, section, key))
              << "[" << section << "] " << key << " in \"" << Visible(after) << "\"";
    }
  }
}
