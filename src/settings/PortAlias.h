// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The other name this OS gives the same serial port, so that a remembered port is found
// whether the list shows it by its COM name or by its device.
#include <optional>
#include <string>

namespace settings {

// POSIX: "COMn" is /dev/ttyS<n-1> (as the port opens it) and /dev/ttyS<k> is COM<k+1>.
// Windows: a port has one name, so nothing. Nothing for a name with no other.
std::optional<std::string> PortAlias(const std::string& portName);

}  // namespace settings
