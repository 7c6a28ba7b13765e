// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include "backup/KeptFolder.h"
#include "common/WinText.h"

namespace backup {
namespace {

// Makes and holds open the Windows folder that one model's blocks go into, and creates and deletes
// files there by full path. The constructor does the work in order: convert the paths, make the
// missing folders, open the last one, then check what was opened. It doesn't throw for a failed
// step but leaves a text in problem_, so a caller has to see Problem() empty before it calls
// Create.
std::string Reason() { return wintext::SystemErrorText(GetLastError()); }

// Each missing folder is made with the rights it inherits: under %LOCALAPPDATA% those of
// the user alone.
bool MakeFolders(const std::wstring& folder, std::string& reason) {
  // The search starts at index 3 to step over a drive root: "C:\Users\me" gives "C:\Users" first
  // and then, when no separator is left, the whole path.
  for (std::size_t end = folder.find_first_of(L"\\/", 3);; end = folder.find_first_of(L"\\/", end + 1)) {
    const std::wstring part = folder.substr(0, end);
    if (!part.empty() && !CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      reason = Reason();
      return false;
    }
    if (end == std::wstring::npos) return true;
  }
}

}  // namespace

KeptFolder::KeptFolder(const std::string& folder, const std::string& sub) : path_(folder + "\\" + sub) {
  const auto wideFolder = wintext::WideExact(folder);
  const auto widePath = wintext::WideExact(path_);
  if (!wideFolder || !widePath || wideFolder->empty()) {
    problem_ = "the folder " + path_ + " is not a usable path";
    return;
  }
  std::string reason;
  if (!MakeFolders(*wideFolder, reason)) {
    problem_ = "cannot make the folder " + folder + " (" + reason + ")";
    return;
  }
  // A plain file at this name also reports ERROR_ALREADY_EXISTS and passes here; the attribute
  // check on the opened handle refuses it.
  if (!CreateDirectoryW(widePath->c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    problem_ = "cannot make the folder " + path_ + " (" + Reason() + ")";
    return;
  }
  // Held open without FILE_SHARE_DELETE, so it cannot be swapped for a link meanwhile;
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link (or junction) itself, to refuse it.
  const HANDLE dir = CreateFileW(widePath->c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (dir == INVALID_HANDLE_VALUE) {
    problem_ = "cannot open the folder " + path_ + " (" + Reason() + ")";
    return;
  }
  // Stored before the checks, so the destructor closes the handle even when one of them sets
  // problem_. The -1 it starts with is the value of INVALID_HANDLE_VALUE and means nothing was
  // opened.
  handle_ = reinterpret_cast<std::intptr_t>(dir);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(dir, &info))
    problem_ = "cannot look at the folder " + path_ + " (" + Reason() + ")";
  else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    problem_ = path_ + " is a link or no folder; the kept blocks go only into a folder of their own";
}

KeptFolder::~KeptFolder() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::string KeptFolder::PathOf(const std::string& name) const { return path_ + "\\" + name; }

common::NewFile KeptFolder::Create(const std::string& name, std::string& reason, bool& nameTaken) {
  nameTaken = false;
  // Works by path and not through handle_, so it relies on the folder being held open for as long
  // as this object lives.
  return common::NewFile::Create(PathOf(name), reason, &nameTaken);
}

// Neither a path that can't be converted nor a failed delete is reported; BlockArchive::Keep calls
// this while it is already returning the write error.
void KeptFolder::Remove(const std::string& name) {
  if (const auto wide = wintext::WideExact(PathOf(name))) DeleteFileW(wide->c_str());
}

}  // namespace backup
