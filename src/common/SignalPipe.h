// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGINT, SIGTERM and SIGHUP (Ctrl-C in the terminal, kill, a logout) caught into a
// self-pipe, for a program that must end cleanly instead of at once: all a signal handler
// may safely do is write a byte, so the program polls the pipe beside whatever else it
// waits on. POSIX only (SignalPipePosix.cpp). One lives at a time, since signal handling
// belongs to the whole process; while it lives the signals no longer end the process, and
// its end puts their previous handling back.
#include <optional>

namespace common {

class SignalPipe {
 public:
  // Throws std::logic_error while another one lives, std::runtime_error when the pipes
  // cannot be made.
  SignalPipe();
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // Readable once a signal has come, until Take() has read what came. Non-blocking.
  int ReadEnd() const { return read_; }
  // Readable from the first signal on, for ever: nothing reads it, so a wait on it ends at
  // once from then on (the serial driver's reads, say).
  int WakeEnd() const { return wakeRead_; }
  // Reads what came without waiting: the number of the first signal since the last
  // look, none when none came.
  std::optional<int> Take();

 private:
  int read_ = -1;
  int wakeRead_ = -1;
};

}  // namespace common
