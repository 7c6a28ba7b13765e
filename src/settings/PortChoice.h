// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The entries of the port list and which of them the remembered port name selects, as
// plain 8-bit text, so every front-end follows the same rule.
#include <string>
#include <vector>

namespace settings {

// "COM1" to "COM128", in increasing order: the list offered when no port is detected.
std::vector<std::string> PlainPortList();

// The index of the first entry whose first name.size() characters equal the name, letter
// case significant (an entry shorter than the name is compared whole); -1 when none does.
// An empty name selects the first entry, so a stored bare port name ("COM3") finds its
// detected entry ("COM3: Serial1") as well as its plain one, and "COM1" selects COM1 ahead
// of COM10..COM19 because the plain list comes in order. When no entry begins with the
// name, the entry of the same port under its other name (PortAlias) is chosen: COM1 finds
// "/dev/ttyS0: 16550A", and /dev/ttyS0 finds COM1 in the plain list.
int RememberedPortIndex(const std::vector<std::string>& entries, const std::string& name);

// The entry that names the same port as chosen (its PortNameFromListText), preferring the
// identical entry; -1 when the port is gone or nothing was chosen.
int IndexOfSamePort(const std::vector<std::string>& entries, const std::string& chosen);

}  // namespace settings
