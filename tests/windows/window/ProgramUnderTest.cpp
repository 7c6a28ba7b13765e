// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramUnderTest.h"

#include <commctrl.h>

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "WineHost.h"

namespace window_test {
namespace {

// Drives a separate process through its windows: lookups match on the process id that Launch
// stores in info_, and they run afresh on each call, so no window handle is kept between calls.
// State is read back mostly through Ask, which gives up after kPatience, while clicks and closes
// are posted so that a box they open cannot block the caller. The constructor prepares the folder,
// Launch or Start must come next, and the destructor ends the process before it deletes the
// folder, since Windows will not delete a running executable.
constexpr UINT kSendFlags = SMTO_BLOCK | SMTO_ABORTIFHUNG;

// As UTF-8, the program's own text.
std::string Narrow(const std::wstring& wide) {
  // The first call only measures and the second fills. The size is passed explicitly, so no
  // terminator is counted, and empty text gives length 0 and an empty string.
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                      nullptr, nullptr);
  return text;
}

// A message the program answers from inside its waits too; a hung program fails the
// check instead of the whole run.
LRESULT Ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  DWORD_PTR result = 0;
  // A timeout gives -1, the same value as CB_ERR, so PortSelection returns -1 both for no
  // selection and for no answer.
  if (!SendMessageTimeoutW(window, message, wParam, lParam, kSendFlags,
                           static_cast<UINT>(kPatience.count()), &result))
    return -1;
  return static_cast<LRESULT>(result);
}

// Carries the filter into the EnumWindows callback and the match back out; found stays null when
// nothing matches.
struct Search {
  DWORD process;
  const wchar_t* className;
  HWND found = nullptr;
};

// Hidden windows are passed over, so a window that is created but not yet shown does not count.
// Returning FALSE stops the enumeration at the first match.
BOOL CALLBACK FindOwnWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (process == search->process && lstrcmpW(name, search->className) == 0 &&
      IsWindowVisible(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindTopLevel(DWORD process, const wchar_t* className) {
  Search search{process, className};
  // The return value is no use here: EnumWindows also reports FALSE when the callback stops it
  // early, which is the successful case.
  EnumWindows(&FindOwnWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring TempFolder(const std::wstring& name) {
  wchar_t base[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, base);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring folder = std::wstring(base) + name + std::to_wstring(random());
    // CreateDirectoryW fails on a name that exists, so success proves the folder is new and holds
    // nothing from another run; otherwise another random suffix is tried.
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
  }
  return {};
}

// Works depth first, because RemoveDirectoryW only removes an empty directory.
void RemoveFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      // Without this the recursion would enter the folder itself and its parent.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveFolder(path);
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(find, &entry));
    // The search handle has to be closed before the removal below, as an open one keeps the
    // directory in use.
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

std::optional<std::string> ReadFileBytes(const std::wstring& path) {
  // Sharing for writing lets a file be read while the program still has it open, provided the
  // program's own handle shares reading.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(file);
  return bytes;
}

// Returns TRUE on every path so that all children are visited; hidden ones add nothing to the box.
BOOL CALLBACK CollectBoxChild(HWND child, LPARAM data) {
  auto* box = reinterpret_cast<Box*>(data);
  const std::string kind = ClassOf(child);
  const LONG style = GetWindowLongW(child, GWL_STYLE);
  if (!(style & WS_VISIBLE)) return TRUE;
  if (kind == "Button") box->buttons.push_back(Text(child));
  // The static type is a number in the low bits, not a set of flags, so it is masked and compared
  // whole. SS_RIGHT is 2 and SS_ICON is 3: a plain bit test would take right-aligned text for an
  // icon.
  if (kind == "Static" && (style & SS_TYPEMASK) == SS_ICON &&
      SendMessageW(child, STM_GETICON, 0, 0) != 0)
    box->hasIcon = true;
  return TRUE;
}


}  // namespace

bool WaitUntil(const std::function<bool()>& condition, milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The condition is tested before the deadline, so a limit of 0 still checks it once without
    // sleeping.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
}

std::string Text(HWND window) {
  if (!window) return "<no window>";
  const auto length = Ask(window, WM_GETTEXTLENGTH);
  if (length < 0) return "<no answer>";
  // One more than the length, for the terminator WM_GETTEXT writes. For "COM3" the length is 4,
  // the buffer 5 and the copied count 4, so the resize below drops the terminator.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      kSendFlags, static_cast<UINT>(kPatience.count()), &copied);
  text.resize(static_cast<std::size_t>(copied));
  return Narrow(text);
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// Matches the exact characters "event":"box", without spaces around the colon; the closing quote
// keeps a longer event name from matching.
std::vector<std::string> TraceRecords(const std::string& trace, const std::string& event) {
  std::vector<std::string> records;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);)
    if (line.find("\"event\":\"" + event + "\"") != std::string::npos) records.push_back(line);
  return records;
}

std::wstring ProgramPath() {
  const std::string given = windows_test::Environment("PC_PROGRAM");
  if (!given.empty()) return windows_test::Wide(given);
  // The build's own: build/src/win32, seen from build/tests/windows.
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path = self;
  // Cuts the file name and its backslash, leaving the test's own directory; the two steps up in
  // the path below then start from there.
  path.resize(path.find_last_of(L'\\'));
  return path + L"\\..\\..\\src\\win32\\phone-contrast.exe";
}

ProgramUnderTest::ProgramUnderTest(std::optional<std::string> settings, const std::wstring& folderName)
    : folder_(TempFolder(folderName)) {
  CopyFileW(ProgramPath().c_str(), ExePath().c_str(), FALSE);
  // An empty string still creates an empty settings file; only nullopt leaves the file out.
  if (settings) WriteFileBytes(folder_ + L"\\phone-contrast.INI", *settings);
}

ProgramUnderTest::~ProgramUnderTest() {
  if (info_.hProcess) {
    // A limit of 0 only asks whether the process has already ended.
    if (!WaitForExit(milliseconds(0))) {
      // A box left open would keep the window from closing.
      for (int i = 0; i < 5; ++i)
        if (auto box = WaitForBox(milliseconds(0))) Dismiss(*box);
      Close();
      if (!WaitForExit()) TerminateProcess(info_.hProcess, 1);
      // TerminateProcess returns before the process is gone, so this wait is needed before the
      // folder and the executable in it are removed.
      WaitForSingleObject(info_.hProcess, static_cast<DWORD>(kPatience.count()));
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  RemoveFolder(folder_);
}

bool ProgramUnderTest::Launch(const std::wstring& arguments) {
  if (info_.hProcess) {  // started again in the same folder, after an earlier run
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
    info_ = {};
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // The quotes keep a path with spaces together as the first argument. The string must be a
  // writable local, because CreateProcessW may modify the command line it is given.
  std::wstring commandLine = L"\"" + ExePath() + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  // The folder is also the working directory, so a relative name such as trace.jsonl ends up where
  // FileInFolder looks.
  return CreateProcessW(ExePath().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, folder_.c_str(), &startup, &info_) != 0;
}

bool ProgramUnderTest::Start(const std::wstring& arguments) {
  return Launch(arguments) && WaitForWindow() != nullptr;
}

HWND ProgramUnderTest::Window() const { return FindTopLevel(info_.dwProcessId, win32ui::kWindowClassName); }

HWND ProgramUnderTest::WaitForWindow(milliseconds limit) {
  HWND window = nullptr;
  WaitUntil([&] { return (window = Window()) != nullptr; }, limit);
  return window;
}

HWND ProgramUnderTest::Control(win32ui::ControlId id) const {
  HWND window = Window();
  if (!window) return nullptr;
  // GetDlgItem only searches direct children, hence the second lookup inside the contrast box.
  if (HWND direct = GetDlgItem(window, id)) return direct;
  HWND box = GetDlgItem(window, win32ui::kBoxContrast);
  return box ? GetDlgItem(box, id) : nullptr;
}

std::optional<Box> ProgramUnderTest::WaitForBox(milliseconds limit) const {
  HWND found = nullptr;
  // #32770 is the window class Windows gives its dialogs, message boxes included.
  if (!WaitUntil([&] { return (found = FindTopLevel(info_.dwProcessId, L"#32770")) != nullptr; },
                 limit))
    return std::nullopt;
  Box box;
  box.window = found;
  box.caption = Text(found);
  box.text = Text(GetDlgItem(found, 0xFFFF));  // a message box's text
  EnumChildWindows(found, &CollectBoxChild, reinterpret_cast<LPARAM>(&box));
  return box;
}

void ProgramUnderTest::Dismiss(const Box& box) const {
  // Imitates the notification an OK button sends its parent.
  PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box.window, IDOK)));
  WaitUntil([&] { return !IsWindow(box.window) || !IsWindowVisible(box.window); });
}

void ProgramUnderTest::Click(win32ui::ControlId id) const { PostMessageW(Control(id), BM_CLICK, 0, 0); }

void ProgramUnderTest::MoveSlider(int position) const {
  HWND slider = Control(win32ui::kSelContrast);
  // TBM_SETPOS does not notify the parent, so the WM_HSCROLL a drag would cause is sent
  // separately.
  Ask(slider, TBM_SETPOS, TRUE, position);
  // The position travels in the high word: 50 with TB_THUMBPOSITION (4) becomes 0x00320004.
  Ask(GetParent(slider), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position),
      reinterpret_cast<LPARAM>(slider));
}

void ProgramUnderTest::Close() const {
  if (HWND window = FindTopLevel(info_.dwProcessId, win32ui::kWindowClassName))
    PostMessageW(window, WM_CLOSE, 0, 0);
}

bool ProgramUnderTest::WaitForExit(milliseconds limit, DWORD* code) const {
  // On a timeout *code is left untouched.
  if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
    return false;
  if (code) GetExitCodeProcess(info_.hProcess, code);
  return true;
}

std::optional<std::string> ProgramUnderTest::Settings() const {
  return FileInFolder(L"phone-contrast.INI");
}

std::optional<std::string> ProgramUnderTest::FileInFolder(const std::wstring& name) const {
  return ReadFileBytes(folder_ + L"\\" + name);
}

bool ProgramUnderTest::Visible(win32ui::ControlId id) const {
  // Reads the control's own style bit; IsWindowVisible would also require every parent to be
  // visible.
  return (GetWindowLongW(Control(id), GWL_STYLE) & WS_VISIBLE) != 0;
}

bool ProgramUnderTest::Enabled(win32ui::ControlId id) const {
  return (GetWindowLongW(Control(id), GWL_STYLE) & WS_DISABLED) == 0;
}

int ProgramUnderTest::SliderPosition() const {
  return static_cast<int>(Ask(Control(win32ui::kSelContrast), TBM_GETPOS));
}

int ProgramUnderTest::SliderMaximum() const {
  return static_cast<int>(Ask(Control(win32ui::kSelContrast), TBM_GETRANGEMAX));
}

std::vector<std::string> ProgramUnderTest::PortList() const {
  HWND list = Control(win32ui::kCmbCOMPort);
  std::vector<std::string> entries;
  const auto count = Ask(list, CB_GETCOUNT);
  // A count of -1, from a failed Ask, skips the loop and gives an empty list.
  for (LRESULT i = 0; i < count; ++i) {
    // Wide: Wine hands a Unicode control's items to another process as wide text.
    const auto length = Ask(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
    std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
    SendMessageTimeoutW(list, CB_GETLBTEXT, static_cast<WPARAM>(i),
                        reinterpret_cast<LPARAM>(text.data()), kSendFlags,
                        static_cast<UINT>(kPatience.count()), nullptr);
    text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    entries.push_back(Narrow(text));
  }
  return entries;
}

int ProgramUnderTest::PortSelection() const {
  return static_cast<int>(Ask(Control(win32ui::kCmbCOMPort), CB_GETCURSEL));
}

bool ProgramUnderTest::AutoDetectTicked() const {
  return Ask(Control(win32ui::kChkAutoDetect), BM_GETCHECK) == BST_CHECKED;
}

std::string ProgramUnderTest::LargeButton() const {
  HWND window = Window();
  RECT place{};
  GetWindowRect(Control(win32ui::kCmdStartBoot), &place);
  POINT middle{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
  // GetWindowRect gives screen coordinates, but ChildWindowFromPointEx expects the parent's client
  // coordinates.
  ScreenToClient(window, &middle);
  // What the mouse would hit there: the top-most shown child.
  return Text(ChildWindowFromPointEx(window, middle, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT));
}

HWND ProgramUnderTest::Focus() const {
  GUITHREADINFO info{};
  // GetGUIThreadInfo fails unless cbSize is set. It is used because GetFocus only sees the calling
  // thread's own input queue.
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(info_.dwThreadId, &info)) return nullptr;
  return info.hwndFocus;
}

}  // namespace window_test
