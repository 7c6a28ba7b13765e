// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the settings file needs from the OS. One implementation per OS
// (SettingsPlacePosix.cpp, SettingsPlaceWin32.cpp), which also implements ExecutablePath()
// and UserConfigFolder() of SettingsPlace.h. Paths are 8-bit texts; the file's contents
// are bytes, never converted.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace settings {

struct FileContents {
  enum class State {
    Missing,     // no file at the path (nor its folder): reads as empty, is created on write
    Read,        // bytes hold the whole file
    Unreadable,  // something is there but cannot be read (no right, a folder, an I/O error)
  };
  State state = State::Missing;
  std::string bytes;
};

FileContents ReadFileBytes(const std::string& path);

// The folders whose programs are installed ones (IsInstalledProgram): /usr and /opt on
// POSIX; the Program Files folders the environment names on Windows.
std::vector<std::string> SystemProgramFolders();

// When the file at path was last written, in a unit of the OS's that orders two files'
// times; nothing when there is no file (or it cannot be looked at).
std::optional<std::int64_t> LastWritten(const std::string& path);

// True when a new file can be created in dir (it exists, is a folder, and this process may
// write to it). Creates nothing.
bool IsDirectoryWritable(const std::string& dir);

// True when ReplaceFileAtomically could replace the file at path now, without creating a
// folder: the folder the file is in (that of its final target, when path is a link) may
// take a new file, and the file, when there is one, may be written. Creates nothing.
bool CanReplaceFile(const std::string& path);

// Replaces the file at path by one holding exactly bytes, so that at any moment, a crash
// or power loss included, the path holds either the old file whole or the new one whole:
// a temp file in the same folder, written, flushed to the disk, then renamed over the old
// one. A path that is a symbolic link (or a chain of them) stays a link: its final target
// is replaced, in the target's own folder. A missing folder is created first (with
// missing parents). An existing file keeps its access rights; an existing file that this
// process may not write is not replaced (it was made read-only on purpose). On failure
// the old file is untouched and no temp file is left behind; `reason` (when given)
// receives the OS's reason.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes,
                           std::string* reason = nullptr);

}  // namespace settings
