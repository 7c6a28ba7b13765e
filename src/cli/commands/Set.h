// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// set VALUE [--save [--each]]: its own options, and its work once a phone is in service
// mode, which the bench (SetEach.cpp) does phone after phone.
#include <optional>

#include "cli/CommandEntry.h"
#include "cli/PhoneRun.h"
#include "cli/Verdict.h"

namespace cli {

struct SetOptions {
  int value = 0;      // VALUE, 0..127; the phone's own range is checked once it answers
  bool save = false;  // --save
  bool each = false;  // --each: phone after phone on the port
};

// set's options as parsed into command; none when it is another command.
std::optional<SetOptions> SetOptionsOf(const ParsedCommand& command);

// VALUE shown, and with --save stored. A value outside the phone's range is refused
// before anything is sent: that verdict.
std::optional<Verdict> ShowAndSave(const SetOptions& set, PhoneRun& run);

// set VALUE --save --each: phone after phone on the port until an interrupt or the end of
// standard input; one result per phone, then a summary.
CommandResult SetEach(const SetOptions& set, const CommandCall& call);

}  // namespace cli
