// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --verbose: every exchange with the phone on standard error as it happens, one line
// each, from the same records the trace file gets: "> ping 02 01 03 14", "< 02 02 00 14
// AA (5 of 5 bytes, 0.1 ms)".
#include "cli/StatusLine.h"
#include "trace/TraceSink.h"

namespace cli {

class VerboseLog : public trace::TraceSink {
 public:
  explicit VerboseLog(StatusLine& status) : status_(status) {}
  void Write(const std::string& event, trace::Record fields = trace::Record::object()) override;

 private:
  StatusLine& status_;
};

// The line for one record; empty for the records a person need not see (purges, time-outs).
std::string VerboseLine(const std::string& event, const trace::Record& fields);

}  // namespace cli
