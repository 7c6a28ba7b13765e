// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's one window on Windows, with the Win32 API and the common controls. It
// renders the phone session's state and forwards the user's events to it under the
// window's handler names; the session decides what each event does.
#include <windows.h>

#include <string>
#include <utility>

#include "app/AppCore.h"
#include "app/WindowClose.h"
#include "backup/BlockArchive.h"
#include "session/PhoneSession.h"
#include "session/Seat.h"
#include "session/WindowState.h"
#include "win32/ControlIds.h"
#include "win32/Layout.h"

namespace trace {
class WindowDriver;
}

namespace win32ui {

class TForm1 : public session::Seat {
 public:
  // Creates the window, hidden, with its controls in their initial state.
  explicit TForm1(HINSTANCE instance);
  // --trace: the session runs on the window trace's driver and talks through its seat.
  TForm1(HINSTANCE instance, trace::WindowDriver& driver);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  HWND Handle() const { return window_; }
  HWND Control(ControlId id) const;
  session::PhoneSession& Session() { return session_; }
  // The seat everything the window shows goes through (see seat_).
  session::Seat& NoticeSeat() { return seat_; }

  // Offers this device in the port list for this run and selects it at start-up (--port).
  void AddSessionPort(std::string device) { core_.AddSessionPort(std::move(device)); }

  // Shows the window with the keyboard focus on the first control of the tab order.
  void Show(int showCommand);

  // Event handlers.
  void FormCreate();           // FormSettings.cpp
  void chkAutoDetectClick();   // FormSettings.cpp
  void cmbCOMPortDropDown();   // FormSettings.cpp
  void cmdStartBootClick();
  void cmdStopClick();
  void cmdExitServicemodeClick();
  void selContrastChange();
  void SetContrastTimerTimer();
  void cmdResetClick();
  void cmdSaveClick();

  // Start-up only: places the window, sets the detection box, fills the port list and
  // selects the remembered port, as the application core reads them (FormSettings.cpp).
  void LoadSettings();
  // At close: hands the window's position, the detection box and the list's text to the
  // core, which stores them. A file that cannot be written is reported; the window closes
  // all the same.
  void SaveSettings();

  // The host's side of the session.
  void Render(const session::WindowState& state) override;
  void Show(const session::Notice& notice) override;
  // Beside the window, on a thread of its own (ShowMessageBeside).
  void Notify(const session::Notice& notice) override;
  void PauseWithEvents(protocol::Clock::time_point deadline) override;
  void DispatchEvents() override;

 private:
  TForm1(HINSTANCE instance, serial::SerialDriver& driver, trace::WindowDriver* traced);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT_PTR subclass, DWORD_PTR form);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommand(int id, int code, HWND control);

  void CreateControls();
  void ApplyDpi(UINT dpi, const RECT* suggested = nullptr);
  SIZE FrameSizeAt(UINT dpi) const;
  void Box(const std::string& text, const std::string& caption, UINT type);
  void ShowMessageBeside(const std::string& text);
  void EndBoxBeside();
  void LayoutControls();
  void SizeToText(ControlId label);
  void FitCaptionLeftOfBox(HWND check, const Place& place);
  void SetCaption(ControlId label, const std::string& text);
  void KeepFocusOnAVisibleControl();
  void SetFineTimer(bool on);
  std::string PortListText() const;
  bool AutodetectTicked() const;
  void ShowPortList(const app::PortListView& view);

  // The application core's seat: its messages go on to the session's seat, so a trace
  // has them as it has the session's.
  struct CoreSeat : session::Seat {
    explicit CoreSeat(TForm1& owner) : form(owner) {}
    void Show(const session::Notice& notice) override { form.seat_.Show(notice); }
    void Notify(const session::Notice& notice) override { form.seat_.Notify(notice); }
    TForm1& form;
  };

  // Closing: the session lets the phone go, then the settings are stored, then the
  // window goes.
  void FormClose();
  void CloseDone();
  void EndSession();

  HINSTANCE instance_;
  HWND window_ = nullptr;
  UINT dpi_ = 96;
  HFONT windowFont_ = nullptr;
  HFONT statusFont_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  // Where the session, the application core and the handlers' errors show what they show:
  // the window itself, or a seat around it that traces first (--trace).
  session::Seat& seat_;
  backup::BlockArchive archive_;  // every block the session proves is kept here first
  session::PhoneSession session_;
  CoreSeat coreSeat_{*this};
  app::AppCore core_;  // settings, port list, placement: the rules both windows share
  session::WindowState shown_;
  bool rendered_ = false;
  bool timerRunning_ = false;
  bool fineTimer_ = false;
  HWND savedFocus_ = nullptr;
  app::WindowClose close_;
  bool endingSession_ = false;  // Windows is ending the user's session: no boxes
  HANDLE besideBox_ = nullptr;   // the thread of a box that leaves this thread's loop running
  DWORD besideBoxThread_ = 0;
};

// The text of a combo box's item, as UTF-8.
std::string ComboText(HWND list, LRESULT index);

// The window's title: "Phone Contrast " and the version.
std::string WindowTitle();

}  // namespace win32ui
