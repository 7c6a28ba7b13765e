// SPDX-License-Identifier: GPL-3.0-or-later
// Unpacked from a zip in Downloads, the program lies beside whatever else was downloaded
// there. A DLL of a system name planted beside it must never be loaded: neither by the
// libraries the program loads itself, nor by any later search once the program has
// restricted them to the system folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "WineHost.h"
#include "win32/SystemLibrary.h"

namespace {

std::wstring Folder(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/")); }

std::wstring ModulePath(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(module, path, MAX_PATH);
  return path;
}

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return folder;
}

// The planted DLL beside this test under the given name, removed with its trace afterwards.
class Planted {
 public:
  explicit Planted(const std::wstring& name) {
    std::wstring source = windows_test::Wide(PC_PLANTED_DLL);
    if (!source.empty() && source.front() == L'/') {  // the build tree, through drive Z:
      for (wchar_t& c : source)
        if (c == L'/') c = L'\\';
      source = L"Z:" + source;
    }
    path_ = Folder(ModulePath(nullptr)) + L"\\" + name;
    copied_ = CopyFileW(source.c_str(), path_.c_str(), FALSE) != 0;
  }
  ~Planted() {
    DeleteFileW(path_.c_str());
    DeleteFileW(Trace().c_str());
  }
  bool Copied() const { return copied_; }
  bool Loaded() const { return GetFileAttributesW(Trace().c_str()) != INVALID_FILE_ATTRIBUTES; }

 private:
  std::wstring Trace() const { return path_ + L".loaded"; }
  std::wstring path_;
  bool copied_ = false;
};

}  // namespace

TEST(SystemLibrary, ComesFromTheSystemFolderWhateverLiesBesideTheProgram) {
  const Planted winmm(L"winmm.dll");
  ASSERT_TRUE(winmm.Copied());
  ASSERT_EQ(GetModuleHandleW(L"winmm.dll"), nullptr) << "loaded already: nothing to show";
  const HMODULE module = win32ui::LoadSystemLibrary(L"winmm.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Folder(ModulePath(module)), SystemFolder());
  EXPECT_FALSE(winmm.Loaded()) << "the planted winmm.dll was loaded";
}

TEST(SystemLibrary, AfterTheRestrictionAPlainLoadSkipsTheProgramsFolder) {
  const Planted uxtheme(L"uxtheme.dll");
  ASSERT_TRUE(uxtheme.Copied());
  ASSERT_EQ(GetModuleHandleW(L"uxtheme.dll"), nullptr) << "loaded already: nothing to show";
  win32ui::RestrictLibrarySearch();
  const HMODULE module = LoadLibraryW(L"uxtheme.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Folder(ModulePath(module)), SystemFolder());
  EXPECT_FALSE(uxtheme.Loaded()) << "the planted uxtheme.dll was loaded";
}
