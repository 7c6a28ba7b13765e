// SPDX-License-Identifier: GPL-3.0-or-later
// phone-contrast.exe: the window on Windows.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>

#include "common/CurrentError.h"
#include "common/WideArguments.h"
#include "common/WinText.h"
#include "trace/WindowTrace.h"
#include "win32/Form.h"
#include "win32/MessagePump.h"
#include "win32/SystemLibrary.h"

namespace {

// An error that escapes start-up or the message loop is shown before the program ends.
void ShowEscapedError() noexcept {
  const std::wstring text = wintext::Wide(CurrentErrorText());
  MessageBoxW(nullptr, text.c_str(), L"phone-contrast", MB_OK | MB_ICONERROR);
}

}  // namespace

// wWinMain (-municode): the runtime splits the wide command line into __wargv, so a
// --trace path in any script arrives whole; the narrow __argv holds ANSI guesses of it.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  win32ui::RestrictLibrarySearch();  // before anything may load a library
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  try {
    // --trace FILE: the port's every call, the status line and every box, for whoever
    // helps with the phone.
    const wintext::WideArguments arguments(__argc, __wargv);
    trace::WindowTrace trace(arguments.argc(), arguments.argv(), "phone-contrast");
    win32ui::TForm1 form(instance, trace.Driver());
    try {
      form.FormCreate();
    } catch (...) {
      // As from any other handler: shown (and traced), and the program goes on.
      session::ShowCurrentError(form.NoticeSeat());
    }
    form.Show(showCommand);
    win32ui::RunMessageLoop(form.Handle());
  } catch (...) {
    ShowEscapedError();
  }
  return 0;
}
