// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Report.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/ExitCodes.h"
#include "common/Hex.h"
#include "protocol/ModelProfile.h"
#include "serial/PortText.h"

namespace cli {
namespace {

using json = nlohmann::ordered_json;

// A port description the system gave in another character set must not end the tool.
std::string Dump(const json& object) {
  return object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace

// For a terminal: control characters in the model (it may hold a 00 between letters) are
// shown as \xNN instead of moving the cursor.
std::string PrintableModel(const std::string& model) {
  if (model.empty()) return "(none)";
  // Escaping runs first, on the phone's single bytes. After the conversion each character from
  // 0x80 up is two bytes, and the escaping would see those instead.
  return Latin1ToUtf8(protocol::PrintableText(model));
}

std::string BlockHex(const protocol::DisplayBlock& block, const char* separator) {
  return HexText(block, separator);
}

namespace {

// Both branches are spelled as json because the conditional operator needs one common type; a
// missing value becomes null, never 0.
json OrNull(const std::optional<int>& value) { return value ? json(*value) : json(nullptr); }
json HexOrNull(const std::optional<int>& value) { return value ? json(Hex(*value)) : json(nullptr); }

}  // namespace

std::string DecimalAndHex(int value) { return std::to_string(value) + " (" + Hex(value) + ")"; }

// The cast makes a negative value print as its unsigned bit pattern, which still fits the 16
// characters. Two digits are a minimum: 5 gives 0x05, 300 gives 0x12C.
std::string Hex(int value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "0x%02X", static_cast<unsigned>(value));
  return digits;
}

// Latin-1 codes equal the Unicode code points up to U+00FF, so two bytes are enough. Example: 0xE9
// gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9. The loop variable must be unsigned: as a signed
// char 0xE9 would be negative and pass for ASCII.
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

std::string DeviceOf(const std::string& portText) {
  std::string device = serial::DeviceNameFromPortText(portText);
  // The test for empty comes first, since back() on an empty string is undefined.
  if (!device.empty() && device.back() == ':') device.pop_back();
  return device;
}

// These words go out as error.kind in the JSON, so a script may compare them; changing one changes
// the output's meaning. Success gives an empty word, which JsonResult does not use.
std::string ErrorKind(int exitCode) {
  switch (exitCode) {
    case kSuccess:
      return "";
    case kUsage:
      return "usage";
    case kPortError:
      return "port";
    case kNoAnswer:
      return "noAnswer";
    case kBootRefused:
      return "bootRefused";
    case kBlockNotRead:
      return "blockNotRead";
    case kSavedThenInterrupted:
      return "interruptedAfterSave";
    case kNotSaved:
      return "notSaved";
    case kSaveUnconfirmed:
      return "saveUnconfirmed";
    case kPhoneStopped:
      return "phoneStopped";
    case kNotEverySaved:
      return "notEverySaved";
    case kTraceIncomplete:
      return "traceIncomplete";
  }
  // By shell convention a code above 128 is 128 plus a signal number, so 130 (SIGINT) reads as
  // interrupted. Any other code without a case ends up as failure.
  return exitCode > 128 ? "interrupted" : "failure";
}

std::string InfoText(const PhoneReport& phone) {
  return "port      " + phone.port + "\n" +
         "model     " + PrintableModel(phone.model) + "\n" +
         "range     0.." + std::to_string(phone.maximum) + ", " + phone.lowCaption + ".." +
         phone.highCaption + "\n" +
         "contrast  " + DecimalAndHex(phone.block[0]) + "\n" +
         "block     " + BlockHex(phone.block, " ") + "\n";
}

std::string SetText(const SetReport& set) {
  // The missing save is tested first, because the two later branches dereference it. A save that
  // ended other than Saved still says "shown", followed by the session's own words on how it
  // ended.
  return PrintableModel(set.model) + " on " + set.port + ": contrast " + DecimalAndHex(set.contrast) +
         (!set.save ? ", shown until the phone is switched off (not saved)\n"
          : set.save->result == session::SaveResult::Saved
              ? ", saved (read back from the phone)\n"
              : ", shown; " + session::SaveStatusText(*set.save) + "\n");
}

std::string AdjustText(const AdjustReport& adjust) {
  const auto value = [](const std::optional<int>& v) { return v ? DecimalAndHex(*v) : "unknown"; };
  return PrintableModel(adjust.model) + " on " + adjust.port + ": contrast " + value(adjust.shown) +
         " shown, " + value(adjust.stored) + " stored\n";
}

// A console's line stays a valid --port text: the mark comes after the description.
std::string PortsText(const std::vector<std::string>& entries, const std::vector<std::string>& consoles) {
  std::string text;
  for (const auto& entry : entries)
    text += entry + (IsConsolePort(entry, consoles) ? "  (system console)" : "") + "\n";
  return text;
}

std::string PortsJson(const std::vector<std::string>& entries, const std::vector<PortDetails>& details,
                      const std::vector<std::string>& consoles) {
  const auto text = [](const std::optional<std::string>& value) { return value ? json(*value) : json(nullptr); };
  // Starts as an array, so that no ports print as [] and not as null.
  json ports = json::array();
  for (const auto& entry : entries) {
    // An entry is the device, ": " and its description (a plain name has neither).
    const std::string device = DeviceOf(entry);
    // Skips the device and its colon: for "COM3: Serial2" the device has 4 characters, the rest
    // from 5 is " Serial2", and the next line drops the blank. A plain "COM3" would ask for
    // position 5 of 4, which makes substr throw; min turns that into an empty description.
    std::string description = entry.substr(std::min(entry.size(), device.size() + 1));
    if (description.rfind(' ', 0) == 0) description.erase(0, 1);
    const auto known = std::find_if(details.begin(), details.end(),
                                    [&](const PortDetails& d) { return d.device == device; });
    // Stands in for a port without details: its ids and names print as null, so every entry has
    // the same keys. It must live as long as the reference below, which may bind to it.
    const PortDetails none{device, {}, {}, {}, {}, false};
    const PortDetails& d = known != details.end() ? *known : none;
    // Each inner pair starts with a string, which makes the library build an object, not an array.
    // The console mark is set when either source knows of it, so it also works with no details at
    // all.
    ports.push_back({{"entry", entry},
                     {"device", device},
                     {"description", description},
                     {"vendorId", text(d.vendorId)},
                     {"productId", text(d.productId)},
                     {"serialNumber", text(d.serialNumber)},
                     {"manufacturer", text(d.manufacturer)},
                     {"console", d.console || IsConsolePort(entry, consoles)}});
  }
  return Dump({{"schemaVersion", kJsonSchemaVersion},
               {"command", "ports"},
               {"ok", true},
               {"exitCode", 0},
               {"error", nullptr},
               {"ports", ports}});
}

// null when no save ran; else its result, its reason and the status line's words.
json SaveJson(const std::optional<session::SaveOutcome>& save) {
  if (!save) return nullptr;
  // Fetched once because an empty name is turned into null below.
  const std::string reason = session::SaveReasonName(save->reason);
  return {{"result", session::SaveResultName(save->result)},
          {"reason", reason.empty() ? json(nullptr) : json(reason)},
          {"written", BlockHex(save->written, "")},
          {"holds", save->holds ? json(BlockHex(*save->holds, "")) : json(nullptr)},
          {"message", session::SaveStatusText(*save)}};
}

std::string JsonResult(const RunResult& result) {
  const auto text = [](const std::optional<std::string>& value) {
    return value ? json(Latin1ToUtf8(protocol::PrintableText(*value))) : json(nullptr);
  };
  // The stored contrast is never kept separately: it is byte 0 of the block, so it is null until
  // the block was read whole.
  const std::optional<int> stored =
      result.block ? std::optional<int>((*result.block)[0]) : std::nullopt;
  json range = nullptr;
  if (result.maximum) range = {{"min", 0}, {"max", *result.maximum}};
  // The captions come as a pair or not at all; one known caption alone leaves null.
  json captions = nullptr;
  if (result.lowCaption && result.highCaption)
    captions = {{"low", *result.lowCaption}, {"high", *result.highCaption}};
  // Error is null exactly when ok is true, as both test the same exit code.
  json error = nullptr;
  if (result.exitCode != kSuccess)
    error = {{"code", result.exitCode}, {"kind", ErrorKind(result.exitCode)}, {"message", result.error}};
  // The keys keep this order, and unknown values stay in as null, so a script can rely on each
  // key. A false "saved" covers both no save and a failed one; "save" tells them apart, being null
  // in the first case.
  json object = {{"schemaVersion", kJsonSchemaVersion},
               {"command", result.command.empty() ? json(nullptr) : json(result.command)},
               {"ok", result.exitCode == kSuccess},
               {"exitCode", result.exitCode},
               {"port", result.port ? json(*result.port) : json(nullptr)},
               {"model", text(result.model)},
               {"range", range},
               {"captions", captions},
               {"shown", OrNull(result.shown)},
               {"shownHex", HexOrNull(result.shown)},
               {"stored", OrNull(stored)},
               {"storedHex", HexOrNull(stored)},
               {"block", result.block ? json(BlockHex(*result.block, "")) : json(nullptr)},
               {"saved", result.save && result.save->result == session::SaveResult::Saved},
               {"save", SaveJson(result.save)},
               {"interrupt", text(result.interrupt)},
               {"error", error}};
  // These keys are added last and are absent, not null, outside a bench run. Within one, a null
  // "before" means the old contrast was not read.
  if (result.phone) {
    object["phone"] = *result.phone;
    object["before"] = OrNull(result.before);
    object["beforeHex"] = HexOrNull(result.before);
  }
  return Dump(object);
}

}  // namespace cli
