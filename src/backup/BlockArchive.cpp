// SPDX-License-Identifier: GPL-3.0-or-later
#include "backup/BlockArchive.h"

#include <chrono>
#include <cstdio>

#include "backup/KeptFolder.h"

namespace backup {
namespace {

// The time in UTC, as the file says it and as its name sorts: "2026-12-17 02:55:01 UTC"
// and "20261217-025501".
std::pair<std::string, std::string> Stamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto now = floor<seconds>(when);
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  char text[32], name[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02lld UTC", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), long(time.hours().count()),
                long(time.minutes().count()), static_cast<long long>(time.seconds().count()));
  std::snprintf(name, sizeof name, "%04d%02u%02u-%02ld%02ld%02lld", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), long(time.hours().count()),
                long(time.minutes().count()), static_cast<long long>(time.seconds().count()));
  return {text, name};
}

// Enough for every block a second can bring; past it something else fills the folder.
constexpr int kNamesASecond = 1000;

}  // namespace

// A '.' in first place becomes '_', so no model can name the current or the parent folder: ".."
// gives "_.". Different models may share a folder ("A B" and "A_B" do); the raw bytes in each file
// still tell them apart.
std::string ModelFolderName(const std::string& model) {
  if (model.empty()) return "unknown";
  std::string name;
  for (char c : model) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || (c == '.' && !name.empty());
    name += kept ? c : '_';
  }
  return name;
}

std::string BlockArchive::Keep(const std::string& model, const protocol::DisplayBlock& block) {
  if (lastBlock_ && *lastBlock_ == block && lastModel_ == model) return {};
  if (folder_.empty()) return "the system names no folder for the user's data";
  const auto [time, stamp] = Stamp(clock_());
  KeptFolder folder(folder_, ModelFolderName(model));
  if (!folder.Problem().empty()) return folder.Problem();
  const std::string text = BlockFileText({model, time, port_, block});
  // Two blocks kept within a second, by this run or another, each get a file of their
  // own: the name is taken by creating the file, so no other run can take it meanwhile.
  for (int n = 1; n <= kNamesASecond; ++n) {
    const std::string name = stamp + (n == 1 ? "" : "-" + std::to_string(n)) + ".block";
    std::string reason;
    bool taken = false;
    common::NewFile file = folder.Create(name, reason, taken);
    if (taken) continue;
    if (!file) return "cannot create " + folder.PathOf(name) + " (" + reason + ")";
    // Kept means on the disk: a block half written, or only in the cache, is no copy.
    if (!file.Write(text, reason) || !file.Sync(reason) || !file.Close(&reason)) {
      file.Close(nullptr);
      folder.Remove(name);
      return "cannot write " + folder.PathOf(name) + " (" + reason + ")";
    }
    lastModel_ = model;
    lastBlock_ = block;
    lastFile_ = folder.PathOf(name);
    return {};
  }
  return "no free name for a new file in " + folder.Path();
}

}  // namespace backup
