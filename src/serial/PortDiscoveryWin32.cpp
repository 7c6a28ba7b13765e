// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's serial ports on Windows, as the registry's device map lists them.
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/WinText.h"
#include "serial/PortList.h"

namespace serial {
namespace {

class KeyGuard {
 public:
  explicit KeyGuard(HKEY key) : key_(key) {}
  ~KeyGuard() { RegCloseKey(key_); }
  KeyGuard(const KeyGuard&) = delete;
  KeyGuard& operator=(const KeyGuard&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_;
};

// Value names in the order the registry enumerates them.
std::vector<std::wstring> ValueNames(HKEY key) {
  DWORD longestName = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       &longestName, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return {};
  std::vector<wchar_t> buffer(longestName + 1);
  std::vector<std::wstring> names;
  for (DWORD index = 0;;) {
    DWORD length = static_cast<DWORD>(buffer.size());
    const LONG result =
        RegEnumValueW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_MORE_DATA) {  // a longer name came in meanwhile
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (result != ERROR_SUCCESS) break;  // ERROR_NO_MORE_ITEMS
    names.emplace_back(buffer.data(), length);
    ++index;
  }
  return names;
}

// The value's data as text, like the toolkit's registry class reads it: a missing value
// or one without data is the empty text, data of any type but a string is an error.
std::string ValueText(HKEY key, const std::wstring& name) {
  DWORD type = 0;
  DWORD size = 0;
  LONG result = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
  if (result == ERROR_FILE_NOT_FOUND || (result == ERROR_SUCCESS && size == 0)) return {};
  const std::string shown = wintext::Utf8(name);
  if (result != ERROR_SUCCESS) throw std::runtime_error("Failed to get data for '" + shown + "'");
  if (type != REG_SZ && type != REG_EXPAND_SZ)
    throw std::runtime_error("Invalid data type for '" + shown + "'");
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 1);
  result = RegQueryValueExW(key, name.c_str(), nullptr, &type,
                            reinterpret_cast<BYTE*>(data.data()), &size);
  if (result != ERROR_SUCCESS) throw std::runtime_error("Failed to get data for '" + shown + "'");
  data[std::min<std::size_t>(size / sizeof(wchar_t), data.size() - 1)] = L'\0';
  return wintext::Utf8(data.data());  // up to the first NUL, as a C string reads
}

int CompareInUserLocale(const std::string& a, const std::string& b) {
  const std::wstring wideA = wintext::Wide(a), wideB = wintext::Wide(b);
  const int result = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wideA.data(),
                                    static_cast<int>(wideA.size()), wideB.data(),
                                    static_cast<int>(wideB.size()));
  return result == 0 ? 0 : result - CSTR_EQUAL;
}

}  // namespace

// The registry names no adapter: the entries come without USB details.
std::vector<DetectedPort> PlatformPorts() {
  HKEY opened = nullptr;
  // Read access is all a listing needs; full access fails for every user who is not an
  // administrator and would leave the list empty for them.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                    &opened) != ERROR_SUCCESS)
    return {};
  const KeyGuard key(opened);
  std::vector<std::string> entries;
  for (const std::wstring& name : ValueNames(key.get()))
    entries.push_back(BuildPortEntry({wintext::Utf8(name), ValueText(key.get(), name)}));
  SortPortEntries(entries, CompareInUserLocale);
  std::vector<DetectedPort> ports;
  for (std::string& entry : entries) ports.push_back({std::move(entry), {}});
  return ports;
}

}  // namespace serial
