// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/PortChoice.h"

#include "cli/PortDetails.h"

namespace cli {
namespace {

std::string List(const std::vector<std::string>& entries) {
  std::string list;
  for (const auto& entry : entries) list += (list.empty() ? "" : ", ") + entry;
  return list;
}

}  // namespace

// A port named with --port is taken as it is, even a console or one that was not detected.
// Otherwise console ports are set aside and a single remaining port is chosen: with ttyUSB0 beside
// a console the answer is ttyUSB0, without a message. In the other cases the port is empty and the
// second field holds the problem.
PortChoice ChoosePort(const std::optional<std::string>& given, const std::vector<std::string>& detected,
                      const std::vector<std::string>& consoles) {
  if (given) return {given, {}};
  std::vector<std::string> candidates, skipped;
  for (const auto& entry : detected) (IsConsolePort(entry, consoles) ? skipped : candidates).push_back(entry);
  if (candidates.size() == 1) return {candidates.front(), {}};
  if (candidates.empty() && !skipped.empty())
    return {std::nullopt, "the only serial port found is the system's console (" + List(skipped) +
                              "), which the tool does not probe unasked; connect the cable, or "
                              "name the port with --port if the phone is really there"};
  if (candidates.empty())
    return {std::nullopt,
            "no serial port found; connect the cable, or name the port with --port "
            "(a device such as /dev/ttyUSB0, or COM1)"};
  // At least two candidates are left here; skipped consoles are neither counted nor listed.
  return {std::nullopt, std::to_string(candidates.size()) + " serial ports found (" + List(candidates) +
                            "); choose one with --port"};
}

}  // namespace cli
