// SPDX-License-Identifier: GPL-3.0-or-later
// No COM port is a console on Windows.
#include "cli/PortDetails.h"

namespace cli {

std::vector<std::string> SystemConsoles() { return {}; }

}  // namespace cli
