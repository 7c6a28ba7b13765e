// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The keys of "adjust", apart from how a terminal delivers them: what a key press is, how
// a POSIX terminal's bytes become key presses, and what each press asks the session.
#include <optional>
#include <string>
#include <vector>

namespace cli {

enum class Key { Char, Up, Down, Left, Right, PageUp, PageDown };

struct KeyPress {
  Key key = Key::Char;
  char ch = 0;  // for Key::Char
  bool operator==(const KeyPress&) const = default;
};

// Takes the key presses from the front of what a terminal sent: plain characters, and the
// escape sequences of the arrow keys (ESC [ A, and ESC O A in application mode) and of
// Page Up / Page Down (ESC [ 5 ~, ESC [ 6 ~). A sequence cut short at the end stays in
// pending for the next read; other sequences are dropped whole.
std::vector<KeyPress> DecodeTerminalKeys(std::string& pending);

// The Esc key: a lone ESC that nothing followed. A terminal sends an escape sequence in
// one go, so an ESC still alone once keyDelay has passed was the key itself; it is taken
// from pending as the character ESC, as a Windows console delivers it.
inline constexpr char kEscapeKey = '\x1b';
std::optional<KeyPress> TakeLoneEscape(std::string& pending);

enum class KeyAction { None, Move, Save, Reset, Quit };

struct KeyCommand {
  KeyAction action = KeyAction::None;
  int step = 0;  // for Move: by how much the contrast moves, as the slider's keys move it
  bool operator==(const KeyCommand&) const = default;
};

// Right, Up and + raise the contrast by 1, Left, Down and - lower it; Page Up and Page Down
// by 2; s saves, r reads the stored value again, q, Esc or Enter quits.
KeyCommand CommandFor(const KeyPress& key);

}  // namespace cli
