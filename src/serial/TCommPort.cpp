// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/TCommPort.h"

#include <utility>

#include "serial/LineSettings.h"
#include "serial/PortText.h"

// Holds at most one open device and passes settings and bytes between callers and the driver. A
// successful open, line setting or time-out setting is also remembered, so that the port can later
// be opened again in the same state. When a driver call fails, its error first goes into
// FLastError, and the failure handed to the caller is then built from that, so the order of these
// two steps matters.
TCommPort::TCommPort() : TCommPort(serial::PlatformDriver()) {}

TCommPort::TCommPort(serial::SerialDriver& driver) : FDriver(&driver) {}

TCommPort::~TCommPort() { Close(); }

serial::PortResult TCommPort::Open(std::string portText) {
  // Must come before the driver's open, which is exclusive even against this process: opening the
  // same port again would otherwise fail on our own handle.
  Close();
  auto device = FDriver->Open(serial::DeviceNameFromPortText(portText));
  if (!device) {
    FLastError = FDriver->LastOsError();
    std::string text = "Error opening the port: " + portText + ". Port already in use?";
    const std::string holders = FDriver->Holders();
    if (!holders.empty()) {
      text += "\nIt is held by " + holders + ".";
      // A holder that was seen outweighs the kind the driver gave. This has to be set before
      // Failure copies FLastError.
      FLastError.kind = serial::FailureKind::Busy;
    }
    return serial::PortResult::Failed(Failure(serial::FailedCall::Open, std::move(text),
                                              serial::kPortErrorCaption, holders));
  }
  // Reached only on success, so a failed open leaves the port text, line and time-outs of the
  // earlier port for Reopen.
  FHandle = std::move(device);
  FPortText = std::move(portText);
  // A new port keeps nothing of the line or time-outs applied to the last one.
  FLine.reset();
  FTimeouts.reset();
  return {};
}

serial::PortResult TCommPort::SetLine(std::int32_t baudRate, std::int32_t byteSize,
                                      std::string stopBitsText, std::string parityText) {
  serial::LineState state;
  if (!FHandle || !FHandle->GetLineState(state)) {
    NoteDeviceError();
    return serial::PortResult::Failed(Failure(serial::FailedCall::ReadLine));
  }
  state.baudRate = static_cast<std::uint32_t>(baudRate);
  // Only the low byte reaches the device: 264 (0x108) becomes 8. FLine keeps the 264, and Reopen
  // cuts it the same way.
  state.byteSize = static_cast<std::uint8_t>(byteSize & 0xFF);
  state.parity = serial::ParityFromText(parityText);
  state.stopBits = serial::StopBitsFromText(stopBitsText);
  // A line the device refuses is kept quiet: the phone's silence tells the rest.
  if (!FHandle->SetLineState(state)) {
    NoteDeviceError();
    return {true, std::nullopt};
  }
  // Stored only once the device has accepted the line, so Reopen never repeats a refused one.
  FLine = Line{baudRate, byteSize, std::move(stopBitsText), std::move(parityText)};
  return {};
}

serial::PortResult TCommPort::SetTimeouts(const serial::Timeouts& timeouts) {
  if (!FHandle || !FHandle->SetTimeouts(timeouts)) {
    NoteDeviceError();
    return serial::PortResult::Failed(Failure(serial::FailedCall::SetTimeouts));
  }
  FTimeouts = timeouts;
  return {};
}

serial::Transfer TCommPort::Send(std::span<const std::uint8_t> bytes) {
  if (!FHandle) {
    NoteDeviceError();
    return serial::Transfer::Failed(Failure(serial::FailedCall::Write));
  }
  // A reply can only be read if it arrives after the write that asked for it.
  FHandle->PurgeReceive();
  FHandle->PurgeTransmit();
  std::uint32_t written = 0;
  if (!FHandle->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()), written)) {
    NoteDeviceError();
    return serial::Transfer::Failed(Failure(serial::FailedCall::Write));
  }
  // A write time-out ends here too: 4 of 10 bytes sent gives count 4 and no failure, so the caller
  // has to compare the counts.
  return {static_cast<std::int32_t>(written), std::nullopt};
}

serial::Transfer TCommPort::Receive(std::span<std::uint8_t> buffer) {
  std::uint32_t read = 0;
  if (!FHandle || !FHandle->Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()), read)) {
    NoteDeviceError();
    return serial::Transfer::Failed(Failure(serial::FailedCall::Read));
  }
  return {static_cast<std::int32_t>(read), std::nullopt};
}

std::optional<serial::PortFailure> TCommPort::LineGone() {
  if (!FHandle || !FHandle->HungUp()) return std::nullopt;
  NoteDeviceError();
  return serial::LineGoneFailure(FLastError.text, FLastError.code);
}

// Drops the device but not the remembered port text, line and time-outs, so Reopen works after a
// Close.
void TCommPort::Close() { FHandle.reset(); }

serial::PortResult TCommPort::Reopen() {
  if (!FPortText) {
    FLastError = {serial::FailureKind::NotFound, 0, "no port was opened before"};
    return serial::PortResult::Failed(Failure(serial::FailedCall::Open));
  }
  // Copies: Open forgets the line and time-outs of the port it closes.
  const std::optional<Line> line = FLine;
  const std::optional<serial::Timeouts> timeouts = FTimeouts;
  // The text is passed by value, so Open can move its own copy into FPortText.
  if (auto opened = Open(*FPortText); !opened) return opened;
  if (line) {
    if (auto set = SetLine(line->baudRate, line->byteSize, line->stopBitsText, line->parityText); !set)
      return set;
  }
  if (timeouts) return SetTimeouts(*timeouts);
  return {};
}

// A call on a port with no device open fails as a port that has gone.
void TCommPort::NoteDeviceError() {
  FLastError = FHandle ? FHandle->LastOsError()
                       : serial::OsError{serial::FailureKind::Gone, 0, "no device open"};
}

serial::PortFailure TCommPort::Failure(serial::FailedCall call, std::string text,
                                       std::string caption, std::string holders) const {
  return {call,          std::move(text),  std::move(caption), FLastError.text,
          FLastError.kind, FLastError.code, std::move(holders)};
}

// UnknownFailure supplies the wording; the three fields taken from FLastError add the cause.
serial::PortFailure TCommPort::Failure(serial::FailedCall call) const {
  serial::PortFailure failure = serial::UnknownFailure(call);
  failure.osReason = FLastError.text;
  failure.kind = FLastError.kind;
  failure.osCode = FLastError.code;
  return failure;
}
