// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/VerboseLog.h"

#include <cstdio>

namespace cli {
namespace {

// "02010314" -> "02 01 03 14".
std::string Spaced(const std::string& hex) {
  std::string text;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    if (!text.empty()) text += ' ';
    // substr stops at the end of the text, so an odd last digit stands alone: "0201F" gives "02 01
    // F".
    text += hex.substr(i, 2);
  }
  return text;
}

std::string Ms(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", ms);
  return text;
}

std::string Failed(const trace::Record& fields) {
  // A record without "ok" counts as a success and adds nothing to the line.
  return fields.value("ok", true) ? "" : " FAILED: " + fields.value("error", std::string());
}

}  // namespace

std::string VerboseLine(const std::string& event, const trace::Record& fields) {
  if (event == "write") {
    // The frame's name may be null in the record; then the bytes follow the ">" directly.
    const std::string frame = fields["frame"].is_string() ? fields["frame"].get<std::string>() + " " : "";
    return "> " + frame + Spaced(fields["bytes"]) + Failed(fields);
  }
  if (event == "read") {
    const std::string got = fields["bytes"];
    // A read that got no bytes shows as "< nothing (0 of 5 bytes, 100.0 ms)".
    const std::string what = got.empty() ? "nothing" : Spaced(got);
    return "< " + what + " (" + std::to_string(fields["got"].get<unsigned>()) + " of " +
           std::to_string(fields["want"].get<unsigned>()) + " bytes, " + Ms(fields["ms"]) + ")" + Failed(fields);
  }
  if (event == "open")
    return "port " + fields["device"].get<std::string>() + (fields["ok"].get<bool>() ? " opened" : " not opened") +
           Failed(fields);
  if (event == "close") return "port " + fields["device"].get<std::string>() + " closed";
  // An event without a line of its own shows only when it failed, as its name and the error;
  // otherwise the empty text below keeps it out.
  if (fields.contains("ok") && !fields["ok"].get<bool>()) return event + Failed(fields);
  return {};
}

void VerboseLog::Write(const std::string& event, trace::Record fields) {
  // The line goes through the status line, which first ends a line being rewritten in place and
  // drops the text when quiet.
  if (const std::string line = VerboseLine(event, fields); !line.empty()) status_.Line(line);
}

}  // namespace cli
