// SPDX-License-Identifier: GPL-3.0-or-later
// phone-contrast-bench-win32: timing of phone-contrast.exe under Wine, run by
// scripts/benchmark-windows.sh with the virtual phone behind COM7 (with-phone-host.sh).
//
// 1. Start to first paint: from CreateProcess to the moment the program's window is on
//    the screen with nothing left to paint, in it or in any of its controls (looked at
//    every 10 ms: a tighter look takes the CPU and Wine's server from the program). Against bare-window.exe, the same controls and nothing else, in
//    turns, from copies in one folder.
// 2. While the start waits for a switched-off phone: the period of the probes as the
//    phone gets them, and the program's CPU time over 10 s of wall time.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "PhoneControl.h"
#include "WineHost.h"
#include "win32/ControlIds.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The backslash itself is dropped; a path without one comes back whole.
std::wstring Folder(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

std::wstring OwnFolder() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return Folder(self);
}

// Reads until nothing more comes instead of asking for the size, since /proc files report none. A
// file that cannot be opened gives the same empty string as an empty one.
std::string ReadWhole(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(file);
  return bytes;
}

// Wine tells no process the times of another: the program's CPU time is read from its
// Unix process's /proc entry, found by its command line.
std::wstring UnixProcessOf(const std::string& commandStart) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(L"Z:\\proc\\*", &entry);
  if (find == INVALID_HANDLE_VALUE) return {};
  std::wstring found;
  do {
    const std::wstring name = entry.cFileName;
    // Process folders have all-digit names; the other entries of /proc are skipped.
    if (name.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
    const std::string command = ReadWhole(L"Z:\\proc\\" + name + L"\\cmdline");
    // The text must stand at the very start of the command line, and the first process that fits
    // is taken. Without a match the result stays empty, which the callers test for.
    if (command.rfind(commandStart, 0) == 0) {
      found = name;
      break;
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return found;
}

// User and system time of a Unix process, in seconds (USER_HZ is 100 on Linux).
double UnixCpuSeconds(const std::wstring& process) {
  const std::string stat = ReadWhole(L"Z:\\proc\\" + process + L"\\stat");
  // The command name stands in parentheses and may itself hold spaces or parentheses, so fields
  // are counted from the last closing one.
  const auto end = stat.rfind(')');
  if (end == std::string::npos) return 0;
  std::istringstream fields(stat.substr(end + 1));
  std::string field;
  double ticks = 0;
  // Field 0 here is the state, the third of the whole line, so 11 and 12 are the 14th and 15th.
  // With 150 and 50 ticks there the result is 2.0 s.
  for (int i = 0; fields >> field && i < 13; ++i)
    if (i == 11 || i == 12) ticks += std::stod(field);  // utime, stime
  return ticks / 100.0;
}

// Keeps the low byte of each character, so it is exact for ASCII paths only.
std::string Narrow(const std::wstring& wide) {
  std::string text;
  for (wchar_t c : wide) text += static_cast<char>(c);
  return text;
}

// Carries the wanted process into FindOwn and the window out; found stays null when none fits.
struct Search {
  DWORD process;
  HWND found = nullptr;
};

// Owner, class name and visibility must all fit, so other windows of the process are passed over.
// FALSE ends the enumeration at the first hit.
BOOL CALLBACK FindOwn(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  const bool main = lstrcmpW(name, win32ui::kWindowClassName) == 0 ||
                    lstrcmpW(name, L"BarePhoneContrastForm") == 0;
  if (owner == search->process && main && IsWindowVisible(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND ShownWindow(DWORD process) {
  Search search{process};
  EnumWindows(&FindOwn, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// unpainted points to the bool in Painted. GetUpdateRect with a null rectangle just tells whether
// an update region exists, and FALSE keeps it from erasing the background.
BOOL CALLBACK FindUnpainted(HWND child, LPARAM unpainted) {
  if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
    *reinterpret_cast<bool*>(unpainted) = true;
    return FALSE;
  }
  return TRUE;
}

// Shown, and neither it nor a control of it has anything left to paint.
bool Painted(HWND window) {
  if (!window || GetUpdateRect(window, nullptr, FALSE)) return false;
  bool unpainted = false;
  // EnumChildWindows also visits children of children, so controls inside the box count too.
  EnumChildWindows(window, &FindUnpainted, reinterpret_cast<LPARAM>(&unpainted));
  return !unpainted;
}

// Launch fills this and Stop closes the two handles in info, so each Launch needs one Stop.
struct Started {
  PROCESS_INFORMATION info{};
  double paintedMs = 0;
  double cpuMs = 0;  // the program's CPU time until then
};

// Starts the program in its own folder and polls until its window is painted. The window may not
// exist yet: ShownWindow then gives null, which Painted counts as unpainted.
Started Launch(const std::wstring& exe) {
  Started started;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Quoted in case the path holds spaces, and kept in a string of its own because CreateProcessW
  // may write to the command line it gets.
  std::wstring line = L"\"" + exe + L"\"";
  const auto begin = Clock::now();
  if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      Folder(exe).c_str(), &startup, &started.info)) {
    std::fprintf(stderr, "cannot start %ls\n", exe.c_str());
    std::exit(1);
  }
  // A window that never gets painted does not hang the bench: after 20 s the wait ends and about
  // 20000 ms is recorded.
  const auto limit = begin + std::chrono::seconds(20);
  while (!Painted(ShownWindow(started.info.dwProcessId)) && Clock::now() < limit) Sleep(10);
  // Taken before the walk through /proc, so that the search does not count as start-up time.
  started.paintedMs = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  const std::wstring unix = UnixProcessOf(Narrow(exe));
  if (!unix.empty()) started.cpuMs = 1000.0 * UnixCpuSeconds(unix);
  return started;
}

// Posts the message, so a busy program cannot block the bench, and goes on after a hit to reach
// every visible top-level window of the process.
BOOL CALLBACK CloseOwn(HWND window, LPARAM process) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == static_cast<DWORD>(process) && IsWindowVisible(window)) PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

// Asks the program to close and waits up to 20 s before ending it by force. The handles are closed
// here, so started.info must not be used afterwards.
void Stop(Started& started) {
  EnumWindows(&CloseOwn, static_cast<LPARAM>(started.info.dwProcessId));
  if (WaitForSingleObject(started.info.hProcess, 20000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "the program did not close\n");
    TerminateProcess(started.info.hProcess, 1);
  }
  CloseHandle(started.info.hThread);
  CloseHandle(started.info.hProcess);
}

// Sorts its own copy, so the caller's order stays. An even count takes the mean of the middle two:
// 10, 20, 30, 40 give 25. No values give 0.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Picks the nearest measured value without interpolating. For ten values, p = 95 gives 8.55 + 0.5,
// cut to index 9, the largest; p = 5 gives 0.95, cut to index 0.
double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  if (values.empty()) return 0;
  const auto index = static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

void WriteSettings(const std::wstring& folder, const std::string& port) {
  const std::string text = "[Application]\r\nTop=40\r\nLeft=40\r\n[COMPort]\r\nAutodetect=0\r\n"
                           "[COM Port]\r\nCOMPortNumber=" + port + "\r\n";
  HANDLE file = CreateFileW((folder + L"\\phone-contrast.INI").c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

void StartUp(const std::wstring& folder, int runs) {
  const std::wstring real = folder + L"\\phone-contrast.exe", bare = folder + L"\\bare-window.exe";
  std::vector<double> realMs, bareMs, realCpu, bareCpu;
  // One pair first to warm the file cache and Wine; then in turns, each first half the time.
  for (int run = -1; run < runs; ++run) {
    for (int turn = 0; turn < 2; ++turn) {
      // Run 0 starts the real program first, run 1 the bare window. The warming run has -1 % 2 ==
      // -1, so it begins with the bare window.
      const bool realNow = (turn == 0) == (run % 2 == 0);
      Started started = Launch(realNow ? real : bare);
      // Closed before the next launch, so the two programs never compete for the CPU.
      Stop(started);
      if (run >= 0) {
        (realNow ? realMs : bareMs).push_back(started.paintedMs);
        (realNow ? realCpu : bareCpu).push_back(started.cpuMs);
      }
    }
  }
  // The minimum and maximum below need at least one value; the range check on --runs in main sees
  // to that.
  const double r = Median(realMs), b = Median(bareMs);
  std::printf("start to first paint, %d runs each (ms): phone-contrast median %.0f (min %.0f, max %.0f); "
              "bare window median %.0f (min %.0f, max %.0f); ratio %.2f\n",
              runs, r, *std::min_element(realMs.begin(), realMs.end()),
              *std::max_element(realMs.begin(), realMs.end()), b,
              *std::min_element(bareMs.begin(), bareMs.end()),
              *std::max_element(bareMs.begin(), bareMs.end()), b > 0 ? r / b : 0);
  // CPU time is what the program itself does; wall time also holds the machine's load.
  const double rc = Median(realCpu), bc = Median(bareCpu);
  std::printf("CPU time until first paint (ms): phone-contrast median %.0f, bare window median %.0f; ratio %.2f\n",
              rc, bc, bc > 0 ? rc / bc : 0);
}

// Lets the program probe a phone, measures CPU time over the given seconds, then works out the
// period from the times the phone host reports.
void Probing(const std::wstring& folder, windows_test::PhoneControl& phone, int seconds) {
  if (!phone.Order("phone")) {
    std::fprintf(stderr, "no phone: %s\n", phone.LastError().c_str());
    std::exit(1);
  }
  Started started = Launch(folder + L"\\phone-contrast.exe");
  HWND window = ShownWindow(started.info.dwProcessId);
  // Posted, not sent: a sent click would hold the bench until the button's handler returned.
  PostMessageW(GetDlgItem(window, win32ui::kCmdStartBoot), BM_CLICK, 0, 0);
  if (!phone.Order("wait-probes 10")) {
    std::fprintf(stderr, "no probes: %s\n", phone.LastError().c_str());
    std::exit(1);
  }
  const std::wstring program = UnixProcessOf(Narrow(folder) + "\\phone-contrast.exe");
  if (program.empty()) {
    std::fprintf(stderr, "cannot find the program's Unix process\n");
    std::exit(1);
  }
  // Without this variable the server's share is printed as 0 %.
  const std::wstring server = windows_test::Wide(windows_test::Environment("PC_WINESERVER_PID"));
  const auto begin = Clock::now();
  const double cpuBefore = UnixCpuSeconds(program);
  const double serverBefore = server.empty() ? 0 : UnixCpuSeconds(server);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double cpu = UnixCpuSeconds(program) - cpuBefore;
  const double serverCpu = server.empty() ? 0 : UnixCpuSeconds(server) - serverBefore;
  // The wall time is measured because the sleep may overrun. CPU time of 0.25 s in 10.0 s would
  // print as 2.50 %.
  const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
  const std::string times = phone.Order("probe-times").value_or("");
  Stop(started);

  std::istringstream in(times);
  std::vector<double> at;
  // Microseconds become milliseconds; an empty answer leaves the list empty.
  for (double us; in >> us;) at.push_back(us / 1000.0);
  std::vector<double> gaps;
  // Starts with the gap between the 10th and 11th probe, leaving out the first nine gaps. With ten
  // times or fewer there is no gap, and the figures print as 0.
  for (std::size_t i = 10; i < at.size(); ++i) gaps.push_back(at[i] - at[i - 1]);  // settled
  const double mean = gaps.empty() ? 0 : std::accumulate(gaps.begin(), gaps.end(), 0.0) / static_cast<double>(gaps.size());
  std::printf("probe period over %zu probes (ms): mean %.1f, median %.1f, p5 %.1f, p95 %.1f, min %.1f, max %.1f\n",
              gaps.size(), mean, Median(gaps), Percentile(gaps, 5), Percentile(gaps, 95),
              gaps.empty() ? 0 : *std::min_element(gaps.begin(), gaps.end()),
              gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end()));
  std::printf("CPU while probing: %.2f s in %.1f s of wall time = %.2f %% of one core"
              " (Wine's server meanwhile: %.2f %%)\n",
              cpu, wall, 100.0 * cpu / wall, 100.0 * serverCpu / wall);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10, seconds = 10;
  CLI::App cli{"The Windows window's start-up against a bare window, and its probing, under Wine.",
               "phone-contrast-bench-win32"};
  cli.add_option("--runs", runs, "starts of each window (default 10)")->check(CLI::Range(1, 100000));
  cli.add_option("--seconds", seconds, "probing time measured (default 10)")->check(CLI::Range(1, 100000));
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e) == 0 ? 0 : 2;
  }
  windows_test::PhoneControl phone;
  // Checked before any folder or file is made, so this exit leaves nothing behind.
  if (!phone.Connected()) {
    std::fprintf(stderr, "run through tests/windows/with-phone-host.sh\n");
    return 2;
  }
  // Copies side by side, so both programs start from the same folder and cache.
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // The process ID keeps two benches running at once out of each other's folder.
  const std::wstring folder = std::wstring(temp) + L"pc-bench-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring build = OwnFolder();
  // The path relies on the build tree's layout. A copy that fails shows up later, when Launch
  // cannot start the program.
  CopyFileW((build + L"\\..\\..\\src\\win32\\phone-contrast.exe").c_str(), (folder + L"\\phone-contrast.exe").c_str(), FALSE);
  CopyFileW((build + L"\\bare-window.exe").c_str(), (folder + L"\\bare-window.exe").c_str(), FALSE);
  WriteSettings(folder, windows_test::PhoneControl::ComName());

  StartUp(folder, runs);
  Probing(folder, phone, seconds);

  // RemoveDirectoryW removes empty folders only, so the files go first; a further file put there
  // must be added to this list.
  for (const wchar_t* name : {L"\\phone-contrast.exe", L"\\bare-window.exe", L"\\phone-contrast.INI"})
    DeleteFileW((folder + name).c_str());
  RemoveDirectoryW(folder.c_str());
  return 0;
}
