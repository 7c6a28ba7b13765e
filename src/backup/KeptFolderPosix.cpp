// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "backup/KeptFolder.h"

namespace backup {
namespace {

std::string Reason() { return std::strerror(errno); }

// mkdir -p, each folder it makes for the user alone. Folders that are there stay as they
// are: the user's data folder may well be a link to another disk.
bool MakeFolders(const std::string& folder, std::string& reason) {
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      reason = Reason();
      return false;
    }
    if (end == std::string::npos) return true;
  }
}

// Only the user (or root) may own it, and no other user may write it. The group may: on
// Debian a user's files belong to a group of that user alone.
std::string OthersMayWrite(int fd, const std::string& path) {
  struct stat info{};
  if (::fstat(fd, &info) != 0) return "cannot look at the folder " + path + " (" + Reason() + ")";
  if ((info.st_uid != ::geteuid() && info.st_uid != 0) || (info.st_mode & S_IWOTH) != 0)
    return "the folder " + path + " may be written by other users; make it yours alone (chmod 700)";
  return {};
}

}  // namespace

KeptFolder::KeptFolder(const std::string& folder, const std::string& sub) : path_(folder + "/" + sub) {
  std::string reason;
  if (!MakeFolders(folder, reason)) {
    problem_ = "cannot make the folder " + folder + " (" + reason + ")";
    return;
  }
  const int base = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base < 0) {
    problem_ = "cannot open the folder " + folder + " (" + Reason() + ")";
    return;
  }
  problem_ = OthersMayWrite(base, folder);
  if (problem_.empty() && ::mkdirat(base, sub.c_str(), 0700) != 0 && errno != EEXIST)
    problem_ = "cannot make the folder " + path_ + " (" + Reason() + ")";
  if (problem_.empty()) {
    // O_NOFOLLOW: a link planted in place of the model's folder is refused, not followed.
    const int fd = ::openat(base, sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
      problem_ = errno == ELOOP || errno == ENOTDIR
                     ? path_ + " is a link or no folder; the kept blocks go only into a folder of their own"
                     : "cannot open the folder " + path_ + " (" + Reason() + ")";
    else
      handle_ = fd;
    if (handle_ >= 0) problem_ = OthersMayWrite(fd, path_);
  }
  ::close(base);
}

KeptFolder::~KeptFolder() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::string KeptFolder::PathOf(const std::string& name) const { return path_ + "/" + name; }

common::NewFile KeptFolder::Create(const std::string& name, std::string& reason, bool& nameTaken) {
  // O_EXCL fails on any name that is taken, a link among them, without following it.
  const int fd = ::openat(static_cast<int>(handle_), name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  nameTaken = fd < 0 && errno == EEXIST;
  if (fd < 0) {
    reason = Reason();
    return {};
  }
  return common::NewFile(fd);
}

void KeptFolder::Remove(const std::string& name) { ::unlinkat(static_cast<int>(handle_), name.c_str(), 0); }

}  // namespace backup
