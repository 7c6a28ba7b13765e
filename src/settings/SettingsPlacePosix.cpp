// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file's OS side on POSIX (Linux first).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "settings/SettingsFile.h"
#include "settings/SettingsPlatform.h"

namespace settings {
namespace {

// Closes the descriptor it owns.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, so that a failing close (the last chance to hear of a write error) counts.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Reads errno before building any text, which might change it.
bool Fail(std::string* reason, const char* what, const std::string& path) {
  const int code = errno;
  if (reason) *reason = std::string(what) + path + ": " + std::strerror(code);
  return false;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A link's target text; nothing when path is no link.
std::optional<std::string> LinkTarget(const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return std::nullopt;
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// The file a path names in the end: each link followed, a relative target taken from the
// link's own folder, as the kernel does. Kept as a path (not made canonical), so a folder
// on the way that is itself a link still resolves as the kernel would. Nothing for a loop.
std::optional<std::string> FinalTarget(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    const std::optional<std::string> target = LinkTarget(current);
    if (!target || target->empty()) return current;
    current = target->front() == '/' ? *target : FolderOf(current) + "/" + *target;
  }
  errno = ELOOP;
  return std::nullopt;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p: creates each missing folder of dir.
bool MakeFolders(const std::string& dir) {
  if (IsFolder(dir)) return true;
  for (size_t pos = dir.find('/', 1);; pos = dir.find('/', pos + 1)) {
    const std::string part = dir.substr(0, pos);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (pos == std::string::npos) break;
  }
  if (IsFolder(dir)) return true;
  errno = ENOTDIR;
  return false;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

#ifdef O_TMPFILE
constexpr int kUnnamedTemp = O_TMPFILE;
#else
constexpr int kUnnamedTemp = 0;
#endif

std::string NextTempName(const std::string& path) {
  static unsigned counter = 0;
  return path + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

// Gives the new file the old one's rights (and owner, when root saves a user's file).
bool TakeOver(int fd, const struct stat* old) {
  if (!old) return true;
  if (::fchmod(fd, old->st_mode & 07777) != 0) return false;
  if (::geteuid() == 0) (void)!::fchown(fd, old->st_uid, old->st_gid);
  return true;
}

// Linux: the temp file has no name while it is written and flushed, so a kill during
// that time leaves nothing behind; it gets a name only to be renamed at once.
bool WriteUnnamedTemp(const std::string& path, const std::string& folder,
                      const struct stat* old, const std::string& bytes, std::string& tempPath) {
  if (kUnnamedTemp == 0) return false;
  // 0666: a new file's rights come from the umask.
  Fd fd(::open(folder.c_str(), kUnnamedTemp | O_WRONLY | O_CLOEXEC, 0666));
  if (fd.get() < 0 || !TakeOver(fd.get(), old) || !WriteAll(fd.get(), bytes) ||
      ::fsync(fd.get()) != 0) {
    return false;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = NextTempName(path);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      if (fd.close()) return true;
      ::unlink(tempPath.c_str());
      return false;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Elsewhere (no O_TMPFILE, or a file system without it): a named temp file from the start.
bool WriteNamedTemp(const std::string& path, const struct stat* old, const std::string& bytes,
                    std::string& tempPath, std::string* reason) {
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    tempPath = NextTempName(path);
    raw = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw < 0 && errno != EEXIST) break;
  }
  Fd fd(raw);
  if (fd.get() < 0) return Fail(reason, "cannot create a temp file beside ", path);
  const char* what = nullptr;
  if (!TakeOver(fd.get(), old)) {
    what = "cannot keep the rights of ";
  } else if (!WriteAll(fd.get(), bytes)) {
    what = "cannot write ";
  } else if (::fsync(fd.get()) != 0) {
    what = "cannot flush ";
  } else if (!fd.close()) {
    what = "cannot close ";
  } else {
    return true;
  }
  const int saved = errno;
  ::unlink(tempPath.c_str());
  errno = saved;
  return Fail(reason, what, tempPath);
}

}  // namespace

std::string ExecutablePath() {
  std::string buf(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      break;
    }
    buf.resize(buf.size() * 2);
  }
  // The kernel marks an executable that was replaced while running (a rebuild); the
  // settings belong to the file now at that path.
  const std::string deleted = " (deleted)";
  if (buf.size() > deleted.size() && buf.ends_with(deleted) && ::access(buf.c_str(), F_OK) != 0) {
    buf.resize(buf.size() - deleted.size());
  }
  return buf;
}

std::optional<std::int64_t> LastWritten(const std::string& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

FileContents ReadFileBytes(const std::string& path) {
  FileContents result;
  // O_NONBLOCK: a FIFO at the path must not hang the start-up; it is refused below.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    result.state = (errno == ENOENT || errno == ENOTDIR) ? FileContents::State::Missing
                                                          : FileContents::State::Unreadable;
    return result;
  }
  result.state = FileContents::State::Unreadable;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return result;
  char chunk[8192];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result.bytes.clear();
      return result;
    }
    result.bytes.append(chunk, static_cast<size_t>(n));
  }
  result.state = FileContents::State::Read;
  return result;
}

std::vector<std::string> SystemProgramFolders() { return {"/usr", "/opt"}; }

std::string UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/phone-contrast";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/phone-contrast";
  return {};
}

bool IsDirectoryWritable(const std::string& dir) {
  return IsFolder(dir) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

bool CanReplaceFile(const std::string& path) {
  const std::optional<std::string> target = FinalTarget(path);
  if (!target || !IsDirectoryWritable(FolderOf(*target))) return false;
  struct stat st {};
  if (::stat(target->c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode) && ::access(target->c_str(), W_OK) == 0;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& bytes,
                           std::string* reason) {
  // A link stays a link: the file it leads to is the one replaced, in its own folder.
  const std::optional<std::string> followed = FinalTarget(path);
  if (!followed) return Fail(reason, "cannot follow the links of ", path);
  const std::string& target = *followed;
  const std::string folder = FolderOf(target);
  if (!MakeFolders(folder)) return Fail(reason, "cannot create folder ", folder);

  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && ::access(target.c_str(), W_OK) != 0) return Fail(reason, "cannot write ", target);

  std::string tempPath;
  if (!WriteUnnamedTemp(target, folder, existed ? &old : nullptr, bytes, tempPath) &&
      !WriteNamedTemp(target, existed ? &old : nullptr, bytes, tempPath, reason)) {
    return false;
  }
  if (::rename(tempPath.c_str(), target.c_str()) != 0) {
    const int saved = errno;
    ::unlink(tempPath.c_str());
    errno = saved;
    return Fail(reason, "cannot rename over ", target);
  }
  // Make the rename itself durable. The new file is in place already, so a failure here
  // is no failure of the write.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) (void)::fsync(dir.get());
  return true;
}

}  // namespace settings
