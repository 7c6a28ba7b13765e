// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file system of one page (a tmpfs) that fills up as a real disk does, for the checks
// of writes that meet a full disk. Mounting needs root (CI runs as root); elsewhere the
// test is skipped with a message.
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace testsupport {

class SmallDisk {
 public:
  SmallDisk() {
    std::string pattern = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : "/tmp") + "/pc-disk-XXXXXX";
    if (!::mkdtemp(pattern.data())) return;
    path_ = pattern;
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4k,mode=0700") == 0)
      mounted_ = true;
    else
      why_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Empty when the disk is there, else why not (for GTEST_SKIP).
  std::string Missing() const { return mounted_ ? "" : "cannot mount a small tmpfs (" + why_ + ")"; }
  const std::string& Path() const { return path_; }
  // Takes the space that is left, but for `spare` bytes.
  void Fill(std::size_t spare = 0) const {
    std::ofstream filler(path_ + "/filler", std::ios::binary);
    const std::string page(4096 - spare, 'x');
    filler << page << std::flush;
  }

 private:
  std::string path_;
  std::string why_ = "no temporary folder";
  bool mounted_ = false;
};

}  // namespace testsupport
