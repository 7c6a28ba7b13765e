// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The arithmetic of the benchmark: spreads of samples, the bytes' time on the line, and the
// floor that the protocol's own waits put under the start.
#include <cstddef>
#include <string>
#include <vector>

#include "PhoneLog.h"

namespace bench {

struct Spread {
  std::size_t count = 0;
  double median = 0;
  double p95 = 0;
  double min = 0;
  double max = 0;
};

// The median (the mean of the middle two for an even count) and the nearest-rank 95th
// percentile; all zero for no samples.
Spread Summarise(std::vector<double> values);

// 57600 baud, and a start bit, 8 data bits and 2 stop bits to a byte.
inline constexpr double kLineBaud = 57600;
inline constexpr double kBitsPerByte = 11;
double WireMs(int bytes);

// What crossed the line from the phone's A0 to an end point, counted in the phone's record.
struct StartTraffic {
  int bytesToPhone = 0;    // all the program wrote
  int bytesFromPhone = 0;  // all the phone answered, the A0 included; the program reads it all
  int pings = 0;           // the readiness pings and the identification's ping
  int pingsAnswered = 0;   // with the good answer
  int phoneInfos = 0;
  int blockReads = 0;
  int blockReplyBytes = 0;  // of the last block read
};
StartTraffic CountStartTraffic(const PhoneLog& log, Nanos a0, Nanos end);

// The protocol's waits on the way, each named, and the time the bytes take on a real line.
struct FloorPart {
  std::string what;
  double ms;
};
struct Floor {
  std::vector<FloorPart> parts;
  double waitsMs = 0;
  double wireMs = 0;
};
Floor StartFloor(const StartTraffic& traffic);

}  // namespace bench
