// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>

#include "backup/BlockArchive.h"

namespace backup {

// Takes the folder for kept blocks from the environment: XDG_DATA_HOME if it is an absolute path,
// else HOME, else an empty string.
std::string DefaultBlockFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return std::string(data) + "/phone-contrast/blocks";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share/phone-contrast/blocks";
  return {};
}

}  // namespace backup
