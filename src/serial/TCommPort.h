// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's one way to a serial device. Every call returns its failure to its caller,
// as a PortResult or a failed Transfer carrying the PortFailure; the port shows nothing
// and raises nothing.
#include <cstdint>
#include <memory>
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

  // Swaps the driver (tests); closes the device first.
  void UseDriver(serial::SerialDriver& driver);
  // Stores settings for a later re-open; touches no device.
  void Configure(std::string portText, std::int32_t baudRate, std::int32_t byteSize,
                 std::string stopBitsText, std::string parityText,
                 std::int32_t readIntervalTimeout, std::int32_t readTotalTimeoutMultiplier,
                 std::int32_t readTotalTimeoutConstant,
                 std::int32_t writeTotalTimeoutMultiplier,
                 std::int32_t writeTotalTimeoutConstant);
  serial::PortResult Open(std::string portText);
  serial::PortResult SetLine(std::int32_t baudRate, std::int32_t byteSize,
                             std::string stopBitsText, std::string parityText);
  serial::PortResult SetTimeouts(std::int32_t readIntervalTimeout,
                                 std::int32_t readTotalTimeoutMultiplier,
                                 std::int32_t readTotalTimeoutConstant,
                                 std::int32_t writeTotalTimeoutMultiplier,
                                 std::int32_t writeTotalTimeoutConstant);
  // Applies stored time-outs again, as StoredTimeouts gave them.
  serial::PortResult SetTimeouts(const serial::Timeouts& timeouts) override;
  // Purges both directions, then writes the bytes (re-opening a configured port that was
  // closed). failed: the port could not be opened or the write failed.
  serial::Transfer Send(std::span<const std::uint8_t> bytes) override;
  // Reads up to buffer.size() bytes under the time-outs in force. failed: no device, or
  // the device failed; a time-out is no failure.
  serial::Transfer Receive(std::span<std::uint8_t> buffer) override;
  // The byte counts of Send and Receive alone; 0 after a failure.
  std::int32_t Write(const std::uint8_t* bytes, std::int32_t count);
  std::int32_t Read(std::uint8_t* buffer, std::int32_t count);
  void Close();
  serial::PortResult Reopen();
  bool IsConfigured() const { return FConfigured; }
  bool IsOpen() const { return FHandle != nullptr; }

  // Read access for tests and diagnostics.
  const std::string& DeviceName() const { return FDeviceName; }
  const std::string& PortText() const { return FPortText; }
  std::int32_t BaudRate() const { return FBaudRate; }
  std::int32_t ByteSize() const { return FByteSize; }
  const std::string& StopBitsText() const { return FStopBitsText; }
  const std::string& ParityText() const { return FParityText; }
  serial::Timeouts StoredTimeouts() const;
  // The OS's reason for the last failure seen by this port (empty when none).
  const std::string& LastOsError() const { return FLastOsError; }

 private:
  serial::SerialDriver* FDriver;
  std::unique_ptr<serial::SerialDevice> FHandle;
  std::string FDeviceName;
  bool FConfigured = false;
  std::string FPortText;
  std::int32_t FReadIntervalTimeout = 0;
  std::int32_t FReadTotalTimeoutMultiplier = 0;
  std::int32_t FReadTotalTimeoutConstant = 0;
  std::int32_t FWriteTotalTimeoutMultiplier = 0;
  std::int32_t FWriteTotalTimeoutConstant = 0;
  std::int32_t FBaudRate = 0;
  std::int32_t FByteSize = 0;
  std::string FStopBitsText;
  std::string FParityText;
  std::string FLastOsError;
  serial::FailureKind FLastKind = serial::FailureKind::Io;
  int FLastCode = 0;

  serial::Transfer WriteBytes(const std::uint8_t* bytes, std::int32_t count);
  serial::Transfer ReadBytes(std::uint8_t* buffer, std::int32_t count);
  void Note(const serial::OsError& error);
  void NoteDeviceError();
  serial::PortFailure Failure(serial::FailedCall call, std::string text,
                              std::string caption = {}, std::string holders = {}) const;
};
