// SPDX-License-Identifier: GPL-3.0-or-later
// The consoles as the kernel lists them in /proc/consoles.
#include <fstream>
#include <sstream>

#include "cli/PortDetails.h"

namespace cli {

std::vector<std::string> SystemConsoles() {
  std::ifstream file("/proc/consoles");
  std::ostringstream text;
  text << file.rdbuf();
  return ConsoleDevices(text.str());
}

}  // namespace cli
