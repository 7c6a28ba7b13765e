// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The virtual-phone program as scripts use it: it prints its device path on the first
// line and serves until its standard input closes. Its standard error goes to a file of
// its own, read with Errors(). The destructor ends it as End() does.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace testproc {

class VirtualPhoneProcess {
 public:
  // The build's virtual-phone program.
  explicit VirtualPhoneProcess(const std::vector<std::string>& args);
  // Another build's, or an installed one.
  VirtualPhoneProcess(const std::string& program, const std::vector<std::string>& args);
  ~VirtualPhoneProcess();
  VirtualPhoneProcess(const VirtualPhoneProcess&) = delete;
  VirtualPhoneProcess& operator=(const VirtualPhoneProcess&) = delete;

  // The first line it printed, its device path; empty when it ended (or said nothing
  // within the limit) first.
  const std::string& Device();
  // Closes its standard input and returns its exit status; -1 when it was still running
  // after the limit (it is killed then) or a signal ended it.
  int End(std::chrono::milliseconds limit = kEndLimit);
  // What it wrote on standard error so far.
  std::string Errors() const;
  // Waits until its standard error holds the text; false when the limit passed first.
  bool WaitForError(const std::string& text, std::chrono::milliseconds limit = kEndLimit) const;
  void Signal(int number) const;

 private:
  std::string errorsPath_;
  int input_ = -1;
  int output_ = -1;
  std::optional<std::string> device_;
  std::optional<ChildProcess> child_;
};

}  // namespace testproc
