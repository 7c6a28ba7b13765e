// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The programs that hold a serial device open. An exclusive open only keeps out programs
// that ask for the same lock; a terminal program or a modem daemon that opened the device
// without one is found in the system's table of open files instead, so the user can be
// told which program to close.
#include <string>
#include <vector>

namespace serial {

struct PortHolder {
  long pid = 0;
  std::string name;  // the program's name as the system keeps it; may be empty
};

// "minicom (process 1234), screen (process 99)". Control characters of a name (a
// program may name itself anything) show as '?', so the text stays one line; a holder
// without a name is "process 1234".
std::string HoldersText(const std::vector<PortHolder>& holders);

// A character device as an open file shows it: its device number, the file system its
// node lives on, and whether it is a pseudo-terminal.
struct DeviceIdentity {
  unsigned long long device = 0;
  unsigned long long fileSystem = 0;
  bool pseudoTerminal = false;
};

// Whether an open file is the device asked about. The device number names the hardware
// whatever node it was opened through; but every devpts mount (each container, each
// chroot) numbers its terminals from 0 again, so a pseudo-terminal must also live on
// the same mount, or a program on the host's /dev/pts/0 would be named as the holder of
// a container's /dev/pts/0.
bool SameDevice(const DeviceIdentity& asked, const DeviceIdentity& open);

// The processes that have the character device at devicePath open, each once, in the
// order of their process ids. This process counts too, unless only through ownFd (the
// descriptor of the open under way; -1 for none). Processes the system does not let this
// one look into are missing. Empty when devicePath is no character device. POSIX only.
std::vector<PortHolder> FindPortHolders(const std::string& devicePath, int ownFd);

}  // namespace serial
