// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The driver interface under TCommPort. It mirrors the calls a Win32 serial port rests on
// (open exclusively, get/set line state, set time-outs, purge, write, read, close), so the
// POSIX driver, the Win32 driver and the scripted fake all keep one promise. No OS header
// may be included here.
#include <cstdint>
#include <cstddef>
#include <memory>
#include <string>

namespace serial {

// Codes as the Win32 DCB has them; each driver maps them to its OS.
enum class Parity : std::uint8_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };
enum class StopBits : std::uint8_t { One = 0, OnePointFive = 1, Two = 2 };

struct LineState {
  std::uint32_t baudRate = 0;
  std::uint8_t byteSize = 8;
  Parity parity = Parity::None;
  StopBits stopBits = StopBits::One;
  bool operator==(const LineState&) const = default;
};

// Milliseconds, in the member order of the Win32 COMMTIMEOUTS structure.
struct Timeouts {
  std::uint32_t readInterval = 0;
  std::uint32_t readTotalMultiplier = 0;
  std::uint32_t readTotalConstant = 0;
  std::uint32_t writeTotalMultiplier = 0;
  std::uint32_t writeTotalConstant = 0;
  bool operator==(const Timeouts&) const = default;
};

// Why a call failed, in the program's terms, as each driver tells it from its OS's codes:
// the advice a user gets depends on it, the same on every system.
enum class FailureKind : std::uint8_t {
  Io,              // any other failure of the device
  NotFound,        // no device by that name
  NotSerial,       // a device or file, but no serial line behind it
  Busy,            // another program holds the device
  AccessDenied,    // this user may not open it
  Gone,            // the device went away while open (cable or adapter pulled)
  RefusedSetting,  // the device refused the line settings or time-outs
};

// The OS's account of a failed call: its code (errno, GetLastError()) and its words.
struct OsError {
  FailureKind kind = FailureKind::Io;
  int code = 0;  // 0 when no OS call failed
  std::string text;
};

// An open device. Destroying it closes the device and releases its lock.
class SerialDevice {
 public:
  virtual ~SerialDevice() = default;

  // Fills in the device's current settings; false when they cannot be read.
  virtual bool GetLineState(LineState& state) = 0;
  // Applies baud rate, data bits, parity and stop bits and nothing else (flow control and
  // the rest stay as the device has them); false when the device refuses them.
  virtual bool SetLineState(const LineState& state) = 0;
  // Applies the time-outs to every later Read and Write; false when refused.
  virtual bool SetTimeouts(const Timeouts& timeouts) = 0;
  // Drops every received byte not yet read, including any the driver buffered itself.
  virtual void PurgeReceive() = 0;
  // Drops every byte not yet sent.
  virtual void PurgeTransmit() = 0;
  // Writes count bytes; returns once all are written or the write time-out has passed
  // (true, written < count). False when the device fails; written is then 0.
  virtual bool Write(const std::uint8_t* data, std::uint32_t count, std::uint32_t& written) = 0;
  // Reads up to count bytes under the time-outs in force. Returns true once count bytes
  // have come or a time-out has ended the read (read holds what came, possibly 0). A
  // time-out is no failure. False when the device fails (for example it vanished); read
  // is then 0.
  virtual bool Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& read) = 0;
  // Whether the device has gone (a USB adapter pulled, the far end of a pseudo-terminal
  // closed), told at once: it neither waits nor takes a byte, so a phone's answer still
  // to be read stays where it is. LastOsError then says why. A driver that cannot tell
  // says no, and the next read or write finds out.
  virtual bool HungUp() { return false; }
  // The OS's reason for this device's last failure, for logs and tests.
  virtual std::string LastError() const = 0;
  // The kind and code of that failure; a driver that cannot tell says Io.
  virtual OsError LastOsError() const { return {FailureKind::Io, 0, LastError()}; }
};

class SerialDriver {
 public:
  virtual ~SerialDriver() = default;

  // Opens the device named by deviceName (as TCommPort cut it from the port text, e.g.
  // "COM1:", "COM5", "/dev/ttyUSB0:") for reading and writing, exclusively: null when it
  // does not exist, is no serial device, or is held by anyone, this process included.
  // The line settings and time-outs stay as the device's driver holds them.
  virtual std::unique_ptr<SerialDevice> Open(const std::string& deviceName) = 0;
  // The OS's reason for the last failed Open.
  virtual std::string LastError() const = 0;
  // The kind and code of that failure; a driver that cannot tell says Io.
  virtual OsError LastOsError() const { return {FailureKind::Io, 0, LastError()}; }
  // The programs found holding the device at the last failed Open, as HoldersText of
  // PortHolders.h gives them ("minicom (process 1234)"); empty when none was seen. Only
  // a driver whose OS lets a second program open a device looks for them.
  virtual std::string Holders() const { return {}; }
  // From now on a Read in progress, and every later one, ends as a time-out ends it (with
  // what came so far) once the OS object given here is signalled: on POSIX a descriptor
  // that has become readable. A host whose interrupt must not wait for a read (the command
  // line's Ctrl-C) hands its own; -1 takes it back. A driver that cannot wake a read
  // ignores it, and the read ends at its time-out.
  virtual void WakeReadsOn(std::intptr_t handle) { (void)handle; }
};

// The driver of the platform this program was built for.
SerialDriver& PlatformDriver();

}  // namespace serial
