// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/TraceFile.h"

#include <cmath>
#include <stdexcept>

#include "session/ServiceSettings.h"

namespace trace {

namespace {

// Writes a trace as lines of JSON along one path: the start record, the records callers send and
// the end record all go through WriteAt, which stamps them with the time and hands the text to
// file_. The first failure is kept in failure_, and from then on WriteAt drops whatever it is
// given. While the trace is being constructed, a failure to create the file or write the first
// record becomes an exception; a later one shows only through failure_.
common::NewFile Created(const std::string& path) {
  std::string reason;
  common::NewFile file = common::NewFile::Create(path, reason);
  if (!file) throw std::runtime_error("cannot create the trace file " + path + " (" + reason + ")");
  return file;
}

}  // namespace

TraceFile::TraceFile(const std::string& path, const TraceStart& start, const std::optional<PhoneStart>& phone)
    : TraceFile(Created(path), path, start, phone) {}

TraceFile::TraceFile(common::NewFile file, const std::string& name, const TraceStart& start,
                     const std::optional<PhoneStart>& phone)
    : file_(std::move(file)), name_(name), started_(phone ? phone->since : TraceClock::now()) {
  Begin(start, phone);
  if (!failure_.empty()) throw std::runtime_error(failure_);
}

void TraceFile::Begin(const TraceStart& start, const std::optional<PhoneStart>& phone) {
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
  // Stamped with started_ itself, so the first record's t is 0 even when a phone began before the
  // file was made.
  WriteAt(started_, "start", std::move(fields));
}

TraceFile::~TraceFile() {
  if (!ended_) End();
}

void TraceFile::End(Record fields) {
  if (ended_) return;
  // Has to come before ended_ is set, because WriteAt drops every record after that.
  WriteAt(TraceClock::now(), "end", std::move(fields));
  ended_ = true;
  std::string reason;
  if (!file_.Close(&reason)) Fail(reason);
}

void TraceFile::Fail(const std::string& reason) {
  // A later failure, such as one from closing, does not replace the first reason.
  if (failure_.empty()) failure_ = "cannot write the trace file " + name_ + " (" + reason + ")";
  file_.Close(nullptr);
}

void TraceFile::Write(const std::string& event, Record fields) {
  WriteAt(TraceClock::now(), event, std::move(fields));
}

void TraceFile::WriteAt(TraceClock::time_point at, const std::string& event, Record fields) {
  if (!failure_.empty() || ended_) return;
  const auto elapsed = std::chrono::duration<double, std::milli>(at - started_);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch());
  // Rounds to two decimals: 12.3456 ms becomes 1234.56, rounds to 1235 and is stored as 12.35.
  Record record{{"t", std::round(elapsed.count() * 100) / 100},
                {"ns", static_cast<std::int64_t>(ns.count())},
                {"event", event}};
  // A field named t, ns or event would overwrite the value set above.
  record.update(fields);
  // Indent -1 keeps the record on one line; the replace handler puts U+FFFD where invalid UTF-8
  // would otherwise make dump throw.
  const std::string text =
      record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  // Straight to the OS: the trace must survive whatever ends the program next.
  std::string reason;
  if (!file_.Write(text, reason)) Fail(reason);
}

}  // namespace trace
