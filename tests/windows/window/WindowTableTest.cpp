// SPDX-License-Identifier: GPL-3.0-or-later
// The window against its table, as the program shows it: kinds, parents, places at 96
// dpi, captions, initial states, the stacking of the shared button place, the tab order
// and the dialog keys, the title, icon and version, the themed controls and the DPI
// awareness the manifest asks for, and the layout from 125 % to 200 %.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "ProgramUnderTest.h"
#include "Version.h"
#include "WineHost.h"

namespace {

using namespace window_test;
using namespace win32ui;

constexpr const char* kIdleSettings =
    "[Application]\r\nTop=40\r\nLeft=40\r\n[COMPort]\r\nAutodetect=0\r\n[COM Port]\r\nCOMPortNumber=COM1\r\n";

constexpr int kSizedToText = -1;

struct Row {
  ControlId id;
  const char* kind;
  bool inBox;
  RECT place;  // left, top, width, height; width kSizedToText for a label
  const char* caption;
  bool shown;
  bool enabled;
  bool tabStop;
};

const Row kTable[] = {
    {kLblStatus, "Static", false, {8, 192, kSizedToText, 16}, "", true, true, false},
    {kCmdStartBoot, "Button", false, {8, 56, 337, 41}, "start service mode", true, true, true},
    {kCmdStop, "Button", false, {8, 56, 337, 41}, "cancel", false, true, true},
    {kCmdExitServicemode, "Button", false, {8, 56, 337, 41}, "exit servicemode", false, true, true},
    {kBoxContrast, "Button", false, {8, 104, 337, 81}, "contrast", true, true, false},
    {kLblBlackBlue, "Static", true, {8, 30, kSizedToText, 13}, "blue", true, true, false},
    {kLblWhite, "Static", true, {296, 30, kSizedToText, 13}, "white", true, true, false},
    {kLblContrast, "Static", true, {8, 56, kSizedToText, 13}, "contrast: 0x00", true, true, false},
    {kSelContrast, TRACKBAR_CLASSA, true, {34, 24, 263, 25}, "", true, false, true},
    {kCmdReset, "Button", true, {224, 56, 49, 17}, "reset", false, true, true},
    {kCmdSave, "Button", true, {280, 56, 49, 17}, "save", false, true, true},
    {kCmbCOMPort, "ComboBox", false, {8, 8, 337, 22}, "", true, true, true},
    {kChkAutoDetect, "Button", false, {216, 32, 129, 17}, "auto detect COM Ports", true, true, true},
};

// The place of a control in its parent's client area.
RECT PlaceInParent(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// The width of a text in "MS Sans Serif" of the given pixel height, as a label sized to
// its text has it.
int TextWidth(const std::string& text, int pixelHeight) {
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontA(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_SWISS, "MS Sans Serif");
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

class Window : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(program.Start()) << "the window did not come up"; }
  ProgramUnderTest program{kIdleSettings};
};

TEST_F(Window, ControlsMatchTheTable) {
  HWND form = program.Window();
  HWND box = program.Control(kBoxContrast);
  RECT client{};
  GetClientRect(form, &client);
  EXPECT_EQ(client.right, 353);
  EXPECT_EQ(client.bottom, 216);
  for (const Row& row : kTable) {
    HWND control = program.Control(row.id);
    SCOPED_TRACE(row.caption[0] ? row.caption : ClassOf(control).c_str());
    ASSERT_NE(control, nullptr) << "no control with id " << row.id;
    EXPECT_EQ(ClassOf(control), row.kind);
    EXPECT_EQ(GetParent(control), row.inBox ? box : form);
    const RECT place = PlaceInParent(control);
    EXPECT_EQ(place.top, row.place.top);
    EXPECT_EQ(place.bottom, row.place.bottom) << "height";
    if (row.place.right == kSizedToText) {
      EXPECT_EQ(place.left, row.place.left);
      EXPECT_EQ(place.right, TextWidth(row.caption, 11)) << "a label is as wide as its text";
    } else if (row.id == kChkAutoDetect && place.right > row.place.right) {
      // A font wider than the layout's grows the check box to the left; the box stays.
      EXPECT_EQ(place.left + place.right, row.place.left + row.place.right) << "right edge";
      EXPECT_GE(place.right, TextWidth(row.caption, 11) + 13) << "the whole caption shows";
    } else {
      EXPECT_EQ(place.left, row.place.left);
      EXPECT_EQ(place.right, row.place.right) << "width";
    }
    if (row.id != kSelContrast && row.id != kCmbCOMPort) {  // the list's text is its choice
      EXPECT_EQ(Text(control), row.caption);
    }
    EXPECT_EQ(program.Visible(row.id), row.shown);
    EXPECT_EQ(program.Enabled(row.id), row.enabled);
    EXPECT_EQ((GetWindowLongW(control, GWL_STYLE) & WS_TABSTOP) != 0, row.tabStop);
  }
}

TEST_F(Window, ControlsHaveTheirKindsBehaviour) {
  const LONG frame = GetWindowLongW(program.Window(), GWL_STYLE);
  EXPECT_TRUE(frame & WS_MINIMIZEBOX);
  EXPECT_FALSE(frame & WS_MAXIMIZEBOX);
  EXPECT_FALSE(frame & WS_THICKFRAME) << "fixed single border: not resizable";
  EXPECT_TRUE(frame & WS_SYSMENU);
  EXPECT_FALSE(frame & (WS_HSCROLL | WS_VSCROLL));

  HWND slider = program.Control(kSelContrast);
  const LONG sliderStyle = GetWindowLongW(slider, GWL_STYLE);
  EXPECT_FALSE(sliderStyle & TBS_VERT);
  EXPECT_TRUE(sliderStyle & TBS_AUTOTICKS);
  EXPECT_FALSE(sliderStyle & (TBS_TOP | TBS_BOTH | TBS_NOTICKS)) << "ticks below the bar";
  EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMIN, 0, 0), 0);
  EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0), 127);
  EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 0);
  EXPECT_EQ(SendMessageW(slider, TBM_GETLINESIZE, 0, 0), 1);
  EXPECT_EQ(SendMessageW(slider, TBM_GETPAGESIZE, 0, 0), 2);
  // Automatic ticks every 8 positions: 8, 16, ... 120 between the two ends.
  ASSERT_EQ(SendMessageW(slider, TBM_GETNUMTICS, 0, 0), 2 + 15);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(SendMessageW(slider, TBM_GETTIC, i, 0), 8 * (i + 1));

  HWND list = program.Control(kCmbCOMPort);
  EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & 3, CBS_DROPDOWNLIST) << "no text can be typed";
  EXPECT_FALSE(GetWindowLongW(list, GWL_STYLE) & CBS_SORT);
  EXPECT_EQ(SendMessageW(list, CB_GETMINVISIBLE, 0, 0), 8) << "8 items show when it drops down";

  const LONG check = GetWindowLongW(program.Control(kChkAutoDetect), GWL_STYLE);
  EXPECT_EQ(check & BS_TYPEMASK, BS_AUTOCHECKBOX);
  EXPECT_TRUE(check & BS_LEFTTEXT) << "the caption stands left of the box";
  EXPECT_FALSE(program.AutoDetectTicked());
  EXPECT_EQ(GetWindowLongW(program.Control(kBoxContrast), GWL_STYLE) & BS_TYPEMASK, BS_GROUPBOX);
}

// Creation order is stacking order: whichever cover is shown is what the mouse hits.
TEST_F(Window, LaterCoversOfTheButtonPlaceLieAbove) {
  HWND stop = program.Control(kCmdStop), exit = program.Control(kCmdExitServicemode);
  EXPECT_EQ(program.LargeButton(), "start service mode");
  ShowWindow(stop, SW_SHOWNA);
  EXPECT_EQ(program.LargeButton(), "cancel");
  ShowWindow(exit, SW_SHOWNA);
  EXPECT_EQ(program.LargeButton(), "exit servicemode") << "with both shown, exit is seen";
  ShowWindow(stop, SW_HIDE);
  EXPECT_EQ(program.LargeButton(), "exit servicemode");
  ShowWindow(exit, SW_HIDE);
  EXPECT_EQ(program.LargeButton(), "start service mode");
}

TEST_F(Window, TabOrderFollowsTheTable) {
  HWND form = program.Window();
  // The ids in the order Tab visits them, once round.
  const auto order = [&] {
    std::vector<int> ids;
    HWND first = GetNextDlgTabItem(form, nullptr, FALSE), at = first;
    for (int i = 0; at && i < 20; ++i) {
      ids.push_back(GetDlgCtrlID(at));
      at = GetNextDlgTabItem(form, at, FALSE);
      if (at == first) break;
    }
    return ids;
  };
  // Idle: the slider is disabled, "reset" and "save" are hidden.
  EXPECT_EQ(order(), (std::vector<int>{kCmdStartBoot, kCmbCOMPort, kChkAutoDetect}));
  // As in service mode: the box's controls come in the box's place, in the box's order.
  for (ControlId id : {kCmdReset, kCmdSave}) ShowWindow(program.Control(id), SW_SHOWNA);
  EnableWindow(program.Control(kSelContrast), TRUE);
  EXPECT_EQ(order(), (std::vector<int>{kCmdStartBoot, kSelContrast, kCmdReset, kCmdSave,
                                       kCmbCOMPort, kChkAutoDetect}));
}

TEST_F(Window, TabAndTheDialogKeysMoveTheFocus) {
  HWND start = program.Control(kCmdStartBoot);
  ASSERT_TRUE(WaitUntil([&] { return program.Focus() == start; }))
      << "the first control of the tab order has the focus";
  const auto press = [&](WPARAM key) {
    HWND focus = program.Focus();
    PostMessageW(focus, WM_KEYDOWN, key, 1);
    PostMessageW(focus, WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
  };
  press(VK_TAB);
  EXPECT_TRUE(WaitUntil([&] { return program.Focus() == program.Control(kCmbCOMPort); }));
  // The arrows pick in the list without opening it.
  press(VK_DOWN);
  EXPECT_TRUE(WaitUntil([&] { return program.PortSelection() == 1; }));
  press(VK_TAB);
  EXPECT_TRUE(WaitUntil([&] { return program.Focus() == program.Control(kChkAutoDetect); }));
  press(VK_TAB);
  EXPECT_TRUE(WaitUntil([&] { return program.Focus() == start; })) << "round to the start";
}

// Enter clicks the focused button, as in a dialog: here a start on a port that cannot open.
TEST(WindowKeys, EnterClicksTheFocusedButton) {
  ProgramUnderTest program(
      "[Application]\r\nTop=40\r\nLeft=40\r\n[COMPort]\r\nAutodetect=0\r\n[COM Port]\r\nCOMPortNumber=COM99\r\n");
  ASSERT_TRUE(program.Start());
  HWND start = program.Control(kCmdStartBoot);
  ASSERT_TRUE(WaitUntil([&] { return program.Focus() == start; }));
  PostMessageW(start, WM_KEYDOWN, VK_RETURN, 1);
  PostMessageW(start, WM_KEYUP, VK_RETURN, 1 | (1u << 30) | (1u << 31));
  const auto box = program.WaitForBox();
  ASSERT_TRUE(box) << "Enter did not start";
  EXPECT_EQ(box->caption, "COM Port Error");
  program.Dismiss(*box);
}

TEST_F(Window, TitleIconAndVersion) {
  EXPECT_EQ(Text(program.Window()), std::string("Phone Contrast ") + PHONE_CONTRAST_VERSION);
  // The icon the window loads, at the title bar's and the task bar's sizes.
  EXPECT_EQ(ExtractIconExW(program.ExePath().c_str(), -1, nullptr, nullptr, 0), 1u);
  HMODULE exe = LoadLibraryExW(program.ExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(exe, nullptr);
  for (int size : {16, 32, 48}) {
    HICON icon = static_cast<HICON>(LoadImageW(exe, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
    EXPECT_NE(icon, nullptr) << size;
    if (icon) DestroyIcon(icon);
  }
  // Every size Windows asks for from 100 % to 200 % (title bar, task bar, Explorer), drawn
  // for that size: the icon group's directory lists each image's width (0 for 256).
  std::vector<int> widths;
  if (HRSRC group = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14))) {  // RT_GROUP_ICON
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(exe, group)));
    const int count = bytes ? bytes[4] | bytes[5] << 8 : 0;
    for (int i = 0; i < count; ++i) widths.push_back(bytes[6 + 14 * i] ? bytes[6 + 14 * i] : 256);
  }
  EXPECT_EQ(widths, (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 256}));
  FreeLibrary(exe);

  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.ExePath().c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version resource";
  std::vector<char> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(program.ExePath().c_str(), 0, size, data.data()));
  const auto value = [&](const wchar_t* name) {
    wchar_t* text = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&text), &length))
      return std::wstring();
    return std::wstring(text, length > 0 ? length - 1 : 0);
  };
  EXPECT_EQ(value(L"ProductVersion"), windows_test::Wide(PHONE_CONTRAST_VERSION));
  EXPECT_EQ(value(L"ProductName"), L"Phone Contrast");
  EXPECT_EQ(value(L"OriginalFilename"), L"phone-contrast.exe");
}

// What the manifest asks for: the themed (version 6) controls and per-monitor DPI.
TEST_F(Window, ThemedControlsAndPerMonitorDpi) {
  // Only the version 6 drop-down list knows how many items it shows: one of this test's
  // own process, which asks for no version, does not.
  EXPECT_EQ(SendMessageW(program.Control(kCmbCOMPort), CB_GETMINVISIBLE, 0, 0), 8);
  HWND plain = CreateWindowExW(0, L"COMBOBOX", L"", CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(plain, nullptr);
  SendMessageW(plain, CB_SETMINVISIBLE, 8, 0);
  EXPECT_NE(SendMessageW(plain, CB_GETMINVISIBLE, 0, 0), 8);
  DestroyWindow(plain);
  const auto awareness = GetAwarenessFromDpiAwarenessContext(
      GetWindowDpiAwarenessContext(program.Window()));
  EXPECT_EQ(awareness, DPI_AWARENESS_PER_MONITOR_AWARE);
}

// The display scale, as Wine takes it from the user's settings at a process's start.
class LogPixels {
 public:
  explicit LogPixels(DWORD dpi) {
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key_, nullptr);
    DWORD size = sizeof old_;
    had_ = RegQueryValueExW(key_, L"LogPixels", nullptr, nullptr,
                            reinterpret_cast<BYTE*>(&old_), &size) == ERROR_SUCCESS;
    RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
  }
  ~LogPixels() {
    if (had_)
      RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof old_);
    else
      RegDeleteValueW(key_, L"LogPixels");
    RegCloseKey(key_);
  }

 private:
  HKEY key_ = nullptr;
  DWORD old_ = 0;
  bool had_ = false;
};

TEST(WindowScaled, From125To200PercentEveryPlaceIsScaled) {
  if (!windows_test::RunningUnderWine()) GTEST_SKIP() << "changes the display scale; runs only under Wine";
  const struct {
    DWORD dpi;
    SIZE client;
    RECT start;   // left, top, width, height
    RECT slider;  // in the contrast box
    int listHeight;
  } cases[] = {
      {120, {441, 270}, {10, 70, 421, 51}, {43, 30, 329, 31}, 28},
      {144, {530, 324}, {12, 84, 506, 62}, {51, 36, 395, 38}, 33},
      {192, {706, 432}, {16, 112, 674, 82}, {68, 48, 526, 50}, 44},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " dpi");
    const LogPixels scale(c.dpi);
    ProgramUnderTest program(kIdleSettings);
    ASSERT_TRUE(program.Start());
    RECT client{};
    GetClientRect(program.Window(), &client);
    EXPECT_EQ(client.right, c.client.cx);
    EXPECT_EQ(client.bottom, c.client.cy);
    const RECT start = PlaceInParent(program.Control(kCmdStartBoot));
    EXPECT_EQ((std::vector<LONG>{start.left, start.top, start.right, start.bottom}),
              (std::vector<LONG>{c.start.left, c.start.top, c.start.right, c.start.bottom}));
    const RECT slider = PlaceInParent(program.Control(kSelContrast));
    EXPECT_EQ((std::vector<LONG>{slider.left, slider.top, slider.right, slider.bottom}),
              (std::vector<LONG>{c.slider.left, c.slider.top, c.slider.right, c.slider.bottom}));
    EXPECT_EQ(PlaceInParent(program.Control(kCmbCOMPort)).bottom, c.listHeight) << "the closed list";
    EXPECT_GT(PlaceInParent(program.Control(kLblContrast)).right, TextWidth("contrast: 0x00", 11))
        << "the text grows with the scale";
  }
}

}  // namespace
