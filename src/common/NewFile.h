// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file this program creates new and writes: never through a link, never over a file
// that is there already, and every write and close checked. The kept display blocks and
// the traces are such files (NewFilePosix.cpp, NewFileWin32.cpp).
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

class NewFile {
 public:
  NewFile() = default;
  // Takes an open handle (a file descriptor on POSIX, a HANDLE on Windows) to write to.
  explicit NewFile(std::intptr_t handle) : handle_(handle) {}
  NewFile(NewFile&& other) noexcept : handle_(other.handle_), size_(other.size_) { other.handle_ = kNone; }
  NewFile& operator=(NewFile&& other) noexcept {
    if (this != &other) {
      Close(nullptr);
      handle_ = other.handle_;
      size_ = other.size_;
      other.handle_ = kNone;
    }
    return *this;
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() { Close(nullptr); }

  // Creates the file at path (UTF-8), for the user alone; fails when anything is at that
  // name, a link or a dangling link included, with the system's reason (and nameTaken,
  // when given, set for that case).
  static NewFile Create(const std::string& path, std::string& reason, bool* nameTaken = nullptr);

  explicit operator bool() const { return handle_ != kNone; }
  // Writes all of bytes, straight to the system; false with its reason when it cannot,
  // and then the file is cut back to what it held before, so no piece of them stays.
  bool Write(std::string_view bytes, std::string& reason);
  // Hands what was written to the disk itself before the file counts as kept.
  bool Sync(std::string& reason);
  // Closes the file; false with the reason when the system reports a failed write late.
  bool Close(std::string* reason);

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;
  std::uint64_t size_ = 0;  // what the writes so far put in the file
};

}  // namespace common
