// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/NewFile.h"

namespace common {

NewFile NewFile::Create(const std::string& path, std::string& reason, bool* nameTaken) {
  // O_EXCL: a link at the name is refused as taken, never followed, dangling or not.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    reason = std::strerror(errno);
    if (nameTaken) *nameTaken = errno == EEXIST;
    return {};
  }
  return NewFile(fd);
}

bool NewFile::Write(std::string_view bytes, std::string& reason) {
  const int fd = static_cast<int>(handle_);
  const std::size_t whole = bytes.size();
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      reason = written < 0 ? std::strerror(errno) : "nothing could be written";
      if (bytes.size() != whole) (void)::ftruncate(fd, static_cast<off_t>(size_));
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  size_ += whole;
  return true;
}

bool NewFile::Sync(std::string& reason) {
  if (::fsync(static_cast<int>(handle_)) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

bool NewFile::Close(std::string* reason) {
  if (handle_ == kNone) return true;
  // Linux closes the descriptor even when close reports an error: it is never retried.
  const int result = ::close(static_cast<int>(handle_));
  handle_ = kNone;
  if (result == 0 || errno == EINTR) return true;
  if (reason) *reason = std::strerror(errno);
  return false;
}

}  // namespace common
