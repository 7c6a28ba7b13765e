// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <algorithm>

#include "common/NewFile.h"
#include "common/WinText.h"

namespace common {
namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::string LastErrorText() { return wintext::SystemErrorText(GetLastError()); }

}  // namespace

NewFile NewFile::Create(const std::string& path, std::string& reason, bool* nameTaken) {
  const auto wide = wintext::WideExact(path);
  if (!wide || wide->empty()) {
    reason = "not a usable path";
    return {};
  }
  // CREATE_NEW fails on any name that is taken, a reparse point too; the flag keeps a
  // reparse point from being followed should one appear at the name.
  const HANDLE file = CreateFileW(wide->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    reason = wintext::SystemErrorText(error);
    if (nameTaken) *nameTaken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return {};
  }
  return NewFile(reinterpret_cast<std::intptr_t>(file));
}

bool NewFile::Write(std::string_view bytes, std::string& reason) {
  const std::size_t whole = bytes.size();
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>((std::min<std::size_t>)(bytes.size(), std::size_t{1} << 30));
    DWORD written = 0;
    if (!WriteFile(Handle(handle_), bytes.data(), chunk, &written, nullptr) || written == 0) {
      reason = written == 0 && GetLastError() == ERROR_SUCCESS ? "nothing could be written" : LastErrorText();
      if (bytes.size() != whole) {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(size_);
        if (SetFilePointerEx(Handle(handle_), at, nullptr, FILE_BEGIN)) SetEndOfFile(Handle(handle_));
      }
      return false;
    }
    bytes.remove_prefix(written);
  }
  size_ += whole;
  return true;
}

bool NewFile::Sync(std::string& reason) {
  if (FlushFileBuffers(Handle(handle_))) return true;
  reason = LastErrorText();
  return false;
}

bool NewFile::Close(std::string* reason) {
  if (handle_ == kNone) return true;
  const BOOL closed = CloseHandle(Handle(handle_));
  handle_ = kNone;
  if (closed) return true;
  if (reason) *reason = LastErrorText();
  return false;
}

}  // namespace common
