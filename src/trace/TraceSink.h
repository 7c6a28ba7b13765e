// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the tracing driver and seat put their records: the trace file, a person's
// terminal (phone-contrast-cli --verbose), or both.
#include <string>

#include <nlohmann/json.hpp>

namespace trace {

using Record = nlohmann::ordered_json;

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  // One record: what happened, and its fields.
  virtual void Write(const std::string& event, Record fields = Record::object()) = 0;
  // Why the records stopped reaching their place ("cannot write the trace file F (No space
  // left on device)"); empty while every one did, and for a sink that cannot fail.
  virtual std::string Failure() const { return {}; }
};

// Hands every record to two sinks.
class TeeSink : public TraceSink {
 public:
  TeeSink(TraceSink& first, TraceSink& second) : first_(first), second_(second) {}
  void Write(const std::string& event, Record fields = Record::object()) override {
    first_.Write(event, fields);
    second_.Write(event, std::move(fields));
  }
  std::string Failure() const override {
    std::string failure = first_.Failure();
    return failure.empty() ? second_.Failure() : failure;
  }

 private:
  TraceSink& first_;
  TraceSink& second_;
};

}  // namespace trace
