// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows only. A program's arguments as Windows hands them to a wide entry (wmain,
// wWinMain's __wargv): UTF-16, every letter as typed. The narrow argv of the C runtime is
// in the ANSI code page, where a path under "C:\Users\Jürgen" or in Cyrillic or CJK
// letters arrives as guesses or '?'. These hold them as UTF-8, the program's own text,
// with the argv the rest of the program takes.
#include <string>
#include <vector>

namespace wintext {

class WideArguments {
 public:
  WideArguments(int argc, const wchar_t* const* argv);
  WideArguments(const WideArguments&) = delete;
  WideArguments& operator=(const WideArguments&) = delete;

  int argc() const { return static_cast<int>(texts_.size()); }
  // NUL-terminated pointers into the UTF-8 texts, with a null pointer after the last.
  const char* const* argv() const { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<const char*> pointers_;
};

}  // namespace wintext
