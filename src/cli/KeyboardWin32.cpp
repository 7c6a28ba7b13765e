// SPDX-License-Identifier: GPL-3.0-or-later
// A Windows console without line input or echo. Ctrl-C still comes as a control event,
// which the tool catches like any other interrupt.
#include <windows.h>

#include <stdexcept>

#include "cli/Keyboard.h"

namespace cli {

struct RawKeyboard::Os {
  HANDLE input = nullptr;
  DWORD savedMode = 0;
};

namespace {

bool KeyFor(const KEY_EVENT_RECORD& event, KeyPress& key) {
  switch (event.wVirtualKeyCode) {
    case VK_UP:
      key = {Key::Up, 0};
      return true;
    case VK_DOWN:
      key = {Key::Down, 0};
      return true;
    case VK_LEFT:
      key = {Key::Left, 0};
      return true;
    case VK_RIGHT:
      key = {Key::Right, 0};
      return true;
    case VK_PRIOR:
      key = {Key::PageUp, 0};
      return true;
    case VK_NEXT:
      key = {Key::PageDown, 0};
      return true;
  }
  if (event.uChar.AsciiChar == 0) return false;
  key = {Key::Char, event.uChar.AsciiChar};
  return true;
}

}  // namespace

RawKeyboard::RawKeyboard() : os_(std::make_unique<Os>()) {
  os_->input = GetStdHandle(STD_INPUT_HANDLE);
  if (!GetConsoleMode(os_->input, &os_->savedMode))
    throw std::runtime_error("standard input is no console");
  // Virtual terminal input (left on by a shell or an earlier program) would turn the
  // arrow keys into escape sequences of plain characters: the keys come as key codes.
  // QuickEdit off: a click into the console would start a selection, and the console
  // holds every write of the tool until it ends, status and exit frame included. The
  // console changes that bit only with ENABLE_EXTENDED_FLAGS in the same call.
  const DWORD raw = os_->savedMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                         ENABLE_VIRTUAL_TERMINAL_INPUT |
                                                         ENABLE_QUICK_EDIT_MODE);
  if (!SetConsoleMode(os_->input, raw | ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS))
    throw std::runtime_error("cannot switch the console to single keys");
  // Keys typed while the tool waited for the phone (an Enter, say) are dropped: they were
  // meant for nothing here, and an Enter would quit at once.
  FlushConsoleInputBuffer(os_->input);
}

// With ENABLE_EXTENDED_FLAGS, so that QuickEdit comes back as it was.
RawKeyboard::~RawKeyboard() { SetConsoleMode(os_->input, os_->savedMode | ENABLE_EXTENDED_FLAGS); }

std::vector<KeyPress> RawKeyboard::Read() {
  std::vector<KeyPress> keys;
  DWORD waiting = 0;
  // Every event is taken, mouse and focus ones too, so the input handle stops signalling.
  while (GetNumberOfConsoleInputEvents(os_->input, &waiting) && waiting > 0) {
    INPUT_RECORD records[32];
    DWORD got = 0;
    if (!ReadConsoleInputA(os_->input, records, 32, &got) || got == 0) break;
    for (DWORD i = 0; i < got; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
      KeyPress key;
      if (!KeyFor(record.Event.KeyEvent, key)) continue;
      for (WORD n = 0; n < record.Event.KeyEvent.wRepeatCount; ++n) keys.push_back(key);
    }
  }
  return keys;
}

}  // namespace cli
