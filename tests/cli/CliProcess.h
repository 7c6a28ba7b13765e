// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real phone-contrast-cli as a child process, as a script or a person runs it: its
// standard output and standard error caught apart, its standard input /dev/null or, for
// "adjust", a pseudo-terminal the test types into.
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace clitest {

struct Ended {
  int code = -1;  // the exit status as a shell has it: 128 + the signal when one ended it
  std::string out;
  std::string err;
  std::vector<std::string> ErrorLines() const;  // the lines of err that the tool's errors begin
};

class CliProcess {
 public:
  // Standard input is /dev/null, a pseudo-terminal (terminalInput) or a pipe (pipeInput).
  explicit CliProcess(const std::vector<std::string>& args, bool terminalInput = false,
                      bool pipeInput = false);
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  void Signal(int number) const;
  // Keys, as typed on the terminal (terminalInput only).
  void Type(const std::string& keys) const;
  // Closes the tool's standard input (pipeInput only): it reaches its end.
  void CloseInput();
  // The terminal's settings as the tool left them (terminalInput only).
  termios TerminalSettings() const;
  // Waits for the end; a tool still running after the limit is killed and fails the test.
  Ended Wait(std::chrono::seconds limit = std::chrono::seconds(20));

 private:
  std::optional<testproc::ChildProcess> child_;
  int out_ = -1;
  int err_ = -1;
  int master_ = -1;
  int slave_ = -1;
  int input_ = -1;  // pipeInput: the write end
};

// Runs the tool to its end.
Ended RunTool(const std::vector<std::string>& args);

}  // namespace clitest
