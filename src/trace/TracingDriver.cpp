// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/TracingDriver.h"

#include <chrono>
#include <span>

#include "common/Hex.h"
#include "trace/FrameNames.h"
#include "trace/TraceFile.h"

namespace trace {
namespace {

using Clock = std::chrono::steady_clock;

// The switch has no default, so a value outside the listed ones leaves it and is traced as "?".
const char* ParityName(serial::Parity parity) {
  switch (parity) {
    case serial::Parity::None:
      return "none";
    case serial::Parity::Odd:
      return "odd";
    case serial::Parity::Even:
      return "even";
    case serial::Parity::Mark:
      return "mark";
    case serial::Parity::Space:
      return "space";
  }
  return "?";
}

const char* StopBitsName(serial::StopBits stopBits) {
  switch (stopBits) {
    case serial::StopBits::One:
      return "1";
    case serial::StopBits::OnePointFive:
      return "1.5";
    case serial::StopBits::Two:
      return "2";
  }
  return "?";
}

Record LineFields(const serial::LineState& line) {
  return {{"baud", line.baudRate},
          {"dataBits", line.byteSize},
          {"stopBits", StopBitsName(line.stopBits)},
          {"parity", ParityName(line.parity)}};
}

// Cuts to two decimals instead of rounding: 12.349 ms becomes 1234 after the cast and is returned
// as 12.34.
double MsSince(Clock::time_point start) {
  const auto ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return static_cast<double>(static_cast<long long>(ms * 100)) / 100;
}

// The longest a read of count bytes may take under these time-outs, by the Win32 rules:
// null when no total limit applies.
Record ReadLimit(const serial::Timeouts& t, std::uint32_t count) {
  if (t.readTotalMultiplier == 0 && t.readTotalConstant == 0) return nullptr;
  // Widened to 64 bits before multiplying, so a large count cannot wrap. With a multiplier of 2, a
  // constant of 100 and 16 bytes wanted, the limit is 2 * 16 + 100 = 132 ms.
  return static_cast<std::uint64_t>(t.readTotalMultiplier) * count + t.readTotalConstant;
}

// Wraps an open device: calls go to inner_ first, and the outcome is then written to trace_, so a
// record describes what has already happened. Results are handed back unchanged, which lets
// callers use it like the bare device. The device is owned, but the sink is only referenced and
// must outlive this object, whose destructor still writes to it.
class TracingDevice : public serial::SerialDevice {
 public:
  TracingDevice(std::unique_ptr<serial::SerialDevice> inner, TraceSink& trace, std::string name)
      : inner_(std::move(inner)), trace_(trace), name_(std::move(name)) {}
  ~TracingDevice() override {
    // Destroys the device before the record is written, so "close" follows whatever the inner
    // destructor does.
    inner_.reset();
    trace_.Write("close", {{"device", name_}});
  }

  bool GetLineState(serial::LineState& state) override {
    const bool ok = inner_->GetLineState(state);
    // After a failed query the state is not traced as if the device had reported it; the record
    // then carries only ok and error.
    Record fields = ok ? LineFields(state) : Record::object();
    Done("getLine", ok, std::move(fields));
    return ok;
  }
  bool SetLineState(const serial::LineState& state) override {
    const bool ok = inner_->SetLineState(state);
    // Traces the settings asked for, whether or not the device took them; ok tells the two cases
    // apart.
    Done("setLine", ok, LineFields(state));
    return ok;
  }
  bool SetTimeouts(const serial::Timeouts& t) override {
    const bool ok = inner_->SetTimeouts(t);
    // Kept only on success, because Read works out its traced limit from the time-outs in force,
    // and a refused set leaves the earlier ones standing here.
    if (ok) timeouts_ = t;
    Done("setTimeouts", ok,
         {{"readInterval", t.readInterval},
          {"readTotalMultiplier", t.readTotalMultiplier},
          {"readTotalConstant", t.readTotalConstant},
          {"writeTotalMultiplier", t.writeTotalMultiplier},
          {"writeTotalConstant", t.writeTotalConstant}});
    return ok;
  }
  void PurgeReceive() override {
    inner_->PurgeReceive();
    trace_.Write("purge", {{"side", "receive"}});
  }
  void PurgeTransmit() override {
    inner_->PurgeTransmit();
    trace_.Write("purge", {{"side", "transmit"}});
  }
  bool Write(const std::uint8_t* data, std::uint32_t count, std::uint32_t& written) override {
    const auto start = Clock::now();
    const bool ok = inner_->Write(data, count, written);
    const std::span<const std::uint8_t> bytes(data, count);
    const std::string frame = FrameName(bytes);
    Done("write", ok,
         {{"dir", "out"},
          {"frame", frame.empty() ? Record(nullptr) : Record(frame)},
          {"bytes", HexText(bytes)},
          {"written", written},
          {"ms", MsSince(start)}});
    return ok;
  }
  bool Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& read) override {
    const auto start = Clock::now();
    const bool ok = inner_->Read(buffer, count, read);
    Done("read", ok,
         {{"dir", "in"},
          {"want", count},
          {"limitMs", ReadLimit(timeouts_, count)},
          {"intervalMs", timeouts_.readInterval},
          {"bytes", HexText(std::span<const std::uint8_t>(buffer, read))},
          {"got", read},
          {"ms", MsSince(start)}});
    return ok;
  }
  // Asked between exchanges, often: only the look that finds the device gone is written.
  bool HungUp() override {
    const bool gone = inner_->HungUp();
    if (gone) trace_.Write("hangUp", {{"error", inner_->LastError()}});
    return gone;
  }
  // The error calls go straight to the inner device, since the wrapper has no errors of its own to
  // report.
  std::string LastError() const override { return inner_->LastError(); }
  serial::OsError LastOsError() const override { return inner_->LastOsError(); }

 private:
  // One record per call; a failure carries the OS's reason.
  void Done(const std::string& event, bool ok, Record fields) {
    // The reason is read from inner_ here, so callers must make no other call on the device
    // between the traced one and Done.
    fields["ok"] = ok;
    if (!ok) fields["error"] = inner_->LastError();
    trace_.Write(event, std::move(fields));
  }

  std::unique_ptr<serial::SerialDevice> inner_;
  TraceSink& trace_;
  std::string name_;
  serial::Timeouts timeouts_{};  // as last applied: the device's own until then
};

}  // namespace

// Opens through the inner driver and traces the attempt either way. A failure returns null, with
// the reason and any known holders of the device in the record; a success returns the device
// wrapped, so its later calls are traced too.
std::unique_ptr<serial::SerialDevice> TracingDriver::Open(const std::string& deviceName) {
  auto device = inner_.Open(deviceName);
  Record fields{{"device", deviceName}, {"ok", device != nullptr}};
  if (!device) {
    fields["error"] = inner_.LastError();
    const std::string holders = inner_.Holders();
    if (!holders.empty()) fields["holders"] = holders;
    trace_.Write("open", std::move(fields));
    return nullptr;
  }
  // Written before the wrapper is made, so "open" precedes every record of that device.
  trace_.Write("open", std::move(fields));
  return std::make_unique<TracingDevice>(std::move(device), trace_, deviceName);
}

}  // namespace trace
