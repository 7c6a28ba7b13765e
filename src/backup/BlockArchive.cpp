// SPDX-License-Identifier: GPL-3.0-or-later
#include "backup/BlockArchive.h"

#include <chrono>
#include <cstdio>
#include <sstream>

#include "protocol/ModelProfile.h"
#include "settings/SettingsPlatform.h"

namespace backup {
namespace {

// Keeps display blocks as small text files and reads them back. Keep builds a path from the model
// and the UTC time, writes the text from BlockFileText and remembers what it wrote, so that a
// repeat is skipped. BlockFileText and ParseBlockFile mirror each other: bytes go out through Hex
// and come back through FromHex, and the same first line marks the format for both. The "model"
// line is for people; only "model-hex" is read back.
constexpr const char* kFirstLine = "phone-contrast display block";

std::string Hex(const std::string& bytes, const char* separator) {
  std::string text;
  char digits[3];
  // Unsigned, because a negative char would widen to an int: 0x80 would print as FFFFFF80, and the
  // three-byte buffer would cut that to "FF".
  for (unsigned char b : bytes) {
    if (!text.empty()) text += separator;
    std::snprintf(digits, sizeof digits, "%02X", b);
    text += digits;
  }
  return text;
}

// Spaces are dropped before the digits are paired, so "0AFF" and "0A FF" give the same two bytes.
// An odd count or any other character gives nothing, while an empty text gives an empty string,
// which lets an empty model pass.
std::optional<std::string> FromHex(const std::string& text) {
  std::string bytes;
  std::string digits;
  for (char c : text) {
    if (c == ' ') continue;
    digits += c;
  }
  if (digits.size() % 2 != 0) return std::nullopt;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    unsigned value = 0;
    for (char c : digits.substr(i, 2)) {
      // The first digit moves up four bits to make room for the second: "3C" is 3, then 3 * 16 +
      // 12 = 60.
      value <<= 4;
      if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
      else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
      else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
      else return std::nullopt;
    }
    bytes += static_cast<char>(value);
  }
  return bytes;
}

// Now in UTC, as the file says it and as its name sorts: "2026-12-17 02:55:01 UTC" and
// "20261217-025501".
std::pair<std::string, std::string> Now() {
  using namespace std::chrono;
  // One reading of the clock feeds both texts, so the time in the file and the file's name cannot
  // differ.
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  char text[32], name[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02lld UTC", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), long(time.hours().count()),
                long(time.minutes().count()), static_cast<long long>(time.seconds().count()));
  std::snprintf(name, sizeof name, "%04d%02u%02u-%02ld%02ld%02lld", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), long(time.hours().count()),
                long(time.minutes().count()), static_cast<long long>(time.seconds().count()));
  return {text, name};
}

}  // namespace

// A '.' in first place becomes '_', so no model can name the current or the parent folder: ".."
// gives "_.". Different models may share a folder ("A B" and "A_B" do); the raw bytes in each file
// still tell them apart.
std::string ModelFolderName(const std::string& model) {
  if (model.empty()) return "unknown";
  std::string name;
  for (char c : model) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || (c == '.' && !name.empty());
    name += kept ? c : '_';
  }
  return name;
}

std::string BlockFileText(const KeptBlock& kept) {
  const std::string block(kept.block.begin(), kept.block.end());
  return std::string(kFirstLine) + "\n" +
         "model: " + protocol::PrintableText(kept.model) + "\n" +
         "model-hex: " + Hex(kept.model, "") + "\n" +
         "read: " + kept.time + "\n" +
         "block: " + Hex(block, " ") + "\n";
}

// After the first line the order is free, unknown keys are skipped, and the last of a repeated key
// counts. A missing "read" line only leaves the time empty.
std::optional<KeptBlock> ParseBlockFile(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // A file saved with CRLF line ends still parses.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line != kFirstLine) return std::nullopt;
  std::optional<std::string> modelBytes, blockBytes, time;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon), value = line.substr(colon + 2);
    if (key == "model-hex") modelBytes = FromHex(value);
    if (key == "block") blockBytes = FromHex(value);
    if (key == "read") time = value;
  }
  // The length has to be checked before the loop below, which indexes blockBytes by the block's
  // own size.
  if (!modelBytes || !blockBytes || blockBytes->size() != protocol::kDisplayBlockSize)
    return std::nullopt;
  KeptBlock kept;
  kept.model = *modelBytes;
  kept.time = time.value_or("");
  for (std::size_t i = 0; i < kept.block.size(); ++i)
    kept.block[i] = static_cast<protocol::Byte>((*blockBytes)[i]);
  return kept;
}

// An empty string means success, also when nothing had to be written; otherwise it is the reason.
// The memory of the last block belongs to this object, so a new archive writes the same block
// again.
std::string BlockArchive::Keep(const std::string& model, const protocol::DisplayBlock& block) {
  if (lastBlock_ && *lastBlock_ == block && lastModel_ == model) return {};
  if (folder_.empty()) return "the system names no folder for the user's data";
  const auto [time, name] = Now();
  const std::string folder = folder_ + "/" + ModelFolderName(model);
  std::string path = folder + "/" + name + ".block";
  // Two blocks kept within a second each get a file of their own.
  for (int n = 2; settings::ReadFileBytes(path).state != settings::FileContents::State::Missing; ++n)
    path = folder + "/" + name + "-" + std::to_string(n) + ".block";
  std::string reason;
  if (!settings::ReplaceFileAtomically(path, BlockFileText({model, time, block}), &reason))
    return reason.empty() ? "cannot write " + path : reason;
  // Remembered only after the write went through, so a failed copy is tried again at the next
  // call.
  lastModel_ = model;
  lastBlock_ = block;
  lastFile_ = path;
  return {};
}

}  // namespace backup
