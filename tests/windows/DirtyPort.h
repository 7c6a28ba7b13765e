// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A COM port as a terminal program leaves it: Windows keeps a port's DCB from one program
// to the next, so the next program finds XON/XOFF on (the bytes 11 and 13 swallowed, and
// output stopped at a 13), CTS/DSR flow control, abort on error, NUL stripping, and DTR
// and RTS off.
#include <windows.h>

#include <functional>
#include <string>

namespace windows_test {

// Opens the port itself, hands its DCB to use, and closes it; false when it cannot.
inline bool WithRawPort(const std::string& com, const std::function<void(HANDLE, DCB&)>& use) {
  const std::string path = "\\\\.\\" + com;
  const HANDLE raw = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
  if (raw == INVALID_HANDLE_VALUE) return false;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  const bool got = GetCommState(raw, &dcb);
  if (got) use(raw, dcb);
  CloseHandle(raw);
  return got;
}

inline bool LeaveDirty(const std::string& com) {
  bool set = false;
  WithRawPort(com, [&](HANDLE raw, DCB& dcb) {
    dcb.BaudRate = 9600;
    dcb.fOutX = TRUE;
    dcb.fInX = TRUE;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.XonLim = 16;
    dcb.XoffLim = 16;
    dcb.fOutxCtsFlow = TRUE;
    dcb.fOutxDsrFlow = TRUE;
    dcb.fDsrSensitivity = TRUE;
    dcb.fAbortOnError = TRUE;
    dcb.fNull = TRUE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    set = SetCommState(raw, &dcb) != 0;
  });
  return set;
}

}  // namespace windows_test
