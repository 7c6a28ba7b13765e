// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What set --each prints: one line per phone the bench took, and the summary at its end.
// With --json a phone is the set object (Report.h) with its number, and the summary an
// object of its own (docs/cli-json.md).
#include <optional>
#include <string>

#include "session/SaveOutcome.h"

namespace cli {

struct BenchPhone {
  int number = 0;  // from 1
  std::string port;
  std::string model;
  std::optional<int> before;  // the stored contrast as read; none: not read
  std::optional<int> after;   // as the phone stores it at the end; none: not known
  std::optional<session::SaveOutcome> save;
  std::string error;  // the phone's error line, when no save says more
};
std::string BenchPhoneText(const BenchPhone& phone);

// How a bench ended: an interrupt, the end of standard input, no phone within --wait, or a
// failure that stops it (the port cannot be opened or failed).
enum class BenchEnd { Interrupt, InputEnded, WaitRanOut, Stopped };

struct BenchSummary {
  int phones = 0;
  int saved = 0;
  BenchEnd end = BenchEnd::Interrupt;
  std::optional<std::string> interrupt;  // "SIGINT", ...
  int exitCode = 0;
  std::string error;  // why it stopped (Stopped)
};
std::string BenchSummaryText(const BenchSummary& summary);
std::string BenchSummaryJson(const BenchSummary& summary);

}  // namespace cli
