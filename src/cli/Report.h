#pragma once
// The results on standard output: as text for a person, or with --json as one JSON object
// for a script. Every function returns the whole output, ending in a newline, so that it
// goes out in one write.
#include <optional>
#include <string>
#include <vector>

#include "protocol/Frames.h"

namespace cli {

enum class Format { Text, Json };

// info: the phone as the start found it.
struct PhoneReport {
  std::string port;
  std::string model;  // 8-bit characters as the phone sent them; may be empty
  int maximum = 127;  // the contrast runs from 0 to this
  std::string lowCaption;
  std::string highCaption;
  protocol::DisplayBlock block{};  // byte 0 is the stored contrast
};
std::string InfoReport(const PhoneReport& phone, Format format);

// set: the value shown, and whether it was saved.
struct SetReport {
  std::string port;
  std::string model;
  int contrast = 0;
  bool saved = false;
};
std::string SetReportText(const SetReport& set, Format format);

// adjust: what the display showed last, and what the phone has stored (both when known).
struct AdjustReport {
  std::string port;
  std::string model;
  std::optional<int> shown;
  std::optional<int> stored;
};
std::string AdjustReportText(const AdjustReport& adjust, Format format);

// ports: the entries as the port list has them ("device: description").
std::string PortsReport(const std::vector<std::string>& entries, Format format);

// "42 (0x2A)".
std::string DecimalAndHex(int value);
// "0x2A": at least two upper-case digits, as the window's contrast label writes it.
std::string Hex(int value);
// The phone's 8-bit characters (Latin-1) as UTF-8, for a terminal or JSON.
std::string Latin1ToUtf8(const std::string& text);

}  // namespace cli
