// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The name of what the program sent, for the trace: a reader of a trace sees "ping" or
// "set contrast" beside the bytes without knowing the frames by heart.
#include <cstdint>
#include <span>
#include <string>

namespace trace {

// "probe", "boot block", "ping", "phone info", "read block", "set contrast",
// "write prepare", "write block", "exit service"; empty for bytes that are none of them.
std::string FrameName(std::span<const std::uint8_t> bytes);

}  // namespace trace
