// SPDX-License-Identifier: GPL-3.0-or-later
#include "backup/BlockFile.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "backup/Digest.h"
#include "common/Hex.h"
#include "protocol/ModelProfile.h"
#include "settings/SettingsPlatform.h"

namespace backup {
namespace {

// Turns a kept display block into its text and back. Writer and reader share the first line, the
// key names and DigestOf, so a change to any of them alters which files can still be read.
// ReadBlockFile goes line by line, collecting the lines the digest covers and one value for each
// key, and stops at the first line it refuses. LoadBlockFile puts file access in front of it and
// the path in front of its problem text.
constexpr const char* kFirstLine = "phone-contrast display block";
constexpr const char* kDigestKey = "sha256";
// Every line a kept file may hold after its first, in the order it is written.
constexpr const char* kKeys[] = {"model", "model-hex", "read", "port", "block", kDigestKey};

// The bytes of a kept line's hex ("55 A0 ..."), spaces anywhere.
std::optional<std::string> FromHex(const std::string& text) {
  const auto bytes = BytesFromHex(text, " ");
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// The digest of the lines before the digest line, each ending in LF: a file whose line
// ends were turned into CR LF on the way still checks.
std::string DigestOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return HexText(Sha256(text), "", HexLetters::Lower);
}

bool KnownKey(const std::string& key) {
  for (const char* known : kKeys)
    if (key == known) return true;
  return false;
}

}  // namespace

// The model is written twice: once escaped for a person to read, once as hex, which is the one the
// reader takes the bytes from. The digest is computed over exactly the lines written above it, so
// it has to be added last.
std::string BlockFileText(const KeptBlock& kept) {
  // A port text is the user's: escaped like the model, so it stays one line.
  const std::vector<std::string> lines{kFirstLine,
                                       "model: " + protocol::PrintableText(kept.model),
                                       "model-hex: " + HexText(kept.model),
                                       "read: " + kept.time,
                                       "port: " + protocol::PrintableText(kept.port),
                                       "block: " + HexText(kept.block, " ")};
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text + kDigestKey + ": " + DigestOf(lines) + "\n";
}

BlockFileReading ReadBlockFile(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;  // those the digest covers
  std::optional<std::string> values[std::size(kKeys)];
  // Gives the slot of a key by its place in kKeys. It is called only with keys that are in that
  // list, so the last return just gives the lambda a result on every path.
  const auto value = [&](const char* key) -> std::optional<std::string>& {
    for (std::size_t i = 0; i < std::size(kKeys); ++i)
      if (std::string(kKeys[i]) == key) return values[i];
    return values[0];
  };
  const auto refuse = [](std::size_t number, const std::string& what) {
    return BlockFileReading{std::nullopt, false, "line " + std::to_string(number) + ": " + what};
  };
  std::size_t number = 0;
  bool digestLine = false;
  for (std::string line; std::getline(in, line);) {
    ++number;
    // getline takes off the LF but leaves the CR, which has to go before the line is compared or
    // added to the digest's lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1) {
      if (line != kFirstLine) return refuse(1, "not '" + std::string(kFirstLine) + "', so no kept display block");
      lines.push_back(line);
      continue;
    }
    if (digestLine) return refuse(number, "a line after the sha256 line");
    // Splits at the first ": ", so a value may hold another one. An empty port is written as
    // "port: " and gives an empty value, but "port:" without the space has no separator and is
    // refused.
    const auto colon = line.find(": ");
    const std::string key = colon == std::string::npos ? line : line.substr(0, colon);
    if (colon == std::string::npos || !KnownKey(key))
      return refuse(number, "'" + protocol::PrintableText(line.substr(0, 40)) + "' is no line of a kept block");
    auto& slot = value(key.c_str());
    // A slot counts as filled even when its value is empty, so a second "port" line is refused
    // after an empty first one.
    if (slot) return refuse(number, "a second '" + key + "' line");
    slot = line.substr(colon + 2);
    if (key == kDigestKey) {
      // lines holds everything above at this point, and the digest line itself is never added to
      // it. A mismatch refuses the whole file rather than returning a block marked as doubtful.
      if (*slot != DigestOf(lines))
        return refuse(number, "the sha256 does not match the lines above it: the file was changed after it was kept");
      digestLine = true;
    } else {
      lines.push_back(line);
    }
    if (key == "block") {
      const auto bytes = FromHex(*slot);
      // Both hex values are checked while their line number is at hand, which also lets the end of
      // this function dereference FromHex without testing it again.
      if (!bytes || bytes->size() != protocol::kDisplayBlockSize)
        return refuse(number, "the block is not ten hex bytes");
    }
    if (key == "model-hex" && !FromHex(*slot)) return refuse(number, "the model's bytes are not hex");
  }
  if (number == 0) return {std::nullopt, false, "the file is empty"};
  const auto& modelBytes = value("model-hex");
  const auto& blockBytes = value("block");
  if (!modelBytes) return {std::nullopt, false, "no 'model-hex' line: the phone it was read from is not known"};
  if (!blockBytes) return {std::nullopt, false, "no 'block' line"};
  KeptBlock kept;
  kept.model = *FromHex(*modelBytes);
  // "read" and "port" may be missing and become empty, and a missing "model" line isn't noticed.
  // Only the two hex lines are required.
  kept.time = value("read").value_or("");
  kept.port = value("port").value_or("");
  const std::string block = *FromHex(*blockBytes);
  for (std::size_t i = 0; i < kept.block.size(); ++i) kept.block[i] = static_cast<protocol::Byte>(block[i]);
  // digestLine can stand for a match because a digest that differs has already returned above. A
  // file without the line still gives its block, with false here.
  return {kept, digestLine, {}};
}

BlockFileLoad LoadBlockFile(const std::string& path) {
  const settings::FileContents file = settings::ReadFileBytes(path);
  if (file.state != settings::FileContents::State::Read)
    return {std::nullopt, "cannot read " + path +
                              (file.state == settings::FileContents::State::Missing
                                   ? ": there is no such file"
                                   : ": it is a folder or a device, or reading it is not allowed")};
  const BlockFileReading reading = ReadBlockFile(file.bytes);
  if (!reading.kept) return {std::nullopt, path + ", " + reading.problem};
  return {session::KeptDisplayBlock{path, reading.kept->model, reading.kept->block, reading.digestMatched, false},
          {}};
}

}  // namespace backup
