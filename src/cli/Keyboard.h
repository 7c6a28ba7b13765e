// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Single key presses from the terminal for "adjust": the terminal is switched to deliver
// each key at once, without echo, for as long as the object lives, and is put back as it
// was when it goes, however the tool ends (the interrupts are caught, so even Ctrl-C ends
// by unwinding). KeyboardPosix.cpp and KeyboardWin32.cpp hold the OS's side.
#include <memory>
#include <vector>

#include "cli/Keys.h"

namespace cli {

class RawKeyboard {
 public:
  // Throws std::runtime_error when standard input is no terminal.
  RawKeyboard();
  ~RawKeyboard();
  RawKeyboard(const RawKeyboard&) = delete;
  RawKeyboard& operator=(const RawKeyboard&) = delete;

  // The keys pressed since the last call; does not wait.
  std::vector<KeyPress> Read();

 private:
  struct Os;
  std::unique_ptr<Os> os_;
};

}  // namespace cli
