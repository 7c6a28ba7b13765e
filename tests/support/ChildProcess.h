// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A program a test or a benchmark starts as a child process. Whatever happens to the
// caller, the child never outlives this object as a zombie and never hangs the run: the
// destructor waits a generous while for it to end, then kills it, and always reaps it.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testproc {

using namespace std::chrono_literals;

// How long a child that was asked to end may take before it is killed.
constexpr std::chrono::milliseconds kEndLimit = 10s;

struct Exit {
  int code = -1;         // as a shell has it: 128 + the signal when one ended it
  bool inTime = false;   // false: still running at the limit, so killed
};

class ChildProcess {
 public:
  // The child's standard input, output and error are the given descriptors (the caller
  // keeps and closes its own copies).
  ChildProcess(const std::string& program, const std::vector<std::string>& args, int input,
               int output, int error);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // The child's process id while it has not been reaped (for /proc and CPU clocks).
  pid_t Id() const { return pid_; }
  void Signal(int number) const;
  // Waits up to limit for the child's end, killing it after that. Once only; later calls
  // return the first result.
  Exit Wait(std::chrono::milliseconds limit = kEndLimit);

 private:
  pid_t pid_ = -1;
  Exit exit_;
};

}  // namespace testproc
