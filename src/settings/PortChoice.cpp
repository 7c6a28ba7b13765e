#include "settings/PortChoice.h"

namespace settings {

std::vector<std::string> PlainPortList() {
  std::vector<std::string> list;
  list.reserve(128);
  for (int n = 1; n <= 128; ++n) list.push_back("COM" + std::to_string(n));
  return list;
}

int RememberedPortIndex(const std::vector<std::string>& entries, const std::string& name) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].compare(0, name.size(), name) == 0) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace settings
