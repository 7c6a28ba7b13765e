// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real phone-contrast.exe, driven from outside as a user's tools would: a copy of it
// in a fresh folder (so its settings file is the test's), started as its own process, its
// window found by process and class, its controls by their ids, and every change it makes
// waited for with a generous limit.
#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win32/ControlIds.h"

namespace window_test {

using std::chrono::milliseconds;

// Long enough for a loaded machine under Wine; only a fault waits this long.
inline constexpr milliseconds kPatience{20000};

// Polls until the condition holds; false when the limit passed first.
bool WaitUntil(const std::function<bool()>& condition, milliseconds limit = kPatience);

std::string Text(HWND window);
std::string ClassOf(HWND window);

// A message box of the program, as the user sees it.
struct Box {
  HWND window = nullptr;
  std::string caption;
  std::string text;
  std::vector<std::string> buttons;
  bool hasIcon = false;
};

class ProgramUnderTest {
 public:
  // Copies the program (PC_PROGRAM, else the build's own) into a fresh folder whose name
  // starts with folderName, with the settings file given, or none.
  explicit ProgramUnderTest(std::optional<std::string> settings = std::nullopt,
                            const std::wstring& folderName = L"pc-window-");
  // Closes a program that still runs (terminates it if it will not close) and removes
  // the folder.
  ~ProgramUnderTest();
  ProgramUnderTest(const ProgramUnderTest&) = delete;
  ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

  // Starts the program with the arguments given (a command line's rest, quoted as
  // needed); true once the process runs. A program that has ended may be started again.
  bool Launch(const std::wstring& arguments = {});
  // Starts it and waits until its window is shown.
  bool Start(const std::wstring& arguments = {});
  // The window once shown (nullptr before).
  HWND Window() const;
  HWND WaitForWindow(milliseconds limit = kPatience);
  // A control of the window by its id, also inside the contrast box.
  HWND Control(win32ui::ControlId id) const;

  // The program's message box, once one is shown.
  std::optional<Box> WaitForBox(milliseconds limit = kPatience) const;
  void Dismiss(const Box& box) const;

  // Posts a click: the program runs it when its loop gets to it, also inside its waits.
  void Click(win32ui::ControlId id) const;
  // Moves the slider as the user's drag would: the position, then the notification.
  void MoveSlider(int position) const;
  void Close() const;
  // True once the process has ended; its exit code in *code.
  bool WaitForExit(milliseconds limit = kPatience, DWORD* code = nullptr) const;

  DWORD ProcessId() const { return info_.dwProcessId; }
  DWORD ThreadId() const { return info_.dwThreadId; }
  HANDLE Process() const { return info_.hProcess; }
  std::wstring Folder() const { return folder_; }
  std::wstring ExePath() const { return folder_ + L"\\phone-contrast.exe"; }
  // The settings file beside the copy, as bytes; nothing when there is none.
  std::optional<std::string> Settings() const;
  // A file in the program's folder, as bytes; nothing when there is none.
  std::optional<std::string> FileInFolder(const std::wstring& name) const;

  // Reading the window's state.
  std::string ControlText(win32ui::ControlId id) const { return Text(Control(id)); }
  bool Visible(win32ui::ControlId id) const;
  bool Enabled(win32ui::ControlId id) const;
  int SliderPosition() const;
  int SliderMaximum() const;
  std::vector<std::string> PortList() const;
  int PortSelection() const;
  bool AutoDetectTicked() const;
  // The caption of the large button place: the top-most shown of the three.
  std::string LargeButton() const;
  // The control that has the keyboard focus in the program.
  HWND Focus() const;

 private:
  std::wstring folder_;
  PROCESS_INFORMATION info_{};
};

// A settings file as the program writes it, with the values given.
inline std::string Ini(const std::string& top, const std::string& left,
                       const std::string& autodetect, const std::string& port) {
  return "[Application]\r\nTop=" + top + "\r\nLeft=" + left + "\r\n[COMPort]\r\nAutodetect=" +
         autodetect + "\r\n[COM Port]\r\nCOMPortNumber=" + port + "\r\n";
}

// The records of one event in a trace (--trace FILE): its lines that name the event.
std::vector<std::string> TraceRecords(const std::string& trace, const std::string& event);

// The path of the program the tests start.
std::wstring ProgramPath();

}  // namespace window_test
