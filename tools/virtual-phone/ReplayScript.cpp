// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplayScript.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "common/Hex.h"
#include "trace/TraceFile.h"

namespace vphone {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

milliseconds Ms(double ms) { return milliseconds(static_cast<long long>(std::floor(std::max(ms, 0.0)))); }

// One record of the trace, with the fields the play needs checked.
struct Event {
  std::string event;
  double t = 0;        // ms since the trace began
  double ms = 0;       // how long the call took
  bool ok = true;
  Bytes bytes;
  std::string frame;
  bool whole = false;  // a read that got all it asked for
  std::string stage;
};

struct Failed {
  std::string error;
};

// Reads the fields of a read, write or stage record; throws Failed on a wrong one.
Event EventOf(const json& record, std::size_t lineNumber) {
  const auto bad = [&](const std::string& what) {
    return Failed{"line " + std::to_string(lineNumber) + " " + what};
  };
  Event e;
  e.event = record.value("event", "");
  if (!record.contains("t") || !record["t"].is_number()) throw bad("has no time (\"t\")");
  e.t = record["t"].get<double>();
  if (e.event == "stage") {
    e.stage = record.value("name", "");
    return e;
  }
  if (e.event != "read" && e.event != "write") return e;
  if (!record.contains("bytes") || !record["bytes"].is_string()) throw bad("has no \"bytes\"");
  const auto bytes = BytesFromHex(record["bytes"].get<std::string>());
  if (!bytes) throw bad("has bytes that are not hex");
  e.bytes = *bytes;
  e.ok = record.value("ok", true);
  if (record.contains("ms") && record["ms"].is_number()) e.ms = record["ms"].get<double>();
  if (record.contains("frame") && record["frame"].is_string()) e.frame = record["frame"];
  if (e.event == "write" && record.contains("written") && record["written"].is_number_unsigned())
    e.bytes.resize(std::min<std::size_t>(e.bytes.size(), record["written"].get<std::size_t>()));
  if (record.contains("want") && record["want"].is_number_unsigned())
    e.whole = e.bytes.size() >= record["want"].get<std::size_t>();
  return e;
}

// Appends a bit of answer, never earlier than the one before it.
void Answer(ReplayStep& step, double after, Bytes bytes) {
  milliseconds when = Ms(after);
  if (!step.answer.empty()) when = std::max(when, step.answer.back().after);
  step.answer.push_back({when, std::move(bytes)});
}

// The program's side: each write a step, each read's bytes its answer.
ReplayScript FromProgramSide(const std::vector<Event>& events) {
  ReplayScript script;
  double stepAt = 0;     // when the last step's write went out
  double lastWorked = 0;  // when the last call that worked ended
  for (const Event& e : events) {
    if (e.event != "read" && e.event != "write") continue;
    if (e.event == "write" && e.ok && !e.bytes.empty()) {  // a write that wrote nothing asks for nothing
      script.steps.push_back({e.bytes, e.frame, {}});
      stepAt = e.t;
    } else if (e.event == "read" && !e.bytes.empty() && !script.steps.empty()) {
      // What came before the program wrote anything cannot be asked for again.
      Answer(script.steps.back(), (e.whole ? e.t : e.t - e.ms) - stepAt, e.bytes);
    }
    if (e.ok) {
      lastWorked = e.t;
      continue;
    }
    // The device went between the last call that worked and this one.
    const double gone = (lastWorked + std::max(e.t - e.ms, lastWorked)) / 2;
    script.vanishAfterLast = script.steps.empty() ? milliseconds(0) : Ms(gone - stepAt);
    if (!script.steps.empty() && !script.steps.back().answer.empty())
      script.vanishAfterLast = std::max(*script.vanishAfterLast, script.steps.back().answer.back().after);
    break;
  }
  return script;
}

// virtual-phone --record: what it read is the program's, what it wrote its answer. Bytes
// read before any answer belong to one step, so a frame the line split stays whole.
ReplayScript FromPhoneSide(const std::vector<Event>& events) {
  ReplayScript script;
  double lastRead = 0;
  for (const Event& e : events) {
    if (e.event == "read" && !e.bytes.empty()) {
      if (script.steps.empty() || !script.steps.back().answer.empty())
        script.steps.push_back({{}, {}, {}});
      auto& expect = script.steps.back().expect;
      expect.insert(expect.end(), e.bytes.begin(), e.bytes.end());
      script.steps.back().frame = e.frame;
      lastRead = e.t;
    } else if (e.event == "write" && !e.bytes.empty() && !script.steps.empty()) {
      Answer(script.steps.back(), e.t - lastRead, e.bytes);
    } else if (e.event == "stage" && e.stage == "vanished") {
      script.vanishAfterLast = script.steps.empty() ? milliseconds(0) : Ms(e.t - lastRead);
      break;
    }
  }
  return script;
}

}  // namespace

ReplayParse ReplayScriptFrom(const std::vector<std::string>& lines) {
  std::vector<Event> events;
  std::string program;
  bool ended = false;  // the last record is the end, which only a whole trace has
  try {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find_first_not_of(" \t\r") == std::string::npos) continue;
      const json record = json::parse(lines[i], nullptr, false);
      if (record.is_discarded() || !record.is_object())
        throw Failed{"line " + std::to_string(i + 1) + " is not a JSON object"};
      if (program.empty()) {
        if (record.value("event", "") != "start" || !record.contains("program") ||
            !record["program"].is_string())
          throw Failed{"the first record is not a trace's start"};
        if (record.value("format", 0) != 1)
          throw Failed{"the trace has a format this phone does not know"};
        program = record["program"];
        continue;
      }
      events.push_back(EventOf(record, i + 1));
      ended = events.back().event == "end";
    }
  } catch (const Failed& failed) {
    return {std::nullopt, failed.error, {}};
  }
  if (program.empty()) return {std::nullopt, "the trace is empty", {}};
  ReplayScript script = program == "virtual-phone" ? FromPhoneSide(events) : FromProgramSide(events);
  if (script.steps.empty() && !script.vanishAfterLast)
    return {std::nullopt, "the trace holds nothing the program sent", {}};
  // A trace cut short (a full disk, a killed program) still shows how the phone answered
  // as far as it goes; the person replaying it is told that it may not show the end.
  return {std::move(script), {},
          ended ? "" : "the trace has no end record, so it was cut short; playing it as far as it goes"};
}

}  // namespace vphone
