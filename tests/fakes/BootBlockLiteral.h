// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The boot block as tests expect it on the wire, written out literally.
#include <cstdint>
#include <string>
#include <vector>

#include "common/Hex.h"

// The boot ROM's boot block: count 68, 104 bytes of code, check FE.
inline const char* kBootBlockHex =
    "68 A5 5A A5 A5 E6 89 46 14 D1 90 FF 9A FE 9B E6 "
    "0C 09 00 E6 8A BF 04 D1 90 E6 0A F0 0E E6 8A AF "
    "04 B5 4A B5 B5 E6 00 40 00 E7 F0 00 00 F7 F0 00 "
    "02 E7 F0 07 00 F7 F0 01 02 E6 03 03 00 E7 F0 00 "
    "00 F7 F0 00 F6 E7 F0 07 00 F7 F0 01 F6 E7 F0 80 "
    "00 F7 F0 02 F6 E7 F0 01 00 F7 F0 03 F6 E6 F0 80 "
    "00 74 F0 E0 EF B7 48 B7 B7 FE";

// "05 02 07 10 2A" as bytes; a literal that is no hex is the test's own fault.
inline std::vector<std::uint8_t> BytesOfHex(const std::string& hex) { return BytesFromHex(hex, " ").value(); }
