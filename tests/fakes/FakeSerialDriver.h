// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A scripted serial driver: records every call in order, answers reads from a queue that
// a scripted peer fills on each write, and fails any call on demand. It keeps a virtual
// clock, so a peer can answer late: a read waits (in virtual time) as the time-outs in
// force let it, and bytes still on their way survive a purge, as on a real line.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/Hex.h"
#include "serial/SerialDriver.h"

class FakeSerialDriver : public serial::SerialDriver {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Every call, one line each: "Open COM1:", "GetLineState", "SetLineState 57600 8 0 2"
  // (baud, data bits, parity code, stop-bits code), "SetTimeouts 0 0 100 0 0",
  // "PurgeReceive", "PurgeTransmit", "Write 05 02 07 10 2A", "Read 5", "HungUp", "Close".
  std::vector<std::string> calls;
  // The bytes of every successful write, in order.
  std::vector<Bytes> writes;

  // Device names that open; empty means every non-empty name opens.
  std::set<std::string> devices;
  // Device names held by someone else.
  std::set<std::string> busy;
  // What Holders() tells after a failed open.
  std::string holders;
  // Baud rates the device refuses.
  std::set<std::uint32_t> refusedBaudRates;

  // What the device holds.
  serial::LineState line{9600, 8, serial::Parity::None, serial::StopBits::One};
  serial::Timeouts timeouts{};
  std::deque<std::uint8_t> received;  // bytes waiting to be read
  // The device has gone (cable pulled): HungUp says so; the other calls go on as told.
  bool hungUp = false;

  // Called after each successful write with its bytes; what it returns is the phone's
  // answer, which arrives replyDelayMs(bytes) milliseconds later (at once without it), and
  // never before an answer to an earlier write.
  std::function<Bytes(const Bytes&)> peer;
  std::function<long long(const Bytes&)> replyDelayMs;
  // Every written byte comes back at once, ahead of the answers still on their way, as on
  // a cable whose send and receive wires are joined.
  bool echo = false;
  // Called at the start of every call with its name, before it is carried out (tests use
  // it to act at a chosen moment).
  std::function<void(const std::string&)> onCall;
  // Called with the bytes each successful read returned.
  std::function<void(const Bytes&)> onRead;
  // The indices into calls of the calls that failed.
  std::set<std::size_t> failedCalls;

  // Makes the occurrences [from, from + count) of a call fail (1-based, counted over the
  // driver's whole life). Names: Open, GetLineState, SetLineState, SetTimeouts, Write,
  // Read.
  void FailCall(const std::string& name, int from = 1, int count = 1 << 30);
  // How often a call has been made so far.
  int CallCount(const std::string& name) const;
  // Whether a device is open now.
  bool DeviceOpen() const { return openDevices_ > 0; }
  // The calls made since the given index, e.g. calls since a mark.
  std::vector<std::string> CallsSince(std::size_t mark) const;

  // Virtual time in milliseconds since the driver was made. Reads move it on as far as
  // their time-outs let them wait; a host's pauses move it on by Advance.
  long long NowMs() const { return nowMs_; }
  void Advance(long long ms);
  // Puts bytes on the line towards the program, arriving afterMs from now (in order after
  // whatever is still on its way).
  void Deliver(const Bytes& bytes, long long afterMs = 0);
  // Bytes still on their way, not yet in the receive queue.
  std::size_t InFlight() const;

  std::unique_ptr<serial::SerialDevice> Open(const std::string& deviceName) override;
  std::string LastError() const override { return lastError_; }
  std::string Holders() const override { return holders; }

  // Used by the fake device.
  bool Enter(const std::string& name, const std::string& line);
  void DeviceClosed() { --openDevices_; }
  // Reads up to count bytes as the time-outs in force let a real port wait for them.
  std::uint32_t TimedRead(std::uint8_t* buffer, std::uint32_t count);

 private:
  struct FailRange {
    int from;
    int count;
  };
  std::multimap<std::string, FailRange> failures_;
  std::map<std::string, int> counts_;
  int openDevices_ = 0;
  std::string lastError_;
  struct Arrival {
    long long at;
    Bytes bytes;
  };
  std::deque<Arrival> inFlight_;
  long long nowMs_ = 0;

  void ArriveUntil(long long at);
};
