// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bytes as hex text and back, for every text the program writes bytes into: a trace's
// "55A0", a kept block's "55 A0", a digest's lower-case digits.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class HexLetters { Upper, Lower };

// Two digits a byte, the separator between two bytes.
std::string HexText(std::span<const std::uint8_t> bytes, std::string_view separator = {},
                    HexLetters letters = HexLetters::Upper);
// The same for bytes held in a string (a model's text, a digest).
std::string HexText(std::string_view bytes, std::string_view separator = {},
                    HexLetters letters = HexLetters::Upper);

// Pairs of hex digits in either case; the characters of `ignored` may stand anywhere
// between them. Nothing when the text is not that.
std::optional<std::vector<std::uint8_t>> BytesFromHex(std::string_view text,
                                                      std::string_view ignored = {});
