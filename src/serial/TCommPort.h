// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's one way to a serial device. Every call returns its failure to its caller,
// as a PortResult or a failed Transfer carrying the PortFailure; the port shows nothing
// and raises nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "serial/Link.h"
#include "serial/PortFailure.h"
#include "serial/SerialDriver.h"
#include "serial/Transfer.h"

class TCommPort : public serial::Link {
 public:
  // Uses the driver of this platform.
  TCommPort();
  // Uses the given driver (tests); it must outlive the port.
  explicit TCommPort(serial::SerialDriver& driver);
  TCommPort(const TCommPort&) = delete;
  TCommPort& operator=(const TCommPort&) = delete;
  ~TCommPort() override;

  // Closes the device held, then opens the one the port text names.
  serial::PortResult Open(std::string portText);
  serial::PortResult SetLine(std::int32_t baudRate, std::int32_t byteSize,
                             std::string stopBitsText, std::string parityText);
  serial::PortResult SetTimeouts(const serial::Timeouts& timeouts) override;
  // Purges both directions, then writes the bytes. A closed port fails the send: bytes
  // meant for a line that is gone never go out on another one unasked (see Reopen).
  serial::Transfer Send(std::span<const std::uint8_t> bytes) override;
  // Reads up to buffer.size() bytes under the time-outs in force; fails with no device or
  // a device that failed. A time-out is no failure.
  serial::Transfer Receive(std::span<std::uint8_t> buffer) override;
  // Whether the device has gone (cable or adapter pulled, the far end hung up), asked
  // without waiting and without taking a byte, so it fits between two exchanges: its
  // failure when it has, nothing while it is there or no device is open.
  std::optional<serial::PortFailure> LineGone();
  void Close();
  // Opens the port last opened again, with the line and time-outs last applied to it.
  // Fails without touching a device when the port was never opened.
  serial::PortResult Reopen();

 private:
  serial::SerialDriver* FDriver;
  std::unique_ptr<serial::SerialDevice> FHandle;
  struct Line {
    std::int32_t baudRate;
    std::int32_t byteSize;
    std::string stopBitsText;
    std::string parityText;
  };
  // What Reopen applies again, as the calls that succeeded left it.
  std::optional<std::string> FPortText;
  std::optional<Line> FLine;
  std::optional<serial::Timeouts> FTimeouts;
  // The last failure seen, as the OS told it.
  serial::OsError FLastError;

  void NoteDeviceError();
  serial::PortFailure Failure(serial::FailedCall call, std::string text,
                              std::string caption = {}, std::string holders = {}) const;
  serial::PortFailure Failure(serial::FailedCall call) const;
};
