// SPDX-License-Identifier: GPL-3.0-or-later
// A POSIX terminal without line editing or echo. Ctrl-C still raises SIGINT, which the
// tool catches like any other interrupt; Ctrl-Z and Ctrl-\ do nothing meanwhile, so the
// tool is neither stopped nor killed with the terminal left in this mode.
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "cli/Keyboard.h"

namespace cli {

struct RawKeyboard::Os {
  termios saved{};
  std::string pending;  // an escape sequence cut short by the last read
  std::chrono::steady_clock::time_point escapeSince;  // when pending became a lone ESC
};

namespace {
// Longer than the bytes of one escape sequence take to arrive, even over ssh.
constexpr auto kEscapeDelay = std::chrono::milliseconds(50);
}  // namespace

RawKeyboard::RawKeyboard() : os_(std::make_unique<Os>()) {
  if (::tcgetattr(STDIN_FILENO, &os_->saved) != 0)
    throw std::runtime_error("standard input is no terminal");
  termios raw = os_->saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  raw.c_cc[VMIN] = 0;  // a read returns what is there, at once
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  // Keys typed while the tool waited for the phone (an Enter, say) are dropped: they were
  // meant for nothing here, and an Enter would quit at once.
  if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0)
    throw std::runtime_error("cannot switch the terminal to single keys");
}

RawKeyboard::~RawKeyboard() { ::tcsetattr(STDIN_FILENO, TCSANOW, &os_->saved); }

std::vector<KeyPress> RawKeyboard::Read() {
  char bytes[64];
  ssize_t n;
  bool came = false;
  while ((n = ::read(STDIN_FILENO, bytes, sizeof bytes)) > 0) {
    os_->pending.append(bytes, static_cast<std::size_t>(n));
    came = true;
  }
  auto keys = DecodeTerminalKeys(os_->pending);
  const auto now = std::chrono::steady_clock::now();
  if (came) os_->escapeSince = now;
  if (now - os_->escapeSince >= kEscapeDelay)
    if (const auto escape = TakeLoneEscape(os_->pending)) keys.push_back(*escape);
  return keys;
}

}  // namespace cli
