// SPDX-License-Identifier: GPL-3.0-or-later
// Windows lists its ports from the registry, which names no adapter; and no COM port is a
// console there.
#include "cli/PortDetails.h"

namespace cli {

std::vector<std::string> SystemConsoles() { return {}; }

std::vector<PortDetails> PlatformPortDetails() { return {}; }

}  // namespace cli
