// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The virtual phone's record of the line, as its --record option writes it: a wire trace
// (docs/trace.md) of every chunk it read ("read") or wrote ("write") and every stage it
// entered ("stage"), each with the monotonic clock's time in nanoseconds ("ns"). The
// benchmark measures the program against these times.
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bench {

using Nanos = std::int64_t;  // steady clock, since its epoch; the same clock in both processes
using Byte = std::uint8_t;

struct TimedByte {
  Nanos time;  // when the phone read it from the line, or wrote it
  Byte byte;
};

struct PhoneLog {
  std::vector<TimedByte> received;  // from the program, in order
  std::vector<TimedByte> sent;      // to the program, in order
  std::vector<std::pair<Nanos, std::string>> stages;
};

// Reads a whole record; nothing when a line is no JSON object, or a read, write or stage
// lacks its time or bytes. Other records (the start) are passed over.
std::optional<PhoneLog> ParsePhoneLog(std::istream& in);

// When the phone first wrote the byte.
std::optional<Nanos> FirstTime(const std::vector<TimedByte>& stream, Byte byte);

// When the phone first entered the stage.
std::optional<Nanos> StageTime(const PhoneLog& log, const std::string& stage);

// The times of every byte of this value, among those timed within [from, to].
std::vector<Nanos> TimesOf(const std::vector<TimedByte>& stream, Byte byte, Nanos from, Nanos to);

// The bytes timed within [from, to].
int CountWithin(const std::vector<TimedByte>& stream, Nanos from, Nanos to);

// Every run of the pattern among the bytes timed within [from, to], given by the time of
// its last byte (when it was whole at the phone).
std::vector<Nanos> Occurrences(const std::vector<TimedByte>& stream, std::span<const Byte> pattern,
                               Nanos from, Nanos to);

// Each contrast frame (05 02 07 10 v) that reached the phone from `from` on: when it was
// whole, and its value.
struct ContrastArrival {
  Nanos time;
  int value;
};
std::vector<ContrastArrival> ContrastArrivals(const std::vector<TimedByte>& received, Nanos from);

}  // namespace bench
