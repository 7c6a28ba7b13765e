// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The results on standard output: as text for a person, or with --json as one JSON object
// for a script, in the one schema docs/cli-json.md describes. Every function returns the
// whole output, ending in a newline, so that it goes out in one write.
#include <optional>
#include <string>
#include <vector>

#include "cli/PortDetails.h"
#include "protocol/Frames.h"
#include "session/SaveOutcome.h"

namespace cli {

// Raised whenever a field of the JSON output changes its name or meaning.
inline constexpr int kJsonSchemaVersion = 2;

// info: the phone as the start found it.
struct PhoneReport {
  std::string port;
  std::string model;  // 8-bit characters as the phone sent them; may be empty
  int maximum = 127;  // the contrast runs from 0 to this
  std::string lowCaption;
  std::string highCaption;
  protocol::DisplayBlock block{};  // byte 0 is the stored contrast
};
std::string InfoText(const PhoneReport& phone);

// set: the value shown, and how a save ended (none: no save was asked).
struct SetReport {
  std::string port;
  std::string model;
  int contrast = 0;
  std::optional<session::SaveOutcome> save;
};
std::string SetText(const SetReport& set);

// adjust: what the display showed last, and what the phone has stored (both when known).
struct AdjustReport {
  std::string port;
  std::string model;
  std::optional<int> shown;
  std::optional<int> stored;
};
std::string AdjustText(const AdjustReport& adjust);

// ports: the entries as the port list has them ("device: description"), a console's
// marked; with --json each with the details known of its device.
std::string PortsText(const std::vector<std::string>& entries, const std::vector<std::string>& consoles);
std::string PortsJson(const std::vector<std::string>& entries, const std::vector<PortDetails>& details,
                      const std::vector<std::string>& consoles);

// Whatever a phone command found out, success or not, for --json. Unknown is null.
struct RunResult {
  std::string command;               // "info", "set", "adjust"; empty when the arguments were bad
  std::optional<std::string> port;   // the device, as cut from the port text
  std::optional<std::string> model;  // once the phone was identified
  std::optional<int> maximum;
  std::optional<std::string> lowCaption;
  std::optional<std::string> highCaption;
  std::optional<int> shown;                     // the contrast the display showed last
  std::optional<protocol::DisplayBlock> block;  // read whole from the phone; byte 0 stored
  // How the run's last save ended; saved only when the block read back equals what was
  // written.
  std::optional<session::SaveOutcome> save;
  std::optional<std::string> interrupt;         // "SIGINT", ...
  // set --each: the phone's number on the bench, from 1, and the contrast it stored before
  // (none: not read). Only a bench's objects carry them.
  std::optional<int> phone;
  std::optional<int> before;
  int exitCode = 0;
  std::string error;  // the error line without the tool's name; empty on success
};
std::string JsonResult(const RunResult& result);

// What an exit code means, in one word, as the JSON error object names it.
std::string ErrorKind(int exitCode);

// The phone's model text for a person: control characters escaped, "(none)" when empty.
std::string PrintableModel(const std::string& model);
// The ten bytes in hex, upper case, with the separator between them.
std::string BlockHex(const protocol::DisplayBlock& block, const char* separator);

// "42 (0x2A)".
std::string DecimalAndHex(int value);
// "0x2A": at least two upper-case digits, as the window's contrast label writes it.
std::string Hex(int value);
// The phone's 8-bit characters (Latin-1) as UTF-8, for a terminal or JSON.
std::string Latin1ToUtf8(const std::string& text);
// The device of a port text: "COM3: Serial2" -> "COM3", "/dev/ttyUSB0" -> itself.
std::string DeviceOf(const std::string& portText);

}  // namespace cli
