// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/WideArguments.h"

#include "common/WinText.h"

namespace wintext {

// Converts up to argc arguments to UTF-8, stopping early at a null pointer.
WideArguments::WideArguments(int argc, const wchar_t* const* argv) {
  for (int i = 0; argv && i < argc && argv[i]; ++i) texts_.push_back(Utf8(argv[i]));
  // Only once texts_ is complete: its growth can move the strings and leave earlier pointers
  // dangling.
  for (const auto& text : texts_) pointers_.push_back(text.c_str());
  pointers_.push_back(nullptr);
}

}  // namespace wintext
