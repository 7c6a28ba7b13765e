// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/TraceFile.h"

#include <cmath>
#include <stdexcept>

#include "session/ServiceSettings.h"
#include "trace/TraceOs.h"

namespace trace {

// Writes trace records to a file as JSON, one object a line. The constructor opens the file,
// settles the zero time started_ and writes the "start" record; Write then stamps a record with
// the present time and passes it to WriteAt, which does the formatting and output. HexBytes and
// BytesFromHex turn bytes into hex text and back.
TraceFile::TraceFile(const std::string& path, const TraceStart& start, const std::optional<PhoneStart>& phone)
    : started_(phone ? phone->since : TraceClock::now()) {
  std::string reason;
  file_ = CreateTraceFile(path, reason);
  // A throw here means the destructor never runs, which is fine as there is no file to close.
  if (!file_) throw std::runtime_error("cannot write the trace file " + path + " (" + reason + ")");
  const auto& line = session::kServiceLine;
  Record fields{{"format", kTraceFormat},
                {"program", start.program},
                {"version", start.version},
                {"system", SystemName()},
                {"command", start.command.empty() ? Record(nullptr) : Record(start.command)},
                {"port", start.port ? Record(*start.port) : Record(nullptr)}};
  if (phone) fields["device"] = phone->device;
  fields["line"] = {{"baud", line.baudRate},
                    {"dataBits", line.byteSize},
                    {"stopBits", line.stopBits},
                    {"parity", "none"}};
  // Stamped with started_ itself, so "t" is 0 in this record, also when a phone began earlier.
  WriteAt(started_, "start", std::move(fields));
}

TraceFile::~TraceFile() {
  if (file_) std::fclose(file_);
}

void TraceFile::Write(const std::string& event, Record fields) {
  WriteAt(TraceClock::now(), event, std::move(fields));
}

void TraceFile::WriteAt(TraceClock::time_point at, const std::string& event, Record fields) {
  const auto elapsed = std::chrono::duration<double, std::milli>(at - started_);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch());
  // Rounded to hundredths: 1.237 ms becomes 123.7, then 124, then 1.24. A time before started_
  // gives a negative "t".
  Record record{{"t", std::round(elapsed.count() * 100) / 100},
                {"ns", static_cast<std::int64_t>(ns.count())},
                {"event", event}};
  // A field named "t", "ns" or "event" would overwrite the value set above.
  record.update(fields);
  // With the replace handler, invalid UTF-8 in a field becomes a replacement character; the
  // default handler would throw.
  const std::string text =
      record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  // Straight to the OS: the trace must survive whatever ends the program next.
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fflush(file_);
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const auto byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> BytesFromHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]), low = digit(text[i + 1]);
    // One bad digit rejects the whole text; an empty text gives an empty list, not nullopt.
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

}  // namespace trace
