// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a phone of a recorded trace did, as steps the virtual phone can play back: each
// step is the bytes the program sent and what the phone answered, how late. A pure
// function of the trace's lines, kept apart from the pseudo-terminal so a table tests it.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "PhoneReplies.h"

namespace vphone {

struct ReplayChunk {
  std::chrono::milliseconds after;  // from the step's last expected byte
  Bytes bytes;
};

struct ReplayStep {
  Bytes expect;       // what the program sends, whole
  std::string frame;  // its name in the trace ("probe", "ping"), empty when it had none
  std::vector<ReplayChunk> answer;  // empty: the phone was silent
};

struct ReplayScript {
  std::vector<ReplayStep> steps;
  // The device vanishes this long after the last step's bytes came; none: it stays.
  std::optional<std::chrono::milliseconds> vanishAfterLast;
};

struct ReplayParse {
  std::optional<ReplayScript> script;
  std::string error;  // why there is none: "line 3 is not JSON"
  // Said of a script that plays, but from a trace cut short (no end record).
  std::string warning;
};

// From the lines of a trace of phone-contrast-cli or a window (--trace: each write a step,
// answered by the bytes of the reads up to the next write) or of virtual-phone --record
// (the bytes it read, answered by the bytes it wrote). A bit of answer comes as late as
// the trace shows it: a read that got all it asked for ended with its last byte; one that
// ran to its limit got its bytes some time after it began, and the play sends them then.
// The first failed read or write ends the script: the device vanishes between the last
// call that worked and that one.
ReplayParse ReplayScriptFrom(const std::vector<std::string>& lines);

}  // namespace vphone
