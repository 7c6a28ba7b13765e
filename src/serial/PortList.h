// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Building and ordering the entries of the detected port list. The platform files only
// read what the OS knows; everything decided here is shared and tested by tables.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace serial {

// Windows: a value of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM. Its data is the port name
// (COM1), its name names the device behind it (\Device\Serial0).
struct RegistryPortValue {
  std::string name;
  std::string data;
};

// data + ": " + the name without its first eight characters ("\Device\Serial0", "COM1"
// -> "COM1: Serial0"); nothing after ": " when the name has eight characters or fewer.
std::string BuildPortEntry(const RegistryPortValue& value);

// Linux: the device path + ": " + its description ("/dev/ttyUSB0: FT232R USB UART").
std::string BuildDevicePortEntry(const std::string& devicePath, const std::string& description);

// <0, 0, >0 like strcmp; the platform's case-insensitive comparison in the user's locale.
using TextCompare = std::function<int(const std::string&, const std::string&)>;

// Sorts whole entry texts ascending with compare; entries that compare equal keep their
// order. Texts, not port numbers: "COM12: x" comes before "COM2: y".
void SortPortEntries(std::vector<std::string>& entries, const TextCompare& compare);

// What a USB adapter's device tells of itself; all empty for a port with no USB device
// behind it, or where the system does not say.
struct UsbDetails {
  std::optional<std::string> vendorId;  // four lower-case hex digits
  std::optional<std::string> productId;
  std::optional<std::string> serialNumber;
  std::optional<std::string> manufacturer;

  friend bool operator==(const UsbDetails&, const UsbDetails&) = default;
};

// A port as one scan of the system found it: its list entry and its adapter's details.
struct DetectedPort {
  std::string entry;
  UsbDetails usb;

  friend bool operator==(const DetectedPort&, const DetectedPort&) = default;
};

// This machine's serial ports, sorted by entry, from one scan (per OS). May throw
// std::runtime_error when the OS hands back a value it cannot read as text.
std::vector<DetectedPort> PlatformPorts();

// The entries alone, in the same order.
std::vector<std::string> PortEntries(const std::vector<DetectedPort>& ports);

// The sorted entries for this machine's serial ports.
std::vector<std::string> PlatformPortEntries();

// Appends one entry per serial port of the machine, sorted, after what the list holds.
// Reads the whole list from detect before it adds anything, so a failure adds nothing.
void ListPorts(std::vector<std::string>& list,
               const std::function<std::vector<std::string>()>& detect = PlatformPortEntries);

}  // namespace serial
