// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The machine's serial ports as Windows lists them, rewritten for a test and put back.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace windows_test {

// Replaces the serial port values in the registry for the object's lifetime. Construction reads
// the present values before writing the test's, and destruction writes the saved ones back.
// Objects may nest: an inner one saves the outer one's list, so they must end in reverse order, as
// locals in a scope do.
class SerialComm {
 public:
  explicit SerialComm(const std::vector<std::pair<std::string, std::string>>& ports) {
    saved_ = Read();
    Write(ports);
  }
  ~SerialComm() { Write(saved_); }

 private:
  static constexpr const char* kKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
  using Ports = std::vector<std::pair<std::string, std::string>>;

  static Ports Read() {
    Ports ports;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return ports;
    for (DWORD i = 0;; ++i) {
      char name[256], data[256];
      // RegEnumValueA overwrites both lengths with the sizes it returned, so they start again at
      // full size for each value.
      DWORD nameLength = sizeof name, dataLength = sizeof data, type = 0;
      if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type,
                        reinterpret_cast<BYTE*>(data), &dataLength) != ERROR_SUCCESS)
        break;
      ports.emplace_back(std::string(name, nameLength), std::string(data));
    }
    RegCloseKey(key);
    return ports;
  }

  static void Write(const Ports& ports) {
    // Deleting the key first removes old ports that the new list does not name.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
      return;
    for (const auto& [name, data] : ports)
      RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>(data.size() + 1));
    RegCloseKey(key);
  }

  Ports saved_;
};

}  // namespace windows_test
