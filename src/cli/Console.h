// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tool's side of its terminal: the interrupts that end it cleanly (Ctrl-C, kill, a
// closed terminal) and a sleep that they cut short. ConsolePosix.cpp and ConsoleWin32.cpp
// hold the OS's side. One Console lives at a time: it owns how the process takes these
// interrupts while it lives, and gives that back when it goes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "protocol/Pause.h"

namespace cli {

struct Interrupt {
  int number;        // the signal's number (Windows: the signal its console event stands for)
  std::string name;  // "SIGINT", "Ctrl-C", ...
};

enum class Wake { Deadline, Interrupt, Input };

class Console {
 public:
  // Interrupts are caught from now on instead of ending the process; a write to a closed
  // pipe no longer kills it either (a status line must not leave a phone in service mode).
  Console();
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Sleeps until the deadline. Returns early when an interrupt comes, and, with input set,
  // when a key waits on standard input. An interrupt that came earlier and was seen does
  // not cut it short again.
  Wake Sleep(protocol::Clock::time_point deadline, bool input);
  // Takes note of an interrupt that came meanwhile, without waiting. True when one came
  // since the last look.
  bool Poll();
  // What the serial driver's reads wake on once an interrupt has come (SerialDriver's
  // WakeReadsOn); -1 where reads cannot be woken.
  std::intptr_t ReadWake() const;
  // The first interrupt, if one came.
  const std::optional<Interrupt>& Caught() const { return caught_; }

  // Whether standard input has reached its end: a pipe closed at its other end, or Ctrl-D
  // at the terminal this process has in the foreground. What waits there is read and
  // dropped. Never blocks; false for input that says nothing by its end (a file,
  // /dev/null, none) and, on Windows, for a console.
  bool InputEnded();

  static bool ErrorIsTerminal();
  static bool InputIsTerminal();

 private:
  struct Os;
  std::unique_ptr<Os> os_;
  std::optional<Interrupt> caught_;
};

// Once the tool has cleaned up after an interrupt: ends the process the way the interrupt
// would have, where the OS tells its caller so (POSIX: the signal again, now with its
// default action). Returns where there is no such way; the caller then exits with
// InterruptedExitCode.
void EndAsInterrupted(const Interrupt& interrupt);

}  // namespace cli
