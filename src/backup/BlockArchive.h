// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The copies of the display blocks read from phones, one small text file each, in the
// user's data folder: <folder>/<model>/<time>.block. A person can read one, and
// "phone-contrast-cli restore FILE" writes one back into a phone of the same model.
#include <optional>
#include <string>

#include "protocol/Frames.h"
#include "session/BlockKeeper.h"

namespace backup {

// Where the copies go: $XDG_DATA_HOME/phone-contrast/blocks (else
// ~/.local/share/phone-contrast/blocks) on Linux, %LOCALAPPDATA%\phone-contrast\blocks on
// Windows. Empty when the system names no such folder.
std::string DefaultBlockFolder();

// One kept block as its file holds it.
struct KeptBlock {
  std::string model;  // the model text as the phone sent it (raw bytes)
  std::string time;   // when it was read, UTC, "2026-12-17 02:55:01 UTC"
  protocol::DisplayBlock block{};
};

// The file's text, and back. Parsing fails (nothing) on anything but a whole, well-formed
// file: a block written back into a phone must be exactly the one that was kept.
std::string BlockFileText(const KeptBlock& kept);
std::optional<KeptBlock> ParseBlockFile(const std::string& text);

// A model text as a folder name: letters, digits, '.', '-' and '_' stay, every other byte
// becomes '_'; "unknown" for an empty text.
std::string ModelFolderName(const std::string& model);

class BlockArchive : public session::BlockKeeper {
 public:
  explicit BlockArchive(std::string folder = DefaultBlockFolder()) : folder_(std::move(folder)) {}

  // Writes a new file unless this archive kept the same block of the same model last.
  std::string Keep(const std::string& model, const protocol::DisplayBlock& block) override;

  const std::string& Folder() const { return folder_; }
  // The file of the last copy kept (empty before any).
  const std::string& LastFile() const { return lastFile_; }

 private:
  std::string folder_;
  std::string lastModel_;
  std::optional<protocol::DisplayBlock> lastBlock_;
  std::string lastFile_;
};

}  // namespace backup
