// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/Form.h"

#include <commctrl.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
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
#include "win32/SystemLibrary.h"
#include "win32/TimerThrottling.h"

namespace win32ui {
namespace {

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = 0;
constexpr const char* kMessageCaption = "phone-contrast";

HFONT CreateWindowFont(int points, UINT dpi) {
  // The layout was drawn for the 8-point bitmap font; above 96 dpi its TrueType successor
  // of the same metrics keeps the text sharp instead of picking a bitmap size.
  const wchar_t* face = dpi > kDesignDpi ? L"Microsoft Sans Serif" : L"MS Sans Serif";
  return CreateFontW(-MulDiv(points, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL, FALSE,
                     FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
}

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

// Shown and enabled by its own style, whether or not the window is on the screen yet.
bool Usable(HWND control) {
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

bool IsPushButton(HWND control) {
  wchar_t name[16] = {};
  GetClassNameW(control, name, 16);
  return lstrcmpiW(name, L"BUTTON") == 0 &&
         (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) <= BS_DEFPUSHBUTTON;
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

void TForm1::CreateControls() {
  HWND box = nullptr;
  for (const ControlRow& row : Controls()) {
    const std::wstring caption = wintext::Wide(row.caption);
    HWND control = CreateWindowExW(row.exStyle, row.className, caption.c_str(),
                                   WS_CHILD | WS_CLIPSIBLINGS | row.style, 0, 0, 0, 0,
                                   row.inBox ? box : window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)),
                                   instance_, nullptr);
    if (!control) throw std::runtime_error("a control of the window cannot be created");
    if (row.id == kBoxContrast) {
      box = control;
      // A group box ignores its children's notifications: they go on to the window.
      SetWindowSubclass(box, &TForm1::BoxProc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
  }
  // Later covers lie above earlier ones: "cancel" above "start service mode", and "exit
  // servicemode" above both, so whichever cover is shown is seen and takes the clicks.
  // Only the three buttons change place; the tab order of the rest stays creation order.
  const HWND start = Control(kCmdStartBoot), stop = Control(kCmdStop);
  const HWND exit = Control(kCmdExitServicemode);
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  SetWindowPos(exit, Control(kLblStatus), 0, 0, 0, 0, flags);
  SetWindowPos(stop, exit, 0, 0, 0, 0, flags);
  SetWindowPos(start, stop, 0, 0, 0, 0, flags);

  // A screen reader names a control without a caption of its own after the static text
  // just before it in the z-order (the reverse tab order); without one it said only
  // "combo box". The label is not shown: the list speaks for itself on screen.
  const HWND list = Control(kCmbCOMPort);
  const HWND label = CreateWindowExW(0, L"STATIC", L"COM port:", WS_CHILD | SS_NOPREFIX, 0, 0, 0, 0,
                                     window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLblCOMPort)),
                                     instance_, nullptr);
  if (!label) throw std::runtime_error("a control of the window cannot be created");
  SetWindowPos(label, GetWindow(list, GW_HWNDPREV), 0, 0, 0, 0, flags);

  HWND slider = Control(kSelContrast);
  SendMessageW(slider, TBM_SETRANGEMIN, FALSE, 0);
  SendMessageW(slider, TBM_SETRANGEMAX, FALSE, app::kSliderMaximum);
  SendMessageW(slider, TBM_SETTICFREQ, app::kSliderTickEvery, 0);
  SendMessageW(slider, TBM_SETLINESIZE, 0, app::kSliderLineStep);
  SendMessageW(slider, TBM_SETPAGESIZE, 0, app::kSliderPageStep);
  SendMessageW(slider, TBM_SETPOS, TRUE, 0);
  SendMessageW(Control(kCmbCOMPort), CB_SETMINVISIBLE, kComboVisibleItems, 0);
}

SIZE TForm1::FrameSizeAt(UINT dpi) const {
  return FrameSize({Scale(kClientSize.cx, dpi), Scale(kClientSize.cy, dpi)}, kStyle, kExStyle, dpi);
}

// Fonts, icons, every control's place and the window's size for the monitor's DPI; moved
// to the rectangle Windows suggests where it gives one, in one step, so the window never
// shows at one size in the other place.
void TForm1::ApplyDpi(UINT dpi, const RECT* suggested) {
  dpi_ = dpi;
  // The old fonts go only once no control uses them any more.
  const HFONT oldWindowFont = std::exchange(windowFont_, CreateWindowFont(kWindowFontPoints, dpi));
  const HFONT oldStatusFont = std::exchange(statusFont_, CreateWindowFont(kStatusFontPoints, dpi));
  for (const ControlRow& row : Controls()) {
    const HFONT font = row.id == kLblStatus ? statusFont_ : windowFont_;
    SendMessageW(Control(row.id), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  for (HFONT font : {oldWindowFont, oldStatusFont})
    if (font) DeleteObject(font);
  for (auto [icon, size, kind] : {std::tuple{&bigIcon_, 32, ICON_BIG},
                                  std::tuple{&smallIcon_, 16, ICON_SMALL}}) {
    HICON fresh = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(kAppIcon), IMAGE_ICON,
                                                Scale(size, dpi), Scale(size, dpi), 0));
    if (!fresh) continue;
    SendMessageW(window_, WM_SETICON, kind, reinterpret_cast<LPARAM>(fresh));
    if (*icon) DestroyIcon(*icon);
    *icon = fresh;
  }
  LayoutControls();
  if (suggested) {
    SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    const SIZE frame = FrameSizeAt(dpi);
    SetWindowPos(window_, nullptr, 0, 0, frame.cx, frame.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(window_, nullptr, TRUE);
}

void TForm1::LayoutControls() {
  for (const ControlRow& row : Controls()) {
    HWND control = Control(row.id);
    const Place& p = row.place;
    int height = Scale(p.height, dpi_);
    const int itemHeight = Scale(kComboItemHeight, dpi_);
    if (row.id == kCmbCOMPort) {
      // A combo box's own height is its dropped-down height; the closed box is as high
      // as its selection field plus the borders.
      SendMessageW(control, CB_SETITEMHEIGHT, 0, itemHeight);
      SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), itemHeight);
      height = height + kComboVisibleItems * itemHeight + Scale(2, dpi_);
    }
    SetWindowPos(control, nullptr, Scale(p.left, dpi_), Scale(p.top, dpi_),
                 Scale(p.width, dpi_), height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (row.id == kCmbCOMPort) {
      // The borders do not scale as the field does: fit the field to the closed height
      // (the box reports its new height only after a change has settled).
      int field = itemHeight;
      for (int attempt = 0; attempt < 3; ++attempt) {
        RECT closed{};
        GetWindowRect(control, &closed);
        const int missing = Scale(p.height, dpi_) - (closed.bottom - closed.top);
        if (missing == 0) break;
        field += missing;
        SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
      }
    }
    if (row.sizedToText) SizeToText(row.id);
    if (row.id == kChkAutoDetect) FitCaptionLeftOfBox(control, p);
  }
}

// Where the window font is wider than the one the layout was drawn for, the caption
// would be cut: the check box then grows to the left, its box stays where it was.
void TForm1::FitCaptionLeftOfBox(HWND check, const Place& place) {
  const int length = GetWindowTextLengthW(check);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(check, text.data(), length + 1);
  SIZE extent{0, 0};
  if (HDC dc = GetDC(check)) {
    const HGDIOBJ old = SelectObject(dc, windowFont_);
    GetTextExtentPoint32W(dc, text.c_str(), length, &extent);
    SelectObject(dc, old);
    ReleaseDC(check, dc);
  }
  const int needed = extent.cx + Scale(kCheckBoxAndGap, dpi_);
  const int width = Scale(place.width, dpi_);
  if (needed <= width) return;
  const int right = Scale(place.left, dpi_) + width;
  SetWindowPos(check, nullptr, right - needed, Scale(place.top, dpi_), needed,
               Scale(place.height, dpi_), SWP_NOZORDER | SWP_NOACTIVATE);
}

// A label is as wide as its text on one line.
void TForm1::SizeToText(ControlId id) {
  HWND label = Control(id);
  const int length = GetWindowTextLengthW(label);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(label, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  SIZE extent{0, 0};
  if (HDC dc = GetDC(label)) {
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32W(dc, text.c_str(), length, &extent);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
  }
  RECT rect{};
  GetWindowRect(label, &rect);
  SetWindowPos(label, nullptr, 0, 0, extent.cx, rect.bottom - rect.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::SetCaption(ControlId id, const std::string& text) {
  HWND label = Control(id);
  SetWindowTextW(label, wintext::Wide(text).c_str());
  SizeToText(id);
  // A label is drawn on its parent: what a longer text covered must go.
  InvalidateRect(GetParent(label), nullptr, TRUE);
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

void TForm1::OnCommand(int id, int code, HWND) {
  if (id == kCmbCOMPort && code == CBN_DROPDOWN) return cmbCOMPortDropDown();
  if (code != BN_CLICKED) return;
  switch (id) {
    case kCmdStartBoot: return cmdStartBootClick();
    case kCmdStop: return cmdStopClick();
    case kCmdExitServicemode: return cmdExitServicemodeClick();
    case kCmdReset: return cmdResetClick();
    case kCmdSave: return cmdSaveClick();
    case kChkAutoDetect: return chkAutoDetectClick();
    case IDOK: {
      // Enter: the dialog keys' "default" is the focused push button.
      HWND focus = GetFocus();
      if (focus && IsChild(window_, focus) && IsPushButton(focus) && Usable(focus))
        SendMessageW(focus, BM_CLICK, 0, 0);
      return;
    }
    default:
      return;
  }
}

// --- The session's host ---------------------------------------------------------------

void TForm1::Render(const session::WindowState& state) {
  if (!window_ || !Control(kCmbCOMPort)) return;  // the session spoke before the controls existed
  const bool all = !rendered_;
  const session::WindowState& was = shown_;
  const auto show = [](HWND control, bool shown) {
    if (static_cast<bool>(IsWindowVisible(control)) != shown)
      ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
  };
  if (all || state.status != was.status) {
    SetCaption(kLblStatus, state.status);
    // Screen readers learn of the new text (the label's name) from this event; the
    // text change alone tells only of the window's caption.
    if (!all) NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Control(kLblStatus), OBJID_CLIENT, CHILDID_SELF);
  }
  show(Control(kCmdStop), state.stopShown);
  show(Control(kCmdExitServicemode), state.exitShown);
  // A start button that cannot start looks it: greyed, and neither focus nor clicks reach
  // it. Its focus goes first to the window itself, which Windows would otherwise leave
  // with nothing focused.
  HWND start = Control(kCmdStartBoot);
  if (static_cast<bool>(IsWindowEnabled(start)) != state.startReachable) {
    if (!state.startReachable && GetFocus() == start) SetFocus(window_);
    EnableWindow(start, state.startReachable);
  }
  show(Control(kCmdReset), state.resetShown);
  show(Control(kCmdSave), state.saveShown);
  HWND slider = Control(kSelContrast);
  if (all || state.sliderMaximum != was.sliderMaximum)
    SendMessageW(slider, TBM_SETRANGEMAX, TRUE, state.sliderMaximum);
  // Setting the position sends no notification: the session already knows it.
  if (SendMessageW(slider, TBM_GETPOS, 0, 0) != state.sliderPosition)
    SendMessageW(slider, TBM_SETPOS, TRUE, state.sliderPosition);
  if (static_cast<bool>(IsWindowEnabled(slider)) != state.sliderEnabled)
    EnableWindow(slider, state.sliderEnabled);
  if (all || state.leftCaption != was.leftCaption) SetCaption(kLblBlackBlue, state.leftCaption);
  if (all || state.rightCaption != was.rightCaption) SetCaption(kLblWhite, state.rightCaption);
  if (all || state.contrastCaption != was.contrastCaption)
    SetCaption(kLblContrast, state.contrastCaption);
  if (state.timerOn != timerRunning_) {
    if (state.timerOn)
      SetTimer(window_, kSetContrastTimerId,
               static_cast<UINT>(session::PhoneSession::kContrastPeriod.count()), nullptr);
    else
      KillTimer(window_, kSetContrastTimerId);
    timerRunning_ = state.timerOn;
  }
  // While a start or service mode runs, its short waits (the 10 ms between probes, the
  // 100 ms read limits) keep their length instead of the 15.6 ms tick's multiples.
  SetFineTimer(state.stopShown || state.exitShown);
  shown_ = state;
  rendered_ = true;
  KeepFocusOnAVisibleControl();
}

// A control that was hidden or disabled with the focus on it would keep the keys (and a
// hidden control's focus falls back to the window itself): the focus goes to what now
// covers the large button place, or, while the window is inactive, comes back there.
void TForm1::KeepFocusOnAVisibleControl() {
  HWND focus = GetFocus();
  const bool ours = focus && (focus == window_ || IsChild(window_, focus));
  HWND current = ours ? focus : savedFocus_;
  if (!current) return;
  HWND start = Control(kCmdStartBoot);
  HWND cover = nullptr;
  if (shown_.stopShown) cover = Control(kCmdStop);
  if (shown_.exitShown) cover = Control(kCmdExitServicemode);
  if (current != window_ && current != start && Usable(current)) return;
  if (current == start && Usable(start) && !cover) return;
  // Unreachable and not yet covered (a start is beginning or unwinding): the focus waits
  // on the window itself until the start button or a cover can take it.
  HWND target = cover ? cover : (Usable(start) ? start : window_);
  if (target == current) return;
  if (ours)
    SetFocus(target);
  else
    savedFocus_ = target;
}

// winmm is loaded by the first start that needs it, not at every start of the program;
// the opt-out of timer throttling comes with it, so that a minimised window keeps its
// fine timer on Windows 11 too.
void TForm1::SetFineTimer(bool on) {
  if (on == fineTimer_) return;
  using PeriodFn = UINT(WINAPI*)(UINT);
  static const HMODULE winmm = [] {
    KeepTimerResolution();
    return LoadSystemLibrary(L"winmm.dll");
  }();
  const char* name = on ? "timeBeginPeriod" : "timeEndPeriod";
  const auto period = winmm ? reinterpret_cast<PeriodFn>(
                                  reinterpret_cast<void*>(GetProcAddress(winmm, name)))
                            : nullptr;
  if (period) period(1);
  fineTimer_ = on;
}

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

// --- Window procedures ----------------------------------------------------------------

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form) return DefWindowProcW(window, message, wParam, lParam);
  // Nothing may be thrown through the system's frames: a handler's error is shown, as the
  // application shows any other, and the program goes on.
  try {
    return form->OnMessage(message, wParam, lParam);
  } catch (...) {
    session::ShowCurrentError(form->seat_);
    return 0;
  }
}

LRESULT CALLBACK TForm1::BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR, DWORD_PTR form) {
  switch (message) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return SendMessageW(reinterpret_cast<TForm1*>(form)->window_, message, wParam, lParam);
    case WM_ERASEBKGND: {
      // A group box leaves its inside to the parent, whose painting stops at its
      // children: the box fills it, or the inside stays as it was.
      RECT inside{};
      GetClientRect(box, &inside);
      FillRect(reinterpret_cast<HDC>(wParam), &inside, GetSysColorBrush(COLOR_BTNFACE));
      return TRUE;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(box, &TForm1::BoxProc, 1);
      break;
    default:
      break;
  }
  return DefSubclassProc(box, message, wParam, lParam);
}

LRESULT TForm1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lParam) == Control(kSelContrast)) selContrastChange();
      return 0;
    case WM_TIMER:
      if (wParam == kSetContrastTimerId) SetContrastTimerTimer();
      return 0;
    case WM_SYSCOLORCHANGE:
      // A theme switched to or from high contrast while the window runs: the common
      // controls hear of it only from their parent, and every label is drawn anew.
      SendMessageW(Control(kSelContrast), WM_SYSCOLORCHANGE, wParam, lParam);
      InvalidateRect(window_, nullptr, TRUE);
      RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      return 0;
    case WM_CTLCOLORSTATIC: {
      const HDC dc = reinterpret_cast<HDC>(wParam);
      // The pair that belongs together: text on the button face. A high-contrast theme
      // sets the window's text colour for a background of its own, which may be the
      // button face's (white on white, black on black).
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_ACTIVATE:
      // As a dialog does: the focus comes back to the control that had it.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(window_, focus)) savedFocus_ = focus;
      } else if (!HIWORD(wParam)) {  // not while minimized
        HWND target = savedFocus_ && IsWindow(savedFocus_)
                          ? savedFocus_
                          : GetNextDlgTabItem(window_, nullptr, FALSE);
        if (target) SetFocus(target);
        KeepFocusOnAVisibleControl();
      }
      return 0;
    case WM_GETDPISCALEDSIZE: {
      // The frame for the new DPI, as ApplyDpi will lay it out: Windows' linear guess
      // misses the non-client parts that do not scale.
      *reinterpret_cast<SIZE*>(lParam) = FrameSizeAt(static_cast<UINT>(wParam));
      return TRUE;
    }
    case WM_DPICHANGED:
      ApplyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_CLOSE:
      FormClose();
      return 0;
    case WM_QUERYENDSESSION:
      // Only agreeing: another program may still cancel the shutdown, and a box here
      // would hold the shutdown screen. The close runs at WM_ENDSESSION.
      return TRUE;
    case WM_ENDSESSION:
      if (wParam) EndSession();
      return 0;
    case WM_DESTROY:
      if (timerRunning_) KillTimer(window_, kSetContrastTimerId);
      timerRunning_ = false;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

}  // namespace win32ui
