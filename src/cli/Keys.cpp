// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Keys.h"

#include <cctype>

namespace cli {
namespace {

constexpr char kEscape = '\x1b';

// The key that ends an arrow sequence (ESC [ A or ESC O A).
bool ArrowKey(char final, Key& key) {
  switch (final) {
    case 'A':
      key = Key::Up;
      return true;
    case 'B':
      key = Key::Down;
      return true;
    case 'C':
      key = Key::Right;
      return true;
    case 'D':
      key = Key::Left;
      return true;
  }
  return false;
}

// Length of the escape sequence at the front of text (which starts with ESC), 0 when it is
// cut short; sets key when the sequence is one of ours.
std::size_t EscapeSequence(const std::string& text, bool& known, Key& key) {
  known = false;
  if (text.size() < 2) return 0;
  if (text[1] == 'O') {
    if (text.size() < 3) return 0;
    known = ArrowKey(text[2], key);
    return 3;
  }
  if (text[1] != '[') return 1;  // a lone ESC: dropped, the next byte is a key of its own
  // CSI: parameter bytes 0x30..0x3F, intermediate bytes 0x20..0x2F, one final byte.
  std::size_t end = 2;
  while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x3F) ++end;
  if (end == text.size()) return 0;
  const std::string parameters = text.substr(2, end - 2);
  const char final = text[end];
  if (parameters.empty()) {
    known = ArrowKey(final, key);
  } else if (final == '~' && (parameters == "5" || parameters == "6")) {
    known = true;
    key = parameters == "5" ? Key::PageUp : Key::PageDown;
  }
  return end + 1;
}

}  // namespace

std::vector<KeyPress> DecodeTerminalKeys(std::string& pending) {
  std::vector<KeyPress> keys;
  std::size_t at = 0;
  while (at < pending.size()) {
    if (pending[at] != kEscape) {
      keys.push_back({Key::Char, pending[at]});
      ++at;
      continue;
    }
    bool known = false;
    Key key = Key::Char;
    const std::size_t length = EscapeSequence(pending.substr(at), known, key);
    if (length == 0) break;  // the rest of it comes with the next read
    if (known) keys.push_back({key, 0});
    at += length;
  }
  pending.erase(0, at);
  return keys;
}

std::optional<KeyPress> TakeLoneEscape(std::string& pending) {
  if (pending.size() != 1 || pending[0] != kEscape) return std::nullopt;
  pending.clear();
  return KeyPress{Key::Char, kEscapeKey};
}

KeyCommand CommandFor(const KeyPress& key) {
  switch (key.key) {
    case Key::Up:
    case Key::Right:
      return {KeyAction::Move, 1};
    case Key::Down:
    case Key::Left:
      return {KeyAction::Move, -1};
    case Key::PageUp:
      return {KeyAction::Move, 2};
    case Key::PageDown:
      return {KeyAction::Move, -2};
    case Key::Char:
      break;
  }
  switch (std::tolower(static_cast<unsigned char>(key.ch))) {
    case '+':
    case '=':  // + without Shift on most layouts
      return {KeyAction::Move, 1};
    case '-':
    case '_':
      return {KeyAction::Move, -1};
    case 's':
      return {KeyAction::Save, 0};
    case 'r':
      return {KeyAction::Reset, 0};
    case 'q':
    case kEscapeKey:
    case '\r':
    case '\n':
      return {KeyAction::Quit, 0};
  }
  return {};
}

}  // namespace cli
