#include "cli/Report.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "serial/PortText.h"

namespace cli {
namespace {

using nlohmann::json;

// A port description the system gave in another character set must not end the tool.
std::string Dump(const json& object) {
  return object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

// For a terminal: control characters in the model (it may hold a 00 between letters) are
// shown as \xNN instead of moving the cursor.
std::string PrintableModel(const std::string& model) {
  if (model.empty()) return "(none)";
  std::string text;
  for (unsigned char c : model) {
    if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    } else {
      text += Latin1ToUtf8(std::string(1, static_cast<char>(c)));
    }
  }
  return text;
}

std::string BlockHex(const protocol::DisplayBlock& block, const char* separator) {
  std::string text;
  char digits[4];
  for (auto byte : block) {
    if (!text.empty()) text += separator;
    std::snprintf(digits, sizeof digits, "%02X", byte);
    text += digits;
  }
  return text;
}

json OrNull(const std::optional<int>& value) { return value ? json(*value) : json(nullptr); }
json HexOrNull(const std::optional<int>& value) { return value ? json(Hex(*value)) : json(nullptr); }

}  // namespace

std::string DecimalAndHex(int value) { return std::to_string(value) + " (" + Hex(value) + ")"; }

std::string Hex(int value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "0x%02X", static_cast<unsigned>(value));
  return digits;
}

std::string Latin1ToUtf8(const std::string& text) {
  std::string utf8;
  for (unsigned char c : text) {
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

std::string InfoReport(const PhoneReport& phone, Format format) {
  const int stored = phone.block[0];
  if (format == Format::Json)
    return Dump({{"port", phone.port},
                 {"model", Latin1ToUtf8(phone.model)},
                 {"range", {{"min", 0}, {"max", phone.maximum}}},
                 {"captions", {{"low", phone.lowCaption}, {"high", phone.highCaption}}},
                 {"contrast", stored},
                 {"contrastHex", Hex(stored)},
                 {"block", BlockHex(phone.block, "")}});
  return "port      " + phone.port + "\n" +
         "model     " + PrintableModel(phone.model) + "\n" +
         "range     0.." + std::to_string(phone.maximum) + ", " + phone.lowCaption + ".." +
         phone.highCaption + "\n" +
         "contrast  " + DecimalAndHex(stored) + "\n" +
         "block     " + BlockHex(phone.block, " ") + "\n";
}

std::string SetReportText(const SetReport& set, Format format) {
  if (format == Format::Json)
    return Dump({{"port", set.port},
                 {"model", Latin1ToUtf8(set.model)},
                 {"contrast", set.contrast},
                 {"contrastHex", Hex(set.contrast)},
                 {"saved", set.saved}});
  return PrintableModel(set.model) + " on " + set.port + ": contrast " + DecimalAndHex(set.contrast) +
         (set.saved ? ", saved\n" : ", shown until the phone is switched off (not saved)\n");
}

std::string AdjustReportText(const AdjustReport& adjust, Format format) {
  if (format == Format::Json)
    return Dump({{"port", adjust.port},
                 {"model", Latin1ToUtf8(adjust.model)},
                 {"contrast", OrNull(adjust.shown)},
                 {"contrastHex", HexOrNull(adjust.shown)},
                 {"stored", OrNull(adjust.stored)},
                 {"storedHex", HexOrNull(adjust.stored)}});
  const auto value = [](const std::optional<int>& v) { return v ? DecimalAndHex(*v) : "unknown"; };
  return PrintableModel(adjust.model) + " on " + adjust.port + ": contrast " + value(adjust.shown) +
         " shown, " + value(adjust.stored) + " stored\n";
}

std::string PortsReport(const std::vector<std::string>& entries, Format format) {
  if (format == Format::Text) {
    std::string text;
    for (const auto& entry : entries) text += entry + "\n";
    return text;
  }
  json ports = json::array();
  for (const auto& entry : entries) {
    // An entry is the device, ": " and its description (a plain name has neither).
    std::string device = serial::DeviceNameFromPortText(entry);
    std::string description = entry.substr(device.size());
    if (!device.empty() && device.back() == ':') device.pop_back();
    if (description.rfind(' ', 0) == 0) description.erase(0, 1);
    ports.push_back({{"entry", entry}, {"device", device}, {"description", description}});
  }
  return Dump({{"ports", ports}});
}

}  // namespace cli
