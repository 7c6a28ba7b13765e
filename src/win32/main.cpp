// SPDX-License-Identifier: GPL-3.0-or-later
// phone-contrast.exe: the window on Windows.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>

#include "app/WindowOptions.h"
#include "common/CurrentError.h"
#include "common/WideArguments.h"
#include "common/WinText.h"
#include "trace/WindowTrace.h"
#include "win32/Form.h"
#include "win32/MessagePump.h"
#include "win32/SystemLibrary.h"

namespace {

void ShowBox(const std::string& text, UINT type) {
  MessageBoxW(nullptr, wintext::Wide(text).c_str(), L"phone-contrast", MB_OK | type);
}

// An error that escapes start-up or the message loop is shown before the program ends.
void ShowEscapedError() noexcept { ShowBox(CurrentErrorText(), MB_ICONERROR); }

}  // namespace

// wWinMain (-municode): the runtime splits the wide command line into __wargv, so a
// --trace path or --port device in any script arrives whole; the narrow __argv holds ANSI
// guesses of it.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  win32ui::RestrictLibrarySearch();  // before anything may load a library
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  try {
    const wintext::WideArguments arguments(__argc, __wargv);
    const app::WindowOptions options = app::ReadWindowOptions(arguments.argc(), arguments.argv());
    // A window program has no console to print to: the answer comes in a box.
    if (const auto text = app::HelpOrVersionText(options)) {
      ShowBox(*text, MB_ICONINFORMATION);
      return 0;
    }
    if (options.error || options.unknown) {
      ShowBox(options.error ? *options.error : *options.unknown, MB_ICONERROR);
      return 2;
    }
    // --trace FILE: the port's every call, the status line and every box, for whoever
    // helps with the phone.
    trace::WindowTrace trace(options.trace, "phone-contrast");
    win32ui::TForm1 form(instance, trace.Driver());
    if (options.port) form.AddSessionPort(*options.port);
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
