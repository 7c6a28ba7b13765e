// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a port's name leads to when it is no device at all: the likeliest mistake behind a
// port that will not open, and one the OS's words ("Inappropriate ioctl for device") hide.
#include <optional>
#include <string>

namespace cli {

// "a regular file" or "a folder" when the port text's device is one (POSIX); nothing when
// it is a device, is missing, or the system does not tell.
std::optional<std::string> NotADevice(const std::string& portText);

}  // namespace cli
