// The serial driver on Windows: the communications calls of the Win32 API, synchronous
// (no overlapped I/O), so ReadFile and WriteFile keep the time-out rules of COMMTIMEOUTS.
#include <windows.h>

#include <string>
#include <utility>

#include "serial/PortText.h"
#include "serial/SerialDriver.h"

namespace serial {
namespace {

// The one place where a Win32 error code becomes the text kept for logs and tests.
std::string ErrorText(const char* call, DWORD code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = length > 0 && text ? std::string(text, length) : std::string();
  if (text) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
    reason.pop_back();
  std::string result = std::string(call) + " failed, error " + std::to_string(code);
  if (!reason.empty()) result += ": " + reason;
  return result;
}

std::string LastErrorText(const char* call) { return ErrorText(call, GetLastError()); }

bool QueryDcb(HANDLE handle, DCB& dcb) {
  ZeroMemory(&dcb, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  return GetCommState(handle, &dcb) != 0;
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
      return Fail("WriteFile");
    }
    written = done;
    return true;
  }

  bool Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& read) override {
    DWORD done = 0;
    if (!ReadFile(handle_.get(), buffer, count, &done, nullptr)) {
      read = 0;
      return Fail("ReadFile");
    }
    read = done;
    return true;
  }

  std::string LastError() const override { return lastError_; }

 private:
  bool ReadDcb(DCB& dcb) {
    if (!QueryDcb(handle_.get(), dcb)) return Fail("GetCommState");
    return true;
  }

  bool Fail(const char* call) {
    lastError_ = LastErrorText(call);
    return false;
  }

  UniqueHandle handle_;
  std::string lastError_;
};

class Win32Driver : public SerialDriver {
 public:
  std::unique_ptr<SerialDevice> Open(const std::string& deviceName) override {
    const std::string path = Win32DevicePath(deviceName);
    UniqueHandle handle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    if (!handle.valid()) {
      lastError_ = LastErrorText("CreateFileA");
      return nullptr;
    }
    // The port text comes from a list the user can edit, and some names without a colon
    // reach ordinary files ("\\.\GLOBALROOT\..." on Windows, "\\.\unix\..." under Wine),
    // which a later write would overwrite: only a character device that answers the
    // communications calls counts as a port. Anything else fails like a missing device.
    if (GetFileType(handle.get()) != FILE_TYPE_CHAR) {
      lastError_ = "not a serial device: " + path;
      return nullptr;
    }
    DCB dcb;
    if (!QueryDcb(handle.get(), dcb)) {
      const std::string reason = LastErrorText("GetCommState");
      lastError_ = "not a serial device: " + path + " (" + reason + ")";
      return nullptr;
    }
    return std::make_unique<Win32Device>(std::move(handle));
  }

  std::string LastError() const override { return lastError_; }

 private:
  std::string lastError_;
};

}  // namespace

SerialDriver& PlatformDriver() {
  static Win32Driver driver;
  return driver;
}

}  // namespace serial
