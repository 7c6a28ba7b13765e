// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Profile (INI) text as the Windows profile calls read and write it, on the file's bytes.
//
// Rules, chosen to read every file as GetPrivateProfileString reads it and to leave alone
// what we do not own:
// - A UTF-8 byte-order mark at the start is no part of the first line (and stays there).
// - Lines end in "\r\n", "\n" or a lone "\r". Other bytes, bytes above 127 included, are
//   plain content; a NUL ends a name or value, as in a C string.
// - Blanks are space, tab, CR, LF, VT, FF and ^Z; they are dropped at both ends of a line,
//   before a '=' and after it.
// - A line whose first non-blank byte is '[' and that holds a ']' after it starts a
//   section; its name is the text between that '[' and the last ']', without blanks at
//   its ends.
// - Any other non-blank line is an entry: key before the first '=', value after it. A line
//   without '=' is its whole text as a key without a value: it is found (and hides later
//   lines of that key) but gives no value. Entries before the first section belong to
//   none and are never found.
// - A value in matching single or double quotes is read without them.
// - Names match without regard to ASCII letter case; other bytes must be equal.
// - The first section of a name is that section; later ones of the same name are foreign.
//   Within it, the first entry of a key is that key.
#include <optional>
#include <string>
#include <string_view>

namespace settings::ini {

// The value of key in section, or nothing when either is missing. A key present with an
// empty value gives the empty text.
std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key);

// The text with key set to value in section. The entry's line is replaced (keeping the
// key's spelling and the line's end), a missing key is added after the last non-blank line
// of its section, a missing section is added at the end. Every other byte stays as it was.
// New lines end as most lines of the text do (CRLF when it has none). A value is cut at its
// first line break or NUL, and goes in double quotes when reading would otherwise change
// it (blanks at its ends, or matching quotes around it).
std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value);

// A stored integer: decimal with an optional sign, or hexadecimal after "0x"/"0X" when the
// text is longer than two characters. Nothing when the text is no integer: empty, any other
// byte (blanks too), or a value outside int.
std::optional<int> ParseInteger(std::string_view text);

}  // namespace settings::ini
