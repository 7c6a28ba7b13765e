// SPDX-License-Identifier: GPL-3.0-or-later
// The window for people who need high contrast or a screen reader, in this process:
// the colours its text is drawn in, the name a screen reader gives the port list, and the
// event that tells it the status line changed.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "session/WindowState.h"
#include "win32/ControlIds.h"
#include "win32/Form.h"

namespace {

using namespace win32ui;

std::wstring TextOf(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// A high-contrast scheme gives text and button face a pair of their own; the window's
// text colour belongs to the window background, which is another colour there. Set apart
// here (Wine's default scheme has both texts black), then put back.
class HighContrastColours : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) saved_[i] = GetSysColor(kElements[i]);
    const COLORREF scheme[3] = {RGB(0, 0, 0), RGB(255, 255, 0), RGB(255, 255, 255)};
    ASSERT_TRUE(SetSysColors(3, kElements, scheme));
  }
  void TearDown() override { SetSysColors(3, kElements, saved_); }

  static constexpr int kElements[3] = {COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_WINDOWTEXT};
  COLORREF saved_[3] = {};
};

TEST_F(HighContrastColours, LabelsAreDrawnInButtonTextOnButtonFace) {
  TForm1 form(GetModuleHandleW(nullptr));
  const HDC dc = CreateCompatibleDC(nullptr);
  for (const ControlId id : {kLblStatus, kLblBlackBlue, kLblWhite, kLblContrast, kChkAutoDetect}) {
    SCOPED_TRACE(id);
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkColor(dc, RGB(1, 2, 3));
    SendMessageW(form.Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(form.Control(id)));
    EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_BTNFACE));
  }
  DeleteDC(dc);
}

// Microsoft Active Accessibility names a control without a caption after the static text
// it finds going back from it with GW_HWNDPREV; it stops at a control that has both
// WS_GROUP and WS_TABSTOP. Before, that walk reached the status line: the port list was
// named after whatever the status said, or nothing.
TEST(FormAccessibility, APortListLabelThatScreenReadersFind) {
  TForm1 form(GetModuleHandleW(nullptr));
  HWND found = nullptr;
  for (HWND w = GetWindow(form.Control(kCmbCOMPort), GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
    if (ClassOf(w) == L"Static") {
      found = w;
      break;
    }
    const LONG style = GetWindowLongW(w, GWL_STYLE);
    if ((style & WS_GROUP) && (style & WS_TABSTOP)) break;
  }
  ASSERT_TRUE(found) << "no label before the port list";
  EXPECT_EQ(TextOf(found), L"COM port:");
  EXPECT_FALSE(IsWindowVisible(found)) << "the window's table shows no caption there";
  EXPECT_EQ(GetDlgCtrlID(found), kLblCOMPort);
}

std::vector<HWND>* namedClients = nullptr;  // the hook's record, while a test listens

void CALLBACK OnNameChange(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
  if (namedClients && object == OBJID_CLIENT && child == CHILDID_SELF) namedClients->push_back(window);
}

// A screen reader hears of a new status line by the name change of the label's client
// object; the window caption's own event (OBJID_WINDOW) is not what it listens to.
TEST(FormAccessibility, AStatusChangeIsAnnounced) {
  TForm1 form(GetModuleHandleW(nullptr));
  session::WindowState state;
  state.status = "first";
  form.Render(state);

  std::vector<HWND> named;
  namedClients = &named;
  const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr,
                                             &OnNameChange, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_TRUE(hook);
  state.status = "waiting for power on...";
  form.Render(state);
  const HWND status = form.Control(kLblStatus);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  MSG message;
  while (std::find(named.begin(), named.end(), status) == named.end() &&
         std::chrono::steady_clock::now() < until) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  UnhookWinEvent(hook);
  namedClients = nullptr;
  EXPECT_NE(std::find(named.begin(), named.end(), status), named.end()) << "no name change of the status line";
}

}  // namespace
