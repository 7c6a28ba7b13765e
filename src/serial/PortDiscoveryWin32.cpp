// The machine's serial ports on Windows, as the registry's device map lists them.
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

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
std::vector<std::string> ValueNames(HKEY key) {
  DWORD longestName = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       &longestName, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return {};
  std::vector<char> buffer(longestName + 1);
  std::vector<std::string> names;
  for (DWORD index = 0;;) {
    DWORD length = static_cast<DWORD>(buffer.size());
    const LONG result =
        RegEnumValueA(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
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
std::string ValueText(HKEY key, const std::string& name) {
  DWORD type = 0;
  DWORD size = 0;
  LONG result = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
  if (result == ERROR_FILE_NOT_FOUND || (result == ERROR_SUCCESS && size == 0)) return {};
  if (result != ERROR_SUCCESS) throw std::runtime_error("Failed to get data for '" + name + "'");
  if (type != REG_SZ && type != REG_EXPAND_SZ)
    throw std::runtime_error("Invalid data type for '" + name + "'");
  std::vector<char> data(size + 1);
  result = RegQueryValueExA(key, name.c_str(), nullptr, &type,
                            reinterpret_cast<BYTE*>(data.data()), &size);
  if (result != ERROR_SUCCESS) throw std::runtime_error("Failed to get data for '" + name + "'");
  data[size] = '\0';
  return std::string(data.data());  // up to the first NUL, as a C string reads
}

int CompareInUserLocale(const std::string& a, const std::string& b) {
  const int result = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(),
                                    static_cast<int>(a.size()), b.data(),
                                    static_cast<int>(b.size()));
  return result == 0 ? 0 : result - CSTR_EQUAL;
}

}  // namespace

std::vector<std::string> PlatformPortEntries() {
  HKEY opened = nullptr;
  // Read access is all a listing needs; full access fails for every user who is not an
  // administrator and would leave the list empty for them.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                    &opened) != ERROR_SUCCESS)
    return {};
  const KeyGuard key(opened);
  std::vector<std::string> entries;
  for (const std::string& name : ValueNames(key.get()))
    entries.push_back(BuildPortEntry({name, ValueText(key.get(), name)}));
  SortPortEntries(entries, CompareInUserLocale);
  return entries;
}

}  // namespace serial
