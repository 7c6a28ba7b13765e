#pragma once
// The program keeps its text in UTF-8; the window's API calls take UTF-16. Converting at
// that edge keeps user profiles, folders and port names in any script readable, where the
// ANSI calls would turn them into the code page's guesses.
#include <string>
#include <string_view>

namespace win32ui {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace win32ui
