// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/Form.h"

#include <commctrl.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "Version.h"
#include "common/CurrentError.h"
#include "common/WinText.h"
#include "serial/PortList.h"
#include "trace/WindowTrace.h"
#include "win32/AppFolder.h"
#include "win32/Dpi.h"
#include "win32/Layout.h"
#include "win32/MessagePump.h"
#include "win32/Resources.h"

namespace win32ui {
namespace {

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = 0;
constexpr const char* kMessageCaption = "phone-contrast";

void RegisterWindowClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kAppIcon));
  windowClass.lpszClassName = kWindowClassName;
  RegisterClassExW(&windowClass);  // a second window of the process finds it registered
}

}  // namespace

std::string ComboText(HWND list, LRESULT index) {
  // The W call counts UTF-16 units exactly; the A call may count more on a double-byte
  // code page, and the surplus would reach the settings file as NULs.
  const auto length = SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR || length < 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const auto got = SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return wintext::Utf8(text);
}

std::string WindowTitle() { return std::string("Phone Contrast ") + PHONE_CONTRAST_VERSION; }

TForm1::TForm1(HINSTANCE instance) : TForm1(instance, serial::PlatformDriver(), nullptr) {}

TForm1::TForm1(HINSTANCE instance, trace::WindowDriver& driver) : TForm1(instance, driver, &driver) {}

TForm1::TForm1(HINSTANCE instance, serial::SerialDriver& driver, trace::WindowDriver* traced)
    : instance_(instance),
      seat_(traced ? traced->SeatFor(*this) : static_cast<session::Seat&>(*this)),
      session_(seat_, driver),
      core_(serial::PlatformPortEntries, ProgramSettingsPlace(), coreSeat_) {
  session_.KeepBlocksWith(&archive_);
  RegisterWindowClass(instance, &TForm1::WindowProc);
  const std::wstring title = wintext::Wide(WindowTitle());
  window_ = CreateWindowExW(kExStyle, kWindowClassName, title.c_str(), kStyle, CW_USEDEFAULT,
                            CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, this);
  if (!window_) throw std::runtime_error("the window cannot be created");
  CreateControls();
  ApplyDpi(WindowDpi(window_));
  Render(session_.State());
}

TForm1::~TForm1() {
  EndBoxBeside();
  SetFineTimer(false);
  if (window_ && IsWindow(window_)) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(windowFont_), static_cast<HGDIOBJ>(statusFont_)})
    if (object) DeleteObject(object);
  for (HICON icon : {bigIcon_, smallIcon_})
    if (icon) DestroyIcon(icon);
}

HWND TForm1::Control(ControlId id) const {
  HWND box = GetDlgItem(window_, kBoxContrast);
  if (HWND direct = GetDlgItem(window_, id)) return direct;
  return box ? GetDlgItem(box, id) : nullptr;
}

SIZE TForm1::FrameSizeAt(UINT dpi) const {
  return FrameSize({Scale(kClientSize.cx, dpi), Scale(kClientSize.cy, dpi)}, kStyle, kExStyle, dpi);
}

void TForm1::Show(int showCommand) {
  ShowWindow(window_, showCommand);
  UpdateWindow(window_);
  if (HWND first = GetNextDlgTabItem(window_, nullptr, FALSE)) SetFocus(first);
}

// --- Events ---------------------------------------------------------------------------

void TForm1::cmdStartBootClick() {
  const std::string port = PortListText();
  if (!core_.CanStart(port)) return;
  archive_.SetPort(port);
  session_.Start(port);
}
void TForm1::cmdStopClick() { session_.Cancel(); }
void TForm1::cmdExitServicemodeClick() { session_.ExitServiceMode(); }
void TForm1::cmdResetClick() { session_.Reset(); }
void TForm1::cmdSaveClick() { session_.Save(); }
void TForm1::SetContrastTimerTimer() { session_.ContrastTick(); }

void TForm1::selContrastChange() {
  const auto position = static_cast<int>(SendMessageW(Control(kSelContrast), TBM_GETPOS, 0, 0));
  session_.SetContrast(position);
}

std::string TForm1::PortListText() const {
  HWND list = Control(kCmbCOMPort);
  const auto index = SendMessageW(list, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return {};
  return ComboText(list, index);
}

// --- The session's host ---------------------------------------------------------------

// A handler's error is the program's own message, with the error icon; the port's open
// error carries its caption.
void TForm1::Show(const session::Notice& notice) {
  switch (notice.kind) {
    case session::NoticeKind::Message:
      return Box(notice.text, kMessageCaption, MB_OK);
    case session::NoticeKind::PortError:
      return Box(notice.text, notice.caption, MB_OK | MB_ICONERROR);
    case session::NoticeKind::HandlerFailed:
      return Box(notice.text, kMessageCaption, MB_OK | MB_ICONERROR);
  }
}

namespace {

struct BesideBox {
  HWND owner;
  std::wstring text;
  std::wstring caption;
};

DWORD WINAPI RunBesideBox(void* request) {
  const std::unique_ptr<BesideBox> box(static_cast<BesideBox*>(request));
  MessageBoxW(box->owner, box->text.c_str(), box->caption.c_str(), MB_OK);
  return 0;
}

BOOL CALLBACK CloseBox(HWND box, LPARAM) {
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return TRUE;
}

}  // namespace

void TForm1::Notify(const session::Notice& notice) { ShowMessageBeside(notice.text); }

// The same box as ShowMessage, on a thread of its own: a modal box runs its own message
// loop, which would hold a wait of the session beneath it (the power-on probes) until
// the user answers. This thread's loop goes on; the box still keeps the window's input
// until it is answered. One at a time.
void TForm1::ShowMessageBeside(const std::string& text) {
  if (endingSession_) return;
  if (besideBox_ && WaitForSingleObject(besideBox_, 0) == WAIT_TIMEOUT) return;
  EndBoxBeside();
  auto request = std::make_unique<BesideBox>(
      BesideBox{window_, wintext::Wide(text), wintext::Wide(kMessageCaption)});
  besideBox_ = CreateThread(nullptr, 0, &RunBesideBox, request.get(), 0, &besideBoxThread_);
  if (besideBox_)
    request.release();  // the thread owns it now
  else
    ShowMessage(text);
}

// A box still up when the window goes is answered for the user, within about two
// seconds. The box's end re-enables its owner by a message sent to this thread, which is
// taken while waiting.
void TForm1::EndBoxBeside() {
  if (!besideBox_) return;
  for (int round = 0; round < 40; ++round) {
    const DWORD woke = MsgWaitForMultipleObjects(1, &besideBox_, FALSE, 50, QS_SENDMESSAGE);
    if (woke == WAIT_OBJECT_0) break;
    MSG message;
    if (woke == WAIT_OBJECT_0 + 1)
      PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    else
      EnumThreadWindows(besideBoxThread_, &CloseBox, 0);
  }
  CloseHandle(besideBox_);
  besideBox_ = nullptr;
}

// While Windows ends the user's session no box may come up: it would hold the shutdown
// screen, and nobody is left to answer it.
void TForm1::Box(const std::string& text, const std::string& caption, UINT type) {
  if (endingSession_) return;
  MessageBoxW(window_, wintext::Wide(text).c_str(), wintext::Wide(caption).c_str(), type);
}

// A WM_QUIT that reaches this wait (another program's, or the system's) asks the program
// to end: the session closes as at the close box (the start ends at its next step,
// service mode is left) and the wait goes on to its deadline, so no loop of the session
// runs on with waits that return at once. The window then goes and quits the loop.
void TForm1::PauseWithEvents(protocol::Clock::time_point deadline) {
  while (PumpUntil(window_, deadline) == PumpEnd::Quit) {
    FormClose();
  }
}

void TForm1::DispatchEvents() {
  if (PumpUntil(window_, protocol::Clock::now()) == PumpEnd::Quit) FormClose();
}

// --- Closing --------------------------------------------------------------------------

// The close box, Alt+F4 and the system menu: a start waiting for the phone ends at its
// next step, service mode is left if it was reached (exit frame), then the settings are
// stored; only then does the window go.
void TForm1::FormClose() {
  if (close_.Ask([this] { session_.Close([this] { CloseDone(); }); })) DestroyWindow(window_);
}

void TForm1::CloseDone() {
  const bool askAgain = close_.Done([this] {
    try {
      SaveSettings();
    } catch (...) {
      session::ShowCurrentError(seat_);
    }
  });
  // Deep in a start or an exchange that has just unwound: the window goes once the
  // stack beneath has returned to the message loop.
  if (askAgain) PostMessageW(window_, WM_CLOSE, 0, 0);
}

// Windows is logging off or shutting down: the process ends as this returns, without a
// box. When the close could not finish (a wait of the session lies beneath this message),
// the phone is let go and the settings stored here, and nothing after that may reach the
// phone. Each step is bounded by the port's time-outs and one file write.
void TForm1::EndSession() {
  endingSession_ = true;
  FormClose();
  if (close_.Finished()) return;
  session_.EndNow();  // from the phone's good ping answer on, the exit frame goes out
  CloseDone();
  ExitProcess(0);
}

}  // namespace win32ui
