// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text of a kept display block: a few "key: value" lines a person can read, the last
// of them a SHA-256 over the lines above it, so that a restore can tell a file this
// program kept from one edited, joined or made by hand.
#include <optional>
#include <string>

#include "protocol/Frames.h"
#include "session/RestoreCheck.h"

namespace backup {

// One kept block as its file holds it.
struct KeptBlock {
  std::string model;  // the model text as the phone sent it (raw bytes)
  std::string time;   // when it was read, UTC, "2026-12-17 02:55:01 UTC"
  std::string port;   // the port it was read on (empty: not known, as in older files)
  protocol::DisplayBlock block{};
};

// The file's text, its digest line last.
std::string BlockFileText(const KeptBlock& kept);

// What a file says, read strictly: one of each line, nothing unknown, nothing after the
// digest. Without a kept block, problem says which line is wrong and how, in a few words.
struct BlockFileReading {
  std::optional<KeptBlock> kept;
  // The digest line is there and matches the lines above it. A file without one was kept
  // by an older version of this program (or written by hand): nothing proves it unchanged.
  bool digestMatched = false;
  std::string problem;  // "line 6: a second 'block' line"
};
BlockFileReading ReadBlockFile(const std::string& text);

// The file at path as the session takes it for a restore; with problem when it is none
// ("cannot read F (reason)", "F, line 6: a second 'block' line").
struct BlockFileLoad {
  std::optional<session::KeptDisplayBlock> kept;
  std::string problem;
};
BlockFileLoad LoadBlockFile(const std::string& path);

}  // namespace backup
