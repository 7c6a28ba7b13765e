// SPDX-License-Identifier: GPL-3.0-or-later
// Finds the holders of a device in /proc: each process's fd folder lists its open files
// as links to them.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "serial/PortHolders.h"

namespace serial {
namespace {

// The number a /proc entry is named by, or nothing for any other name.
std::optional<long> Number(const char* name) {
  char* end = nullptr;
  const long value = std::strtol(name, &end, 10);
  if (end == name || *end != '\0' || value < 0) return std::nullopt;
  return value;
}

std::optional<std::string> LinkText(const std::string& path) {
  char buffer[4096];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
  if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
  return std::string(buffer, static_cast<size_t>(n));
}

// Unix98 pseudo-terminal slaves (/dev/pts/N) have the majors 136 to 143.
DeviceIdentity IdentityOf(const struct stat& st) {
  const unsigned int kind = major(st.st_rdev);
  return {static_cast<unsigned long long>(st.st_rdev), static_cast<unsigned long long>(st.st_dev),
          kind >= 136 && kind <= 143};
}

// Whether the process has the device open, other than through skipFd.
bool HoldsDevice(long pid, const DeviceIdentity& device, int skipFd) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;  // gone, or not ours to look into
  bool holds = false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::optional<long> fd = Number(entry->d_name);
    if (!fd || *fd == skipFd) continue;
    const std::string link = folder + "/" + entry->d_name;
    // Only files under /dev are looked at: a stat of any other open file could wait on
    // a file system that does not answer.
    const std::optional<std::string> target = LinkText(link);
    if (!target || target->rfind("/dev/", 0) != 0) continue;
    struct stat st {};
    if (::stat(link.c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
        SameDevice(device, IdentityOf(st))) {
      holds = true;
      break;
    }
  }
  ::closedir(dir);
  return holds;
}

std::string ProgramName(long pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

std::vector<PortHolder> FindPortHolders(const std::string& devicePath, int ownFd) {
  struct stat device {};
  if (::stat(devicePath.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return {};
  const DeviceIdentity asked = IdentityOf(device);
  const long self = ::getpid();
  std::vector<PortHolder> holders;
  DIR* proc = ::opendir("/proc");
  if (!proc) return holders;
  while (const dirent* entry = ::readdir(proc)) {
    const std::optional<long> pid = Number(entry->d_name);
    if (!pid || !HoldsDevice(*pid, asked, *pid == self ? ownFd : -1)) continue;
    holders.push_back({*pid, ProgramName(*pid)});
  }
  ::closedir(proc);
  std::sort(holders.begin(), holders.end(),
            [](const PortHolder& a, const PortHolder& b) { return a.pid < b.pid; });
  return holders;
}

}  // namespace serial
