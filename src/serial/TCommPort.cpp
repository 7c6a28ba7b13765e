// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/TCommPort.h"

#include <utility>

#include "serial/LineSettings.h"
#include "serial/PortText.h"

namespace {
constexpr const char* kPortErrorCaption = "COM Port Error";
}

TCommPort::TCommPort() : TCommPort(serial::PlatformDriver()) {}

TCommPort::TCommPort(serial::SerialDriver& driver) : FDriver(&driver) {}

TCommPort::~TCommPort() { Close(); }

void TCommPort::UseDriver(serial::SerialDriver& driver) {
  Close();
  FDriver = &driver;
}

void TCommPort::Configure(std::string portText, std::int32_t baudRate, std::int32_t byteSize,
                          std::string stopBitsText, std::string parityText,
                          std::int32_t readIntervalTimeout,
                          std::int32_t readTotalTimeoutMultiplier,
                          std::int32_t readTotalTimeoutConstant,
                          std::int32_t writeTotalTimeoutMultiplier,
                          std::int32_t writeTotalTimeoutConstant) {
  FPortText = std::move(portText);
  FBaudRate = baudRate;
  FByteSize = byteSize;
  FStopBitsText = std::move(stopBitsText);
  FParityText = std::move(parityText);
  FReadIntervalTimeout = readIntervalTimeout;
  FReadTotalTimeoutMultiplier = readTotalTimeoutMultiplier;
  FReadTotalTimeoutConstant = readTotalTimeoutConstant;
  FWriteTotalTimeoutMultiplier = writeTotalTimeoutMultiplier;
  FWriteTotalTimeoutConstant = writeTotalTimeoutConstant;
  FConfigured = true;
}

bool TCommPort::Open(std::string portText) {
  Close();
  FDeviceName = serial::DeviceNameFromPortText(portText);
  auto device = FDriver->Open(FDeviceName);
  if (!device) {
    Note(FDriver->LastOsError());
    std::string text = "Error opening the port: " + portText + ". Port already in use?";
    const std::string holders = FDriver->Holders();
    if (!holders.empty()) {
      text += "\nIt is held by " + holders + ".";
      FLastKind = serial::FailureKind::Busy;
    }
    Report(serial::FailedCall::Open, std::move(text), kPortErrorCaption, holders);
    return false;
  }
  FHandle = std::move(device);
  FConfigured = true;
  FPortText = std::move(portText);
  return true;
}

bool TCommPort::SetLine(std::int32_t baudRate, std::int32_t byteSize, std::string stopBitsText,
                        std::string parityText) {
  serial::LineState state;
  if (!FHandle || !FHandle->GetLineState(state)) {
    NoteDeviceError();
    Report(serial::FailedCall::ReadLine, "Error reading DCB");
    return false;
  }
  state.baudRate = static_cast<std::uint32_t>(baudRate);
  state.byteSize = static_cast<std::uint8_t>(byteSize & 0xFF);
  state.parity = serial::ParityFromText(parityText);
  state.stopBits = serial::StopBitsFromText(stopBitsText);
  if (!FHandle->SetLineState(state)) {
    NoteDeviceError();
    return false;
  }
  FBaudRate = baudRate;
  FByteSize = byteSize;
  FStopBitsText = std::move(stopBitsText);
  FParityText = std::move(parityText);
  return true;
}

bool TCommPort::SetTimeouts(std::int32_t readIntervalTimeout,
                            std::int32_t readTotalTimeoutMultiplier,
                            std::int32_t readTotalTimeoutConstant,
                            std::int32_t writeTotalTimeoutMultiplier,
                            std::int32_t writeTotalTimeoutConstant) {
  const serial::Timeouts timeouts{static_cast<std::uint32_t>(readIntervalTimeout),
                                  static_cast<std::uint32_t>(readTotalTimeoutMultiplier),
                                  static_cast<std::uint32_t>(readTotalTimeoutConstant),
                                  static_cast<std::uint32_t>(writeTotalTimeoutMultiplier),
                                  static_cast<std::uint32_t>(writeTotalTimeoutConstant)};
  if (!FHandle || !FHandle->SetTimeouts(timeouts)) {
    NoteDeviceError();
    Report(serial::FailedCall::SetTimeouts, "Error setting COM timeouts");
    return false;
  }
  FReadIntervalTimeout = readIntervalTimeout;
  FReadTotalTimeoutMultiplier = readTotalTimeoutMultiplier;
  FReadTotalTimeoutConstant = readTotalTimeoutConstant;
  FWriteTotalTimeoutMultiplier = writeTotalTimeoutMultiplier;
  FWriteTotalTimeoutConstant = writeTotalTimeoutConstant;
  return true;
}

bool TCommPort::SetTimeouts(const serial::Timeouts& t) {
  return SetTimeouts(static_cast<std::int32_t>(t.readInterval),
                     static_cast<std::int32_t>(t.readTotalMultiplier),
                     static_cast<std::int32_t>(t.readTotalConstant),
                     static_cast<std::int32_t>(t.writeTotalMultiplier),
                     static_cast<std::int32_t>(t.writeTotalConstant));
}

serial::Transfer TCommPort::Send(std::span<const std::uint8_t> bytes) {
  return WriteBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

serial::Transfer TCommPort::Receive(std::span<std::uint8_t> buffer) {
  return ReadBytes(buffer.data(), static_cast<std::int32_t>(buffer.size()));
}

std::int32_t TCommPort::Write(const std::uint8_t* bytes, std::int32_t count) {
  return WriteBytes(bytes, count).count;
}

std::int32_t TCommPort::Read(std::uint8_t* buffer, std::int32_t count) {
  return ReadBytes(buffer, count).count;
}

serial::Transfer TCommPort::WriteBytes(const std::uint8_t* bytes, std::int32_t count) {
  if (!FHandle && FConfigured && !Reopen()) return {0, true};
  if (!FHandle) return {0, true};  // never configured: nothing to open, nothing to show
  // A reply can only be read if it arrives after the write that asked for it.
  FHandle->PurgeReceive();
  FHandle->PurgeTransmit();
  std::uint32_t written = 0;
  if (count < 0 || !FHandle->Write(bytes, static_cast<std::uint32_t>(count), written)) {
    NoteDeviceError();
    Report(serial::FailedCall::Write, "Error sending commands to COM Port");
    return {0, true};
  }
  return {static_cast<std::int32_t>(written), false};
}

serial::Transfer TCommPort::ReadBytes(std::uint8_t* buffer, std::int32_t count) {
  std::uint32_t read = 0;
  if (!FHandle || count < 0 ||
      !FHandle->Read(buffer, static_cast<std::uint32_t>(count), read)) {
    NoteDeviceError();
    Report(serial::FailedCall::Read, "can't read from COM Port");
    return {0, true};
  }
  return {static_cast<std::int32_t>(read), false};
}

void TCommPort::Close() { FHandle.reset(); }

bool TCommPort::Reopen() {
  if (!FConfigured) return false;
  Close();
  // Copies: Open and SetLine take their texts by value and may store them.
  if (!Open(FPortText)) return false;
  if (!SetLine(FBaudRate, FByteSize, FStopBitsText, FParityText)) return false;
  return SetTimeouts(FReadIntervalTimeout, FReadTotalTimeoutMultiplier,
                     FReadTotalTimeoutConstant, FWriteTotalTimeoutMultiplier,
                     FWriteTotalTimeoutConstant);
}

serial::Timeouts TCommPort::StoredTimeouts() const {
  return {static_cast<std::uint32_t>(FReadIntervalTimeout),
          static_cast<std::uint32_t>(FReadTotalTimeoutMultiplier),
          static_cast<std::uint32_t>(FReadTotalTimeoutConstant),
          static_cast<std::uint32_t>(FWriteTotalTimeoutMultiplier),
          static_cast<std::uint32_t>(FWriteTotalTimeoutConstant)};
}

void TCommPort::Note(const serial::OsError& error) {
  FLastOsError = error.text;
  FLastKind = error.kind;
  FLastCode = error.code;
}

// A call on a port with no device open fails as a port that has gone.
void TCommPort::NoteDeviceError() {
  Note(FHandle ? FHandle->LastOsError()
               : serial::OsError{serial::FailureKind::Gone, 0, "no device open"});
}

void TCommPort::Report(serial::FailedCall call, std::string text, std::string caption,
                       std::string holders) {
  serial::PortFailure failure{call,      std::move(text), std::move(caption), FLastOsError,
                              FLastKind, FLastCode,       std::move(holders)};
  if (FSink) FSink(failure);
}
