// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the Windows tests need to know about the machine they run on.
#include <windows.h>

#include <string>

namespace windows_test {

// Wine's ntdll exports wine_get_version; Windows' does not.
inline bool RunningUnderWine() {
  // GetModuleHandleA adds no reference, so there is nothing to free.
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The first call only measures, the second fills. The explicit length keeps embedded NULs and
// counts no terminator; empty input makes both calls return 0 and gives an empty string.
inline std::wstring Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                    nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

inline std::string Utf8(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
                      nullptr, nullptr);
  return text;
}

inline std::string Environment(const char* name) {
  char buffer[1024];
  const DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  // On success n excludes the NUL, so 1023 characters still fit; a longer value returns the size
  // needed and, like an unset variable, yields an empty string.
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

}  // namespace windows_test
