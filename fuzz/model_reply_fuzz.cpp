// SPDX-License-Identifier: GPL-3.0-or-later
// The phone's answer to the info frame -> model text -> display profile.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "protocol/ModelProfile.h"

using namespace protocol;

namespace {

bool Blank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The model bytes 4..15 with their blank ends cut off, worked out apart from the program.
std::string ExpectedText(const ReplyBuffer& reply) {
  const std::string raw(reinterpret_cast<const char*>(reply.data()) + 4, 12);
  std::size_t first = 0;
  while (first < raw.size() && Blank(raw[first])) ++first;
  std::size_t end = raw.size();
  while (end > first && Blank(raw[end - 1])) --end;
  return raw.substr(first, end - first);
}

bool IsSmallNumber(int n) { return n == 35 || n == 42 || n == 45 || n == 50; }

void CheckProfile(const std::string& text) {
  const int number = ModelNumber(text);
  // Two characters at most, an optional sign included.
  FUZZ_CHECK(number >= -9 && number <= 99);
  if (IsSmallNumber(number)) {
    // Only the two digits themselves give these numbers, at the qualifying position.
    const int p = QualifyingPosition(text);
    FUZZ_CHECK(p >= 1);
    FUZZ_CHECK(text.substr(static_cast<std::size_t>(p - 1), 2) == std::to_string(number));
  }
  const DisplayProfile profile = ProfileForModel(text);
  FUZZ_CHECK(profile == kSmallRange || profile == kLargeRange);
  const bool small = IsSmallNumber(number) || text == "C55" || text == "A55";
  FUZZ_CHECK((profile == kSmallRange) == small);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // As the program reads it: a cleared buffer of its own that the reply fills from the start.
  ReplyBuffer reply{};
  std::memcpy(reply.data(), data, std::min(size, reply.size()));
  const std::string text = ModelTextFromReply(reply);
  FUZZ_CHECK(text.size() <= 12);
  if (!text.empty()) {
    FUZZ_CHECK(!Blank(text.front()));
    FUZZ_CHECK(!Blank(text.back()));
  }
  FUZZ_CHECK(text == ExpectedText(reply));
  FUZZ_CHECK(TrimModelText(text) == text);
  CheckProfile(text);

  // The decisions also hold for texts of any length and content.
  CheckProfile(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
