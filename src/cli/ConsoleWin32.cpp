// SPDX-License-Identifier: GPL-3.0-or-later
// The interrupts on Windows: the console's control events (Ctrl-C, Ctrl-Break, the console
// window closed, logoff, shutdown) set an event, and every sleep waits on it beside its
// time-out (and the console's input, for keys).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "cli/Console.h"

namespace cli {
namespace {

constexpr DWORD kNoEvent = ~DWORD{0};

// The control handler runs on a thread of its own that Windows starts; what it shares with
// the tool is process-wide, as the handler is. The events are made once and kept.
HANDLE interruptEvent = nullptr;  // auto-reset: set by each control event
HANDLE releasedEvent = nullptr;   // manual-reset: set while no Console holds the process
std::atomic<DWORD> firstEvent{kNoEvent};
std::atomic<bool> consoleAlive{false};

BOOL WINAPI OnControl(DWORD type) {
  DWORD none = kNoEvent;
  firstEvent.compare_exchange_strong(none, type);
  SetEvent(interruptEvent);
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
    // Windows ends the process as soon as this returns, and after about five seconds in
    // any case: hold it until the tool has let the phone go.
    WaitForSingleObject(releasedEvent, 4500);
  }
  return TRUE;
}

Interrupt FromEvent(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
      return {2, "Ctrl-C"};
    case CTRL_BREAK_EVENT:
      return {2, "Ctrl-Break"};
    case CTRL_CLOSE_EVENT:
      return {1, "the console window closing"};
    case CTRL_LOGOFF_EVENT:
      return {15, "logoff"};
    case CTRL_SHUTDOWN_EVENT:
      return {15, "shutdown"};
  }
  return {15, "a console event"};
}

// Whole milliseconds left, rounded up so that a sleep never ends before its deadline.
DWORD WaitTimeout(protocol::Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - protocol::Clock::now());
  return static_cast<DWORD>(std::clamp<long long>(left.count(), 0, INFINITE - 1));
}

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// The tool's text is UTF-8 (port names, folders, the system's messages); a console shows
// bytes in its output code page, the OEM one unless someone changed it. The code page
// belongs to the console, not the process: it is put back as the tool ends.
class Utf8ConsoleOutput {
 public:
  Utf8ConsoleOutput() : saved_(GetConsoleOutputCP()) {
    if (saved_ != 0 && saved_ != CP_UTF8) SetConsoleOutputCP(CP_UTF8);
  }
  ~Utf8ConsoleOutput() {
    if (saved_ != 0 && saved_ != CP_UTF8) SetConsoleOutputCP(saved_);
  }
  Utf8ConsoleOutput(const Utf8ConsoleOutput&) = delete;
  Utf8ConsoleOutput& operator=(const Utf8ConsoleOutput&) = delete;

 private:
  UINT saved_;  // 0: no console
};

const Utf8ConsoleOutput utf8ConsoleOutput;

DWORD WaitingInputEvents(HANDLE in) {
  DWORD waiting = 0;
  return GetNumberOfConsoleInputEvents(in, &waiting) ? waiting : 0;
}

}  // namespace

struct Console::Os {
  // Input events waiting when a sleep last woke for input. If they still wait at the
  // next sleep, the caller left them (it takes no keys while it closes): they are dropped,
  // or the console's handle would stay signalled and every sleep would return at once.
  DWORD reported = 0;
};

Console::Console() : os_(std::make_unique<Os>()) {
  if (consoleAlive.exchange(true)) throw std::logic_error("only one Console may live at a time");
  if (!interruptEvent) interruptEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!releasedEvent) releasedEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!interruptEvent || !releasedEvent) {
    consoleAlive = false;
    throw std::runtime_error("cannot make the events that console interrupts set");
  }
  ResetEvent(releasedEvent);
  ResetEvent(interruptEvent);
  firstEvent = kNoEvent;
  SetConsoleCtrlHandler(OnControl, TRUE);
}

Console::~Console() {
  SetConsoleCtrlHandler(OnControl, FALSE);
  SetEvent(releasedEvent);
  consoleAlive = false;
}

bool Console::Poll() {
  if (WaitForSingleObject(interruptEvent, 0) != WAIT_OBJECT_0) return false;
  if (!caught_) caught_ = FromEvent(firstEvent.load());
  return true;
}

Wake Console::Sleep(protocol::Clock::time_point deadline, bool input) {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (input && os_->reported > 0 && WaitingInputEvents(in) >= os_->reported) {
    std::vector<INPUT_RECORD> left(os_->reported);
    DWORD got = 0;
    ReadConsoleInputW(in, left.data(), os_->reported, &got);
  }
  os_->reported = 0;
  for (;;) {
    if (Poll()) return Wake::Interrupt;
    const DWORD timeout = WaitTimeout(deadline);
    if (timeout == 0) return Wake::Deadline;
    const HANDLE handles[2] = {interruptEvent, in};
    const DWORD count = input && in && in != INVALID_HANDLE_VALUE ? 2 : 1;
    const DWORD woke = WaitForMultipleObjects(count, handles, FALSE, timeout);
    if (woke == WAIT_OBJECT_0) {  // the wait has reset the event: take its note here
      if (!caught_) caught_ = FromEvent(firstEvent.load());
      return Wake::Interrupt;
    }
    if (woke == WAIT_OBJECT_0 + 1) {
      os_->reported = WaitingInputEvents(in);
      return Wake::Input;
    }
    if (woke == WAIT_FAILED) {  // cannot happen with valid handles
      ::Sleep(timeout);
      return Wake::Deadline;
    }
  }
}

// A pipe tells its end by a broken peek; a console's Ctrl-Z is a line like any other,
// so there only Ctrl-C ends what waits for the end of input.
bool Console::InputEnded() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (!in || in == INVALID_HANDLE_VALUE || GetFileType(in) != FILE_TYPE_PIPE) return false;
  for (;;) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(in, nullptr, 0, nullptr, &waiting, nullptr))
      return GetLastError() == ERROR_BROKEN_PIPE;
    if (waiting == 0) return false;
    char dropped[256];
    DWORD got = 0;
    if (!ReadFile(in, dropped, std::min<DWORD>(waiting, sizeof dropped), &got, nullptr))
      return GetLastError() == ERROR_BROKEN_PIPE;
  }
}

// ReadFile under COMMTIMEOUTS cannot be woken from the console handler's thread without
// cancelling the I/O, which would lose the bytes of the read: a read ends at its time-out.
std::intptr_t Console::ReadWake() const { return -1; }

bool Console::ErrorIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }
bool Console::InputIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }

void EndAsInterrupted(const Interrupt&) {}

}  // namespace cli
