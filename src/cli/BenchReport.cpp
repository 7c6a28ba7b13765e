// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/BenchReport.h"

#include <nlohmann/json.hpp>

#include "cli/ExitCodes.h"
#include "cli/Report.h"

namespace cli {
namespace {

using json = nlohmann::ordered_json;

// Words the outcome of a run over several phones: a text line for each phone, and a closing
// summary as text or as one JSON line. These functions only format the BenchPhone or BenchSummary
// they are given. The number not saved isn't stored anywhere: both summaries take it as phones
// minus saved, so saved must not exceed phones.
std::string Phones(int count) { return std::to_string(count) + (count == 1 ? " phone" : " phones"); }

const char* EndName(BenchEnd end) {
  switch (end) {
    case BenchEnd::Interrupt: return "interrupt";
    case BenchEnd::InputEnded: return "input";
    case BenchEnd::WaitRanOut: return "wait";
    case BenchEnd::Stopped: return "error";
  }
  return "";
}

}  // namespace

// Three cases make the result: a save that was read back, a save that ended otherwise and brings
// its own status text, and no save at all, where phone.error is added if there is one. A contrast
// that was never read shows as "unknown".
std::string BenchPhoneText(const BenchPhone& phone) {
  const auto value = [](const std::optional<int>& v) { return v ? DecimalAndHex(*v) : "unknown"; };
  std::string result;
  if (phone.save && phone.save->result == session::SaveResult::Saved)
    result = "saved (read back from the phone)";
  else if (phone.save)
    result = session::SaveStatusText(*phone.save);
  else
    result = "not saved" + (phone.error.empty() ? std::string() : ": " + phone.error);
  return "phone " + std::to_string(phone.number) + ": " + PrintableModel(phone.model) + " on " +
         phone.port + ": contrast " + value(phone.before) + " -> " + value(phone.after) + ", " +
         result + "\n";
}

// With 3 phones and 2 saved, a run that ends with its input gives "3 phones, 2 saved, 1 not saved;
// ended at the end of standard input".
std::string BenchSummaryText(const BenchSummary& summary) {
  std::string ending;
  switch (summary.end) {
    case BenchEnd::Interrupt: ending = "ended by " + summary.interrupt.value_or("an interrupt"); break;
    case BenchEnd::InputEnded: ending = "ended at the end of standard input"; break;
    case BenchEnd::WaitRanOut: ending = "ended: no phone answered within --wait"; break;
    case BenchEnd::Stopped: ending = "stopped: " + summary.error; break;
  }
  return Phones(summary.phones) + ", " + std::to_string(summary.saved) + " saved, " +
         std::to_string(summary.phones - summary.saved) + " not saved; " + ending + "\n";
}

std::string BenchSummaryJson(const BenchSummary& summary) {
  // Stays null on success, so the "error" key is present either way. Otherwise only a stopped run
  // has a message of its own; the other endings share the general one.
  json error = nullptr;
  if (summary.exitCode != kSuccess)
    error = {{"code", summary.exitCode},
             {"kind", ErrorKind(summary.exitCode)},
             {"message", summary.end == BenchEnd::Stopped ? summary.error : "not every phone was saved"}};
  const json object = {{"schemaVersion", kJsonSchemaVersion},
                       {"command", "set"},
                       {"summary", true},
                       {"ok", summary.exitCode == kSuccess},
                       {"exitCode", summary.exitCode},
                       {"phones", summary.phones},
                       {"phonesSaved", summary.saved},
                       {"phonesNotSaved", summary.phones - summary.saved},
                       {"end", EndName(summary.end)},
                       {"interrupt", summary.interrupt ? json(*summary.interrupt) : json(nullptr)},
                       {"error", error}};
  // The -1 keeps the object on a single line. The replace handler puts U+FFFD in place of bytes
  // that aren't valid UTF-8, where the default handler would throw and lose the summary.
  return object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace cli
