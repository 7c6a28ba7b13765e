// SPDX-License-Identifier: GPL-3.0-or-later
#include "PhoneLog.h"

#include <algorithm>
#include <array>
#include <limits>

#include <nlohmann/json.hpp>

#include "common/Hex.h"
#include "trace/TraceFile.h"

namespace bench {
namespace {

// The bytes timed within [from, to], in order, with their times.
std::vector<TimedByte> Within(const std::vector<TimedByte>& stream, Nanos from, Nanos to) {
  std::vector<TimedByte> within;
  for (const auto& b : stream)
    if (b.time >= from && b.time <= to) within.push_back(b);
  return within;
}

}  // namespace

std::optional<PhoneLog> ParsePhoneLog(std::istream& in) {
  PhoneLog log;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // With exceptions off, a malformed line comes back as a discarded value. A last line still
    // being written ends up here too and voids the whole log; the CLI benchmark's ReadRecord then
    // reads the file again until its deadline.
    const auto record = nlohmann::json::parse(line, nullptr, false);
    if (record.is_discarded() || !record.is_object()) return std::nullopt;
    const std::string event = record.value("event", "");
    // This comes before the field checks, so a record of another kind, or one with no event, may
    // lack a time or bytes without failing the parse.
    if (event != "read" && event != "write" && event != "stage") continue;
    if (!record.contains("ns") || !record["ns"].is_number_integer()) return std::nullopt;
    const Nanos time = record["ns"].get<Nanos>();
    if (event == "stage") {
      if (!record.contains("name") || !record["name"].is_string()) return std::nullopt;
      log.stages.emplace_back(time, record["name"].get<std::string>());
      continue;
    }
    if (!record.contains("bytes") || !record["bytes"].is_string()) return std::nullopt;
    const auto bytes = BytesFromHex(record["bytes"].get<std::string>());
    if (!bytes || bytes->empty()) return std::nullopt;
    auto& stream = event == "read" ? log.received : log.sent;
    // Each byte of a chunk gets the chunk's time: "6801FF" at 400 becomes three entries, all at
    // 400.
    for (Byte b : *bytes) stream.push_back({time, b});
  }
  return log;
}

std::optional<Nanos> FirstTime(const std::vector<TimedByte>& stream, Byte byte) {
  for (const auto& b : stream)
    if (b.byte == byte) return b.time;
  return std::nullopt;
}

std::optional<Nanos> StageTime(const PhoneLog& log, const std::string& stage) {
  for (const auto& [time, name] : log.stages)
    if (name == stage) return time;
  return std::nullopt;
}

std::vector<Nanos> TimesOf(const std::vector<TimedByte>& stream, Byte byte, Nanos from, Nanos to) {
  std::vector<Nanos> times;
  for (const auto& b : Within(stream, from, to))
    if (b.byte == byte) times.push_back(b.time);
  return times;
}

int CountWithin(const std::vector<TimedByte>& stream, Nanos from, Nanos to) {
  return static_cast<int>(Within(stream, from, to).size());
}

std::vector<Nanos> Occurrences(const std::vector<TimedByte>& stream, std::span<const Byte> pattern,
                               Nanos from, Nanos to) {
  // Cutting to the range first means a run that starts before `from` or ends after `to` is not
  // found.
  const auto within = Within(stream, from, to);
  std::vector<Nanos> times;
  // An empty pattern must stop here, as the size minus one below would wrap round.
  if (pattern.empty() || within.size() < pattern.size()) return times;
  for (std::size_t i = 0; i + pattern.size() <= within.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < pattern.size() && match; ++k) match = within[i + k].byte == pattern[k];
    if (!match) continue;
    times.push_back(within[i + pattern.size() - 1].time);
    // Together with the loop's own step this moves past the whole match, so runs never overlap.
    // With a four-byte pattern matched at 0, i becomes 3 and the search resumes at 4.
    i += pattern.size() - 1;
  }
  return times;
}

std::vector<ContrastArrival> ContrastArrivals(const std::vector<TimedByte>& received, Nanos from) {
  static constexpr std::array<Byte, 4> kHead{0x05, 0x02, 0x07, 0x10};
  const auto within = Within(received, from, std::numeric_limits<Nanos>::max());
  std::vector<ContrastArrival> arrivals;
  // The strict bound leaves room for the value after the head; a frame cut off before its value is
  // not reported.
  for (std::size_t i = 0; i + kHead.size() < within.size(); ++i) {
    if (!std::equal(kHead.begin(), kHead.end(), within.begin() + static_cast<long>(i),
                    [](Byte a, const TimedByte& b) { return a == b.byte; }))
      continue;
    const auto& value = within[i + kHead.size()];
    arrivals.push_back({value.time, value.byte});
    // Skips the head, and the loop's step skips the value, so a value of 05 is not taken for the
    // start of the next frame.
    i += kHead.size();
  }
  return arrivals;
}

}  // namespace bench
