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
  // The open device came from the old driver, so it goes before the pointer changes. The stored
  // settings stay, and the next write to a configured port opens it through the new driver.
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
  // From here on a write to a closed port may open it by itself through Reopen. A device already
  // open keeps its present settings until Reopen or the setters run.
  FConfigured = true;
}

serial::PortResult TCommPort::Open(std::string portText) {
  // Drivers open exclusively, even against this process, so our own handle must go first or
  // opening the same device again would fail. A failed Open therefore leaves the port closed.
  Close();
  FDeviceName = serial::DeviceNameFromPortText(portText);
  auto device = FDriver->Open(FDeviceName);
  if (!device) {
    // Must run before Failure, which copies the noted text, kind and code into its result.
    Note(FDriver->LastOsError());
    std::string text = "Error opening the port: " + portText + ". Port already in use?";
    const std::string holders = FDriver->Holders();
    if (!holders.empty()) {
      text += "\nIt is held by " + holders + ".";
      // A holder that was found outweighs the kind the driver gave. This has to follow Note, which
      // would overwrite it; the OS code and text stay as noted.
      FLastKind = serial::FailureKind::Busy;
    }
    return serial::PortResult::Failed(
        Failure(serial::FailedCall::Open, std::move(text), kPortErrorCaption, holders));
  }
  FHandle = std::move(device);
  FConfigured = true;
  // Stored only on success, so a failed Open leaves the text that Reopen uses as it was, while
  // FDeviceName already names the device that was tried.
  FPortText = std::move(portText);
  return {};
}

serial::PortResult TCommPort::SetLine(std::int32_t baudRate, std::int32_t byteSize,
                                      std::string stopBitsText, std::string parityText) {
  serial::LineState state;
  // All four members are overwritten below, so the read serves to show that the device still
  // answers before it is changed.
  if (!FHandle || !FHandle->GetLineState(state)) {
    NoteDeviceError();
    return serial::PortResult::Failed(Failure(serial::FailedCall::ReadLine, "Error reading DCB"));
  }
  state.baudRate = static_cast<std::uint32_t>(baudRate);
  // Only the low eight bits reach the device: 264 would arrive as 8, while FByteSize keeps the
  // full number.
  state.byteSize = static_cast<std::uint8_t>(byteSize & 0xFF);
  state.parity = serial::ParityFromText(parityText);
  state.stopBits = serial::StopBitsFromText(stopBitsText);
  // A line the device refuses is kept quiet: the phone's silence tells the rest.
  if (!FHandle->SetLineState(state)) {
    NoteDeviceError();
    // Failed, but with no PortFailure attached, so the caller has nothing to show; the reason
    // remains in LastOsError.
    return {true, std::nullopt};
  }
  // Kept only once the device has accepted them, so a refused line does not replace the settings
  // Reopen applies.
  FBaudRate = baudRate;
  FByteSize = byteSize;
  FStopBitsText = std::move(stopBitsText);
  FParityText = std::move(parityText);
  return {};
}

serial::PortResult TCommPort::SetTimeouts(std::int32_t readIntervalTimeout,
                                          std::int32_t readTotalTimeoutMultiplier,
                                          std::int32_t readTotalTimeoutConstant,
                                          std::int32_t writeTotalTimeoutMultiplier,
                                          std::int32_t writeTotalTimeoutConstant) {
  // The casts keep the bit pattern: -1 becomes 0xFFFFFFFF, the value with special meanings for
  // reads.
  const serial::Timeouts timeouts{static_cast<std::uint32_t>(readIntervalTimeout),
                                  static_cast<std::uint32_t>(readTotalTimeoutMultiplier),
                                  static_cast<std::uint32_t>(readTotalTimeoutConstant),
                                  static_cast<std::uint32_t>(writeTotalTimeoutMultiplier),
                                  static_cast<std::uint32_t>(writeTotalTimeoutConstant)};
  if (!FHandle || !FHandle->SetTimeouts(timeouts)) {
    NoteDeviceError();
    return serial::PortResult::Failed(
        Failure(serial::FailedCall::SetTimeouts, "Error setting COM timeouts"));
  }
  FReadIntervalTimeout = readIntervalTimeout;
  FReadTotalTimeoutMultiplier = readTotalTimeoutMultiplier;
  FReadTotalTimeoutConstant = readTotalTimeoutConstant;
  FWriteTotalTimeoutMultiplier = writeTotalTimeoutMultiplier;
  FWriteTotalTimeoutConstant = writeTotalTimeoutConstant;
  return {};
}

serial::PortResult TCommPort::SetTimeouts(const serial::Timeouts& t) {
  // The trip through signed numbers loses nothing: 0xFFFFFFFF turns into -1 here and back into
  // 0xFFFFFFFF in the other overload.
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
  // The failure is dropped here, so a 0 may mean a failed write or a time-out before the first
  // byte; Send tells them apart.
  return WriteBytes(bytes, count).count;
}

std::int32_t TCommPort::Read(std::uint8_t* buffer, std::int32_t count) {
  return ReadBytes(buffer, count).count;
}

serial::Transfer TCommPort::WriteBytes(const std::uint8_t* bytes, std::int32_t count) {
  // A closed port that has settings is opened on demand, so callers may Close between exchanges
  // and simply write again.
  if (!FHandle && FConfigured) {
    // The failure is handed on as it came, and is empty when the device refused the line settings.
    if (auto reopened = Reopen(); !reopened) return serial::Transfer::Failed(std::move(reopened.failure));
  }
  if (!FHandle) return {0, true, std::nullopt};  // never configured: nothing to open, nothing to show
  // A reply can only be read if it arrives after the write that asked for it.
  FHandle->PurgeReceive();
  // Bytes left over from an earlier write that timed out must not go out ahead of this one.
  FHandle->PurgeTransmit();
  std::uint32_t written = 0;
  // The sign is checked before the cast, since -1 would otherwise ask the driver for 4294967295
  // bytes.
  if (count < 0 || !FHandle->Write(bytes, static_cast<std::uint32_t>(count), written)) {
    NoteDeviceError();
    return serial::Transfer::Failed(
        Failure(serial::FailedCall::Write, "Error sending commands to COM Port"));
  }
  // A write time-out also ends here, with a count below the one asked for, so callers must compare
  // the two.
  return {static_cast<std::int32_t>(written), false, std::nullopt};
}

serial::Transfer TCommPort::ReadBytes(std::uint8_t* buffer, std::int32_t count) {
  std::uint32_t read = 0;
  // Unlike WriteBytes, this does not re-open a closed port; the read fails, noted as Gone.
  if (!FHandle || count < 0 ||
      !FHandle->Read(buffer, static_cast<std::uint32_t>(count), read)) {
    NoteDeviceError();
    return serial::Transfer::Failed(Failure(serial::FailedCall::Read, "can't read from COM Port"));
  }
  return {static_cast<std::int32_t>(read), false, std::nullopt};
}

// Destroying the device closes it and releases its lock. Settings and FConfigured survive, and
// closing twice does no harm.
void TCommPort::Close() { FHandle.reset(); }

serial::PortResult TCommPort::Reopen() {
  if (!FConfigured) return {true, std::nullopt};
  Close();
  // Copies: Open and SetLine take their texts by value and may store them.
  if (auto opened = Open(FPortText); !opened) return opened;
  // The order matters: SetLine and SetTimeouts need the device that Open stored, and the first
  // step to fail ends the sequence with its own result.
  if (auto line = SetLine(FBaudRate, FByteSize, FStopBitsText, FParityText); !line) return line;
  return SetTimeouts(FReadIntervalTimeout, FReadTotalTimeoutMultiplier,
                     FReadTotalTimeoutConstant, FWriteTotalTimeoutMultiplier,
                     FWriteTotalTimeoutConstant);
}

serial::Timeouts TCommPort::StoredTimeouts() const {
  // Undoes the signed storage, so a stored -1 comes out as 0xFFFFFFFF and can be passed back to
  // SetTimeouts.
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
  // The device is asked at once, because its last failure is lost when the handle is closed.
  Note(FHandle ? FHandle->LastOsError()
               : serial::OsError{serial::FailureKind::Gone, 0, "no device open"});
}

serial::PortFailure TCommPort::Failure(serial::FailedCall call, std::string text,
                                       std::string caption, std::string holders) const {
  // Takes the OS details from the last Note, so every caller notes its error first.
  return {call,      std::move(text), std::move(caption), FLastOsError,
          FLastKind, FLastCode,       std::move(holders)};
}
