// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which port a run uses: the one given with --port, else the only one detected that is no
// console. A console port is probed only when it is named: the probe bytes would land on
// the system's console, and no phone is there.
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct PortChoice {
  std::optional<std::string> port;  // the port text to start with
  std::string problem;              // else why there is none, as one line
};

// given: --port, if any; detected: the entries of the port list (asked only when needed);
// consoles: the device paths of the system's consoles.
PortChoice ChoosePort(const std::optional<std::string>& given, const std::vector<std::string>& detected,
                      const std::vector<std::string>& consoles = {});

}  // namespace cli
