// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/DeviceKind.h"

#include <filesystem>
#include <system_error>

#include "serial/PortText.h"

namespace cli {

// Turns the port text into a device path and asks the file system what is there; any doubt yields
// nothing.
std::optional<std::string> NotADevice([[maybe_unused]] const std::string& portText) {
#ifdef _WIN32
  return std::nullopt;  // a COM name is no path
#else
  const auto path = serial::PosixDevicePath(serial::DeviceNameFromPortText(portText));
  if (!path) return std::nullopt;
  std::error_code error;
  // Symbolic links are followed, so a link to a folder counts as one; failures land in error
  // instead of throwing.
  const auto status = std::filesystem::status(*path, error);
  if (error) return std::nullopt;
  if (std::filesystem::is_regular_file(status)) return "a regular file";
  if (std::filesystem::is_directory(status)) return "a folder";
  return std::nullopt;
#endif
}

}  // namespace cli
