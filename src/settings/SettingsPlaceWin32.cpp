// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file's OS side on Windows. Paths travel through the settings module as
// UTF-8 and meet the OS only here, through the wide API: an ANSI call would lose every
// character of a folder name that the user's code page cannot hold.
#include <windows.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/WinText.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsPlatform.h"

namespace settings {
namespace {

// An environment variable's value as UTF-8; empty when it is not set.
std::string EnvironmentText(const wchar_t* name) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return wintext::Utf8(std::wstring_view(buffer.data(), length));
    buffer.resize(length);
  }
}

std::string ErrorText(DWORD code) {
  const std::string reason = wintext::SystemErrorText(code);
  return "error " + std::to_string(code) + (reason.empty() ? "" : ": " + reason);
}

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  HANDLE release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  bool Close() {
    const bool ok = !valid() || CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE handle_;
};

std::wstring::size_type LastSeparator(const std::wstring& path) {
  return path.find_last_of(L"\\/");
}

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateFolders(const std::wstring& dir) {
  if (dir.empty() || IsDirectory(dir)) return true;
  const auto separator = LastSeparator(dir);
  // Stop at a drive ("C:") or a share root, which cannot be created.
  if (separator != std::wstring::npos && separator > 0 && dir[separator - 1] != L':' &&
      dir[separator - 1] != L'\\' && dir[separator - 1] != L'/' &&
      !CreateFolders(dir.substr(0, separator)))
    return false;
  return CreateDirectoryW(dir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool Fail(std::string* reason, const std::string& what) {
  if (reason) *reason = what;
  return false;
}

bool Fail(std::string* reason, const char* call, DWORD code) {
  return Fail(reason, std::string(call) + " failed, " + ErrorText(code));
}

bool WriteAll(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0)
      return false;
    done += written;
  }
  return true;
}

// Antivirus scanners, the search indexer and synced folders (OneDrive and the like) open
// a file for a moment after it changed; while they hold it without FILE_SHARE_DELETE, a
// replace fails with one of these. The replace is tried again for about half a second,
// short enough for a close at logoff; after that the save goes to the fallback.
bool HeldForNow(DWORD code) {
  return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ||
         code == ERROR_LOCK_VIOLATION || code == ERROR_UNABLE_TO_REMOVE_REPLACED;
}
constexpr int kReplaceTries = 5;
constexpr DWORD kReplacePauseMs = 100;

// A new file in the same folder, so the final rename never crosses a volume.
FileHandle CreateTempBeside(const std::wstring& path, std::wstring& tempPath) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    tempPath = path + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
               std::to_wstring(GetTickCount() + attempt) + L".tmp";
    FileHandle file(CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid() || GetLastError() != ERROR_FILE_EXISTS) return FileHandle(file.release());
  }
  return FileHandle(INVALID_HANDLE_VALUE);
}

}  // namespace

std::string ExecutablePath() {
  // Paths may be longer than MAX_PATH; a full buffer means the name was cut.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return wintext::Utf8(std::wstring_view(buffer.data(), length));
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::int64_t> LastWritten(const std::string& path) {
  const auto wide = wintext::WideExact(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!wide || wide->empty() || !GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  return static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 |
         data.ftLastWriteTime.dwLowDateTime;
}

FileContents ReadFileBytes(const std::string& path) {
  const std::wstring wide = wintext::WideExact(path).value_or(L"");
  if (wide.empty()) return {FileContents::State::Unreadable, {}};
  FileHandle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
      return {FileContents::State::Missing, {}};
    return {FileContents::State::Unreadable, {}};
  }
  FileContents contents{FileContents::State::Read, {}};
  char chunk[4096];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr))
      return {FileContents::State::Unreadable, {}};
    if (read == 0) break;
    contents.bytes.append(chunk, read);
  }
  return contents;
}

std::vector<std::string> SystemProgramFolders() {
  std::vector<std::string> folders;
  for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432"}) {
    std::string folder = EnvironmentText(name);
    if (!folder.empty()) folders.push_back(std::move(folder));
  }
  return folders;
}

std::string UserConfigFolder() {
  // %APPDATA% roams with the user's profile, as settings should.
  const std::string appData = EnvironmentText(L"APPDATA");
  return appData.empty() ? appData : appData + "\\phone-contrast";
}

bool IsDirectoryWritable(const std::string& dir) {
  const std::wstring wide = wintext::WideExact(dir).value_or(L"");
  if (wide.empty() || !IsDirectory(wide)) return false;
  // Asking for the right to add a file is the access check itself; it creates nothing.
  // (The read-only attribute means nothing on a folder.)
  FileHandle folder(CreateFileW(wide.c_str(), FILE_ADD_FILE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return folder.valid();
}

bool CanReplaceFile(const std::string& path) {
  const std::wstring target = wintext::WideExact(path).value_or(L"");
  if (target.empty()) return false;
  const auto separator = LastSeparator(target);
  const std::string folder = separator == std::wstring::npos
                                 ? "."
                                 : wintext::Utf8(std::wstring_view(target).substr(0, separator));
  if (!IsDirectoryWritable(folder)) return false;
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return false;
  // The same check the replace makes before it starts.
  FileHandle probe(CreateFileW(target.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return probe.valid();
}

bool ReplaceFileAtomically(const std::string& path, const std::string& bytes,
                           std::string* reason) {
  const std::wstring target = wintext::WideExact(path).value_or(L"");
  if (target.empty()) return Fail(reason, "not a usable path: " + path);

  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Fail(reason, "a folder is in the way: " + path);
    // A file made read-only, or one we have no right to write, stays as it is.
    if (attributes & FILE_ATTRIBUTE_READONLY) return Fail(reason, "the file is read-only: " + path);
    FileHandle probe(CreateFileW(target.c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Held by another program for now is no refusal: the replace below waits a moment.
    if (!probe.valid() && !HeldForNow(GetLastError()))
      return Fail(reason, "CreateFileW", GetLastError());
  } else {
    const auto separator = LastSeparator(target);
    if (separator != std::wstring::npos && !CreateFolders(target.substr(0, separator)))
      return Fail(reason, "CreateDirectoryW", GetLastError());
  }

  std::wstring temp;
  FileHandle file = CreateTempBeside(target, temp);
  if (!file.valid()) return Fail(reason, "CreateFileW", GetLastError());
  const bool written = WriteAll(file.get(), bytes) && FlushFileBuffers(file.get());
  const DWORD writeError = GetLastError();
  if (!file.Close() || !written) {
    DeleteFileW(temp.c_str());
    return Fail(reason, "WriteFile", writeError);
  }
  // ReplaceFileW keeps the old file's access rights and attributes; a new file takes
  // those of its folder.
  const auto moveInPlace = [&] {
    return MoveFileExW(temp.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  };
  BOOL moved = FALSE;
  DWORD code = ERROR_SUCCESS;
  for (int attempt = 1; !moved; ++attempt) {
    moved = exists ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                   : moveInPlace();
    // Without a backup name this code means the old file is gone already and the new one
    // still waits under its temp name: finish with a plain rename.
    if (!moved && exists && GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT) moved = moveInPlace();
    if (moved) break;
    code = GetLastError();
    if (attempt >= kReplaceTries || !HeldForNow(code)) break;
    Sleep(kReplacePauseMs);
  }
  if (!moved) {
    DeleteFileW(temp.c_str());
    return Fail(reason, exists ? "ReplaceFileW" : "MoveFileExW", code);
  }
  return true;
}

}  // namespace settings
