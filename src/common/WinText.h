// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows only. The program keeps its text in UTF-8; Windows' wide calls take and give
// UTF-16. Converting at that edge keeps user profiles, folders, registry names and port
// names in any script readable, where the ANSI calls would turn them into the code page's
// guesses.
#include <optional>
#include <string>
#include <string_view>

namespace wintext {

// Bytes that are no UTF-8 become U+FFFD: for text to show or to hand on.
std::wstring Wide(std::string_view utf8);
// Nothing when the bytes are no UTF-8: for a path, a wrong file is worse than none.
// Empty text is empty, not nothing.
std::optional<std::wstring> WideExact(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD. A view of a C string ends at its NUL.
std::string Utf8(std::wstring_view wide);

// The system's text for a Win32 error code, without the line break and blanks it ends
// in; empty when the system has none for the code.
std::string SystemErrorText(unsigned long code);

}  // namespace wintext
