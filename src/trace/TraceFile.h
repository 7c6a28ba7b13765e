#pragma once
// A wire trace: one JSON object a line (JSON Lines), each with the milliseconds since the
// trace began on a monotonic clock. Every line is handed to the OS as it is written, so a
// crash or a pulled cable leaves everything up to that moment in the file. docs/trace.md
// describes the records.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "trace/TraceSink.h"

namespace trace {

// Raised whenever a record changes its fields' names or meanings.
inline constexpr int kTraceFormat = 1;

struct TraceStart {
  std::string program;  // "phone-contrast-cli", "phone-contrast"
  std::string version;
  std::string command;               // the CLI's subcommand; empty for a window
  std::optional<std::string> port;   // the port text, when known at the start
};

class TraceFile : public TraceSink {
 public:
  // Creates (or empties) the file and writes the first record. Throws std::runtime_error
  // naming the file and the OS's reason when it cannot be written.
  TraceFile(const std::string& path, const TraceStart& start);
  ~TraceFile() override;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  // Writes one record: "t" and "event" first, then the fields given.
  void Write(const std::string& event, Record fields = Record::object()) override;

 private:
  std::FILE* file_ = nullptr;
  std::chrono::steady_clock::time_point started_;
};

// "55 A0" -> "55A0": upper-case hex, two digits a byte, no separator.
std::string HexBytes(std::span<const std::uint8_t> bytes);

// The operating system, as uname or Windows names it ("Linux 6.1.0-18-amd64 x86_64").
std::string SystemName();

}  // namespace trace
