// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A wire trace: one JSON object a line (JSON Lines), each with the milliseconds since the
// trace began and the monotonic clock itself in nanoseconds, so that the traces of two
// processes on one machine line up. Every line is handed to the OS as it is written, so a
// crash or a pulled cable leaves everything up to that moment in the file; a whole trace
// ends with its "end" record. docs/trace.md describes the records.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/NewFile.h"
#include "trace/TraceSink.h"

namespace trace {

// Raised whenever a record changes its fields' names or meanings.
inline constexpr int kTraceFormat = 1;

using TraceClock = std::chrono::steady_clock;

struct TraceStart {
  std::string program;  // "phone-contrast-cli", "phone-contrast", "virtual-phone"
  std::string version;
  std::string command;               // the CLI's subcommand; empty for a window
  std::optional<std::string> port;   // the port text, when known at the start
};

// What a phone's own trace (virtual-phone --record) adds to its start.
struct PhoneStart {
  std::string device;  // the device it serves
  // When the phone began, before the file was made: its records are timed from then.
  TraceClock::time_point since;
};

class TraceFile : public TraceSink {
 public:
  // Creates the file new (nothing at path is replaced, a link is not followed) and writes
  // the first record. Throws std::runtime_error naming the file and the OS's reason when
  // it cannot be created or written.
  TraceFile(const std::string& path, const TraceStart& start,
            const std::optional<PhoneStart>& phone = std::nullopt);
  // The same on a file opened already (a device of the browser's worker); name is for
  // the messages.
  TraceFile(common::NewFile file, const std::string& name, const TraceStart& start,
            const std::optional<PhoneStart>& phone = std::nullopt);
  // Ends the trace with its "end" record unless End was called.
  ~TraceFile() override;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  // Writes one record: "t" and "event" first, then the fields given. After a write has
  // failed nothing more is written, so a trace with a hole never looks whole.
  void Write(const std::string& event, Record fields = Record::object()) override;
  // The same for something that happened at the given time, not now.
  void WriteAt(TraceClock::time_point at, const std::string& event, Record fields = Record::object());
  // Writes the "end" record, which says the trace is whole, and closes the file.
  void End(Record fields = Record::object());

  // Why the trace is not whole; empty while every write went through.
  std::string Failure() const override { return failure_; }

 private:
  void Begin(const TraceStart& start, const std::optional<PhoneStart>& phone);
  void Fail(const std::string& reason);

  common::NewFile file_;
  std::string name_;
  TraceClock::time_point started_;
  std::string failure_;
  bool ended_ = false;
};

// The operating system, as uname or Windows names it ("Linux 6.1.0-18-amd64 x86_64").
std::string SystemName();

}  // namespace trace
