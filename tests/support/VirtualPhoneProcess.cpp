// SPDX-License-Identifier: GPL-3.0-or-later
#include "VirtualPhoneProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace testproc {

VirtualPhoneProcess::VirtualPhoneProcess(const std::vector<std::string>& args)
    : VirtualPhoneProcess(VIRTUAL_PHONE_PROGRAM, args) {}

// Each early return leaves child_ empty and input_ and output_ at -1, so Device() gives an empty
// string and End() gives -1 instead of touching a descriptor that was never opened.
VirtualPhoneProcess::VirtualPhoneProcess(const std::string& program,
                                         const std::vector<std::string>& args) {
  std::string errorsPath = (std::filesystem::temp_directory_path() / "virtual-phone-XXXXXX").string();
  const int errors = ::mkostemp(errorsPath.data(), O_CLOEXEC);
  if (errors < 0) return;
  errorsPath_ = errorsPath;
  int in[2], out[2];
  // Close-on-exec keeps the caller's pipe ends out of the started program. If it inherited in[1],
  // it would hold its own input open and never see the end of input that End() relies on.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    ::close(errors);
    return;
  }
  // The child has its own copies from here on, so the caller drops its side of them. With out[1]
  // still open here, Device() would see no end of output when the child dies early.
  child_.emplace(program, args, in[0], out[1], errors);
  ::close(in[0]);
  ::close(out[1]);
  ::close(errors);
  input_ = in[1];
  output_ = out[0];
}

VirtualPhoneProcess::~VirtualPhoneProcess() {
  // The child is ended before output_ is closed, so what it prints while shutting down still finds
  // a reader's end open.
  End();
  if (output_ >= 0) ::close(output_);
  if (!errorsPath_.empty()) ::unlink(errorsPath_.c_str());
}

const std::string& VirtualPhoneProcess::Device() {
  if (device_) return *device_;
  // Set before the reading starts, so a failed first call is remembered too: later calls return
  // the same empty string and do not wait again.
  device_.emplace();
  // One deadline covers the whole line; each byte gets only the time that is left.
  const auto deadline = std::chrono::steady_clock::now() + kEndLimit;
  while (output_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{output_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char c = 0;
    // poll promises no more than one readable byte, so a single byte is read and the call cannot
    // block past the deadline. At the end of output read returns 0, which ends the loop.
    if (::read(output_, &c, 1) != 1) break;
    if (c == '\n') return *device_;
    device_->push_back(c);
  }
  device_->clear();  // no whole line: no device
  return *device_;
}

int VirtualPhoneProcess::End(std::chrono::milliseconds limit) {
  // The exchange leaves -1 behind, so the destructor's End() after an explicit one does not close
  // the descriptor twice.
  if (input_ >= 0) ::close(std::exchange(input_, -1));
  if (!child_) return -1;
  const Exit exit = child_->Wait(limit);
  // An exit code of 2 comes back as 2, while an end by SIGTERM, 128 + 15 = 143, becomes -1.
  return exit.inTime && exit.code < 128 ? exit.code : -1;
}

std::string VirtualPhoneProcess::Errors() const {
  std::ifstream in(errorsPath_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool VirtualPhoneProcess::WaitForError(const std::string& text, std::chrono::milliseconds limit) const {
  // It writes to a file, which tells no one: look often.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The text is looked for before the clock, so even a limit of zero gets one look.
  while (Errors().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void VirtualPhoneProcess::Signal(int number) const {
  if (child_) child_->Signal(number);
}

}  // namespace testproc
