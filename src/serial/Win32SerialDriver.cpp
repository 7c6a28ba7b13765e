// SPDX-License-Identifier: GPL-3.0-or-later
// The serial driver on Windows: the communications calls of the Win32 API, synchronous
// (no overlapped I/O), so ReadFile and WriteFile keep the time-out rules of COMMTIMEOUTS.
#include <windows.h>

#include <string>
#include <utility>

#include "common/WinText.h"
#include "serial/FailureKinds.h"
#include "serial/PortText.h"
#include "serial/SerialDriver.h"

namespace serial {
namespace {

// The one place where a Win32 error code becomes the text kept for logs and tests. The
// system's text comes in UTF-16 and is kept as UTF-8, as every text of the program: the
// ANSI form is unreadable on a console or in a box once it leaves ASCII.
std::string ErrorText(const char* call, DWORD code) {
  const std::string reason = wintext::SystemErrorText(code);
  std::string result = std::string(call) + " failed, error " + std::to_string(code);
  if (!reason.empty()) result += ": " + reason;
  return result;
}

// The last error of this thread, with its kind as the classifier tells it.
OsError LastOsErrorOf(const char* call, FailureKind (*classify)(int)) {
  const DWORD code = GetLastError();
  const int value = static_cast<int>(code);
  return {classify(value), value, ErrorText(call, code)};
}

bool QueryDcb(HANDLE handle, DCB& dcb) {
  ZeroMemory(&dcb, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  return GetCommState(handle, &dcb) != 0;
}

// Windows keeps a port's DCB from one program to the next. Whatever the last one left
// (a terminal's XON/XOFF swallows the bytes 11 and 13 and stops output at a 13, CTS/DSR
// flow control stalls every write on a cable without those lines, abort-on-error fails
// all I/O after one framing error, DTR/RTS off leave a line-powered cable dead), the
// service line needs every byte through untouched and both lines up.
// The special characters are set too, apart from each other: some virtual COM drivers
// report them all as 0, and SetCommState refuses a DCB whose XonChar equals its XoffChar
// (error 87) even with XON/XOFF off, so such an adapter could not be opened at all. With
// binary mode, no error character and no event wait, none of them touches a byte.
void MakeTransparent(DCB& dcb) {
  dcb.XonChar = 0x11;    // DC1, the usual XON
  dcb.XoffChar = 0x13;   // DC3, the usual XOFF
  dcb.EofChar = 0x1A;    // Ctrl-Z
  dcb.ErrorChar = 0x3F;  // '?'
  dcb.EvtChar = 0x00;
  dcb.fBinary = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fAbortOnError = FALSE;
  dcb.fNull = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
}

class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() {
    if (valid()) CloseHandle(handle_);
  }
  UniqueHandle(UniqueHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle& operator=(UniqueHandle&&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

class Win32Device : public SerialDevice {
 public:
  explicit Win32Device(UniqueHandle handle) : handle_(std::move(handle)) {}

  bool GetLineState(LineState& state) override {
    DCB dcb;
    if (!ReadDcb(dcb)) return false;
    state.baudRate = dcb.BaudRate;
    state.byteSize = dcb.ByteSize;
    state.parity = static_cast<Parity>(dcb.Parity);
    state.stopBits = static_cast<StopBits>(dcb.StopBits);
    return true;
  }

  // Re-reads the device's DCB so that only these four members change: flow control,
  // handshake lines and special characters stay as the device has them.
  bool SetLineState(const LineState& state) override {
    DCB dcb;
    if (!ReadDcb(dcb)) return false;
    dcb.BaudRate = state.baudRate;
    dcb.ByteSize = state.byteSize;
    dcb.Parity = static_cast<BYTE>(state.parity);
    dcb.StopBits = static_cast<BYTE>(state.stopBits);
    if (!SetCommState(handle_.get(), &dcb)) return Fail("SetCommState");
    return true;
  }

  bool SetTimeouts(const Timeouts& timeouts) override {
    COMMTIMEOUTS values{timeouts.readInterval, timeouts.readTotalMultiplier,
                        timeouts.readTotalConstant, timeouts.writeTotalMultiplier,
                        timeouts.writeTotalConstant};
    if (!SetCommTimeouts(handle_.get(), &values)) return Fail("SetCommTimeouts");
    return true;
  }

  void PurgeReceive() override { PurgeComm(handle_.get(), PURGE_RXABORT | PURGE_RXCLEAR); }
  void PurgeTransmit() override { PurgeComm(handle_.get(), PURGE_TXABORT | PURGE_TXCLEAR); }

  bool Write(const std::uint8_t* data, std::uint32_t count, std::uint32_t& written) override {
    DWORD done = 0;
    if (!WriteFile(handle_.get(), data, count, &done, nullptr)) {
      written = 0;
      return FailIo("WriteFile");
    }
    written = done;
    return true;
  }

  bool Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& read) override {
    DWORD done = 0;
    if (!ReadFile(handle_.get(), buffer, count, &done, nullptr)) {
      read = 0;
      return FailIo("ReadFile");
    }
    read = done;
    return true;
  }

  // Asks for the time-outs, which every COM port driver answers from what it holds,
  // with no side effect and no talk to the device: it clears nothing (ClearCommError would
  // clear the line errors a read is to report) and needs no modem lines (many virtual
  // ports have none). A driver fails the requests on the handle of a device that was
  // removed (ERROR_ACCESS_DENIED while its deletion is pending, ERROR_DEVICE_REMOVED,
  // ERROR_GEN_FAILURE, ...). Only those errors count as the device gone: one that fails
  // the request for another reason would otherwise end service mode at every tick, and
  // the next read or write judges it instead.
  bool HungUp() override {
    COMMTIMEOUTS values{};
    if (GetCommTimeouts(handle_.get(), &values)) return false;
    OsError error = LastOsErrorOf("GetCommTimeouts", KindOfIoError);
    if (error.kind != FailureKind::Gone && static_cast<DWORD>(error.code) != ERROR_ACCESS_DENIED)
      return false;
    error.kind = FailureKind::Gone;
    last_ = error;
    return true;
  }

  std::string LastError() const override { return last_.text; }
  OsError LastOsError() const override { return last_; }

 private:
  bool ReadDcb(DCB& dcb) {
    if (!QueryDcb(handle_.get(), dcb)) return Fail("GetCommState");
    return true;
  }

  // A failed call on the line's settings or time-outs.
  bool Fail(const char* call) {
    last_ = LastOsErrorOf(call, KindOfSettingError);
    return false;
  }

  // A line error (framing, parity, overrun) holds the port's I/O until it is cleared: the
  // next read or write gets its chance.
  bool FailIo(const char* call) {
    last_ = LastOsErrorOf(call, KindOfIoError);
    DWORD errors = 0;
    ClearCommError(handle_.get(), &errors, nullptr);
    return false;
  }

  UniqueHandle handle_;
  OsError last_;
};

class Win32Driver : public SerialDriver {
 public:
  std::unique_ptr<SerialDevice> Open(const std::string& deviceName) override {
    const std::string path = Win32DevicePath(deviceName);
    UniqueHandle handle(CreateFileW(wintext::Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
    if (!handle.valid()) {
      last_ = LastOsErrorOf("CreateFileW", KindOfOpenError);
      return nullptr;
    }
    // The port text comes from a list the user can edit, and some names without a colon
    // reach ordinary files or pipes ("\\.\GLOBALROOT\...", "\\.\pipe\..." on Windows,
    // "\\.\unix\..." under Wine), which a later write would overwrite: those never count.
    // Virtual COM ports (USB, Bluetooth, network and port-pair drivers) may report an
    // unknown file type, so beyond that the communications calls decide: only a device
    // that answers them is a port. Anything else fails like a missing device.
    const DWORD type = GetFileType(handle.get());
    if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) {
      last_ = {FailureKind::NotSerial, 0, "not a serial device: " + path};
      return nullptr;
    }
    DCB dcb;
    if (!QueryDcb(handle.get(), dcb)) {
      const OsError reason = LastOsErrorOf("GetCommState", KindOfSettingError);
      last_ = {FailureKind::NotSerial, reason.code, "not a serial device: " + path + " (" + reason.text + ")"};
      return nullptr;
    }
    MakeTransparent(dcb);
    if (!SetCommState(handle.get(), &dcb)) {
      const OsError reason = LastOsErrorOf("SetCommState", KindOfSettingError);
      last_ = {reason.kind, reason.code,
               "cannot make the line transparent: " + path + " (" + reason.text + ")"};
      return nullptr;
    }
    last_ = {};
    return std::make_unique<Win32Device>(std::move(handle));
  }

  std::string LastError() const override { return last_.text; }
  OsError LastOsError() const override { return last_; }

 private:
  OsError last_;
};

}  // namespace

SerialDriver& PlatformDriver() {
  static Win32Driver driver;
  return driver;
}

}  // namespace serial
