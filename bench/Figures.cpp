// SPDX-License-Identifier: GPL-3.0-or-later
#include "Figures.h"

#include <algorithm>
#include <cmath>

#include "protocol/Exchange.h"
#include "protocol/Frames.h"

namespace bench {
namespace {

// The waits the protocol puts into the start: no start can be faster than their sum.
constexpr double kProbeReadLimitMs = 100;  // a probe read waits this long in all
constexpr double kProbeWaitMs = 10;        // after each probe read
constexpr double kBootPauseMs = 100;       // between the boot block and reading its answer
constexpr double kPauseMs = static_cast<double>(protocol::kExchangePause.count());
// A ping that finds no service mode: its read gives up after 500 + 100 x 5 ms.
constexpr double kPingReadLimitMs = 500 + 100 * protocol::kPingReplyLength;
// A read that got fewer bytes than it asked for ends when 100 ms pass without another.
constexpr double kIntervalLimitMs = 100;

}  // namespace

Spread Summarise(std::vector<double> values) {
  Spread spread;
  spread.count = values.size();
  if (values.empty()) return spread;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  spread.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(n)));
  spread.p95 = values[std::max<std::size_t>(rank, 1) - 1];
  spread.min = values.front();
  spread.max = values.back();
  return spread;
}

double WireMs(int bytes) { return bytes * kBitsPerByte * 1000.0 / kLineBaud; }

StartTraffic CountStartTraffic(const PhoneLog& log, Nanos a0, Nanos end) {
  StartTraffic traffic;
  traffic.bytesToPhone = CountWithin(log.received, a0, end);
  traffic.bytesFromPhone = CountWithin(log.sent, a0, end);
  traffic.pings = static_cast<int>(Occurrences(log.received, protocol::PingFrame, a0, end).size());
  traffic.pingsAnswered =
      static_cast<int>(Occurrences(log.sent, protocol::kGoodPingAnswer, a0, end).size());
  traffic.phoneInfos =
      static_cast<int>(Occurrences(log.received, protocol::PhoneInfoFrame, a0, end).size());
  const auto blockReads = Occurrences(log.received, protocol::ReadBlockFrame, a0, end);
  traffic.blockReads = static_cast<int>(blockReads.size());
  if (!blockReads.empty()) traffic.blockReplyBytes = CountWithin(log.sent, blockReads.back(), end);
  return traffic;
}

Floor StartFloor(const StartTraffic& t) {
  Floor floor;
  const auto add = [&floor](std::string what, double ms) {
    if (ms > 0) floor.parts.push_back({std::move(what), ms});
  };
  // The A0 comes during a probe read that asked for two bytes: it runs to its limit.
  add("probe read to its limit", kProbeReadLimitMs);
  add("probe wait", kProbeWaitMs);
  add("boot block pause", kBootPauseMs);
  add("ping pauses", kPauseMs * t.pingsAnswered);
  add("unanswered pings, pause and read limit",
      (kPauseMs + kPingReadLimitMs) * (t.pings - t.pingsAnswered));
  add("phone info pause", kPauseMs * t.phoneInfos);
  add("block read pause", kPauseMs * t.blockReads);
  if (t.blockReads > 0 && t.blockReplyBytes < protocol::kReadBlockReplyLength)
    add("block read's interval limit (short reply)", kIntervalLimitMs);
  for (const auto& part : floor.parts) floor.waitsMs += part.ms;
  floor.wireMs = WireMs(t.bytesToPhone + t.bytesFromPhone);
  return floor;
}

}  // namespace bench
