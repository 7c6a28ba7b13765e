// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeSerialDriver.h"

#include <algorithm>
#include <cstdio>

namespace {

class FakeDevice : public serial::SerialDevice {
 public:
  explicit FakeDevice(FakeSerialDriver& driver) : driver_(driver) {}
  ~FakeDevice() override {
    driver_.Enter("Close", "Close");
    driver_.DeviceClosed();
  }

  bool GetLineState(serial::LineState& state) override {
    if (!driver_.Enter("GetLineState", "GetLineState")) return Fail();
    state = driver_.line;
    return true;
  }
  bool SetLineState(const serial::LineState& state) override {
    const std::string line = "SetLineState " + std::to_string(state.baudRate) + " " +
                             std::to_string(state.byteSize) + " " +
                             std::to_string(static_cast<int>(state.parity)) + " " +
                             std::to_string(static_cast<int>(state.stopBits));
    if (!driver_.Enter("SetLineState", line) || driver_.refusedBaudRates.count(state.baudRate))
      return Fail();
    driver_.line = state;
    return true;
  }
  bool SetTimeouts(const serial::Timeouts& t) override {
    const std::string line = "SetTimeouts " + std::to_string(t.readInterval) + " " +
                             std::to_string(t.readTotalMultiplier) + " " +
                             std::to_string(t.readTotalConstant) + " " +
                             std::to_string(t.writeTotalMultiplier) + " " +
                             std::to_string(t.writeTotalConstant);
    if (!driver_.Enter("SetTimeouts", line)) return Fail();
    driver_.timeouts = t;
    return true;
  }
  void PurgeReceive() override {
    driver_.Enter("PurgeReceive", "PurgeReceive");
    driver_.Advance(0);  // what has arrived goes; bytes still on the line do not
    driver_.received.clear();
  }
  void PurgeTransmit() override { driver_.Enter("PurgeTransmit", "PurgeTransmit"); }
  bool Write(const std::uint8_t* data, std::uint32_t count, std::uint32_t& written) override {
    written = 0;
    if (!driver_.Enter("Write", "Write " + HexText(std::span(data, count), " "))) return Fail();
    FakeSerialDriver::Bytes bytes(data, data + count);
    driver_.writes.push_back(bytes);
    written = count;
    if (driver_.echo) driver_.received.insert(driver_.received.end(), bytes.begin(), bytes.end());
    if (driver_.peer) {
      const auto answer = driver_.peer(bytes);
      driver_.Deliver(answer, driver_.replyDelayMs ? driver_.replyDelayMs(bytes) : 0);
    }
    return true;
  }
  bool Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& read) override {
    read = 0;
    if (!driver_.Enter("Read", "Read " + std::to_string(count))) return Fail();
    read = driver_.TimedRead(buffer, count);
    if (driver_.onRead) driver_.onRead(FakeSerialDriver::Bytes(buffer, buffer + read));
    return true;
  }
  bool HungUp() override {
    driver_.Enter("HungUp", "HungUp");
    if (driver_.hungUp) error_ = "hung up";
    return driver_.hungUp;
  }
  std::string LastError() const override { return error_; }

 private:
  bool Fail() {
    error_ = "injected failure";
    return false;
  }
  FakeSerialDriver& driver_;
  std::string error_;
};

}  // namespace

// Adds a range without replacing earlier ones; a call fails if its number falls in any range kept
// for that name.
void FakeSerialDriver::FailCall(const std::string& name, int from, int count) {
  failures_.insert({name, {from, count}});
}

int FakeSerialDriver::CallCount(const std::string& name) const {
  auto it = counts_.find(name);
  return it == counts_.end() ? 0 : it->second;
}

std::vector<std::string> FakeSerialDriver::CallsSince(std::size_t mark) const {
  // A mark beyond the end is clamped to it and gives an empty list.
  return {calls.begin() + static_cast<std::ptrdiff_t>(std::min(mark, calls.size())), calls.end()};
}

// The gate that each device call and Open pass through. Because onCall runs before the log, the
// count and the lookup, a FailCall made inside it already applies to the current call.
bool FakeSerialDriver::Enter(const std::string& name, const std::string& line) {
  if (onCall) onCall(name);
  calls.push_back(line);
  const int n = ++counts_[name];
  auto [first, last] = failures_.equal_range(name);
  for (auto it = first; it != last; ++it) {
    // With from 3 and count 2, calls 3 and 4 fail (differences 0 and 1) and call 5 passes.
    // Subtracting keeps from + count from overflowing.
    if (n >= it->second.from && n - it->second.from < it->second.count) {
      failedCalls.insert(calls.size() - 1);
      return false;
    }
  }
  return true;
}

void FakeSerialDriver::Advance(long long ms) {
  // The clock never runs backwards: a negative step is ignored, and a step of 0 still brings in
  // what is already due.
  if (ms > 0) nowMs_ += ms;
  ArriveUntil(nowMs_);
}

void FakeSerialDriver::Deliver(const Bytes& bytes, long long afterMs) {
  if (bytes.empty()) return;
  long long at = nowMs_ + std::max(afterMs, 0LL);
  // With an answer due at 150, one delivered at 100 with a delay of 10 moves from 110 to 150. This
  // keeps inFlight_ sorted by time, so looking at its front is enough elsewhere.
  if (!inFlight_.empty()) at = std::max(at, inFlight_.back().at);  // a phone answers in order
  // The shortcut into received needs an empty line; otherwise these bytes would overtake earlier
  // ones still queued.
  if (at <= nowMs_ && inFlight_.empty()) {
    received.insert(received.end(), bytes.begin(), bytes.end());
    return;
  }
  inFlight_.push_back({at, bytes});
}

std::size_t FakeSerialDriver::InFlight() const {
  std::size_t count = 0;
  for (const auto& arrival : inFlight_) count += arrival.bytes.size();
  return count;
}

void FakeSerialDriver::ArriveUntil(long long at) {
  while (!inFlight_.empty() && inFlight_.front().at <= at) {
    const auto& bytes = inFlight_.front().bytes;
    received.insert(received.end(), bytes.begin(), bytes.end());
    inFlight_.pop_front();
  }
}

// The read rules of a Win32 port: a total limit of multiplier x count + constant when
// either is set, an interval limit between two bytes once the first has come, and an
// interval of MAXDWORD with no total limit returning at once with what is there.
std::uint32_t FakeSerialDriver::TimedRead(std::uint8_t* buffer, std::uint32_t count) {
  constexpr std::uint32_t kMaxDword = 0xFFFFFFFFu;
  ArriveUntil(nowMs_);
  // Widened before multiplying, so large time-outs do not wrap in 32 bits. Multiplier 10, constant
  // 100 and count 5 give 150 ms, counted from the start of the read.
  const long long total = static_cast<long long>(timeouts.readTotalMultiplier) * count +
                          timeouts.readTotalConstant;
  const bool atOnce = timeouts.readInterval == kMaxDword && total == 0;
  const long long totalDeadline = total > 0 ? nowMs_ + total : -1;  // -1: none
  std::uint32_t read = 0;
  long long lastByteAt = nowMs_;
  // Each round takes what is there, works out the deadline, then either gives up or jumps the
  // clock to the next arrival; no real time is spent waiting.
  for (;;) {
    while (read < count && !received.empty()) {
      buffer[read++] = received.front();
      received.pop_front();
      lastByteAt = nowMs_;
    }
    if (read == count || atOnce) break;
    long long deadline = totalDeadline;
    // The interval limit starts with the first byte and is renewed by later ones: last byte at 40
    // and interval 20 give 60, which wins over a total deadline of 150.
    if (read > 0 && timeouts.readInterval > 0 && timeouts.readInterval != kMaxDword) {
      const long long gap = lastByteAt + timeouts.readInterval;
      deadline = deadline < 0 ? gap : std::min(deadline, gap);
    }
    // An arrival exactly on the deadline still counts as in time.
    if (inFlight_.empty() || (deadline >= 0 && inFlight_.front().at > deadline)) {
      // Nothing more comes in time; a read with no limit at all would wait for ever,
      // which a test cannot: it returns with what it has.
      if (deadline >= 0) nowMs_ = std::max(nowMs_, deadline);
      break;
    }
    nowMs_ = std::max(nowMs_, inFlight_.front().at);
    // Moves at least one arrival into received, and Deliver queues no empty ones, so each round
    // makes progress and the loop ends.
    ArriveUntil(nowMs_);
  }
  return read;
}

std::unique_ptr<serial::SerialDevice> FakeSerialDriver::Open(const std::string& deviceName) {
  // Settled before Enter runs, so an onCall that changes devices affects the next Open, while a
  // change to busy already counts for this one.
  const bool known = devices.empty() ? !deviceName.empty() : devices.count(deviceName) > 0;
  if (!Enter("Open", "Open " + deviceName) || !known || busy.count(deviceName)) {
    // An injected failure on a known name also reads as "device busy".
    lastError_ = known ? "device busy" : "no such device";
    return nullptr;
  }
  // Balanced by DeviceClosed in the device's destructor, which is what DeviceOpen relies on.
  ++openDevices_;
  return std::make_unique<FakeDevice>(*this);
}
