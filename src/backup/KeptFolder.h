// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The folder of one model's kept blocks, held open while a file is made in it: made for
// the user alone when missing, never reached through a link, and refused when others may
// write it. Each file in it is created new, so nothing there is ever replaced
// (KeptFolderPosix.cpp, KeptFolderWin32.cpp).
#include <cstdint>
#include <string>

#include "common/NewFile.h"

namespace backup {

class KeptFolder {
 public:
  // Opens sub (one name, no separator) inside folder; folder and its missing parents are
  // made first. Problem() says why it could not.
  KeptFolder(const std::string& folder, const std::string& sub);
  ~KeptFolder();
  KeptFolder(const KeptFolder&) = delete;
  KeptFolder& operator=(const KeptFolder&) = delete;

  const std::string& Problem() const { return problem_; }
  const std::string& Path() const { return path_; }
  // The path of a file in it.
  std::string PathOf(const std::string& name) const;

  // Creates the file name new in this folder; nameTaken when something is at the name (a
  // file, a link, a dangling link), which is left as it is.
  common::NewFile Create(const std::string& name, std::string& reason, bool& nameTaken);
  // Takes away a file this folder created whose writing failed.
  void Remove(const std::string& name);

 private:
  std::intptr_t handle_ = -1;
  std::string path_;
  std::string problem_;
};

}  // namespace backup
