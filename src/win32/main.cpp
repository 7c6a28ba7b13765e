// phone-contrast.exe: the window on Windows.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "common/CurrentError.h"
#include "trace/WindowTrace.h"
#include "win32/Form.h"
#include "win32/MessagePump.h"

namespace {

// An error that escapes start-up or the message loop is shown before the program ends.
void ShowEscapedError() noexcept {
  const std::string text = CurrentErrorText();
  MessageBoxA(nullptr, text.c_str(), "phone-contrast", MB_OK | MB_ICONERROR);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  try {
    // --trace FILE: the port's every call and every box, for whoever helps with the phone.
    trace::WindowTrace trace(__argc, __argv, "phone-contrast");
    win32ui::TForm1 form(instance);
    form.Session().Port().UseDriver(trace.Driver());
    try {
      form.FormCreate();
    } catch (...) {
      form.ShowCurrentError();  // as from any other handler: the program goes on
    }
    form.Show(showCommand);
    win32ui::RunMessageLoop(form.Handle());
  } catch (...) {
    ShowEscapedError();
  }
  return 0;
}
