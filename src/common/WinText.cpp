// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/WinText.h"

#include <windows.h>

namespace wintext {
namespace {

// Converts text between UTF-8 and UTF-16 and fetches system error texts. Each conversion calls
// Windows twice: without a buffer to learn the size, then to fill a string of that size. Wide and
// WideExact share ToWide and differ in the flag that makes invalid bytes an error, reported
// through ok.
std::wstring ToWide(std::string_view utf8, DWORD flags, bool& ok) {
  ok = true;
  // Windows fails a conversion of length 0, which would make empty text look invalid.
  if (utf8.empty()) return {};
  const int length = static_cast<int>(utf8.size());
  const int size = MultiByteToWideChar(CP_UTF8, flags, utf8.data(), length, nullptr, 0);
  if (size <= 0) {
    ok = false;
    return {};
  }
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, flags, utf8.data(), length, wide.data(), size);
  return wide;
}

}  // namespace

std::wstring Wide(std::string_view utf8) {
  bool ok = true;
  return ToWide(utf8, 0, ok);
}

std::optional<std::wstring> WideExact(std::string_view utf8) {
  bool ok = true;
  std::wstring wide = ToWide(utf8, MB_ERR_INVALID_CHARS, ok);
  if (!ok) return std::nullopt;
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
  return text;
}

std::string SystemErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores its own buffer's address in text, hence the cast;
  // IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are passed.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = length > 0 && text ? Utf8(std::wstring_view(text, length)) : std::string();
  // The buffer is the caller's to free; reason already holds a converted copy.
  if (text) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
    reason.pop_back();
  return reason;
}

}  // namespace wintext
