// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The copies of the display blocks read from phones, one small text file each, in the
// user's data folder: <folder>/<model>/<time>.block (BlockFile.h holds its text). A person
// can read one, and "phone-contrast-cli restore FILE" writes one back into a phone of the
// same model.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "backup/BlockFile.h"
#include "protocol/Frames.h"
#include "session/BlockKeeper.h"

namespace backup {

// Where the copies go: $XDG_DATA_HOME/phone-contrast/blocks (else
// ~/.local/share/phone-contrast/blocks) on Linux, %LOCALAPPDATA%\phone-contrast\blocks on
// Windows. Empty when the system names no such folder.
std::string DefaultBlockFolder();

// A model text as a folder name: letters, digits, '.', '-' and '_' stay, every other byte
// becomes '_'; "unknown" for an empty text.
std::string ModelFolderName(const std::string& model);

class BlockArchive : public session::BlockKeeper {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // clock: the time a block is read, which names its file (tests fix it).
  explicit BlockArchive(std::string folder = DefaultBlockFolder(), Clock clock = std::chrono::system_clock::now)
      : folder_(std::move(folder)), clock_(std::move(clock)) {}

  // The port the blocks come from, for their files.
  void SetPort(std::string port) { port_ = std::move(port); }

  // Writes a new file unless this archive kept the same block of the same model last.
  // A name taken (by another run's file, or anything else) gives the next free one.
  std::string Keep(const std::string& model, const protocol::DisplayBlock& block) override;

  const std::string& Folder() const { return folder_; }
  // The file of the last copy kept (empty before any).
  const std::string& LastFile() const { return lastFile_; }

 private:
  std::string folder_;
  Clock clock_;
  std::string port_;
  std::string lastModel_;
  std::optional<protocol::DisplayBlock> lastBlock_;
  std::string lastFile_;
};

}  // namespace backup
