// SPDX-License-Identifier: GPL-3.0-or-later
// The remembered port name against a port list: which entry it selects (by its beginning,
// else by the port's other name), and that the name stored for any entry finds that entry
// again (or an earlier one it also begins).
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "settings/PortAlias.h"
#include "settings/PortChoice.h"
#include "settings/SettingsFile.h"

using settings::RememberedPortIndex;

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

int FirstBeginningWith(const std::vector<std::string>& entries, const std::string& name) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (StartsWith(entries[i], name)) return static_cast<int>(i);
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first line is the remembered name, every further line an entry of the list.
  std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
  std::string name;
  std::getline(text, name);
  std::vector<std::string> entries;
  for (std::string line; entries.size() < 300 && std::getline(text, line);) entries.push_back(line);

  const int index = RememberedPortIndex(entries, name);
  // The first entry that begins with the name; else the first whose port is the name's
  // other name (COM1 and /dev/ttyS0), when it has one.
  int expected = FirstBeginningWith(entries, name);
  if (expected < 0) {
    if (const auto alias = settings::PortAlias(name)) {
      for (std::size_t i = 0; i < entries.size() && expected < 0; ++i)
        if (settings::PortNameFromListText(entries[i]) == *alias) expected = static_cast<int>(i);
    }
  }
  FUZZ_CHECK(index == expected);
  FUZZ_CHECK(index >= -1 && index < static_cast<int>(entries.size()));
  if (name.empty()) FUZZ_CHECK(index == (entries.empty() ? -1 : 0));

  // What a close stores for the selected entry selects it again at the next start.
  for (int i = 0; i < static_cast<int>(entries.size()) && i < 20; ++i) {
    const std::string storedName = settings::PortNameFromListText(entries[i]);
    const int found = RememberedPortIndex(entries, storedName);
    FUZZ_CHECK(found >= 0 && found <= i);
    FUZZ_CHECK(StartsWith(entries[found], storedName));
  }
  return 0;
}
