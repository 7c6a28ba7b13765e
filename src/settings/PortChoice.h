#pragma once
// The entries of the port list and which of them the remembered port name selects, as
// plain text for front-ends without Qt (the Win32 window). The Qt window keeps its own
// QString twin in src/qt/PortSelection.h; both follow the same rule.
#include <string>
#include <vector>

namespace settings {

// "COM1" to "COM128", in increasing order: the list offered when no port is detected.
std::vector<std::string> PlainPortList();

// The index of the first entry whose first name.size() characters equal the name, letter
// case significant (an entry shorter than the name is compared whole); -1 when none does.
// An empty name selects the first entry, so a stored bare port name ("COM3") finds its
// detected entry ("COM3: Serial1") as well as its plain one, and "COM1" selects COM1 ahead
// of COM10..COM19 because the plain list comes in order.
int RememberedPortIndex(const std::vector<std::string>& entries, const std::string& name);

}  // namespace settings
