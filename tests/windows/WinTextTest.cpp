// SPDX-License-Identifier: GPL-3.0-or-later
// Text at the edge to Windows' wide calls: letters of any script and beyond the basic
// plane both ways, what becomes of bytes that are no UTF-8 (shown or refused), of halves
// of a surrogate pair, of empty text, and of the line break the system's error texts end
// in.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "common/WinText.h"

namespace {

struct Both {
  const char* name;
  std::string utf8;
  std::wstring wide;
};

TEST(WinText, TextCrossesBothWaysWhole) {
  const Both cases[] = {
      {"empty", "", L""},
      {"a port name", "COM7", L"COM7"},
      {"Cyrillic, Latin and CJK", "\xD0\x9F-\xC3\xA4-\xE4\xB8\xAD", L"\u041F-\u00E4-\u4E2D"},
      {"beyond the basic plane", "\xF0\x9F\x93\xB1", L"\xD83D\xDCF1"},
      {"a NUL inside", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
  };
  for (const Both& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wintext::Wide(c.utf8), c.wide);
    EXPECT_EQ(wintext::WideExact(c.utf8), std::optional<std::wstring>(c.wide));
    EXPECT_EQ(wintext::Utf8(c.wide), c.utf8);
  }
}

TEST(WinText, BytesThatAreNoUtf8AreReplacedToShowAndRefusedForAPath) {
  const Both cases[] = {
      {"a sequence cut short", "COM\xC3", L"COM\uFFFD"},
      {"a byte UTF-8 never has", "a\xFF" "b", L"a\uFFFD" L"b"},
  };
  for (const Both& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wintext::Wide(c.utf8), c.wide);
    EXPECT_EQ(wintext::WideExact(c.utf8), std::nullopt);
  }
}

TEST(WinText, AHalfOfASurrogatePairBecomesTheReplacementCharacter) {
  EXPECT_EQ(wintext::Utf8(std::wstring(L"a") + wchar_t(0xD800) + L"b"), "a\xEF\xBF\xBD" "b");
}

TEST(WinText, AViewOfACStringEndsAtItsNul) {
  const wchar_t name[] = L"COM3\0junk";
  EXPECT_EQ(wintext::Utf8(name), "COM3");
}

TEST(WinText, TheSystemsErrorTextWithoutItsLineBreak) {
  const std::string text = wintext::SystemErrorText(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_NE(text.back(), ' ') << text;
  // A code with the customer bit set is none of the system's: no text, not an error.
  EXPECT_EQ(wintext::SystemErrorText(0x20001234), "");
}

}  // namespace
